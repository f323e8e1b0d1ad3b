/*
 * Asks a server by a HEAD request what is new and acts on the key/value pairs in its answer: newer
 * versions, start page, local files, news, FAQ, help and banners. Requests live in fRequests,
 * which belongs to the worker thread; their handlers copy out what they need, call Release and
 * pass the rest to the GUI thread with ToGui. ProcessInfo and the Save and Install methods run
 * there, since they ask the user and raise events. A fetch hands its text or temporary file to the
 * save function it was given. A separate part posts the installation count straight through curl
 * on the same worker.
 */
#include "analysis/OStartupInfo.h"

#include <QMetaObject>
#include <curl/curl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "analysis/StartupRequests.h"
#include "core/FileUtils.h"
#include "core/HttpWorker.h"
#include "core/TimeUtils.h"
#include "core/UsualFileMode.h"
#include "core/debug.h"
#include "platform/Paths.h"

// ---- the check ----------------------------------------------------------------

namespace {
// Counted from 0 at RequestInfo, so five redirections are followed and a sixth is only logged.
constexpr int kMostRedirects = 5;
}

TStartupInfoCheck::TStartupInfoCheck(std::string agentName, std::string dataFolder, std::string ownVersion,
                                     TEvents events)
    : OwnVersionText(std::move(ownVersion)),
      fAgent(std::move(agentName)),
      fDataFolder(std::move(dataFolder)),
      fEvents(std::move(events)),
      fGui(std::make_unique<QObject>()),
      fWorker(std::make_unique<THttpWorker>("startup")),
      fHeld(std::make_shared<std::atomic<int>>(0)) {
  if (!fWorker->Start()) DS("TStartupInfoCheck: the worker did not start");
}

TStartupInfoCheck::~TStartupInfoCheck() {
  // The worker ends its transfers first; then nothing calls back.
  fWorker->Stop();
  fRequests.clear();
}

// Counts requests from Start until Release has erased them, including those still queued for the
// worker. The counter is atomic because both threads change it.
int TStartupInfoCheck::RunningRequests() const { return fHeld->load(); }

// The call is queued, so the task runs later in the thread fGui lives in. Qt discards calls still
// pending when fGui is destroyed, which matters because the tasks capture this object.
void TStartupInfoCheck::ToGui(std::function<void()> task) {
  QMetaObject::invokeMethod(fGui.get(), std::move(task), Qt::QueuedConnection);
}

int TStartupInfoCheck::Ask(const std::string& text, int flags) {
  return fEvents.OnMessageBox ? fEvents.OnMessageBox(text, flags) : 0;
}

// Hands the request over as a bare pointer, which the posted task takes back into a unique_ptr at
// once. If posting fails no task will do so, and the request is deleted here. The count goes up
// before posting, so the worker cannot lower it first.
void TStartupInfoCheck::Start(std::unique_ptr<TDownloadInfo> request) {
  TDownloadInfo* raw = request.release();
  ++*fHeld;
  const bool posted = fWorker->Run([this, raw] {
    std::unique_ptr<TDownloadInfo> owned(raw);
    // One status request at a time: another one while it runs is dropped.
    if (owned->Verb == "HEAD")
      for (const auto& running : fRequests)
        if (running->Verb == "HEAD") {
          DS("TStartupInfoCheck: a status request is running, the new one is dropped");
          --*fHeld;
          return;
        }
    // The request must be in the list before it starts, since Release finds it there by its
    // address. Only HEAD requests are limited to one; several downloads may run side by side.
    fRequests.push_back(std::move(owned));
    raw->Start(*fWorker);
  });
  if (!posted) {
    delete raw;
    --*fHeld;
  }
}

// Worker thread, from a request's last handler: the request is freed after
// the handler returned.
void TStartupInfoCheck::Release(TDownloadInfo* request) {
  fWorker->Run([this, request] {
    // The pointer is only compared, not followed, so a request that is no longer listed changes
    // nothing.
    for (auto it = fRequests.begin(); it != fRequests.end(); ++it)
      if (it->get() == request) {
        fRequests.erase(it);
        --*fHeld;
        return;
      }
  });
}

