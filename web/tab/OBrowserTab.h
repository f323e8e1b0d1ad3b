// One tab of the browser view frame: its hosted browser, the documents that
// browser shows (one TURLFrame each, top page first) and the page state the
// toolbars, status bar and tab strip show. It answers what menus ask about
// the current page: selection, focused frame, page age, documents to save,
// the travel log.
#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/TimeUtils.h"
#include "web/host/BrowserHost.h"
#include "web/tab/ForwardingHostListener.h"
#include "web/tab/OURLFrame.h"

class IPageAnalysisPort;
class IViewerFramePort;
class TBrowserTabSheet;
class TZTWWebBrowser;

// The tab's view of its browser's travel log, for the back and forward
// menus.
class THistory {
 public:
  explicit THistory(TBrowserTabSheet& tab) : fTab(tab) {}
  // URLs and titles oldest first (entries without one get the tab's) and
  // the current index; false when nothing was listed.
  bool GetEntries(std::vector<std::string>& urls, std::vector<std::string>& titles, int& current) const;
  // 0 the current entry, negative back, positive forward.
  bool TravelTo(int offset);

 private:
  TBrowserTabSheet& fTab;
};

// A project resource whose local file the tab shows: the caption shows its
// title, and the job is handed back on the hub (resource-job event, sub-code
// 0x89, by the job's id) when the tab goes or its page leaves the file.
struct TTabResourceJob {
  uint32_t Job = 0;  // the job's id; 0: none
  std::string Title;
  std::string LocalFile;  // a path or a file URL
};

class TBrowserTabSheet final : public QWidget, public TForwardingHostListener {
 public:
  TBrowserTabSheet(QWidget* owner, IViewerFramePort& viewer);
  ~TBrowserTabSheet() override;

  // Frees the current browser, if any, and makes a new one, connected.
  TZTWWebBrowser& CreateBrowser();
  TZTWWebBrowser* Browser() const { return fBrowser.get(); }
  // Wires or unwires the browser's events to this tab and the view frame.
  void ConnectEvents(bool connect);
  // Set while the keyword finder rewrites the tab's documents: its handlers
  // then leave the tab alone.
  bool KeywordWork() const { return fKeywordWork; }
  void SetKeywordWork(bool working) { fKeywordWork = working; }

  // Command 1 (forward) and 2 (back) set or clear their bit; the busy bits
  // follow the browser. Notifies 198.
  void CommandStateChange(int command, bool enable);
  void UpdateCommandState() { CommandStateChange(0, false); }
  uint8_t CommandState() const { return fCommandState; }

  std::string GetCaption() const;
  // Until its first document arrives the tab goes by the address it is sent
  // to: URL, title and caption. Its opener names it so before the tab is
  // first drawn, so that the strip and the URL box show the address once
  // rather than "(Empty)" first; the first navigation names it again only
  // when it goes elsewhere.
  void GoBy(const std::string& url);
  // "< 1 day old", "%d day(s) old", or "" when the page tells no age.
  std::string GetPageAge();
  void UpdateSecure();
  bool Secure() const { return fSecure; }

  TURLFrame* GetActiveFrame() const;
  std::string GetSelectedText() const;
  TURLFrame* FindFrame(int hostFrameId) const;
  // The first frame whose entry URL is exactly the text (case counts).
  TURLFrame* FindFrameByUrl(const std::string& url) const;
  const std::vector<std::unique_ptr<TURLFrame>>& Frames() const { return fFrames; }
  // Every document of the tab, top page first, as (URL, HTML); `done` runs
  // once, with false when the top document could not be saved.
  void SaveDocuments(std::function<void(bool ok, const IBrowserHost::TSavedDocuments& documents)> done);

  int TabNumber() const { return fTabNumber; }
  void SetTabNumber(int number) { fTabNumber = number; }
  const std::string& URL() const { return fURL; }
  const std::string& Title() const { return fTitle; }
  uint8_t TopPageFlags() const { return fTopPageFlags; }
  void SetResourceJob(const TTabResourceJob& job) { fResourceJob = job; }
  // The id of the resource job whose file the tab shows; 0 when none.
  uint32_t ResourceJobId() const { return fResourceJob.Job; }
  const QDateTime& LastViewed() const { return fLastViewed; }
  void SetLastViewed(const QDateTime& when) { fLastViewed = when; }
  bool Completed() const { return fCompleted; }
  void SetCompleted(bool completed) { fCompleted = completed; }
  THistory& History() { return fHistory; }

