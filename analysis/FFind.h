// TFindWordForm: "Find Words/Keywords", a small tool window over the
// browser that finds in the active tab's page the words the user types
// (page 0), the open project's keywords the page holds (page 1), or starts a
// link crawl from it (page 2). Pages 0 and 1 drive a TKeywordTabs, which
// highlights and walks the hits. Page 2 drives the crawler TGopher: it
// starts and stops the crawl, lists the result pages as they arrive (their
// tool tips, drag and menu), and writes and opens the crawl's report.
//
// GUI thread only; the hub and the client must outlive the window.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/OFind.h"
#include "ui/forms/FBase.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TBrowserClient;
class TBrowserTabSheet;
class TGopher;
class TGopherListDrag;
class THooks;
class TKeywordTabs;
struct TFindBookmarkSnapshot;
struct TWormFindPage;

class TFindWordForm : public TBaseForm {
  Q_OBJECT

 public:
  enum TPage { kMultiWordPage = 0, kKeywordPage = 1, kPathferretPage = 2 };
  // Entries the find text's history keeps.
  static constexpr int kHistorySize = 16;

  // `client` may be null (no history, no crawl settings, no bookmark data).
  // `crawlDelaySeconds` is the crawl's polite delay.
  TFindWordForm(THooks& hub, TBrowserClient* client, QWidget* owner = nullptr, int crawlDelaySeconds = 3);
  ~TFindWordForm() override;

  // The view frame's current browser tab (null: none).
  void SetViewFrame(std::function<TBrowserTabSheet*()> activeTab);
  // The last web search's text: shown without a change event, and used by
  // the next find.
  void SetFindTextQuiet(const std::string& text);
  // The open project's keyword text (unassigned or empty: none).
  std::function<std::string()> ProjectKeywords;
  // The view frame's notifications 193 to 195 about the active tab.
  void TabChanged(int code);

  TKeywordTabs& KeywordTabs() const { return *fKeywordTabs; }
  const std::vector<std::string>& FindWords() const { return fFindWords; }
  const std::vector<TKeyword>& KeywordRows() const { return fRows; }
  std::vector<std::string> History() const;
  bool FindDirty() const { return fFindDirty; }
  TGopher& Gopher() const { return *fGopher; }
  bool Crawling() const { return fCrawling; }
  const std::string& CrawlTarget() const { return fCrawlTarget; }
  // Ends a running crawl without asking (log-off, the main window's close).
  void EndCrawl();
  // The result list's rows as the crawler holds them now, in list order.
  std::vector<TWormFindPage> ResultRows() const;

  QLabel* lblHighlightStatus = nullptr;
  QTabWidget* pageKeywords = nullptr;
  QLabel* lblFindWords = nullptr;
  QComboBox* cbFindText = nullptr;
  QCheckBox* chkMatchCase = nullptr;
  QCheckBox* chkMatchAnyWord = nullptr;
  QLabel* lblFindKeyword = nullptr;
  QListWidget* lbKeywordList = nullptr;
  QLabel* lblFindWorm = nullptr;
  QCheckBox* chkKeywords = nullptr;
  QCheckBox* chkMultiWord = nullptr;
  QLabel* lblPathferretStatus = nullptr;
  QPushButton* btnPathferretReport = nullptr;
  QListWidget* lbWormLinks = nullptr;
  QPushButton* btnPrevious = nullptr;
  QPushButton* btnNext = nullptr;
  QProgressBar* pbHighlightProgress = nullptr;
  QMenu* menuKeywordList = nullptr;
  QMenu* menuWormLinks = nullptr;
  QMenu* menuDepth = nullptr;
  QAction* miSelectAll = nullptr;
  QAction* miSiteOnly = nullptr;
  QAction* miPolite = nullptr;
  QAction* miCopyLink = nullptr;
  QMenu* menuSortBy = nullptr;
  TGopherListDrag* DragSource = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void PageChanged(int page);
  void UpdateButtons();
  void KeywordTabsChanged();
  void NavClick(bool next);
  void MultiFindNav(bool next);
  void KeywordNav(int direction);  // -1 back, 1 on, 0 first (double click)
  // Applies a changed find text; `then` runs once the page is scanned.
  void ApplyFindText(std::function<void()> then = {});
  void BuildFindWords();
  void FindTextKey(QKeyEvent* key);
  void MatchOptionClicked();
  void ReloadKeywordRows();
  std::vector<std::string> SelectedNames() const;
  void SetHighlightOff();
  bool CloseWindow();
  void StartCrawl();
  void StartCrawlWith(const std::string& target, const std::string& title, const std::string& pageText);
  void StopCrawl();
  void CrawlerEvent(int32_t code, intptr_t data, const std::string& text);
  void AppendResultRow(intptr_t key);
  void BookmarkEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void TakeBookmarkSnapshot();
  bool ShowResultTip(QEvent* event);
  // Writes the report over the list's rows; `silent`: no error shown.
  bool WriteCrawlReport(bool silent);
  void PathferretReportClick();
  void WormMenuShowing();
  void StoreCrawlSettings(int depth, bool siteOnly, bool polite);
  void OpenResult(int mode);
  void CopyResultLink();
  void AppMinimize(int32_t code, intptr_t data, const std::string& text);
  void ProjectChanged(int32_t code, intptr_t data, const std::string& text);
  std::string HistoryKey() const;
  void LoadHistory();
  void ShowHistory();
  void AddToHistory(const std::string& text);
  bool FirstRowIsKeyword() const;

  THooks& fHub;
  TBrowserClient* fClient;
  std::function<TBrowserTabSheet*()> fActiveTab;
  std::unique_ptr<TKeywordTabs> fKeywordTabs;
  std::vector<std::string> fFindWords;
  std::vector<TKeyword> fRows;
  std::vector<std::string> fHistory;
  bool fFindDirty = false;
  bool fSelectionDirty = false;
  std::unique_ptr<TGopher> fGopher;
  std::vector<std::string> fCrawlKeywords;
  // The open project's bookmark data as the crawler thread reads it.
  std::shared_ptr<TFindBookmarkSnapshot> fBookmarks;
  bool fCrawling = false;
  std::string fCrawlTarget;
  bool fWasVisible = false;
  bool fQuiet = false;  // the find text changes without its change event
  std::function<void()> fAfterScan;
};
