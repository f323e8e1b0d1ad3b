/*
 * Searches drives for Internet shortcuts and bookmark files that match search words, on a worker
 * thread. Start builds a TRun shared by the GUI object and the worker; the worker walks each drive
 * with TSearchFavs, and matches pass through OnFound into the run's Hits list under its Lock. A
 * GUI timer announces waiting finds, and TakeResults or GetResults empties the list. Stop flags
 * the run, detaches it from the hub and only then waits for the thread, so a worker that outlives
 * the wait touches nothing but its own run.
 */
#include "workspace/SearchNetwork.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/printf.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <set>
#include <utility>

#include "core/BookmarkFile.h"
#include "core/DriveList.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/InternetShortcut.h"
#include "core/OKeywordStat.h"
#include "core/Streams.h"
#include "core/TextCase.h"
#include "core/Threads.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/ProjectCategories.h"
#include "core/records/SearchBlob.h"
#include "platform/Messages.h"
#include "rpc/EnumBookmarks2.h"
#include "ui/forms/WindowTimers.h"

namespace search_network {

constexpr int kMaxFolderDepth = 512;         // deeper folders are skipped
constexpr size_t kMaxKeywordsText = 1000;    // the matched words are cut once this is reached
constexpr int32_t kDriveFindsCategory = 2;   // "Network favorites"
constexpr uintptr_t kBatchTimerId = 1;
constexpr uint32_t kRunMessage = WM_USER_MSG;
constexpr const char* kTooManyText =
    "Network search stopped as too many items found.\r\n\r\nNarrow your search terms, or select exact phrase matching";

// Counted across all search objects rather than in each, so that runs of different objects get
// different sender tokens. The first id is 1, which leaves 0 to mean no run.
std::atomic<uint32_t> gLastRunId{0};

std::string LowerExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

std::string ErrnoText(int number) {
  std::string text;
  SysErrorText(number, text);
  return text;
}

}  // namespace search_network

using namespace search_network;

// ---------------------------------------------------------------------------
// The folder walk

struct TSearchFavs::TImpl {
  std::vector<std::string> Words;
  TKeywordStats Stats;
  // Kept here rather than in the walk so that SetCancel can reach the reader while another thread
  // is loading a file with it.
  TBookmarks Reader;
  std::atomic<bool> Cancel{false};
  dev_t RootDevice = 0;
  std::set<std::pair<dev_t, ino_t>> Visited;  // folders walked, against bind-mount loops
  class TWalk;
};

TSearchFavs::TSearchFavs(std::vector<std::string> words) : fImpl(std::make_unique<TImpl>()) {
  fImpl->Words = std::move(words);
  fImpl->Stats.MatchCase = 0;
  // Stats keeps a pointer to Cancel, so both must live equally long and stay at one address; TImpl
  // on the heap gives them that.
  fImpl->Stats.StopFlag = &fImpl->Cancel;
}

TSearchFavs::~TSearchFavs() = default;

// Run does not reset the flag, so a cancel also holds for later folders until SetCancel(false) is
// called.
void TSearchFavs::SetCancel(bool cancel) {
  fImpl->Cancel = cancel;
  fImpl->Reader.Cancel = cancel;
}

bool TSearchFavs::Cancelled() const { return fImpl->Cancel.load(); }

bool TSearchFavs::IsBookmarkFile(const std::string& name) {
  // The start is compared with letter case and the extension without: "bookmarks.HTM" passes,
  // "Bookmarks.htm" and "bookmarks.html" do not.
  return name.rfind("bookmark", 0) == 0 && LowerExtension(name) == ".htm";
}

namespace search_network {

// Whether the text matches the search words; `words` gets the matched ones.
bool MatchText(TKeywordStats& stats, uint8_t mode, const std::string& text, std::string& words) {
  // Stats is reused for every text, so the finds of the previous one must go before they can count
  // for this one.
  stats.ClearResults();
  stats.ScanText(text, 2);
  // Outside all-words mode a single found keyword is enough; what sets an exact phrase apart here
  // is the WholeWords setting made in Run.
  const bool match = mode == mmAllWords ? stats.AllKeywordsFound() : stats.FoundCount > 0;
  if (!match) return false;
  // The search words that were found, as the user typed them (the found
  // texts would give the letter case of the file).
  words.clear();
  std::vector<bool> named(stats.Keywords.size(), false);
  for (const auto& found : stats.Found) {
    const size_t keyword = static_cast<size_t>(found->KeywordIndex);
    // A keyword found several times is named once. A negative index turns into a huge size_t in
    // the cast and is dropped by the same range check.
    if (keyword >= named.size() || named[keyword]) continue;
    named[keyword] = true;
    if (!words.empty()) words += ", ";
    words += stats.Keywords[keyword]->Text;
    // Checked after the word is added, so the text can pass the limit by the last word but never
    // ends inside one.
    if (words.size() >= kMaxKeywordsText) break;
  }
  return true;
}

}  // namespace search_network

