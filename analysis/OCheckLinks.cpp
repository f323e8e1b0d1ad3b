/*
 * Checks whether bookmarked addresses still answer, over HTTP, FTP or on the local disk, and sends
 * the outcomes to the server. CheckBookmarks marks bookmarks pending and queues a TLink for each;
 * on the worker, CheckNext keeps up to four checks going, and each check ends in Finish, which
 * stores a result record. Records and the final report cross back as messages to fMain, where
 * SendVerifies sends the records and ReportResults drops finished links and calls OnDone. fLock
 * guards both lists and must not be held when Finish is called, since Finish takes it.
 */
#include "analysis/OCheckLinks.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/HookIds.h"
#include "core/HttpWorker.h"
#include "core/Streams.h"
#include "core/TimeUtils.h"
#include "core/UrlUtils.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "platform/Messages.h"
#include "platform/UrlSession.h"
#include "rpc/BrowserClient.h"

namespace check_links {

constexpr int kMaxActive = 4;
constexpr int32_t kFlagBatch = 51;
constexpr long kMaxRedirects = 10;
constexpr uint32_t kReportMessage = 0x802;  // finished links are ready
constexpr uint32_t kVerifyMessage = 0x803;  // finished records wait to be sent

// A link goes from queued to checking, then to reachable or broken, then to finished. One that
// reaches Finish still in lsChecking has an open outcome: the check could not decide.
enum TState : uint8_t { lsQueued = 0, lsReachable = 1, lsBroken = 2, lsChecking = 3, lsFinished = 4 };

struct TLink {
  TURL URL;
  // Atomic because the worker changes it without fLock in places while other methods read it under
  // the lock. The step from queued to checking is made under the lock.
  std::atomic<uint8_t> State{lsQueued};
  double LastModified = 0;
  int32_t Size = 0;
  int32_t ProjectId = 0;
  TLinkResult Result;
  CURL* Easy = nullptr;
  curl_slist* Headers = nullptr;
  ~TLink() { Release(); }
  // The handle goes before the headers, since libcurl does not copy the header list and the handle
  // still points to it. The pointers are cleared so that a second call, such as the destructor's,
  // does nothing.
  void Release() {
    if (Easy) curl_easy_cleanup(Easy);
    if (Headers) curl_slist_free_all(Headers);
    Easy = nullptr;
    Headers = nullptr;
  }
};

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

double UnixSecondsToDateTime(curl_off_t seconds) { return UnixMsToDateTime(static_cast<int64_t>(seconds) * 1000); }

// Sizes above 2147483647 are stored as that value, so a 3 GB and a 5 GB file count as the same
// size.
int32_t ClampSize(curl_off_t size) { return static_cast<int32_t>(std::min<curl_off_t>(size, INT32_MAX)); }

}  // namespace

bool TURL::SetURL(const std::string& text) {
  if (text.empty()) return false;
  const size_t colon = text.find(':');
  const size_t pos = colon == std::string::npos ? 0 : colon + 1;  // 1-based, 0 when none
  if (StartsWith(text, "\\\\"))
    fText = "file://" + text;
  else if (StartsWith(text, "//"))
    fText = "http:" + text;
  else if (pos == 2)
    fText = "file://" + text;
  else if (pos < 2)
    fText = "http://" + text;
  else
    fText = text;
  return Crack();
}

bool TURL::Crack() {
  // The parts are reset first, so after a failed parse the scheme is schOther and no host or path
  // of an earlier address remains.
  fScheme = schOther;
  fHost.clear();
  fPort = 0;
  fPath.clear();
  std::replace(fText.begin(), fText.end(), '\\', '/');
  const std::string scheme = Lower(fText.substr(0, fText.find(':')));
  if (scheme == "file") {
    // The path keeps the backslashes of the address's own form.
    if (fText.size() >= 8) std::replace(fText.begin() + 7, fText.end(), '/', '\\');
    if (!StartsWith(Lower(fText), "file://")) return false;
    fScheme = schFile;
    fPath = fText.substr(7);
    return true;
  }
  const int32_t number = scheme == "http" ? schHttp : scheme == "https" ? schHttps : scheme == "ftp" ? schFtp : schOther;
  if (number == schOther) return true;  // mail, news and the like: finished without a check
  TURLParts parts;
  if (!CrackURL(fText, parts) || parts.Host.empty()) return false;
  fHost = parts.Host;
  fPort = static_cast<uint16_t>(parts.Port);
  fPath = parts.Path;
  fScheme = number;
  return true;
}

