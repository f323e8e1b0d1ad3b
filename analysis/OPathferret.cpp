// The link crawler and its thread.
#include "analysis/OPathferret.h"

#include <fmt/printf.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/HtmlScan.h"
#include "core/OKeywordStat.h"
#include "core/Streams.h"
#include "core/TextUtils.h"
#include "core/ThreadBlock.h"
#include "core/Threads.h"
#include "core/ogeturl.h"
#include "core/ohooks.h"
#include "platform/Messages.h"

namespace {

// Thread messages of the crawler thread.
constexpr uint32_t kGopherNextAddress = 0x800;
constexpr uint32_t kGopherAbortDownload = 0x801;
// The crawler posts this to itself when a download ends, so that the download object is released
// after its own callback has returned.
constexpr uint32_t kGopherDownloadFinished = 0x802;
constexpr uint32_t kGopherScanGiven = 0x803;
constexpr uint32_t kGopherRefreshBookmarks = 0x804;

constexpr int kHttpOk = 200;

// A code without a text here, such as 10, gives an empty string.
std::string DownloadStateText(int code) {
  switch (code) {
    case 1: return "Finding resource";
    case 2: return "Connecting";
    case 3: return "Redirecting";
    case 4: return "Beginning download";
    case 5: return "Downloading data";
    case 6: return "Ending download";
    case 7: return "Beginnning component downloads";
    case 8: return "Installing components";
    case 9: return "Ending component downloads";
    case 11: return "Sending request";
    default: return {};
  }
}

// Waits one step of the polite delay, ending early on a stop.
void SleepUnlessStopped(int ms, const std::atomic<bool>& stopped) {
  // Sleeps in slices of 20 ms, so a stop is noticed about that fast. The steady clock keeps a
  // change of the system time from stretching or cutting the wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stopped && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace

// A row without an address, such as the mode row, ends after its title and note; the keywords line
// is left out when nothing was found.
std::string TWormFindPage::Describe() const {
  std::string text = Title;
  if (!Note.empty()) text += " - " + Note;
  if (URL.empty()) return text;
  if (!text.empty()) text += "\n\r";
  text += "URL: " + URL;
  if (!FoundSummary.empty()) text += "\n\rKeywords Found: " + FoundSummary;
  if (!text.empty()) text += "\n\r";
  text += fmt::sprintf("Status: %s (%d visits)  Rating: %d", Bookmark.Bookmarked ? "Bookmarked" : "Unbookmarked",
                       Bookmark.Visits, Bookmark.Ratings[0]);
  return text;
}

// The state of one crawl. The crawler thread owns the queue, the visited
// addresses and the download; the rows, the counters and the status text
// are read by the GUI thread as well, under Lock.
struct TGopher::TCrawl {
  THooks* Hub = nullptr;
  intptr_t Generation = 0;  // in the high half of every event's data
  int Depth = 6;
  bool SiteOnly = false;
  bool Polite = false;
  int DelaySeconds = 0;
  std::vector<std::string> Keywords;
  std::function<void(int, const std::atomic<bool>&)> SleepStep;
  std::function<bool(const std::string&, TGopherBookmark&)> BookmarkLookup;
  std::function<void(int, const std::atomic<bool>&)> ScanProgress;

  // Set by the GUI thread and not cleared again: a new search gets a new TCrawl.
  std::atomic<bool> Stopped{false};
  bool FirstFetch = true;
  bool FinishPosted = false;
  // The target's address and title are set before the thread starts and stay unchanged, which is
  // why the GUI thread may read them without Lock.
  std::string CurrentURL, TargetURL, TargetTitle, GivenText;
  int Level = 0;
  // Address and level. New links go to the back, so all pages of one level are fetched before
  // those of the next.
  std::deque<std::pair<std::string, int>> Queue;
  // Holds addresses from the moment they are queued, not just fetched ones, so no link is queued
  // twice.
  std::unordered_set<std::string> Visited;
  // Covers matched rows only; the two information rows are not in it and so get no bookmark
  // refresh.
  std::unordered_map<std::string, size_t> RowOfURL;
  std::shared_ptr<TGetURL> Download;
  std::shared_ptr<TMemoryStream> Stream;
  int ResponseCode = 0;
  // Set when the response made us abort the download, so that its end is not taken for a page to
  // scan.
  bool Abandoned = false;

  mutable std::mutex Lock;
  std::vector<TWormFindPage> Rows;
  TPathferretStatus Status;
  std::string StatusText;
  // Filled by the GUI thread and emptied by the crawler, both under Lock.
  std::vector<std::string> PendingBookmarks;

  void Post(int32_t subCode, intptr_t index = 0, const std::string& text = {}) {
    // Generation 3 and row 5 give 0x300000005; CurrentEvent reads the upper half back and GetRow
    // the lower. This needs a 64-bit intptr_t.
    Hub->Post(GopherEventCode(subCode), Generation << 32 | index, text);
  }
  // Lock is released before posting, so a receiver that reads the status in turn cannot block on
  // it.
  void SetStatus(const std::string& text) {
    {
      std::lock_guard lock(Lock);
      StatusText = text;
    }
    Post(kGopherProgress, 0, text);
  }
  // Reached both when the queue runs empty and when the thread ends, so the flag keeps the event
  // to one per crawl, stopped ones included.
  void PostFinished() {
    if (FinishPosted) return;
    FinishPosted = true;
    Post(kGopherFinished);
  }
  // Rows are appended and not removed, so the index posted here stays good for as long as the
  // crawl exists. The address is used as a key before the row is moved away.
  void AddRow(TWormFindPage row, bool matched) {
    size_t index;
    {
      std::lock_guard lock(Lock);
      index = Rows.size();
      if (matched) {
        ++Status.PagesMatched;
        RowOfURL[row.URL] = index;
      }
      Rows.push_back(std::move(row));
    }
    Post(kGopherRow, static_cast<intptr_t>(index));
  }
  TGopherBookmark BookmarkOf(const std::string& url) const {
    TGopherBookmark data;
    // A failed lookup may have filled in part of the data, so it is replaced by a blank record.
    if (BookmarkLookup && !BookmarkLookup(url, data)) data = {};
    return data;
  }

  void ThreadStarted();
  void ThreadEnding();
  void Handle(uint32_t msg);
  void NextAddress();
  bool StartDownload();
  void DownloadDone(TGetURL& download);
  void ScanPage();
  void FollowLinks();
  void RefreshBookmarks();
};

// Puts up the mode row and the target row, as rows 0 and 1 when no page has been scanned before.
void TGopher::TCrawl::ThreadStarted() {
  SetTraceName("gopher");
  Post(kGopherStarted);
  TWormFindPage mode;
  mode.Title = fmt::sprintf(SiteOnly ? "<Pathferret: Search target site only, %d levels>" : "<Pathferret: Search all sites, %d levels>",
                            Depth);
  mode.Note = "right-click to change mode settings";
  mode.InfoRow = true;
  AddRow(std::move(mode), false);
  TWormFindPage target;
  target.Title = fmt::sprintf("<Target: %s>", CurrentURL);
  target.URL = CurrentURL;
  target.Bookmark = BookmarkOf(CurrentURL);
  target.InfoRow = true;
  AddRow(std::move(target), false);
}

void TGopher::TCrawl::ThreadEnding() {
  // The loop is over: let a download that is still running end here, so
  // that it releases itself and nothing calls back later.
  if (Download && Download->Running()) {
    Download->Abort();
    // Messages are still processed while waiting, so that the aborted download can report its end;
    // the limit keeps a hanging one from holding up the thread.
    ProcessMessagesUntil([this] { return !Download->Running(); }, 2000);
  }
  Download.reset();
  Stream.reset();
  PostFinished();
}

// A crawl goes round through these messages: the next address starts a download, its end posts the
// finished message, and that one asks for the next address.
void TGopher::TCrawl::Handle(uint32_t msg) {
  switch (msg) {
    case kGopherNextAddress:
      NextAddress();
      break;
    case kGopherAbortDownload:
      if (Download) Download->Abort();
      break;
    case kGopherDownloadFinished:
      // The callback points to this crawl, so it is cut before the download is let go, in case
      // something else still holds it.
      if (Download) Download->OnDone = nullptr;
      Download.reset();
      Stream.reset();
      // A stopped crawl asks for no further address; its finish event then comes from
      // ThreadEnding.
      if (!Stopped) PostThreadMsg(CurrentMsgThreadId(), kGopherNextAddress);
      break;
    case kGopherScanGiven:
      // The given text takes the place of a downloaded page, so scanning and link following work
      // on it unchanged. FirstFetch is still true afterwards, so the first link is fetched without
      // a delay.
      Stream = std::make_shared<TMemoryStream>(std::move(GivenText));
      GivenText.clear();
      ScanPage();
      FollowLinks();
      Stream.reset();
      PostThreadMsg(CurrentMsgThreadId(), kGopherNextAddress);
      break;
    case kGopherRefreshBookmarks:
      RefreshBookmarks();
      break;
    default:
      break;
  }
}

void TGopher::TCrawl::NextAddress() {
  // Goes round again when a download could not be started, and otherwise leaves the rest to the
  // download's end.
  for (;;) {
    // Polite: every fetch but the first waits, in steps that see a stop.
    if (Polite && !FirstFetch && !Queue.empty())
      for (int step = 0; step < DelaySeconds && !Stopped; ++step) SleepStep(1000, Stopped);
    FirstFetch = false;
    // Looked at after the delay, since a stop may have cut that short.
    if (Stopped || Queue.empty()) break;
    CurrentURL = std::move(Queue.front().first);
    Level = Queue.front().second;
    Queue.pop_front();
    if (StartDownload()) return;  // its end goes on with the crawl
  }
  PostFinished();
}

// True means that DownloadDone will carry the crawl on; on false the caller has to take the next
// address itself.
bool TGopher::TCrawl::StartDownload() {
  Stream = std::make_shared<TMemoryStream>();
  ResponseCode = 0;
  Abandoned = false;
  SetStatus(fmt::sprintf("Attempting download of %s", CurrentURL));
  Download = TGetURL::Create();
  Download->Stream = Stream;
  Download->OnDone = [this](TGetURL& sender) { DownloadDone(sender); };
  Download->OnProgress = [this](TGetURL&, const std::string& text, int code, int64_t, int64_t) {
    {
      std::lock_guard lock(Lock);
      Status.DownloadState = code;
      Status.DownloadStateText = DownloadStateText(code);
    }
    SetStatus(text);
  };
  Download->OnResponse = [this](TGetURL& sender, int code) {
    // Kept for DownloadDone, which needs it to judge the page and to report a failed target.
    ResponseCode = code;
    // Other statuses, and types that are not text, are not worth the body.
    if (code != kHttpOk || !pathferret::ScansContentType(ContentTypeOfHeaders(sender.ResponseHeaders()))) {
      Abandoned = true;
      sender.Abort();
    }
  };
  if (Download->Get(CurrentURL) == 0) return true;
  Download.reset();
  Stream.reset();
  return false;
}

void TGopher::TCrawl::DownloadDone(TGetURL& download) {
  if (!Stopped) {
    const int32_t result = download.ResultCode();
    if (result == 0 && !Abandoned && ResponseCode == kHttpOk) {
      ScanPage();
      FollowLinks();
    } else {
      {
        std::lock_guard lock(Lock);
        ++Status.FailedLinks;
      }
      // A failed link is just counted, but a failed target is reported. A 404 is reported as 404;
      // with no response, or a 200 whose download failed or was given up, the download's result
      // code is used instead.
      if (CurrentURL == TargetURL) {
        const int code = ResponseCode != 0 && ResponseCode != kHttpOk ? ResponseCode : result;
        Post(kGopherSourceFailed, 0, fmt::sprintf(kGopherSourceFailedText, code));
      }
    }
  }
  // Posted for stopped crawls too. The download is not released here because this runs inside its
  // own callback.
  PostThreadMsg(CurrentMsgThreadId(), kGopherDownloadFinished);
}

void TGopher::TCrawl::ScanPage() {
  // New for a page given as text, which was not queued: it keeps links back to the page itself out
  // of the queue.
  Visited.insert(CurrentURL);
  const std::string& html = Stream->Data();
  const std::string text = HtmlToPlainText(html);
  {
    std::lock_guard lock(Lock);
    Status.BytesScanned += Stream->Size();
    // Counted before the keyword scan, so pages without a match are included.
    ++Status.PagesScanned;
  }
  SetStatus(fmt::sprintf("Scanning %s for keywords", CurrentURL));
  TWormFindPage row;
  row.URL = CurrentURL;
  row.Title = pathferret::PageTitle(html);
  if (row.Title.empty()) row.Title = CurrentURL;
  TKeywordStats stats;
  stats.MatchCase = 1;
  // Lets a stop end the scan of a long page part way.
  stats.StopFlag = &Stopped;
  stats.AddKeywordList(Keywords);
  if (ScanProgress) stats.OnProgress = [this](int32_t percent) { ScanProgress(percent, Stopped); };
  stats.ScanText(text, 1);
  if (Stopped || stats.FoundCount == 0) return;  // a partly scanned page is dropped
  row.FoundSummary = stats.GetFoundSummary(true);
  row.Bookmark = BookmarkOf(CurrentURL);
  AddRow(std::move(row), true);
}

// Runs whether or not the page matched, so pages without keywords still lead on to others.
void TGopher::TCrawl::FollowLinks() {
  const std::string& html = Stream->Data();
  SetStatus(fmt::sprintf("Scanning %s (%d bytes) for links", CurrentURL, html.size()));
  std::vector<std::string> links;
  int32_t rejected = 0;
  pathferret::ParseLinks(html, CurrentURL, SiteOnly, links, rejected, &Stopped);
  {
    std::lock_guard lock(Lock);
    Status.NonHtmlLinks += rejected;
  }
  // With a depth of 2, the target at level 0 and the pages at level 1 have their links queued,
  // while those at level 2 are scanned for keywords but lead no further. Their rejected links are
  // counted above all the same.
  if (Level >= Depth) return;
  for (std::string& link : links) {
    if (Stopped) return;
    // The insert copies the address and tells whether it was new; only then may the string be
    // moved into the queue.
    if (Visited.insert(link).second) Queue.emplace_back(std::move(link), Level + 1);
  }
}

void TGopher::TCrawl::RefreshBookmarks() {
  std::vector<std::string> urls;
  {
    std::lock_guard lock(Lock);
    // The list is taken over in one go, so the lookups below run without Lock and addresses added
    // meanwhile wait for the next refresh.
    urls.swap(PendingBookmarks);
  }
  for (const std::string& url : urls) {
    const auto found = RowOfURL.find(url);
    if (found == RowOfURL.end()) continue;
    const TGopherBookmark data = BookmarkOf(url);
    std::lock_guard lock(Lock);
    Rows[found->second].Bookmark = data;
  }
}

// ---------------------------------------------------------------------------

TGopher::TGopher(THooks& hub, int delaySeconds) : fHub(hub), fDelaySeconds(std::max(delaySeconds, 0)) {}

TGopher::~TGopher() { Clear(); }

void TGopher::SetKeywords(const std::vector<std::string>& keywords) { fKeywords = keywords; }

bool TGopher::SearchUrl(const std::string& address, const std::string& title) {
  // The old crawl is gone even when the new address turns out to be blank.
  Clear();
  if (IsBlankText(address)) return false;
  auto crawl = std::make_shared<TCrawl>();
  crawl->CurrentURL = Trim(address);
  crawl->TargetURL = crawl->CurrentURL;
  crawl->TargetTitle = Trim(title);
  crawl->Queue.emplace_back(crawl->CurrentURL, 0);
  // Marked at once, so a page linking back to the target does not queue it again.
  crawl->Visited.insert(crawl->CurrentURL);
  return Start(std::move(crawl), kGopherNextAddress);
}

bool TGopher::SearchText(const std::string& text, const std::string& address, const std::string& title) {
  Clear();
  if (IsBlankText(text)) return false;
  auto crawl = std::make_shared<TCrawl>();
  crawl->CurrentURL = address;
  crawl->TargetURL = Trim(address);
  crawl->TargetTitle = Trim(title);
  // The queue stays empty here; it gets its first addresses from the links in this text.
  crawl->GivenText = text;
  return Start(std::move(crawl), kGopherScanGiven);
}

// The options are copied into the crawl, so changing them later does not affect a running one.
bool TGopher::Start(std::shared_ptr<TCrawl> crawl, uint32_t firstMessage) {
  crawl->Hub = &fHub;
  crawl->Generation = static_cast<intptr_t>(fGeneration);
  crawl->Depth = fRanDepth = Depth;
  crawl->SiteOnly = fRanSiteOnly = SiteOnly;
  crawl->Polite = Polite;
  crawl->DelaySeconds = fDelaySeconds;
  crawl->Keywords = fKeywords;
  crawl->SleepStep = SleepStep ? SleepStep : SleepUnlessStopped;
  crawl->BookmarkLookup = BookmarkLookup;
  crawl->ScanProgress = ScanProgress;
  crawl->Status.StartTime = Clock ? Clock() : QDateTime::currentDateTime();
  TMsgThread::TOptions options;
  options.Name = "gopher";
  // Each handler shares ownership of the crawl, so a thread that outlasts the wait in Stop still
  // has valid state.
  options.OnStart = [crawl] { crawl->ThreadStarted(); };
  options.OnStop = [crawl] { crawl->ThreadEnding(); };
  options.OnMessage = [crawl](uint32_t msg, uintptr_t, intptr_t) { crawl->Handle(msg); };
  // Set before the thread starts, so that its first events already pass CurrentEvent.
  fCrawl = std::move(crawl);
  auto thread = std::make_unique<TMsgThread>(std::move(options));
  if (!thread->Start() || !thread->Post(firstMessage)) return false;
  fThread = std::move(thread);
  return true;
}

// Stays true after the crawl has posted its finish, as fThread is let go in Stop.
bool TGopher::Running() const { return fThread != nullptr; }

// The flag comes before the abort message, so the end of the aborted download does not ask for
// another address. The crawl itself is kept, and its rows can still be read.
void TGopher::Stop() {
  if (!fCrawl) return;
  fCrawl->Stopped = true;
  if (!fThread) return;
  fThread->Post(kGopherAbortDownload);
  StopThread("pathferret", fThread, StopWaitSeconds);
  fThread.reset();
}

void TGopher::Clear() {
  Stop();
  fHub.Fire(GopherEventCode(kGopherCleared));
  fCrawl.reset();
  // Events of the old crawl that are still under way carry the old number and fail CurrentEvent.
  ++fGeneration;
}

bool TGopher::GetRow(intptr_t key, TWormFindPage& row) const {
  if (!CurrentEvent(key)) return false;
  const size_t index = static_cast<uint32_t>(key);
  std::lock_guard lock(fCrawl->Lock);
  if (index >= fCrawl->Rows.size()) return false;
  // Copied under Lock, because the crawler may be appending and so moving the rows in memory.
  row = fCrawl->Rows[index];
  return true;
}

TPathferretStatus TGopher::Status() const {
  if (!fCrawl) return {};
  std::lock_guard lock(fCrawl->Lock);
  return fCrawl->Status;
}

std::string TGopher::StatusText() const {
  if (!fCrawl) return {};
  std::lock_guard lock(fCrawl->Lock);
  return fCrawl->StatusText;
}

std::string TGopher::TargetURL() const { return fCrawl ? fCrawl->TargetURL : std::string(); }
std::string TGopher::TargetTitle() const { return fCrawl ? fCrawl->TargetTitle : std::string(); }
// The crawl's own list wins, so keywords set during a crawl show up here after the next start or
// Clear.
std::vector<std::string> TGopher::Keywords() const { return fCrawl ? fCrawl->Keywords : fKeywords; }

bool TGopher::CurrentEvent(intptr_t data) const { return fCrawl && data >> 32 == fCrawl->Generation; }

void TGopher::BookmarkChanged(const std::string& url) {
  if (!fCrawl) return;
  {
    std::lock_guard lock(fCrawl->Lock);
    fCrawl->PendingBookmarks.push_back(url);
  }
  // The crawler thread owns the visited addresses while it runs; once it
  // has ended nothing else changes them.
  if (fThread)
    fThread->Post(kGopherRefreshBookmarks);
  else
    fCrawl->RefreshBookmarks();
}