// Walks one folder tree for TSearchFavs.
class TSearchFavs::TImpl::TWalk {
 public:
  TWalk(TSearchFavs& owner, TSearchFavs::TImpl& impl) : fOwner(owner), fImpl(impl) {}

  // The folder must end in "/", because Entry appends names to it directly. Each level keeps its
  // directory open while its subfolders are walked, so the depth limit also bounds the descriptors
  // in use.
  void Walk(const std::string& folder, int depth) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;  // an unreadable folder below the root is skipped
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      // Dot-files and dot-folders are hidden ones (and "." and "..").
      if (!name.empty() && name[0] != '.') Entry(folder, name, ::dirfd(dir), depth);
      // Every level of the recursion makes this check after its current entry, so a cancel unwinds
      // the whole walk and each directory is still closed.
      if (fImpl.Cancel) break;
    }
    ::closedir(dir);
  }

 private:
  void Entry(const std::string& folder, const std::string& name, int dirFd, int depth) {
    struct stat info;
    // Without following links, a symbolic link is neither a folder nor a regular file below and is
    // passed over.
    if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
    const std::string path = folder + name;
    if (S_ISDIR(info.st_mode)) {
      if (info.st_dev != fImpl.RootDevice || depth >= kMaxFolderDepth) return;  // another file system
      // The insert fails for a folder already walked in this run, whatever path led to it, which
      // ends loops.
      if (!fImpl.Visited.insert({info.st_dev, info.st_ino}).second) return;
      Walk(path + "/", depth + 1);
    } else if (S_ISREG(info.st_mode)) {
      Examine(path, name);
    }
  }

  void Examine(const std::string& path, const std::string& name) {
    const bool shortcut = fOwner.SearchShortcuts && LowerExtension(name) == ".url";
    const bool bookmarks = fOwner.SearchBookmarkFiles && TSearchFavs::IsBookmarkFile(name);
    if (!shortcut && !bookmarks) return;
    if (fOwner.BeforeFile) fOwner.BeforeFile(path);
    if (shortcut) Shortcut(path);
    if (bookmarks) BookmarkFile(path);
  }

  void Report(uint16_t code, const std::string& text) {
    TDoErrorRec error;
    MakeErrorRec(error, code, 0, text);
    if (fOwner.OnError)
      fOwner.OnError(error);
    else
      DoError(code, 0, text);
  }

  void Found(const std::string& url, const std::string& title, double date, const std::string& words) {
    if (!fOwner.OnFound) return;
    TFavFound found{url, title, date, words};
    fOwner.OnFound(found);
  }

  void Shortcut(const std::string& path) {
    TInternetShortcut shortcut;
    if (!shortcut.LoadFromFile(path)) {
      // With ReadErrno 0 the failed load is not reported and the file is simply passed over.
      if (shortcut.ReadErrno != 0) Report(kErrSearchShortcut, fmt::sprintf("Error searching url shortcut file %s", path));
      return;
    }
    std::string words;
    // The space keeps the title's last word from running into the address, which would spoil
    // whole-word matches.
    if (MatchText(fImpl.Stats, fOwner.MatchMode, shortcut.Title + " " + shortcut.GetUrl(), words))
      Found(shortcut.GetUrl(), shortcut.Title, 0, words);
  }

  void BookmarkFile(const std::string& path) {
    TBookmarks& reader = fImpl.Reader;
    reader.FileName = path;
    // Entries are matched as they are read: a cancel stops the file at the next line.
    reader.OnItem = [this](const TBookmark& item) {
      std::string words;
      if (!fImpl.Cancel && MatchText(fImpl.Stats, fOwner.MatchMode, item.Url + item.Title, words))
        Found(item.Url, item.Title, item.LastModified, words);
    };
    if (!reader.Load()) Report(kErrSearchBookmarkFile, fmt::sprintf("Error searching bookmark file %s", path));
    // The callback holds a pointer to this walk, a temporary of Run, while the reader lives on in
    // TImpl.
    reader.OnItem = nullptr;
  }

  TSearchFavs& fOwner;
  TSearchFavs::TImpl& fImpl;
};