// An outcome is Broken only for the failures listed; all others, such as a refused connection or a
// time-out, leave it open. The abort code that AbortActive passes must stay among the open ones,
// or stopping a run would mark links broken.
TLinkOutcome HttpFailureOutcome(int curlResult) {
  switch (curlResult) {
    case CURLE_URL_MALFORMAT:
    case CURLE_LOGIN_DENIED:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_COULDNT_RESOLVE_HOST:
      return TLinkOutcome::Broken;
    default:
      return TLinkOutcome::Open;
  }
}

// The reverse of the HTTP table: the connection troubles listed, an unresolved host among them,
// stay open, and any other failure, such as a missing file, counts as broken.
TLinkOutcome FtpFailureOutcome(int curlResult) {
  switch (curlResult) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_LOGIN_DENIED:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_ABORTED_BY_CALLBACK:
      return TLinkOutcome::Open;
    default:
      return TLinkOutcome::Broken;
  }
}

std::string TLinkResult::Bytes() const {
  TMemoryStream s;
  WriteI32(s, BookmarkId);
  WriteU8(s, Flags);
  WriteF64(s, StoredTime);
  WriteI32(s, StoredSize);
  return s.TakeData();
}

// Broken leaves the stored time and size alone, and Open changes nothing but the pending flag, so
// an earlier broken mark survives an undecided check. For a reachable link, a stored size of 1200
// and a new one of 1500 store 1500 and set kLinkChanged; a size of 0 counts as unknown and is
// passed over.
void ApplyOutcome(TLinkResult& result, TLinkOutcome outcome, double lastModified, int32_t size) {
  if (outcome == TLinkOutcome::Broken) {
    result.Flags |= kLinkBroken;
  } else if (outcome == TLinkOutcome::Reachable) {
    result.Flags &= static_cast<uint8_t>(~kLinkBroken);
    if (lastModified > result.StoredTime) {
      result.StoredTime = lastModified;
      result.Flags |= kLinkChanged;
    }
    if (size > 0 && size != result.StoredSize) {
      result.StoredSize = size;
      result.Flags |= kLinkChanged;
    }
  }
  result.Flags &= static_cast<uint8_t>(~kLinkPending);
}

}  // namespace check_links

using namespace check_links;

TCheckLinks::TCheckLinks(TBrowserClient& client, THooks* hub, TOptions options)
    : fClient(client), fHub(hub), fOptions(std::move(options)) {
  fMain = std::make_unique<TMsgTarget>([this](uint32_t msg, uintptr_t, intptr_t) { MainMessage(msg); },
                                       "TCheckLinks.Main");
  if (fHub) fHub->AddHook2(hidBookmarks, this, &TCheckLinks::RemoveBookmark);
  // Without a worker Enabled answers false, and CheckBookmarks and Stop then do nothing. A worker
  // that fails to start has the same effect.
  if (fOptions.FailSession) return;
  auto worker = std::make_unique<THttpWorker>("Links");
  if (worker->Start()) fWorker = std::move(worker);
}

// The order matters: the hook goes first so that no bookmark event arrives during the teardown,
// and the worker stops before fMain goes because Finish posts to its handle. Only then are the
// links freed, whose addresses the transfers' callbacks hold.
TCheckLinks::~TCheckLinks() {
  if (fHub) fHub->RemoveHook2(this, &TCheckLinks::RemoveBookmark);
  if (fWorker) fWorker->Stop();  // the thread ends; running transfers are dropped with their links
  fMain.reset();
  Clear();
}

bool TCheckLinks::Enabled() const { return fWorker != nullptr; }

