// The banner area of the control bar: one rectangle that shows one thing
// at a time, chosen by precedence from the window's wishes: a selected
// snippet's page, the keyword-analyzer picture, the web-search bar, the
// comments of the current page's bookmark, the project's research-status
// graph, or the rotating banner. Without an open project only the banner
// shows.
//
// It also decides whose bookmark comments are wanted: the current page's,
// or, while a bookmark chosen in a list pins them, that bookmark's until
// the address box takes the focus (message 0x0822).
//
// What is shown, the comments frame and the banner manager are the
// window's (IBannerAreaPort); the analyzer's 700 ms and the graph's
// 60000 ms timers run on the window timers only in their modes.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class TEnumBookmark;

enum class TBannerMode { Analyzer = 0, SearchBar = 1, Comments = 2, ResearchGraph = 3, Banner = 4, Snippet = 6 };

struct TBannerFlags {
  bool ProjectCommandsEnabled = false;
  bool SnippetShown = false;
  bool HintShown = false;
  bool SearchBarShown = false;
  bool CommentsShown = false;
  bool StatusGraphShown = false;
};

// The winner among the wishes.
TBannerMode BannerAreaMode(const TBannerFlags& flags);

// The comments' bookmark as found in a project's collection.
struct TCommentsLookup {
  const TEnumBookmark* Bookmark = nullptr;
  bool ProjectLocked = false;  // the project record's author lock (flag bit 0)
};

struct IBannerAreaPort {
  virtual ~IBannerAreaPort() = default;
  virtual int32_t OpenProjectId() const = 0;
  // The project of the client's second bookmark set (the scrapbook's).
  virtual int32_t ScrapbookProjectId() const = 0;
  // The bookmark with the URL in the project's collection (the open
  // project's or the scrapbook's); no bookmark when there is none.
  virtual TCommentsLookup FindBookmark(int32_t projectId, const std::string& url) = 0;
  // The current browser tab's URL; none while no browser tab is current.
  virtual std::optional<std::string> CurrentBrowserUrl() const = 0;

  // Visibility of the candidates and of the control bar itself; `focus`:
  // the comments or snippet page should take the focus.
  virtual void ShowBannerArea(TBannerMode mode, bool controlBarVisible, bool focus) = 0;
  virtual void DrawResearchStatus() = 0;
  // Whether the banner manager rotates banners.
  virtual void SetBannerRotation(bool rotate) = 0;
  virtual void SetTimer(uintptr_t id, int intervalMs) = 0;
  virtual void KillTimer(uintptr_t id) = 0;

  // The comments frame.
  virtual void SavePendingComment() = 0;
  virtual void CommentsSetBookmark(int32_t projectId, const TEnumBookmark& bookmark, bool locked) = 0;
  virtual void CommentsSetKeywords(const std::string& keywords) = 0;
  virtual void CommentsSetExpanded(bool expanded) = 0;
  // A selected snippet's page in the web panel; 0 hides it.
  virtual void ShowSnippetPage(intptr_t snippet) = 0;
};

class TBannerArea {
 public:
  static constexpr uintptr_t kHintTimer = 11, kStatusTimer = 12;
  static constexpr int kHintTimerMs = 700, kStatusTimerMs = 60000;

  explicit TBannerArea(IBannerAreaPort& port) : fPort(port) {}

  TBannerMode Mode() const { return fMode; }
  const TBannerFlags& Flags() const { return fFlags; }
  bool ControlBarVisible() const { return fControlBarVisible; }

  // Recomputes the mode and shows it.
  void Arbitrate();

  void SetProjectCommandsEnabled(bool on);
  void SetControlBarVisible(bool visible);
  // The analyzer picture is about to show (hides itself after 700 ms).
  void ShowKeywordAnalyzer();
  void HideKeywordAnalyzer();
  void SetSearchBarShown(bool shown);
  // A tab became current: the graph for a browser or document tab while
  // a project is open, none on the Corehall page.
  void SetStatusGraphShown(bool shown);
  void TimerTick(uintptr_t id);
  // Hub 205: the statistics changed; redrawn at once while the graph shows.
  void ResearchStatsChanged();

  // Comments.
  void ShowCommentsFor(const std::string& url, int32_t projectId);
  void DisplayComments();
  void BookmarkSelected(const TEnumBookmark* bookmark);
  void SnippetSelected(intptr_t snippet);
  void RefreshComments();  // message 0x0822
  // A bookmark collection changed (sender kind: the open project's or the
  // scrapbook's list); sub-codes 0x00-0x02 of the shown bookmark redisplay.
  void BookmarksChanged(bool knownCollection, int32_t code, const TEnumBookmark* bookmark);
  // The current tab's page changed.
  void CurrentPageChanged();

  const TEnumBookmark* CommentsBookmark() const { return fCommentsBookmark; }
  const std::string& CommentsUrl() const { return fCommentsUrl; }
  const std::string& PinnedUrl() const { return fPinnedUrl; }
  bool CommentsRequested() const { return fCommentsRequested; }

 private:
  void ShowCurrentPageComments();
  void HideSnippet();

  IBannerAreaPort& fPort;
  TBannerFlags fFlags;
  TBannerMode fMode = TBannerMode::Banner;
  bool fControlBarVisible = true;
  const TEnumBookmark* fCommentsBookmark = nullptr;
  int32_t fCommentsBookmarkId = 0;
  std::string fCommentsUrl;
  int32_t fCommentsProject = 0;
  std::string fPinnedUrl;
  bool fCommentsRequested = false;
};