// MatchMode is read here and again for each text, so it must be set before the call and left alone
// during it.
bool TSearchFavs::Run(const std::string& folder, std::string* error) {
  fImpl->Stats.ClearKeywords();
  fImpl->Stats.WholeWords = MatchMode == mmExactPhrase ? 1 : 0;
  fImpl->Stats.AddKeywordList(fImpl->Words);
  fImpl->Visited.clear();
  std::string root = folder;
  if (root.empty() || root.back() != '/') root += '/';
  struct stat info;
  // Walk skips unreadable folders silently, so the root is opened once beforehand to turn that
  // case into a failure with a reason. errno comes from whichever of the two calls failed.
  DIR* probe = ::stat(root.c_str(), &info) == 0 ? ::opendir(root.c_str()) : nullptr;
  if (!probe) {
    if (error) *error = ErrnoText(errno);
    return false;
  }
  ::closedir(probe);
  fImpl->RootDevice = info.st_dev;
  // The root counts as walked too, so a bind mount of it further down is not entered.
  fImpl->Visited.insert({info.st_dev, info.st_ino});
  TImpl::TWalk(*this, *fImpl).Walk(root, 0);
  return true;
}

// ---------------------------------------------------------------------------
// The drive search

// What a run's worker and the GUI thread share. The worker holds its own
// reference, so a worker left running after Stop gave up waiting still has
// everything it touches.
struct TSearchNetwork::TRun {
  uint32_t Id = 0;
  // Used only in Post, under Lock and while Detached is false; the owner's destructor detaches the
  // run, so the hub need not outlive a worker left behind.
  THooks* Hub = nullptr;
  bool Local = false, Network = false;
  int32_t MaxItems = 0;
  std::function<void(const std::string&)> FileHook;

  std::atomic<bool> Stopped{false};
  std::atomic<bool> Finished{false};
  std::atomic<int32_t> HitCount{0};
  TDriveList Drives;
  std::unique_ptr<TSearchFavs> Favs;

  std::mutex Lock;        // guards the two below
  bool Detached = false;  // the owner is gone or stopped: nothing more is posted
  TEnumBookmarks Hits;

  void Post(int32_t code, intptr_t data = 0, const std::string& text = {}) {
    // The test and the post share one lock, so once Stop has set Detached no event of this run can
    // slip through.
    std::lock_guard guard(Lock);
    if (!Detached) Hub->PostFrom(SenderOf(Id), code, data, text);
  }
  void PostError(const TDoErrorRec& error, intptr_t data = 0) { Post(kNetworkSearchError, data, ErrorRecToStr(error)); }

  void Found(const TFavFound& found);
  void Work();
  void SearchDrives();
};

void TSearchNetwork::TRun::Found(const TFavFound& found) {
  {
    std::lock_guard guard(Lock);
    TEnumBookmark* hit = nullptr;
    const int index = Hits.IndexOfURL(found.Url);
    if (index < 0) {
      hit = Hits.AddNew();
    } else {
      hit = Hits.GetItem(index);
      // An equal date keeps the first find: with 100 stored, 100 is ignored and 101 replaces it.
      // Returning here also leaves HitCount alone, so it counts only finds stored or refreshed.
      if (!(found.Date > hit->LastModified)) return;  // the first find stays unless this one is newer
    }
    hit->CategoryId = -1;
    hit->Status = kBookmarked;
    hit->Description = found.Title;
    hit->Url = found.Url;
    hit->LastModified = found.Date;
    hit->AutoKeywords = found.Keywords;
    hit->Measures.fill(-1);  // not rated
  }
  // The lock has been released by now; PostError takes the same mutex, which is not recursive, and
  // would deadlock inside the block above.
  const int32_t count = ++HitCount;
  // Tested for equality so that the message goes out once, even if more finds arrive before the
  // cancel takes effect. With MaxItems 500, the 500th find is still stored.
  if (MaxItems > 0 && count == MaxItems) {
    TDoErrorRec error;
    MakeErrorRec(error, kErrSearchTooMany, erfInformation, kTooManyText);
    PostError(error, 1);
    // Only the walk is cancelled and Stopped stays false, so SearchDrives leaves its loop but
    // still announces the finds made so far.
    Favs->SetCancel(true);
  }
}

