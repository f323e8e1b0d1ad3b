/*
 * Fetches a banner list and the pictures the cache asks for, and rotates through them. A list's
 * body goes into the cache, the cache requests a picture through OnDownload, and the picture or
 * its failure comes back through StorePicture. Lists and pictures share the path through Download
 * and the worker, while the timer's ticks choose what to show. Ticks pass idly until Start has
 * been called.
 */
#include "analysis/OBannerManager.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include <curl/curl.h>

#include <random>

#include "core/HttpWorker.h"

namespace {

constexpr int kFirstBannerSeconds = 10;
constexpr int kDefaultBannerSeconds = 10;

// One banner download: the list (text) or a picture (at most the picture limit).
struct TBannerDownload {
  std::string URL;
  bool List = false;
  std::string Body;
  bool TooLarge = false;
};

// The size is tested before the append, so Body never grows past its limit: a list may reach 8 MiB
// exactly, and the block that would exceed it is refused whole.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  auto* download = static_cast<TBannerDownload*>(user);
  const size_t bytes = size * count;
  const size_t limit = download->List ? (8u << 20) : static_cast<size_t>(kMaxBannerPicture);
  if (download->Body.size() + bytes > limit) {
    download->TooLarge = true;
    return 0;  // ends the transfer
  }
  download->Body.append(data, bytes);
  return bytes;
}

TLocalCache::TRandom SeededRandom() {
  // std::function needs a copyable callable, so the engine sits behind a shared pointer and copies
  // of the function draw from one sequence. A bound of 3 gives 0, 1 or 2; it must be at least 1.
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine](int32_t bound) { return std::uniform_int_distribution<int32_t>(0, bound - 1)(*engine); };
}

}  // namespace

TBannerManager::TBannerManager(TOptions options) : fOptions(std::move(options)) {
  if (!fOptions.Random) fOptions.Random = SeededRandom();
  if (!fOptions.Clock) fOptions.Clock = [] { return NowUTC(); };
  fCache = std::make_unique<TLocalCache>(fOptions.Random, fOptions.Clock);
  fCache->OnDownload = [this](const std::string& url) { Download(url, false); };
  fWorker = std::make_unique<THttpWorker>("banner");
  fWorker->Start();
  fTimer.setInterval(1000);
  QObject::connect(&fTimer, &QTimer::timeout, this, [this] { Tick(); });
  fTimer.start();
}

TBannerManager::~TBannerManager() {
  fTimer.stop();
  fWorker->Stop();  // ends the transfers before the cache goes
}

void TBannerManager::SetCacheFile(const std::string& path) {
  fCache->FileName = path;
  if (QFile::exists(QString::fromStdString(path))) fCache->Load();
}

void TBannerManager::Start() {
  if (fStarted) return;
  fStarted = true;
  fCountdown = kFirstBannerSeconds;
}

// Switching off keeps fCountdown, so a rotation stopped with 4 seconds left goes on from 4.
void TBannerManager::EnableRotation(bool on) {
  if (on == fTimer.isActive()) return;
  if (on)
    fTimer.start();
  else
    fTimer.stop();
}

void TBannerManager::LoadList(const std::string& url) { Download(url, true); }

// From 10, the tenth tick reaches 0 and shows a banner in that same tick. ShowNext must set a new
// count, or each later tick would show another one.
void TBannerManager::Tick() {
  if (fCountdown < 0) return;
  if (fCountdown > 0) --fCountdown;
  if (fCountdown == 0) ShowNext();
}

std::string TBannerManager::DefaultBannerPicture() {
  QFile file(":/banners/defaultbanner.gif");
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

void TBannerManager::ShowNext() {
  TBannerShown shown;
  if (std::optional<TChosenBanner> chosen = fCache->Choose()) {
    shown = {chosen->ImageURL, chosen->AltText, chosen->LinkURL, std::move(chosen->Picture)};
    fCountdown = chosen->Seconds;
  } else {
    shown = {"default", kDefaultAltText, fOptions.DefaultLink, DefaultBannerPicture()};
    fCountdown = kDefaultBannerSeconds;
  }
  if (OnShowBanner) OnShowBanner(shown);
}

void TBannerManager::Download(const std::string& url, bool list) {
  const QUrl parsed(QString::fromStdString(url));
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != "http" && scheme != "https")) {
    // The cache hears of a refused picture address as a failed download; a refused list is dropped
    // silently.
    if (!list) fCache->StorePicture(url, std::nullopt);
    return;
  }
  ++fPending;
  QPointer<TBannerManager> self(this);
  const bool queued = fWorker->Run([this, url, list] {
    auto download = std::make_shared<TBannerDownload>();
    download->URL = url;
    download->List = list;
    // The fragment never goes on the wire.
    QUrl wire(QString::fromStdString(url));
    wire.setFragment(QString());
    const std::string wireUrl = wire.toString(QUrl::FullyEncoded).toStdString();
    CURL* e = curl_easy_init();
    if (!e) {
      --fPending;
      return;
    }
    curl_easy_setopt(e, CURLOPT_URL, wireUrl.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    // Less than 1 byte a second for 30 seconds ends the transfer; no limit on the total time is
    // set here.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CollectBody);
    // libcurl keeps only this bare pointer; the completion lambda's share of the download keeps
    // the buffer alive meanwhile.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, download.get());
    if (list) curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    const bool added = fWorker->Add(e, [this, download](CURL* easy, CURLcode result) {
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      curl_easy_cleanup(easy);
      const bool ok = result == CURLE_OK && status == 200 && !download->TooLarge;
      if (download->List) {
        if (ok) {
          fCache->LoadList(download->Body, BannerListBase(download->URL));
          // Posted to this object's thread, and dropped by Qt if the object goes first.
          // OnListLoaded is tested again there because it may have been cleared meanwhile.
          if (OnListLoaded) QMetaObject::invokeMethod(this, [this] { if (OnListLoaded) OnListLoaded(); });
        }
      } else {
        fCache->StorePicture(download->URL, ok ? std::optional<std::string>(download->Body) : std::nullopt);
      }
      // Counted down last, so the cache already has the outcome when Pending drops.
      --fPending;
    });
    if (!added) {
      curl_easy_cleanup(e);
      --fPending;
    }
  });
  if (!queued) --fPending;
  (void)self;
}