  // Viewing time: only the current tab of an active application counts it.
  void SetTiming(bool active);
  bool Timing() const { return fTiming; }
  // The clock of the frames' viewing time (tests put in their own).
  void SetViewClock(TClock clock) { fViewClock = std::move(clock); }
  // The sums of all frames' download counters.
  const std::array<int32_t, 4>& FrameCounterSums() const { return fCounterSums; }

  // Page analysis: the frame's texts go to the indexer to be rated against
  // the keyword text (only while a project is open); its results come back
  // to KeywordsReady.
  void AnalyseFrame(TURLFrame& frame, const std::string& keywordText);
  void AnalyseAllFrames(const std::string& keywordText);
  void KeywordsReady(TURLFrame& frame);
  void UpdateKeywordSummary();
  // Found keywords over all frames, sorted without regard to case, with
  // their total hits.
  const std::vector<std::pair<std::string, int>>& AutoKeywords() const { return fAutoKeywords; }
  const std::string& KeywordSummary() const { return fKeywordSummary; }

  // The browser's callbacks.
  void BrowserClose();
  void BrowserFocused();

  // The browser's events this page keeps track of; every event goes on to
  // the view frame.
  bool BeforeNavigate(IBrowserHost& host, const std::string& url, bool mainFrame) override;
  void FrameCreated(IBrowserHost& host, const TFrameSnapshot& frame) override;
  void FrameChanged(IBrowserHost& host, const TFrameSnapshot& frame) override;
  void FrameComplete(IBrowserHost& host, const TFrameSnapshot& frame) override;
  void FrameRemoved(IBrowserHost& host, int frameId) override;
  void TitleChanged(IBrowserHost& host, const std::string& title) override;
  void UrlChanged(IBrowserHost& host, const std::string& url) override;
  void CommandStateChanged(IBrowserHost& host, uint8_t state) override;

 protected:
  IBrowserHostListener* Forward() const override;

 private:
  IPageAnalysisPort* Analysis() const;
  TURLFrame* NavigateComplete(const TFrameSnapshot& frame);
  TURLFrame& MakeFrame(const TFrameSnapshot& snapshot, const std::string& url);
  void DocumentProgress(TURLFrame& frame, const TFrameSnapshot& snapshot);
  void DocumentComplete(TURLFrame& frame);
  bool MarkResourcePage(TURLFrame& frame);
  // Hands the resource job back on the hub (sub-code 0x89) and forgets it.
  void HandBackResourceJob();
  bool LeavePage(bool mainFrame);
  void RemoveFrame(int hostFrameId);
  void FrameCountersChanged();
  void CancelAnalysis(TURLFrame& frame);
  void QueueAnalysis(const TPageIndexJobPtr& job);
  void AskNextBody();
  void FirePageFrame(int subCode, TURLFrame& frame);
  void TopChanged();
  void AnnounceCaption();

  IViewerFramePort& fViewer;
  uint8_t fCommandState = kCmdHome;
  bool fKeywordWork = false;
  std::unique_ptr<TZTWWebBrowser> fBrowser;
  int fTabNumber = 0;
  std::string fURL;
  std::string fTitle;
  // Titles of top pages whose documents have not reached the tab yet, newest
  // first: the engine names a page it travels to before its document
  // arrives, and does not name it again when a reload keeps the title.
  std::deque<std::pair<std::string, std::string>> fTitlesAhead;  // {URL, title}
  void KeepTitleAhead(const std::string& url, const std::string& title);
  const std::string* TitleAhead(const std::string& url) const;
  uint8_t fTopPageFlags = 0;
  std::vector<std::unique_ptr<TURLFrame>> fFrames;
  TTabResourceJob fResourceJob;
  bool fCompleted = false;
  bool fSecure = false;
  std::string fPageAge;
  THistory fHistory{*this};
  QDateTime fLastViewed;
  bool fTiming = false;
  TClock fViewClock;
  std::array<int32_t, 4> fCounterSums{};
  std::vector<std::pair<std::string, int>> fAutoKeywords;
  std::string fKeywordSummary;
  // Frames whose body HTML is to be asked for, one per turn of the event
  // loop, so the answers of many large frames come in turns of their own.
  struct TBodyRequest {
    int FrameId = 0;
    std::weak_ptr<TPageIndexJob> Job;
  };
  std::deque<TBodyRequest> fBodyRequests;
  QTimer fBodyTimer;
};