void TCheckLinks::Send(TSend op, int32_t projectId, int32_t count, const std::string& records) {
  if (fOptions.Send) return fOptions.Send(op, projectId, count, records);
  if (op == TSend::SetFlags)
    fClient.BookmarkSetFlags(projectId, count, records.data());
  else
    fClient.BookmarkVerify(projectId, count, records.data());
}

// 120 flags go out as batches of 51, 51 and 18. With exactly 102 the last flush finds a count of 0
// and sends nothing.
void TCheckLinks::SendFlagBatches(int32_t projectId, const std::vector<std::pair<int32_t, uint8_t>>& flags) {
  TMemoryStream batch;
  int32_t count = 0;
  auto flush = [&] {
    if (count == 0) return;
    Send(TSend::SetFlags, projectId, count, batch.TakeData());
    count = 0;
  };
  for (const auto& [id, value] : flags) {
    WriteI32(batch, id);
    WriteU8(batch, value);
    if (++count == kFlagBatch) flush();
  }
  flush();
}

// Takes only bookmarks whose status has kLinkBookmark. The flags sent are the bookmark's own
// status plus pending, and the same value is kept in Result for ApplyOutcome to work on.
bool TCheckLinks::CheckBookmarks(int32_t projectId, const std::vector<TEnumBookmark>& bookmarks) {
  if (!Enabled()) return false;
  std::vector<std::pair<int32_t, uint8_t>> pending;
  std::vector<std::unique_ptr<TLink>> links;
  for (const TEnumBookmark& bookmark : bookmarks) {
    if ((bookmark.Status & kLinkBookmark) == 0) continue;
    const auto flags = static_cast<uint8_t>(bookmark.Status | kLinkPending);
    pending.emplace_back(bookmark.Id, flags);
    auto link = std::make_unique<TLink>();
    // The answer is not needed: an address that cannot be parsed has scheme schOther, and Check
    // finishes it with an open outcome, which clears its pending flag.
    link->URL.SetURL(bookmark.Url);
    link->ProjectId = projectId;
    link->Result = {bookmark.Id, flags, bookmark.FlagTime, static_cast<int32_t>(bookmark.FlagValue)};
    links.push_back(std::move(link));
  }
  // Sent before the links are queued, so a link's result follows its pending mark.
  SendFlagBatches(projectId, pending);
  {
    std::lock_guard<std::mutex> hold(fLock);
    for (auto& link : links) {
      fLinks.push_back(std::move(link));
      // fQueued keeps step with the size of fLinks, so it also counts links being checked or
      // waiting for the report.
      ++fQueued;
    }
  }
  // Run even when no bookmark qualified: CheckNext then finds nothing queued and, with no check
  // active, still brings about OnDone.
  fWorker->Run([this] { CheckNext(); });
  return true;
}

// Finished links count as busy until ReportResults has removed them.
bool TCheckLinks::IsBusy() const {
  std::lock_guard<std::mutex> hold(fLock);
  return !fLinks.empty();
}

// A batch carries one project id, so each pass withdraws the queued links of one project and the
// method calls itself for the rest. With links of projects 7, 7 and 9, the first pass takes both
// of 7, the second the one of 9. A pass that withdraws nothing ends the recursion, and checks
// already running are then aborted on the worker.
void TCheckLinks::Stop() {
  if (!Enabled()) return;
  // The queued links go at once; the server learns they are no longer pending.
  std::vector<std::pair<int32_t, uint8_t>> withdrawn;
  int32_t projectId = 0;
  {
    std::lock_guard<std::mutex> hold(fLock);
    for (auto it = fLinks.begin(); it != fLinks.end();) {
      if ((*it)->State != lsQueued) {
        ++it;
        continue;
      }
      if (projectId != 0 && (*it)->ProjectId != projectId) {
        ++it;  // another project's links go in a later pass
        continue;
      }
      projectId = (*it)->ProjectId;
      withdrawn.emplace_back((*it)->Result.BookmarkId, static_cast<uint8_t>((*it)->Result.Flags & ~kLinkPending));
      it = fLinks.erase(it);
      --fQueued;
    }
  }
  if (!withdrawn.empty()) SendFlagBatches(projectId, withdrawn);
  if (!withdrawn.empty() && IsBusy()) return Stop();  // links of other projects
  fWorker->Run([this] { AbortActive(); });
}