void TStartupInfoCheck::RequestInfo(const std::string& url) { StartHead(url, 0); }

// An unusable address or a failed transfer is only logged: ProcessInfo, and with it OnInfoResult,
// is reached just for a completed request.
void TStartupInfoCheck::StartHead(const std::string& url, int redirects) {
  auto head = std::make_unique<THeadDownloadInfo>();
  if (NamesInvalidHost(url) || !head->SetUrl(url)) {
    DSA("TStartupInfoCheck: status address not usable: %s", url);
    return;
  }
  head->OnComplete = [this, redirects](TDownloadInfo& request) {
    const auto& h = static_cast<THeadDownloadInfo&>(request);
    const int status = h.StatusCode;
    // Copied before Release, because the request and its values are gone by the time the GUI task
    // runs.
    std::vector<std::string> values = h.Values;
    Release(&request);
    ToGui([this, status, values, redirects] { ProcessInfo(status, values, redirects); });
  };
  head->OnFailed = [this](TDownloadInfo& request) {
    DSA("TStartupInfoCheck: status request failed (status %d, error %d)", request.StatusCode, request.ErrorCode);
    Release(&request);
  };
  Start(std::move(head));
}

// Goes through the answer key by key; the blocks are independent, and a missing key skips its
// block. The values are read whatever the status is; the status only decides what OnInfoResult is
// told.
void TStartupInfoCheck::ProcessInfo(int status, const std::vector<std::string>& values, int redirects) {
  auto value = [&values](const char* key, int n = 1) { return KvrValue(values, key, n); };
  // Holds back the closing "No updates" message. The banner, web status and web home blocks leave
  // it alone, so an answer with only those still ends in that message unless Quiet is set.
  bool something = false;
  if (fEvents.OnInfoResult) fEvents.OnInfoResult(status == 200);

  if (const std::string redirect = value("RedirectURL"); !redirect.empty()) {
    if (redirects < kMostRedirects)
      StartHead(redirect, redirects + 1);
    else
      DSA("TStartupInfoCheck: too many redirections, %s not followed", redirect);
  }

  // A newer version: its readme and the question; the window opens the
  // download address in a tab when the user wants it. Nothing is fetched.
  if (const std::string version = value("ProductFileVersion");
      !version.empty() && IsNewerVersion(version, OwnVersionText)) {
    RemoteVersionText = version;
    something = true;
    const std::string readme = value("ProductReadmeURL");
    if (!readme.empty() && fEvents.OnShowPage) fEvents.OnShowPage(readme);
    const std::string download = value("ProductDownloadURL");
    if (!download.empty() && fEvents.OnNewerVersion) fEvents.OnNewerVersion(RemoteVersionText, OwnVersionText, download);
  }

  if (const std::string when = value("LocalHomeFileDateTime"); !when.empty()) {
    // An empty path means the address was refused as a place to save to. Otherwise the page is
    // fetched only if the local copy is older than the server's time.
    const std::string local = LocalPathFor(values, "LocalHomeFileURL", 1, fDataFolder);
    if (local.empty())
      DSA("TStartupInfoCheck: start page address refused: %s", value("LocalHomeFileURL"));
    else if (LocalFileTime(local) < ParseServerDateTime(when))
      FetchText(value("LocalHomeFileURL"), local, [this, local](const std::string& text) { SaveStartPage(local, text); });
    something = true;
  }

  // Entries are numbered from 1 and the first number without a time or an address ends the loop:
  // with entries 1, 2 and 4, entry 4 is not looked at. A refused path skips just its own entry.
  for (int n = 1;; ++n) {
    const std::string when = value("LocalFileDateTime", n), url = value("LocalFileURL", n);
    if (when.empty() || url.empty()) break;
    const std::string local = LocalPathFor(values, "LocalFileURL", n, fDataFolder);
    if (local.empty()) {
      DSA("TStartupInfoCheck: local file refused: %s", url);
      continue;
    }
    if (LocalFileTime(local) < ParseServerDateTime(when)) {
      FetchBinary(url, local, [this, local](const std::string& temp) { SaveLocalFile(local, temp); });
      something = true;
    }
  }

  if (const std::string when = value("BannerFileDateTime"); !when.empty()) {
    const std::string list = value("BannerFileURL");
    // BannerFileUpdated is only compared here, not moved forward; fetching the list is left to the
    // event's receiver.
    if (ParseServerDateTime(when) > BannerFileUpdated && !list.empty() && fEvents.OnBannerList)
      fEvents.OnBannerList(list);
  }

  if (const std::string when = value("NewsFileDateTime"); !when.empty() && ParseServerDateTime(when) > LastNews) {
    // Set to the present time and not to the stamp of the news, so a stamp already past is not
    // reported again at the next check.
    LastNews = UTCToLocal(NowUTC());
    if (fEvents.OnNews) fEvents.OnNews(value("NewsFileURL"));
    something = true;
  }

  // One row per file that is fetched only after asking: its address and time keys, the question,
  // the message for an unusable address, and whether it is installed as help (binary) or saved as
  // the FAQ (text).
  struct TOffer {
    const char* UrlKey;
    const char* TimeKey;
    const char* Question;
    const char* Invalid;
    bool Help;
  };
  static const TOffer kOffers[] = {
      {"FAQFileURL", "FAQFileDateTime", "An updated FAQ is available on the website - download now?",
       "URL for new FAQ file is invalid", false},
      {"HelpDownloadURL", "HelpFileDateTime", "An updated help file is available on the website - download now?",
       "URL for new help file is invalid", true},
  };
  for (const TOffer& offer : kOffers) {
    const std::string url = value(offer.UrlKey);
    if (url.empty()) continue;
    something = true;
    const std::string local = LocalPathFor(values, offer.UrlKey, 1, fDataFolder);
    // A file as new as the offer is passed over first: an address that
    // cannot be fetched is named only when there is something to fetch, not
    // at every check.
    if (!local.empty() && LocalFileTime(local) >= ParseServerDateTime(value(offer.TimeKey))) continue;
    // The probe is never started; SetUrl alone tells whether the address can be used, so the user
    // is not asked about a download that could not begin.
    TDownloadInfo probe("GET");
    if (local.empty() || !probe.SetUrl(url)) {
      Ask(offer.Invalid, kError);
      continue;
    }
    if (Ask(offer.Question, kAskYesNo) != kYes) continue;
    if (offer.Help)
      FetchBinary(url, local, [this, local](const std::string& temp) { InstallHelp(local, temp); });
    else
      FetchText(url, local, [this, local](const std::string& text) { SaveFAQ(local, text); });
  }

  if (const std::string when = value("BannerFeedDateTime"); !when.empty()) {
    const std::string feed = value("BannerFeedURL");
    const std::string name = UrlFileName(feed);
    // The feed is not downloaded here. Its file name in the data folder serves only to compare
    // times, and the receiver of OnBannerFeed does the rest.
    const std::string local = IsSafeDataName(name) ? JoinPath(fDataFolder, name) : std::string();
    if (!feed.empty() && LocalFileTime(local) < ParseServerDateTime(when) && fEvents.OnBannerFeed)
      fEvents.OnBannerFeed(feed);
  }
  if (const std::string url = value("WebStatusURL"); !url.empty() && fEvents.OnWebStatusUrl) fEvents.OnWebStatusUrl(url);
  if (const std::string url = value("WebHomeURL"); !url.empty() && fEvents.OnWebHome) fEvents.OnWebHome(url);

  if (!something && !Quiet) Ask("No updates since your current version", kInformation);
}

