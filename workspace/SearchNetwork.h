// The search of the user's bookmark files and Internet shortcuts by search
// words: TSearchFavs walks one folder tree, TSearchNetwork runs it over the
// mounted drives on a worker thread and hands the finds to the GUI thread in
// batches.
//
// TSearchNetwork reports on hub event 176 (hkNetworkSearch):
//   0x0AB0  a drive is about to be searched: PackProgress(i, n, "drive i/n (local)")
//   0x0BB0  an error: ErrorRecToStr; data 1 when too many items were found
//   0x00B0  finds are waiting: every batch interval and once at the end of a complete run
//   0x0FB0  the run has ended (always its last event)
// The sender of every event is the run's token (Sender(), SenderOf(RunId)),
// never the object's address, so an event queued by a run that was stopped
// is never taken for one of a later run, even by an object at the same
// address. A worker that does not end when stopped is left running on its
// own share of the run's state and posts nothing more.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workspace/ProjectsSeams.h"

class TEnumBookmarks2;
class TManualTimerClock;
class TMsgThread;
class TProjectCategories;
class TSearchBlob;
class TWindowTimers;
struct TDoErrorRec;

// Event codes of hkNetworkSearch.
constexpr int32_t kNetworkSearchResults = 0x00B0;
constexpr int32_t kNetworkSearchProgress = 0x0AB0;
constexpr int32_t kNetworkSearchError = 0x0BB0;
constexpr int32_t kNetworkSearchEnded = 0x0FB0;

// Errors of the search.
constexpr uint16_t kErrSearchDrive = 5019;      // "Error searching drive %s (%s)"
constexpr uint16_t kErrSearchBookmarkFile = 5024;  // "Error searching bookmark file %s"
constexpr uint16_t kErrSearchShortcut = 5025;   // "Error searching url shortcut file %s"
constexpr uint16_t kErrSearchTooMany = 5039;    // too many finds; posted with data 1

// One find, valid during the OnFound call.
struct TFavFound {
  std::string Url;
  std::string Title;
  double Date = 0;       // 0 for a shortcut, the entry's LAST_MODIFIED for a bookmark file's
  std::string Keywords;  // the matched search words, ", " between them
};

// Walks a folder tree for ".url" files and bookmark files ("bookmark*.htm")
// whose entries match the search words. Skips dot-files, dot-folders,
// symbolic links, everything but regular files, and folders on another file
// system than the walked folder. One thread runs it; SetCancel may come from
// any thread.
class TSearchFavs {
 public:
  // The upper-cased search words (TSearchBlob::GetSearchWords).
  explicit TSearchFavs(std::vector<std::string> words);
  ~TSearchFavs();
  TSearchFavs(const TSearchFavs&) = delete;
  TSearchFavs& operator=(const TSearchFavs&) = delete;

  bool SearchShortcuts = true;
  bool SearchBookmarkFiles = true;
  uint8_t MatchMode = 0;  // 0 any word, 1 all words, 2 exact phrase
  std::function<void(const TFavFound&)> OnFound;
  // A shortcut or bookmark file that could not be read (5025, 5024); none:
  // DoError. The walk goes on.
  std::function<void(const TDoErrorRec&)> OnError;
  // Called with each file's path before it is examined (a fault hook for tests).
  std::function<void(const std::string& path)> BeforeFile;

  // Walks the folder. False, with the reason in `error`, when the folder
  // itself cannot be read.
  bool Run(const std::string& folder, std::string* error = nullptr);
  // Stops the walk and the bookmark file being read.
  void SetCancel(bool cancel);
  bool Cancelled() const;

  // Whether a file name is one of a bookmark file ("bookmark" at its start,
  // ".htm" in any letter case at its end).
  static bool IsBookmarkFile(const std::string& name);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
};

// The drive search. GUI thread only (the thread that created it, which owns
// the hub). Implements the projects window's drive search.
class TSearchNetwork : public IDriveSearch {
 public:
  // `clock` (tests) moves the batch timer by hand; null: real time.
  explicit TSearchNetwork(THooks& hub, TManualTimerClock* clock = nullptr);
  // Stops the run.
  ~TSearchNetwork() override;
  TSearchNetwork(const TSearchNetwork&) = delete;
  TSearchNetwork& operator=(const TSearchNetwork&) = delete;

  int32_t MaxItems = 0;            // finds after which the run stops; 0: no limit
  int BatchIntervalMs = 10000;     // how often waiting finds are announced
  int StopWaitSeconds = 20;        // Stop's wait before it asks whether to wait again
  std::string MountsFile = "/proc/self/mounts";  // where the drives are read (tests: a fixture)
  // Runs on the worker with each file's path before it is examined (tests:
  // a file that hangs or fails).
  std::function<void(const std::string& path)> FileHook;

  // Stops a previous run and starts a new one with the search settings
  // record (or the settings); false when the record cannot be read or no
  // worker could be started.
  bool Start(const std::string& settings) override;
  bool Start(const TSearchBlob& request);
  // Ends the run: from here on it posts nothing (no end event either; the
  // events queued before stay queued, with the run's sender). The worker is
  // asked to stop and waited for (StopThread's bounded wait with its retry
  // question); one still running when the wait is given up is left on its
  // own share of the run.
  void Stop();

  // Moves the waiting finds into the project's bookmarks under category 2;
  // each one that changes the list counts once in the category's bookmark
  // count when `categories` is given. Always true.
  bool TakeResults(TEnumBookmarks2& target, TProjectCategories* categories);
  // The waiting finds as one bookmark list block (type 10), then cleared.
  std::string GetResults();
  std::string TakeResults() override { return GetResults(); }

  // The current run's id (0 before Start and after Stop) and its events' sender.
  uint32_t RunId() const { return fRunId; }
  void* Sender() const { return SenderOf(fRunId); }
  static void* SenderOf(uint32_t runId);
  // A run was started and its end event is not yet handed over.
  bool Running() const;
  // Finds stored or refreshed since the object was made.
  int32_t HitCount() const;

 private:
  struct TRun;
  void BatchTick();

  THooks& fHub;
  TManualTimerClock* fClock;
  std::shared_ptr<TRun> fRun;
  std::unique_ptr<TMsgThread> fWorker;
  std::unique_ptr<TWindowTimers> fTimers;
  uint32_t fRunId = 0;
  int32_t fEarlierHits = 0;  // finds of the runs before the current one
};

// The sender a drive search's events carry: a TSearchNetwork's run token,
// else the object itself (searches scripted by tests).
void* DriveSearchSender(const IDriveSearch* search);
