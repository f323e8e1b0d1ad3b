#include "analysis/StartupRequests.h"

#include <fmt/format.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/HttpWorker.h"
#include "core/TextUtils.h"
#include "core/UrlUtils.h"
#include "platform/UrlSession.h"

namespace startup_requests {

constexpr const char* kSingleKeysBefore[] = {"RedirectURL",      "ProductFileVersion",   "ProductDownloadURL",
                                             "ProductReadmeURL", "LocalHomeFileDateTime", "LocalHomeFileURL"};
constexpr const char* kLocalFileGroup[] = {"LocalFileDateTime", "LocalFileURL", "LocalFileDest"};
constexpr const char* kSingleKeysAfter[] = {"BannerFileDateTime", "BannerFileURL",      "NewsFileDateTime",
                                            "NewsFileURL",        "WebHomeURL",         "FAQFileDateTime",
                                            "FAQFileURL",         "HelpFileDateTime",   "HelpDownloadURL",
                                            "BannerFeedDateTime", "BannerFeedURL",      "WebStatusURL"};

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}


// The part of the path after its last "\", "/" or ":"; a name that could
// climb out of a folder becomes "download".
std::string LastSegment(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") name = "download";
  return name;
}

}  // namespace startup_requests

using namespace startup_requests;

bool FindHeaderKey(const std::string& line, const std::string& key, std::string& value) {
  const std::string upper = Upper(line);
  const size_t at = upper.find(Upper(key) + "=");
  if (at == std::string::npos) return false;
  size_t start = at + key.size() + 1;
  char end = ' ';
  if (start < line.size() && line[start] == '"') {
    ++start;
    end = '"';
  }
  const size_t stop = line.find(end, start);
  value = line.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
  return true;
}

std::vector<std::string> ReadKvrValues(const std::vector<std::string>& kvrLines) {
  std::vector<std::string> values;
  auto single = [&](const char* key) {
    std::string value;
    for (const std::string& line : kvrLines)
      if (FindHeaderKey(line, key, value)) {
        values.push_back(std::string(key) + "=" + value);
        return;
      }
  };
  for (const char* key : kSingleKeysBefore) single(key);
  for (const std::string& line : kvrLines) {
    std::string value;
    if (!FindHeaderKey(line, kLocalFileGroup[0], value)) continue;
    values.push_back(std::string(kLocalFileGroup[0]) + "=" + value);
    for (size_t i = 1; i < std::size(kLocalFileGroup); ++i)
      if (FindHeaderKey(line, kLocalFileGroup[i], value)) values.push_back(std::string(kLocalFileGroup[i]) + "=" + value);
  }
  for (const char* key : kSingleKeysAfter) single(key);
  return values;
}

// ---------------------------------------------------------------------------
// TDownloadInfo

struct TDownloadCallbacks {
  static size_t Header(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<TDownloadInfo*>(user);
    const size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
      self->fHeaderLines.clear();
      self->fReceived = 0;
    }
    if (!line.empty()) {
      self->fHeaderLines.push_back(line);
      return bytes;
    }
    long code = 0;
    curl_easy_getinfo(self->fEasy, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200) return bytes;  // an interim answer
    self->StatusCode = static_cast<int32_t>(code);
    if (self->Cancelled) return 0;
    if (code == 200 && self->MaxBytes > 0) {
      curl_off_t announced = -1;
      curl_easy_getinfo(self->fEasy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
      if (announced > self->MaxBytes) {
        self->TooLarge = true;
        return 0;
      }
    }
    self->StatusChanged();
    self->SetState(TDownloadInfo::dsReading);
    self->fBegun = true;
    self->Begin(self->fEasy);
    return bytes;
  }

  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<TDownloadInfo*>(user);
    const size_t bytes = size * count;
    if (self->Cancelled) return 0;
    if (self->StatusCode != 200) return bytes;  // a refusal's body is not kept
    self->fReceived += static_cast<int64_t>(bytes);
    if (self->MaxBytes > 0 && self->fReceived > self->MaxBytes) {
      self->TooLarge = true;
      return 0;
    }
    self->StatusChanged();
    return self->Data(data, bytes) ? bytes : 0;
  }

  // The connection stands, the request goes out.
  static int PreRequest(void* user, char*, char*, int, int) {
    auto* self = static_cast<TDownloadInfo*>(user);
    if (self->Cancelled) return CURL_PREREQFUNC_ABORT;
    self->StatusChanged();
    self->SetState(TDownloadInfo::dsOpening);
    self->StatusChanged();
    self->SetState(TDownloadInfo::dsSending);
    return CURL_PREREQFUNC_OK;
  }
};

TDownloadInfo::~TDownloadInfo() {
  if (fEasy) curl_easy_cleanup(fEasy);
  if (fHeaders) curl_slist_free_all(fHeaders);
}

bool TDownloadInfo::SetUrl(const std::string& url) {
  TURLParts parts;
  if (!CrackURL(url, parts) || parts.Host.empty() || (parts.SchemeNo != usHttp && parts.SchemeNo != usHttps))
    return false;
  Scheme = parts.SchemeNo == usHttps ? "https" : "http";
  Host = parts.Host;
  Path = parts.Path.empty() ? "/" : parts.Path;
  Port = static_cast<uint16_t>(parts.Port);
  return true;
}