namespace {

// "32 MB" for whole megabytes, else the bytes.
std::string DownloadLimitText(int64_t bytes) {
  // 33554432 is a multiple of 1048576 and gives "32 MB"; 1500000 is not and gives "1500000 bytes".
  return bytes % (int64_t{1} << 20) == 0 ? fmt::format("{} MB", bytes >> 20) : fmt::format("{} bytes", bytes);
}

}  // namespace

// A transfer error takes precedence over the HTTP status: with ErrorCode 0 and status 404 the text
// says "Error 404". The text is built before ToGui because the request may be freed before the box
// is shown.
void TStartupInfoCheck::DownloadError(const TDownloadInfo& request) {
  const int code = request.ErrorCode ? request.ErrorCode : request.StatusCode;
  const std::string text =
      request.TooLarge
          ? fmt::format("\"http://{}{}\" is larger than {} - download cancelled", request.Host, request.Path,
                        DownloadLimitText(request.MaxBytes))
          : fmt::format("Error {}: Unable to download \"http://{}{}\" - download cancelled", code, request.Host,
                        request.Path);
  ToGui([this, text] { Ask(text, kError); });
}

// Fetches a text into memory and gives it to save on the GUI thread. An address that SetUrl
// refuses ends the call without a message.
void TStartupInfoCheck::FetchText(const std::string& url, const std::string& dest,
                                  std::function<void(const std::string&)> save) {
  auto request = std::make_unique<TTextFileDownloadInfo>();
  if (!request->SetUrl(url)) return;
  request->Dest = dest;
  request->MaxBytes = MaxFileBytes;
  request->OnComplete = [this, save](TDownloadInfo& r) {
    std::string text = static_cast<TTextFileDownloadInfo&>(r).Text;
    Release(&r);
    ToGui([save, text = std::move(text)] { save(text); });
  };
  request->OnHttpError = [this](TDownloadInfo& r) { DownloadError(r); };
  request->OnFailed = [this](TDownloadInfo& r) {
    // Covers failures without a status and those that broke off a 200 answer. Another status, such
    // as 404, is left to OnHttpError, which reports but does not release; the request is let go
    // here.
    if (r.StatusCode == 200 || r.StatusCode == 0) DownloadError(r);
    Release(&r);
  };
  Start(std::move(request));
}