void TCheckLinks::Clear() {
  std::lock_guard<std::mutex> hold(fLock);
  fLinks.clear();
  fQueued = 0;
  fChecked = 0;
}

void TCheckLinks::MainMessage(uint32_t msg) {
  if (msg == kVerifyMessage) SendVerifies();
  if (msg == kReportMessage) ReportResults();
}

// The records are swapped out under the lock and sent after it is released, so the worker can add
// new ones while the calls run.
void TCheckLinks::SendVerifies() {
  std::vector<std::pair<int32_t, std::string>> records;
  {
    std::lock_guard<std::mutex> hold(fLock);
    records.swap(fVerifies);
  }
  for (const auto& [projectId, record] : records) Send(TSend::Verify, projectId, 1, record);
}

void TCheckLinks::ReportResults() {
  // Reset before the work, so that a run ending meanwhile can post its own report. Reset at the
  // end, it would swallow that report and leave finished links in the list.
  fReportPosted = false;
  SendVerifies();
  {
    std::lock_guard<std::mutex> hold(fLock);
    // Backwards, so an erase does not shift the entries still to be visited.
    for (size_t i = fLinks.size(); i-- > 0;) {
      if (fLinks[i]->State != lsFinished) continue;
      fLinks.erase(fLinks.begin() + static_cast<std::ptrdiff_t>(i));
      --fQueued;
    }
  }
  if (OnDone) OnDone();
}

void TCheckLinks::RemoveBookmark(void* sender, int32_t code, intptr_t data, const std::string&) {
  // Only the high byte of the low word counts: 0x203 gives 0x200 and passes, 0x301 gives 0x300 and
  // is ignored.
  const int32_t change = code & 0xFF00;
  if (change < 0x200 || change > 0x2FF || !sender || !data) return;
  const auto* bookmark = reinterpret_cast<const TEnumBookmark*>(data);
  std::lock_guard<std::mutex> hold(fLock);
  for (auto it = fLinks.begin(); it != fLinks.end(); ++it) {
    TLink& link = **it;
    if (link.Result.BookmarkId != bookmark->Id) continue;
    // Bookmark ids are matched within their project: the event must come from the bookmark
    // collection of the link's own project.
    if (sender != static_cast<const void*>(fClient.Bookmarks.Peek(link.ProjectId))) continue;
    const uint8_t state = link.State;
    if (state == lsQueued || state == lsFinished) {
      fLinks.erase(it);
      --fQueued;
    }
    return;  // a running check goes on and is reported
  }
}

// ---------------------------------------------------------------------------
// The worker thread

void TCheckLinks::CheckNext() {
  while (fActive < kMaxActive) {
    TLink* next = nullptr;
    {
      std::lock_guard<std::mutex> hold(fLock);
      // Searched from the end, so the link added last is checked first.
      for (auto it = fLinks.rbegin(); it != fLinks.rend(); ++it)
        if ((*it)->State == lsQueued) {
          next = it->get();
          break;
        }
      // Marked under the same lock as the search, so Stop and RemoveBookmark cannot erase the link
      // once it has been picked.
      if (next) next->State = lsChecking;
    }
    if (!next) {
      // One report for the links finished until now, however many turns
      // found the queue empty before it arrived.
      if (fActive == 0 && !fReportPosted.exchange(true)) PostMsg(fMain->Handle(), kReportMessage);
      return;
    }
    // Counted before Check, because a file check or a failed start calls Finish within it and
    // counts down again. fInCheckNext tells Finish that this loop will look for the next link
    // itself, so a row of file links is worked off in one turn.
    ++fActive;
    fInCheckNext = true;
    Check(*next);
    fInCheckNext = false;
  }
}

