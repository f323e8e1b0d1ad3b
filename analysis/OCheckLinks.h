// The link checker: tests whether the addresses of a project's bookmarks
// can still be reached and whether their targets changed since the last
// check, and tells the project server the outcome of every bookmark (its
// flags, the stored last-modified time and size).
//
// One checker serves the program (the main window makes it and frees it).
// Its checks run on a worker thread named "Links" (core/HttpWorker.h):
// HEAD requests for http and https, a size-and-time query for ftp, a file
// status for file addresses; other schemes (mailto:, news:) are finished at
// once with an open outcome. At most four checks run at a time, the newest
// queued bookmark first. A check that gets no answer within the receive
// time-out ends open: the bookmark keeps its marks and only loses "pending".
//
// Bookmark flags: 0x01 a bookmark (only these are checked), 0x08 link
// broken, 0x20 check pending, 0x80 changed since an earlier check; other
// bits pass through.
//
// Server calls (fire-and-forget, GUI thread): the pending marks go out
// with BookmarkSetFlags in batches of at most 51 records of 5 bytes; every
// finished check sends one 17-byte BookmarkVerify record.
//
// Threads: everything public on the GUI thread; OnProgress is called on the
// worker thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TBrowserClient;
class TEnumBookmark;
class THooks;
class THttpWorker;
class TMsgTarget;

namespace check_links {

// Bookmark flags the checker reads or writes.
constexpr uint8_t kLinkBookmark = 0x01;
constexpr uint8_t kLinkBroken = 0x08;
constexpr uint8_t kLinkPending = 0x20;
constexpr uint8_t kLinkChanged = 0x80;

// Scheme numbers of a checked address.
enum TScheme : int32_t { schOther = 0, schFtp = 1, schHttp = 3, schHttps = 4, schFile = 5 };

// An address to check, completed and split.
class TURL {
 public:
  // Completes the text ("\\srv\x" and "C:\x" become file addresses, "//h/p"
  // gets "http:", a text without a scheme gets "http://") and splits it.
  // False for an empty text (nothing changes) or one that cannot be split
  // (its scheme is then "other").
  bool SetURL(const std::string& text);

  const std::string& Text() const { return fText; }
  int32_t Scheme() const { return fScheme; }
  const std::string& Host() const { return fHost; }
  uint16_t Port() const { return fPort; }  // the scheme's own when the address names none
  // The path without query or fragment; "/" when empty. For a file address
  // the rest after "file://" with backslashes.
  std::string Path() const { return fPath.empty() ? "/" : fPath; }

 private:
  bool Crack();

  std::string fText;
  int32_t fScheme = schOther;
  std::string fHost;
  uint16_t fPort = 0;
  std::string fPath;
};

// Outcome of a check: reachable, broken, or open (neither was learnt).
enum class TLinkOutcome { Reachable, Broken, Open };

// The outcome of an HTTP(S) check that failed in libcurl with this result:
// an address or reply that cannot work is broken, a time-out or refusal open.
TLinkOutcome HttpFailureOutcome(int curlResult);
// The same for an ftp check: failing to connect or log on leaves it open,
// a search that finds nothing marks it broken.
TLinkOutcome FtpFailureOutcome(int curlResult);

// The 17-byte record of a finished check.
struct TLinkResult {
  int32_t BookmarkId = 0;
  uint8_t Flags = 0;
  double StoredTime = 0;   // last-modified time at the last check
  int32_t StoredSize = 0;  // size at the last check
  std::string Bytes() const;
};

// Applies a check's outcome to the bookmark's record: a broken link gets
// 0x08; a reachable one loses it and gets 0x80 for a later time or another
// positive size (which are stored); an open one keeps everything. Pending
// is always cleared.
void ApplyOutcome(TLinkResult& result, TLinkOutcome outcome, double lastModified, int32_t size);

struct TLink;

}  // namespace check_links

class TCheckLinks {
 public:
  // What the checker sends: the server operation (BookmarkSetFlags or
  // BookmarkVerify), the project, the record count and the packed records.
  enum class TSend { SetFlags, Verify };
  using TSender = std::function<void(TSend op, int32_t projectId, int32_t count, const std::string& records)>;

  struct TOptions {
    int ConnectTimeoutMs = 10000;
    int ReceiveTimeoutMs = 5000;  // whole seconds; below one second counts as one
    // Where the records go; empty: the client's BookmarkSetFlags and
    // BookmarkVerify.
    TSender Send;
    // Tests: the worker cannot open its session.
    bool FailSession = false;
  };

  // Subscribes to the hub's bookmark events (when a hub is given) and
  // starts the worker; without a worker the checker stays disabled and
  // takes no bookmarks.
  TCheckLinks(TBrowserClient& client, THooks* hub, TOptions options);
  TCheckLinks(TBrowserClient& client, THooks* hub) : TCheckLinks(client, hub, TOptions{}) {}
  ~TCheckLinks();
  TCheckLinks(const TCheckLinks&) = delete;
  TCheckLinks& operator=(const TCheckLinks&) = delete;

  bool Enabled() const;
  // Queues the bookmarks flagged 0x01 (the others are skipped), marks them
  // pending on the server and starts checking. False when disabled.
  bool CheckBookmarks(int32_t projectId, const std::vector<TEnumBookmark>& bookmarks);
  // True while any link is queued, running or not yet reported.
  bool IsBusy() const;
  // Ends the checks in flight with an open outcome and withdraws the queued
  // ones (their pending mark is cleared on the server).
  void Stop();

  int32_t Queued() const { return fQueued.load(); }
  int32_t Checked() const { return fChecked.load(); }

  // After finished links were reported (GUI thread).
  std::function<void()> OnDone;
  // Progress texts with the queued and checked counts (worker thread).
  std::function<void(const std::string& text, int32_t queued, int32_t checked)> OnProgress;

 private:
  using TLink = check_links::TLink;

  void Send(TSend op, int32_t projectId, int32_t count, const std::string& records);
  void SendFlagBatches(int32_t projectId, const std::vector<std::pair<int32_t, uint8_t>>& flags);
  void MainMessage(uint32_t msg);
  void ReportResults();
  void SendVerifies();
  void RemoveBookmark(void* sender, int32_t code, intptr_t data, const std::string& text);
  void Clear();

  // Worker thread.
  void CheckNext();
  void Check(TLink& link);
  void HttpCheck(TLink& link);
  void FtpCheck(TLink& link);
  void FileCheck(TLink& link);
  void Ended(TLink& link, int curlResult);
  void AbortActive();
  void Finish(TLink& link);
  void Progress(const std::string& text);

  TBrowserClient& fClient;
  THooks* fHub;
  TOptions fOptions;
  std::unique_ptr<TMsgTarget> fMain;
  std::unique_ptr<THttpWorker> fWorker;
  mutable std::mutex fLock;
  std::vector<std::unique_ptr<TLink>> fLinks;                // in queueing order
  std::vector<std::pair<int32_t, std::string>> fVerifies;  // finished records to send (project, record)
  std::atomic<int32_t> fQueued{0};
  std::atomic<int32_t> fChecked{0};
  std::atomic<bool> fReportPosted{false};
  int fActive = 0;            // worker thread
  bool fInCheckNext = false;  // worker thread
};