void TStartupInfoCheck::FetchBinary(const std::string& url, const std::string& dest,
                                    std::function<void(const std::string& temp)> save) {
  auto request = std::make_unique<TBinaryFileDownloadInfo>();
  if (!request->SetUrl(url)) return;
  request->Dest = dest;
  request->MaxBytes = MaxFileBytes;
  request->OnComplete = [this, save](TDownloadInfo& r) {
    // Taken before Release, since the request is freed afterwards. From here on the queued task is
    // responsible for the file, and save must copy what it wants to keep.
    const std::string temp = static_cast<TBinaryFileDownloadInfo&>(r).TakeTempFile();
    Release(&r);
    // The temporary file is removed whatever the save did.
    ToGui([save, temp] {
      save(temp);
      std::remove(temp.c_str());
    });
  };
  request->OnHttpError = [this](TDownloadInfo& r) { DownloadError(r); };
  request->OnFailed = [this](TDownloadInfo& r) {
    if (r.StatusCode == 200 || r.StatusCode == 0) DownloadError(r);
    Release(&r);
  };
  Start(std::move(request));
}

namespace {

// A file that was not there counts as deleted, so first-time saves and repeated attempts pass.
bool DeleteOldFile(const std::string& path) { return std::remove(path.c_str()) == 0 || !FileExists(path); }

}  // namespace

