// TGopher, the link crawler: starts at one page, follows its links breadth
// first down to a depth, downloads every page it accepts (one at a time, with
// TGetURL on a thread of its own named "gopher"), scans each page's text for
// the keywords and keeps a result row for every page that has at least one.
//
// It reports on the main hub under hkLinkCrawler (the full code is the
// sub-code shifted left by 8 or'ed with the event number):
//   0x03  fired synchronously by Clear: the rows are about to go
//   0x80  the crawler thread started
//   0x81  the crawl finished (queue empty or stopped), at most once a crawl
//   0x82  progress: the status text; Status() has the counters
//   0x83  a row to append: the data is the row's key for GetRow
//   0x85  the start page could not be downloaded: the message (error 5090)
// The events are posted, so the owner of the hub (the GUI thread) receives
// them in order; a key of an earlier crawl finds no row after a new start.
//
// The crawl follows only http and https links, resolves every link against
// the page's base address, fetches "p.htm#a" and "p.htm" once, and counts
// the links its filter rejects ("Non-HTML links"). Pages answering 200 as
// text/html or text/plain, or without a Content-Type, are scanned; other
// types are abandoned, other statuses count as failed links.
//
// The find window drives it: it sets Depth, SiteOnly, Polite and the
// keywords, starts with SearchUrl (or SearchText with the page's own text),
// appends a list row per 0x83 (GetRow), shows the status text of 0x82,
// shows error 5090 with the text of 0x85, writes the report on 0x81
// (WriteReport over its list's rows), calls Stop from its Stop button and
// BookmarkChanged from the open project's bookmark and history events.
//
// Threads: the GUI thread calls SearchUrl, SearchText, Stop, Clear, the
// setters and the readers; the crawler thread does all fetching and
// scanning and refreshes a row's bookmark data when BookmarkChanged hands
// it an address.
#pragma once

#include <QDateTime>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/HookIds.h"

class THooks;
class TKeywordStats;

constexpr int32_t kGopherCleared = 0x03;
constexpr int32_t kGopherStarted = 0x80;
constexpr int32_t kGopherFinished = 0x81;
constexpr int32_t kGopherProgress = 0x82;
constexpr int32_t kGopherRow = 0x83;
constexpr int32_t kGopherSourceFailed = 0x85;
constexpr int32_t GopherEventCode(int32_t subCode) { return subCode << 8 | hkLinkCrawler; }

constexpr uint16_t kGopherSourceFailedCode = 5090;
inline constexpr const char* kGopherSourceFailedText = "Unable to download source page from server (%d)";

// The counters of a crawl, zeroed by Clear.
struct TPathferretStatus {
  int32_t PagesScanned = 0;
  int64_t BytesScanned = 0;
  int32_t PagesMatched = 0;
  QDateTime StartTime;
  int32_t NonHtmlLinks = 0;  // links the filter rejected
  int32_t DownloadState = 0;
  std::string DownloadStateText;
  int32_t FailedLinks = 0;
};

// The bookmark data a row shows for its address.
struct TGopherBookmark {
  bool Bookmarked = false;
  int32_t Visits = 0;
  std::array<uint16_t, 5> Ratings{};
};

// One row of the result list, as the list shows it: a result page, or one
// of the two information rows at the top (the mode row and the target row).
struct TWormFindPage {
  std::string URL;    // empty for the mode row
  std::string Title;  // the page's title, or the text of an information row
  std::string Note;   // second line of an information row
  std::string FoundSummary;  // the keywords found with their counts
  TGopherBookmark Bookmark;
  bool InfoRow = false;

  // The tool tip: title, note, address, keywords, bookmark status.
  std::string Describe() const;
};