void TDownloadInfo::SetState(int32_t state) { State = state; }

bool TDownloadInfo::Start(THttpWorker& worker) {
  if (Host.empty() || Cancelled) {
    Finish();
    return false;
  }
  StatusChanged();
  SetState(dsConnecting);
  fEasy = curl_easy_init();
  if (!fEasy) {
    ErrorCode = CURLE_FAILED_INIT;
    Finish();
    return false;
  }
  const std::string url = Scheme + "://" + Host + (Port ? ":" + std::to_string(Port) : std::string()) + Path;
  CURL* e = fEasy;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, UrlSessionUserAgent().c_str());
  if (Verb == "HEAD") curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  fHeaders = curl_slist_append(fHeaders, "Cache-Control: no-cache");
  fHeaders = curl_slist_append(fHeaders, "Pragma: no-cache");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, fHeaders);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &TDownloadCallbacks::Header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &TDownloadCallbacks::Write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &TDownloadCallbacks::PreRequest);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
  if (!worker.Add(e, [this](CURL*, CURLcode result) { Ended(result); })) {
    ErrorCode = CURLE_FAILED_INIT;
    Finish();
    return false;
  }
  return true;
}

void TDownloadInfo::Ended(CURLcode result) {
  if (result != CURLE_OK) ErrorCode = result;
  if (result == CURLE_OK && !fBegun) {
    long code = 0;
    curl_easy_getinfo(fEasy, CURLINFO_RESPONSE_CODE, &code);
    StatusCode = static_cast<int32_t>(code);
  }
  if (result == CURLE_OK && !Cancelled) {
    Complete(fEasy);
    if (StatusCode == 200)
      SetState(dsDone);
    else if (OnHttpError)
      OnHttpError(*this);
  }
  Finish();
}

void TDownloadInfo::Finish() {
  if (fEasy) curl_easy_cleanup(fEasy);
  fEasy = nullptr;
  if (Cancelled && ErrorCode == 0) ErrorCode = CURLE_ABORTED_BY_CALLBACK;
  StatusChanged();
  Finished();
  const bool complete = StatusCode == 200 && ErrorCode == 0 && State == dsDone;
  if (complete) {
    if (OnComplete) OnComplete(*this);
  } else if (OnFailed) {
    OnFailed(*this);
  }
}

// ---------------------------------------------------------------------------
// The three requests

void THeadDownloadInfo::Complete(CURL*) {
  std::vector<std::string> kvr;
  for (const std::string& line : HeaderLines()) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos && Upper(Trim(line.substr(0, colon))) == "KVR")
      kvr.push_back(Trim(line.substr(colon + 1)));
  }
  Values = ReadKvrValues(kvr);
}

bool TTextFileDownloadInfo::Data(const char* data, size_t size) {
  Text.append(data, size);
  return true;
}

TBinaryFileDownloadInfo::~TBinaryFileDownloadInfo() {
  if (fStream) std::fclose(fStream);
  if (!TempPath.empty()) ::unlink(TempPath.c_str());
}

std::string TBinaryFileDownloadInfo::TakeTempFile() {
  if (fStream) std::fclose(fStream);
  fStream = nullptr;
  return std::exchange(TempPath, {});
}

void TBinaryFileDownloadInfo::Begin(CURL* easy) {
  if (StatusCode != 200) return;
  if (OnProgress) {
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    Total = length > 0 ? static_cast<int32_t>(std::min<curl_off_t>(length, INT32_MAX)) : 0;
    OnProgress(*this, 0, Total);
  }
  // A file of our own in the temporary folder, named after the download;
  // never one that someone else made there first.
  std::string pattern = QDir::tempPath().toStdString() + "/" + LastSegment(Path) + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return;
  fStream = ::fdopen(fd, "wb");
  if (!fStream) {
    ::close(fd);
    ::unlink(pattern.c_str());
    return;
  }
  TempPath = pattern;
}

bool TBinaryFileDownloadInfo::Data(const char* data, size_t size) {
  if (!fStream || std::fwrite(data, 1, size, fStream) != size) return false;
  Position += static_cast<int64_t>(size);
  if (OnProgress) OnProgress(*this, Position, Total);
  return true;
}

void TBinaryFileDownloadInfo::Finished() {
  if (fStream) std::fclose(fStream);
  fStream = nullptr;
}

void TBinaryFileDownloadInfo::StatusChanged() {
  if (!OnStatusText) return;
  const size_t slash = Path.rfind('/');
  const std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
  switch (State) {
    case dsQueued:
      return OnStatusText(*this, fmt::format("Connecting to Update Server ({})", Host));
    case dsOpening:
      return OnStatusText(*this, fmt::format("Requesting {}", name));
    case dsSending:
    case dsReading:
      return OnStatusText(*this, fmt::format("Downloading {} to {}", name, Dest));
    case dsDone:
      return OnStatusText(*this, fmt::format("Downloaded {}", Path));
    default:
      return;
  }
}