// Saves a text unless its first four bytes mark it as runnable. NotCreated means the file could
// not be opened; after NotWritten a partial file may remain, which the callers remove.
TStartupInfoCheck::TFileWrite TStartupInfoCheck::WriteFile(const std::string& dest, const std::string& text) {
  if (IsExecutableContent(text.substr(0, 4))) {
    DSA("TStartupInfoCheck: %s would be runnable, not saved", dest);
    return TFileWrite::NotWritten;
  }
  std::ofstream out(dest, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return TFileWrite::NotCreated;
  // A hook that returns false makes the save end as a failed write, with the file already created
  // and empty.
  if (WriteHook && !WriteHook(dest)) return TFileWrite::NotWritten;
  out << text;
  // Closing flushes the buffer, so an error such as a full disk may show only now; the stream is
  // therefore tested after it.
  out.close();
  if (!out) return TFileWrite::NotWritten;
  GiveUsualFileMode(dest);
  if (fEvents.OnFileSaved) fEvents.OnFileSaved(dest);
  return TFileWrite::Written;
}

TStartupInfoCheck::TFileWrite TStartupInfoCheck::CopyInto(const std::string& temp, const std::string& dest) {
  std::string head(4, '\0');
  if (FILE* f = std::fopen(temp.c_str(), "rb")) {
    // Cut to the bytes really read, so a file shorter than four bytes is judged by its own
    // content.
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
  }
  if (IsExecutableContent(head)) {
    DSA("TStartupInfoCheck: %s would be runnable, not saved", dest);
    return TFileWrite::NotWritten;
  }
  // Made empty first, so that a file that cannot be made is told apart
  // from one that cannot be written.
  if (!std::ofstream(dest, std::ios::binary | std::ios::trunc).is_open()) return TFileWrite::NotCreated;
  if (WriteHook && !WriteHook(dest)) return TFileWrite::NotWritten;
  if (!CopyFileStreamed(temp, dest)) return TFileWrite::NotWritten;
  GiveUsualFileMode(dest);
  if (fEvents.OnFileSaved) fEvents.OnFileSaved(dest);
  return TFileWrite::Written;
}

// The old page is deleted before the new one is written, so after a failed save there is no page
// at all. OnLocalHomeSaved is raised only when the whole text is on disk.
void TStartupInfoCheck::SaveStartPage(const std::string& dest, const std::string& text) {
  ForceDirectories(ExtractFileDir(dest));
  if (!DeleteOldFile(dest)) return void(Ask("Cannot delete old Start Page HTML file", kError));
  const TFileWrite written = WriteFile(dest, text);
  if (written == TFileWrite::NotCreated) return void(Ask("Cannot create Start Page HTML file", kError));
  if (written != TFileWrite::Written) {
    std::remove(dest.c_str());
    return void(Ask("Cannot save Start Page HTML file", kError));
  }
  if (fEvents.OnLocalHomeSaved) fEvents.OnLocalHomeSaved(dest);
}

// Works like SaveStartPage but copies from the temporary file, which the task made by FetchBinary
// removes afterwards.
void TStartupInfoCheck::SaveLocalFile(const std::string& dest, const std::string& temp) {
  ForceDirectories(ExtractFileDir(dest));
  if (!DeleteOldFile(dest)) return void(Ask(fmt::format("Cannot delete old version of \"{}\"", dest), kError));
  const TFileWrite copied = CopyInto(temp, dest);
  if (copied == TFileWrite::NotCreated) return void(Ask(fmt::format("Cannot create new version of \"{}\"", dest), kError));
  if (copied != TFileWrite::Written) {
    std::remove(dest.c_str());
    Ask(fmt::format("Error occurred saving new version of \"{}\"", dest), kError);
  }
}

// Writes beside the old file and then renames over it, which on POSIX replaces the target in one
// step. Content that is refused or fails to write thus leaves the old FAQ in place. No folder is
// made here, so it must already exist.
void TStartupInfoCheck::SaveFAQ(const std::string& dest, const std::string& text) {
  // The old FAQ stays until the new one is complete.
  const std::string fresh = dest + ".new";
  const TFileWrite written = WriteFile(fresh, text);
  if (written == TFileWrite::NotCreated) return void(Ask("Cannot create FAQ file - FAQ update cancelled", kError));
  if (written != TFileWrite::Written) {
    std::remove(fresh.c_str());
    return void(Ask("Error occurred saving new FAQ file to disk - FAQ update aborted", kError));
  }
  if (std::rename(fresh.c_str(), dest.c_str()) != 0) {
    std::remove(fresh.c_str());
    Ask("Cannot delete old FAQ file - FAQ update cancelled", kError);
  }
}

// Replaces the help file, starting again from the deletion after each failure the user wants
// retried. The temporary file outlives all attempts, because FetchBinary's task removes it only
// after this returns. Giving up after the deletion leaves no help file.
void TStartupInfoCheck::InstallHelp(const std::string& dest, const std::string& temp) {
  if (Ask("Latest help file has been downloaded for installation - Help will be automatically closed", kInformation) !=
      kOk)
    return;
  // Raised once, before the first deletion, so that the receiver can let go of the old file.
  if (fEvents.OnHelpReplaced) fEvents.OnHelpReplaced();
  for (;;) {
    if (!DeleteOldFile(dest)) {
      if (Ask("Cannot delete old help file - try again?", kErrorRetry) == kAbort) return;
      continue;
    }
    const TFileWrite copied = CopyInto(temp, dest);
    if (copied == TFileWrite::Written) return;
    if (copied == TFileWrite::NotCreated) {
      if (Ask("Cannot create new help file - try again?", kErrorRetry) == kAbort) return;
      continue;
    }
    std::remove(dest.c_str());
    // The partial copy is already gone here, so the next round's deletion succeeds at once. Any
    // answer but kRetry ends the loop, while the two questions above end it only on kAbort.
    if (Ask("Error occurred saving new help file to disk - try again?", kErrorRetry) != kRetry) return;
  }
}

// ---- the installation count ------------------------------------------------------

void TStartupInfoCheck::CountInstallation(const TCount& count) {
  // At most one attempt is made per object: fCounting is set below and stays set even if the post
  // fails. When Connected says no, the call returns before that, so a later call can still try.
  if (fCounting || (count.Flags & 1) != 0) return;
  if (count.Connected && !count.Connected()) return;
  fCounting = true;
  if (NamesInvalidHost(count.Url)) return DSA("TStartupInfoCheck: count address %s never exists", count.Url);
  const std::string body =
      fmt::format("dt={}&ig={}&pg={}&ver={}", count.Day, count.InstallGuid, count.ProductGuid, count.Version);
  // The worker runs after this call has returned, when the caller's count may be gone, so the task
  // gets its own copies.
  const std::string url = count.Url;
  const std::function<void()> counted = count.OnCounted;
  const std::string agent = fAgent;
  fWorker->Run([this, url, body, counted, agent] {
    CURL* easy = curl_easy_init();
    if (!easy) return;
    // CURLOPT_POSTFIELDS keeps only the pointer, so the body must live until the transfer is over.
    // It is freed by the completion handler, or below if the transfer was not added.
    auto* post = new std::string(body);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its timeouts, which is needed when it runs outside the
    // main thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, post->c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(post->size()));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 60000L);
    // The answer's body is thrown away. Returning the full size tells curl it was consumed;
    // without a write function curl would print it to standard output.
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    const bool added = fWorker->Add(easy, [this, post, counted](CURL* done, CURLcode result) {
      long code = 0;
      // The status has to be read before the cleanup, which ends the handle.
      curl_easy_getinfo(done, CURLINFO_RESPONSE_CODE, &code);
      curl_easy_cleanup(done);
      delete post;
      // Only a 2xx status counts. Redirections are not followed, so a 302 ends as a failure.
      if (result == CURLE_OK && code >= 200 && code < 300 && counted) ToGui(counted);
      else DSA("TStartupInfoCheck: installation count failed (%d, status %d)", int(result), int(code));
    });
    // The completion handler will not run for a transfer that was not added, so the handle and the
    // body are freed here.
    if (!added) {
      curl_easy_cleanup(easy);
      delete post;
    }
  });
}