// The page helpers the crawl uses, for the report and the fuzz target.
namespace pathferret {
// Whether a 200 answer of that type (ContentTypeOfHeaders) is scanned.
bool ScansContentType(const std::string& type);
// The text of the page's TITLE element, entities decoded, CR LF removed;
// empty when there is none or it is blank.
std::string PageTitle(const std::string& html);
// Every href, then every src value of the page resolved against its base
// (the last "base" attribute, else `pageUrl`): links the filter takes go to
// `accepted` (fragment cut), the others are counted in `rejected`.
void ParseLinks(const std::string& html, const std::string& pageUrl, bool siteOnly,
                std::vector<std::string>& accepted, int32_t& rejected, const std::atomic<bool>* stop = nullptr);
// The link filter: http or https only; with siteOnly the same host as the
// page; a page type by extension (none, .htm, .html, .txt, .asp, or one whose
// media type is text/html).
bool AcceptLink(const std::string& link, const std::string& pageUrl, bool siteOnly);
}  // namespace pathferret

class TGopher {
 public:
  // The hub belongs to the calling (GUI) thread. `delaySeconds` is the
  // polite delay (negative taken as 0).
  TGopher(THooks& hub, int delaySeconds);
  ~TGopher();  // stops and clears
  TGopher(const TGopher&) = delete;
  TGopher& operator=(const TGopher&) = delete;

  // Set before a start.
  int Depth = 6;
  bool SiteOnly = false;
  bool Polite = false;  // wait DelaySeconds before every fetch after the first
  void SetKeywords(const std::vector<std::string>& keywords);

  // Injected for tests: the clock of the start time; the polite wait of one
  // step (it must return early once `stopped` is set); the bookmark data of
  // an address, read on the crawler thread (the client's list must answer
  // there); the keyword scan's progress on the crawler thread; the wait
  // limit of Stop.
  std::function<QDateTime()> Clock;
  std::function<void(int ms, const std::atomic<bool>& stopped)> SleepStep;
  std::function<bool(const std::string& url, TGopherBookmark& data)> BookmarkLookup;
  std::function<void(int percent, const std::atomic<bool>& stopped)> ScanProgress;
  int StopWaitSeconds = 20;

  // Start a crawl (stopping and clearing first): from an address, or from a
  // page's text already at hand. False when the address (text) is blank or
  // the thread cannot start.
  bool SearchUrl(const std::string& address, const std::string& title);
  bool SearchText(const std::string& text, const std::string& address, const std::string& title);
  void Stop();
  void Clear();
  bool Running() const;

  // Whether an event's data belongs to the crawl of now (not to one
  // stopped or cleared before it).
  bool CurrentEvent(intptr_t data) const;
  // The row a 0x83 event names; false for a key of an earlier crawl.
  bool GetRow(intptr_t key, TWormFindPage& row) const;
  TPathferretStatus Status() const;
  std::string StatusText() const;
  std::string TargetURL() const;
  std::string TargetTitle() const;
  std::vector<std::string> Keywords() const;
  int DelaySeconds() const { return fDelaySeconds; }

  // The open project's bookmark of `url` was added or changed (client hooks
  // 145 and 148): the crawler thread refreshes the row of that address.
  void BookmarkChanged(const std::string& url);

  // The report of the crawl over the rows of the window's list (in list
  // order, information rows left out), and the file it goes to.
  std::string ReportText(const std::vector<TWormFindPage>& listRows) const;
  static std::string ReportPath();  // TempDir()/pathferret.txt
  bool WriteReport(const std::vector<TWormFindPage>& listRows) const;

  struct TCrawl;  // the crawler thread's state

 private:
  bool Start(std::shared_ptr<TCrawl> crawl, uint32_t firstMessage);

  THooks& fHub;
  int fDelaySeconds;
  std::vector<std::string> fKeywords;
  std::shared_ptr<TCrawl> fCrawl;
  std::unique_ptr<class TMsgThread> fThread;
  uint32_t fGeneration = 0;
  int fRanDepth = 6;  // the settings the crawl of now was started with
  bool fRanSiteOnly = false;
};

// The report's pieces.
namespace pathferret {
std::string SizeText(int64_t bytes);                 // "0KB", "<1KB", "12KB", "1.5MB"
int MatchedPercent(int32_t matched, int32_t scanned);  // rounded half to even; 0 when nothing scanned
std::string ReportDate(const QDateTime& time);       // "14Dec2026 21:05"
std::string CutSummary(const std::string& summary);  // 200 characters, then "..."
}  // namespace pathferret