// OnProgress is called directly on the worker thread, so a handler that touches windows must pass
// the text on.
void TCheckLinks::Progress(const std::string& text) {
  if (OnProgress) OnProgress(text, fQueued.load(), fChecked.load());
}

void TCheckLinks::Check(TLink& link) {
  Progress("Checking link " + link.URL.Text());
  switch (link.URL.Scheme()) {
    case schFtp:
      return FtpCheck(link);
    case schHttp:
    case schHttps:
      return HttpCheck(link);
    case schFile:
      return FileCheck(link);
    default:
      return Finish(link);  // nothing to check: the outcome stays open
  }
}

namespace {

// Whatever a check is handed as data goes nowhere: libcurl passes an ftp
// query's size and time as header text to the data writer, which by default
// prints it on standard output.
size_t DiscardData(char*, size_t size, size_t count, void*) { return size * count; }

// libcurl counts these limits in whole seconds and takes 0 as no limit of its own, hence at least
// 1: 2500 ms gives 2, 400 ms gives 1.
long ReceiveSeconds(const TCheckLinks::TOptions& options) {
  return std::max(1L, static_cast<long>(options.ReceiveTimeoutMs / 1000));
}

// The address without the user name and password it may carry: a check
// sends no user name (an ftp check logs on anonymously), so a password kept
// in a shared bookmark is never sent by whoever checks it. Unchanged when it cannot be
// parsed (libcurl then refuses it as well).
std::string AnonymousAddress(const std::string& text) {
  std::string out = text;
  CURLU* url = curl_url();
  char* clean = nullptr;
  if (url && curl_url_set(url, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_USER, nullptr, 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_PASSWORD, nullptr, 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_URL, &clean, 0) == CURLUE_OK)
    out = clean;
  curl_free(clean);
  curl_url_cleanup(url);
  return out;
}

// The options every check shares: no body, no cookies, the session's time-outs.
CURL* NewCheckHandle(const TURL& url, const TCheckLinks::TOptions& options) {
  CURL* e = curl_easy_init();
  if (!e) return nullptr;
  curl_easy_setopt(e, CURLOPT_URL, AnonymousAddress(url.Text()).c_str());
  curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &DiscardData);
  // Without this libcurl does not look up the modification time, and Ended would get -1.
  curl_easy_setopt(e, CURLOPT_FILETIME, 1L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.ConnectTimeoutMs));
  // Nothing received for the receive time-out ends the check.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, ReceiveSeconds(options));
  return e;
}

}  // namespace

void TCheckLinks::HttpCheck(TLink& link) {
  CURL* e = NewCheckHandle(link.URL, fOptions);
  if (!e) return Finish(link);
  // Kept in the link so that AbortActive can find the running transfer and Release can free it.
  link.Easy = e;
  link.Headers = curl_slist_append(link.Headers, "Accept: */*");
  link.Headers = curl_slist_append(link.Headers, "Accept-Encoding: gzip, deflate");
  link.Headers = curl_slist_append(link.Headers, "Accept-Language: en-au,da;q=0.7,el;q=0.3");
  link.Headers = curl_slist_append(link.Headers, "Cache-Control: no-cache");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, link.Headers);
  curl_easy_setopt(e, CURLOPT_USERAGENT, UrlSessionUserAgent().c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed to the final answer, but never off the web (a
  // redirect to file: would look at the checking user's own disk).
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // The callback may hold the link by reference because the list owns it through a pointer: its
  // address stays the same when the list grows, and links being checked are not removed by Stop,
  // RemoveBookmark or ReportResults. If the transfer cannot be added, the outcome stays open.
  if (!fWorker->Add(e, [this, &link](CURL*, CURLcode result) { Ended(link, result); })) Finish(link);
}


void TCheckLinks::FtpCheck(TLink& link) {
  CURL* e = NewCheckHandle(link.URL, fOptions);
  if (!e) return Finish(link);
  link.Easy = e;
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
  // Each reply of the server must come within the receive time-out (its
  // greeting and log-on fall under the connect time-out); else libcurl
  // would wait a minute on a server gone silent, holding one of the four
  // places.
  curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, ReceiveSeconds(fOptions));
  if (!fWorker->Add(e, [this, &link](CURL*, CURLcode result) { Ended(link, result); })) Finish(link);
}