void TSearchNetwork::TRun::SearchDrives() {
  if (Local) Drives.AddFixedDrives();
  if (!Stopped && Network) Drives.AddNetworkShares();
  if (Stopped) return;
  const std::vector<TDriveList::TEntry> drives = Drives.Entries;
  const int total = static_cast<int>(drives.size());
  for (int i = 0; i < total; ++i) {
    const TDriveList::TEntry& drive = drives[static_cast<size_t>(i)];
    const char* kind = drive.Kind == TDriveList::dkLocal     ? "drive %d/%d (local)"
                       : drive.Kind == TDriveList::dkNetwork ? "drive %d/%d (network)"
                                                             : "";
    Post(kNetworkSearchProgress, 0, PackProgress(i + 1, total, fmt::sprintf(kind, i + 1, total)));
    std::string why;
    // A drive that cannot be read is reported and the loop goes on to the next one.
    if (!Favs->Run(drive.Path, &why)) {
      TDoErrorRec error;
      MakeErrorRec(error, kErrSearchDrive, 0, fmt::sprintf("Error searching drive %s (%s)", drive.Path, why));
      PostError(error);
    }
    if (Stopped) return;  // no hits event after a stop
    if (Favs->Cancelled()) break;  // too many finds
  }
  Post(kNetworkSearchResults);
}

void TSearchNetwork::TRun::Work() {
  // The search only reads; it gives way to everything else on the machine.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
  // Exceptions end here so that the run is still marked finished and its end event still posted.
  try {
    SearchDrives();
  } catch (const std::exception& e) {
    TDoErrorRec error;
    MakeErrorRec(error, kErrSearchDrive, 0, fmt::sprintf("Error searching drive %s (%s)", "", e.what()));
    PostError(error);
  } catch (...) {
  }
  // Set before the end event is posted, so a listener handling that event already sees Running()
  // return false.
  Finished = true;
  Post(kNetworkSearchEnded);
}

TSearchNetwork::TSearchNetwork(THooks& hub, TManualTimerClock* clock) : fHub(hub), fClock(clock) {}

TSearchNetwork::~TSearchNetwork() { Stop(); }

// The pointer is only a number to compare and must never be dereferenced; id 0 gives the sender of
// no run.
void* TSearchNetwork::SenderOf(uint32_t runId) { return reinterpret_cast<void*>(static_cast<uintptr_t>(runId)); }

bool TSearchNetwork::Start(const std::string& settings) {
  TSearchBlob request;
  // Unreadable settings return before Stop is reached, so a search already running goes on.
  if (!request.LoadFromStr(settings)) return false;
  return Start(request);
}

bool TSearchNetwork::Start(const TSearchBlob& request) {
  Stop();
  auto run = std::make_shared<TRun>();
  run->Id = ++gLastRunId;
  run->Hub = &fHub;
  run->Local = request.LocalDrives || request.OptionSwitch;
  run->Network = request.NetworkDrives || request.OptionSwitch;
  // Settings are copied into the run because the worker must not read this object, which may be
  // gone before it ends; later changes apply from the next Start.
  run->MaxItems = MaxItems;
  run->Drives.MountsFile = MountsFile;
  run->Favs = std::make_unique<TSearchFavs>(request.GetSearchWords());
  run->Favs->MatchMode = request.MatchMode;
  // These callbacks are stored inside the run itself, so capturing the shared pointer would form a
  // cycle and the run would never be freed.
  TRun* worker = run.get();  // the worker's own reference keeps it alive
  run->Favs->OnFound = [worker](const TFavFound& found) { worker->Found(found); };
  run->Favs->OnError = [worker](const TDoErrorRec& error) { worker->PostError(error); };
  if (FileHook) run->Favs->BeforeFile = FileHook;

  TMsgThread::TOptions options;
  options.Name = "network";
  // The worker lets go of the run when it is done, also when Stop gave up
  // waiting for it and its thread object is kept forever.
  options.OnMessage = [run](uint32_t msg, uintptr_t, intptr_t) mutable {
    if (msg != kRunMessage || !run) return;
    run->Work();
    run.reset();
  };
  auto thread = std::make_unique<TMsgThread>(std::move(options));
  // On failure the members still describe no run, as Stop left them, and the new run is dropped.
  if (!thread->Start() || !thread->Post(kRunMessage)) return false;
  fWorker = std::move(thread);
  fRun = std::move(run);
  fRunId = fRun->Id;
  if (!fTimers) fTimers = std::make_unique<TWindowTimers>([this](uintptr_t) { BatchTick(); }, fClock);
  fTimers->Set(kBatchTimerId, BatchIntervalMs);
  return true;
}

void TSearchNetwork::BatchTick() {
  if (!fRun || fRun->Finished) {  // the end event has the last finds
    fTimers->Kill(kBatchTimerId);
    return;
  }
  // Fired without a look at Hits, so a listener must be ready to find nothing waiting.
  fHub.FireFrom(Sender(), kNetworkSearchResults, 0, {});
}

void TSearchNetwork::Stop() {
  if (fTimers) fTimers->KillAll();
  if (!fRun) return;
  // Taken out of the member first, so Running, TakeResults and GetResults see no run during the
  // wait below. Finds not collected by now are lost with the run.
  const std::shared_ptr<TRun> run = std::move(fRun);
  fEarlierHits += run->HitCount;
  fRunId = 0;
  // Set before the cancel, so that a walk ended by that cancel finds Stopped true and leaves
  // without a results event.
  run->Stopped = true;
  run->Drives.Abort = true;
  run->Favs->SetCancel(true);
  {
    // The lock must be released before the wait, since the worker may need it to finish a find or
    // a post.
    std::lock_guard guard(run->Lock);
    run->Detached = true;
  }
  // A worker that does not end in time is left running on its reference
  // to the run; it posts nothing more.
  StopThread("searchnetwork", fWorker, StopWaitSeconds);
  fWorker.reset();
}

bool TSearchNetwork::Running() const { return fRun && !fRun->Finished; }

int32_t TSearchNetwork::HitCount() const { return fEarlierHits + (fRun ? fRun->HitCount.load() : 0); }

bool TSearchNetwork::TakeResults(TEnumBookmarks2& target, TProjectCategories* categories) {
  if (!fRun) return true;
  std::vector<std::unique_ptr<TEnumBookmark>> taken;
  {
    // Copying and clearing under one lock means a find arriving meanwhile is neither lost nor
    // handed over twice.
    std::lock_guard guard(fRun->Lock);
    for (const auto& hit : fRun->Hits.Items()) {
      auto copy = std::make_unique<TEnumBookmark>(*hit);
      copy->CategoryId = kDriveFindsCategory;
      taken.push_back(std::move(copy));
    }
    fRun->Hits.Clear();
  }
  // Merged outside the lock: the target's announcements may call back here.
  for (auto& hit : taken) {
    // A find that Merge turns down is not counted, so the bookmark count grows only with changes
    // to the list.
    if (!target.Merge(std::move(hit)) || !categories) continue;
    if (const TProjectCategoryRec* category = categories->ItemOrDefault(kDriveFindsCategory)) {
      TProjectCategoryRec counted = *category;
      ++counted.BookmarkCount;
      categories->Merge(counted);  // announces the new count
    }
  }
  return true;
}

std::string TSearchNetwork::GetResults() {
  if (!fRun) return {};
  TMemoryStream block;
  // Held over both saving and clearing, so no find can be cleared unsaved. These finds keep
  // category -1, unlike those from the other TakeResults.
  std::lock_guard guard(fRun->Lock);
  if (fRun->Hits.Count() == 0) return {};
  fRun->Hits.SaveToStream(block);
  fRun->Hits.Clear();
  return block.TakeData();
}

void* DriveSearchSender(const IDriveSearch* search) {
  // Listeners must compare against the token of the current run, so the result has to be fetched
  // again after each Start or Stop.
  if (const auto* network = dynamic_cast<const TSearchNetwork*>(search)) return network->Sender();
  return const_cast<IDriveSearch*>(search);
}