// Status 204 divided by 100 gives 2 and is reachable; 404 gives 4 and is broken. An FTP success
// has no HTTP status, so the preset 200 stands. A failure that is not Broken leaves lsChecking in
// place, which Finish reads as open.
void TCheckLinks::Ended(TLink& link, int curlResult) {
  CURL* e = link.Easy;
  const bool http = link.URL.Scheme() != schFtp;
  if (curlResult == CURLE_OK) {
    long status = 200;
    if (http) curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (status / 100 != 2) {
      link.State = lsBroken;
    } else {
      link.State = lsReachable;
      curl_off_t time = -1, size = -1;
      if (curl_easy_getinfo(e, CURLINFO_FILETIME_T, &time) == CURLE_OK && time >= 0)
        link.LastModified = UnixSecondsToDateTime(time);
      if (curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) == CURLE_OK && size >= 0)
        link.Size = ClampSize(size);
    }
  } else {
    const TLinkOutcome outcome = http ? HttpFailureOutcome(curlResult) : FtpFailureOutcome(curlResult);
    if (outcome == TLinkOutcome::Broken) link.State = lsBroken;
  }
  // After the queries above, which need the handle, and before Finish, after which the link may
  // already be gone.
  link.Release();
  Finish(link);
}

void TCheckLinks::FileCheck(TLink& link) {
  std::string path = link.URL.Path();
  std::replace(path.begin(), path.end(), '\\', '/');
  // A trailing slash would make stat fail on a plain file; "/" alone is kept.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  // Drive letters and network shares ("//srv/x") name nothing on this
  // system: such a file is not found (and "//srv" must not fall back to /srv).
  struct stat info {};
  const bool local = !path.empty() && path[0] == '/' && !StartsWith(path, "//") &&
                     !(path.size() > 1 && path[1] == ':');
  if (!local || ::stat(path.c_str(), &info) != 0) {
    link.State = lsBroken;
  } else {
    link.State = lsReachable;
    link.LastModified = UnixSecondsToDateTime(info.st_mtime);
    link.Size = ClampSize(info.st_size);
  }
  Finish(link);
}

void TCheckLinks::AbortActive() {
  // The links are collected first and ended after the lock is released, because Ended leads to
  // Finish, which locks fLock again, and a std::mutex must not be locked twice by one thread.
  std::vector<TLink*> running;
  {
    std::lock_guard<std::mutex> hold(fLock);
    for (auto& link : fLinks)
      if (link->State == lsChecking && link->Easy) running.push_back(link.get());
  }
  for (TLink* link : running) {
    // The transfer leaves the worker before Ended frees its handle.
    fWorker->Remove(link->Easy);
    Ended(*link, CURLE_ABORTED_BY_CALLBACK);
  }
}

void TCheckLinks::Finish(TLink& link) {
  const uint8_t state = link.State;
  const TLinkOutcome outcome = state == lsBroken      ? TLinkOutcome::Broken
                               : state == lsReachable ? TLinkOutcome::Reachable
                                                      : TLinkOutcome::Open;
  ApplyOutcome(link.Result, outcome, link.LastModified, link.Size);
  {
    std::lock_guard<std::mutex> hold(fLock);
    // The record is stored before the message is posted, so SendVerifies finds it when the message
    // arrives.
    fVerifies.emplace_back(link.ProjectId, link.Result.Bytes());
  }
  PostMsg(fMain->Handle(), kVerifyMessage);
  ++fChecked;
  Progress("Checked bookmark " + link.URL.Text());
  // The last use of the link: from here ReportResults or RemoveBookmark may erase it, so nothing
  // below may touch it.
  link.State = lsFinished;
  --fActive;
  if (!fInCheckNext) fWorker->Run([this] { CheckNext(); });  // else its loop goes on
}
