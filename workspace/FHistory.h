// THistoryForm: the history side window of a research project ("Project
// Roamrecorder"). Four tabs show four views of the open project: its
// contents (bookmarks, snippets, resources), its navigation history, the
// navigation trail of chosen users and its tours. Each view is a control
// driven by a view adapter; the window never fills a control itself. One
// adapter is the current view: the arrows, menus, find and hints act on it.
// Below the views an information area shows the selected item (or tour)
// and a status bar shows counts and the user trail.
//
// The adapters exist from SetContents/SetUrls/SetTours on but get their
// collections only at the first show or navigation request (LoadViews), so
// a project with a long history opens fast. Even then only the views the
// request needs (the current tab's and the current view) fill at once; the
// hidden tabs' fill one adapter per turn of the event loop after, unless a
// tab change or a view switch needs one of them first.
//
// The menus and item commands are THistoryCommands', the tour commands
// THistoryTours' (both held and befriended by the form). What the window
// asks of the main window goes through IHistoryWindowPort.
//
// GUI thread only. The client, the hub and the port outlive the window.
#pragma once

#include <QPointer>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/records/HistoryConfig.h"
#include "ui/forms/FBase.h"
#include "workspace/HistoryProxy.h"
#include "ui/forms/HelpContexts.h"

class QComboBox;
class QLabel;
class QListView;
class QProgressBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TBookmarkVLBProxy;
class TBrowserClient;
class TEllipsisLabel;
class TEnumBookmarks2;
class TEnumResources2;
class TEnumSnippets2;
class TEnumTours2;
class TEnumURLS2;
class TFindDialog;
class THistoryCommands;
class THistoryListProxy;
class THistoryStatusBar;
class THistoryTabBar;
class THistoryTours;
class THistoryTreeProxy;
class THooks;
class TItemsTVProxy;
class TProjectCategories2;
class TToursTVProxy;
class TUrlTVProxy;
class TUrlVLBProxy;
class IHistoryWindowPort;

constexpr THelpContext kHistoryFormHelp = kHelpRoamrecorder;

class THistoryForm : public TBaseForm {
  Q_OBJECT

  friend class THistoryCommands;
  friend class THistoryTours;

 public:
  // The tabs in tabHistory's order.
  enum TTab : int32_t { tabContents = 0, tabNavHistory = 1, tabNavTrail = 2, tabTours = 3 };
  static constexpr int32_t kTabCount = 4;

  // hub: where the window subscribes and announces (null: the main hub).
  THistoryForm(TBrowserClient& client, IHistoryWindowPort* port, QWidget* owner = nullptr, THooks* hub = nullptr);
  ~THistoryForm() override;

  // ---- what the main window calls
  // Replaces the Contents adapters (null bookmarks: none).
  void SetContents(const TEnumBookmarks2* bookmarks, const TEnumSnippets2* snippets,
                   const TProjectCategories2* categories, const TEnumResources2* resources);
  // Replaces the three navigation adapters (null: none).
  void SetUrls(const TEnumURLS2* urls);
  // Replaces the Tours adapter (null: none).
  void SetTours(const TEnumTours2* tours);
  // Passed on to the Contents (Trail) view when it differs from the last one given.
  void SetContentsRatingMode(int32_t mode);
  void SetUrlRatingMode(int32_t mode);
  // Fill the current view (and tab) when it was never filled, the other
  // views on later turns, then step the current view.
  void GoNext();
  void GoPrevious();
  // The current view's hint; the text stays as it is without a current view.
  void GetNextHint(std::string& text);
  void GetPreviousHint(std::string& text);
  void GetConfig(THistoryConfig& config);
  // Applies what is valid of the configuration.
  void SetConfig(const THistoryConfig& config);
  // Switches the view mode of the view on the tab.
  void SetHistoryView(int32_t viewMode, int32_t tabIndex);
  // Applies the history settings of the client's copy of the user's window
  // configuration: for a configuration that arrived before the window was
  // made (the main window calls it once the window has its collections).
  void ApplyClientConfig();

  // ---- tour operations (THistoryTours does them; null proxy: the window's own)
  bool SetToursAutoCycle(bool on, TToursTVProxy* proxy = nullptr);
  bool IsToursAutoCycle() const;
  void SelectTour(const TEnumTour& tour, TToursTVProxy* proxy = nullptr);
  const TEnumTour* GetSelectedTour(TToursTVProxy* proxy = nullptr);
  void EditTourItemProperties(TToursTVProxy* proxy = nullptr);
  void DeleteTourItem(TToursTVProxy* proxy = nullptr);
  void NewTour();

  // Set by the owner: the user closed the window, by its close button or
  // Escape (the main window then updates its control bar).
  std::function<void()> OnClose;

  // ---- what the commands and tours use
  TBrowserClient& Client() const { return fClient; }
  IHistoryWindowPort* Port() const { return fPort; }
  THooks& Hub() const { return *fHub; }
  THistoryCommands& Commands() const { return *fCommands; }
  THistoryTours& Tours() const { return *fTours; }

  // The view the arrows, menus, find and hints act on; the Contents and
  // Trail tabs' active adapters (tree or list by view mode). Null when none.
  IHistoryProxy* CurrentView() const { return fCurrent; }
  IHistoryProxy* ContentsView() const { return fContentsRef; }
  IHistoryProxy* TrailView() const { return fTrailRef; }
  // The kind (TProxyKind) of a view; -1 for none or one without IProxyInfo.
  static int32_t KindOf(IHistoryProxy* view);

  // The six adapters (null before their Set* call).
  TItemsTVProxy* ContentsTree() const { return fContentsTree.get(); }
  TBookmarkVLBProxy* ContentsList() const { return fContentsList.get(); }
  TUrlTVProxy* TrailTree() const { return fTrailTree.get(); }
  TUrlVLBProxy* TrailList() const { return fTrailList.get(); }
  TUrlVLBProxy* HistoryList() const { return fHistoryList.get(); }
  TToursTVProxy* ToursTree() const { return fToursTree.get(); }

  // The collections last given (not owned).
  const TEnumBookmarks2* Bookmarks() const { return fBookmarks; }
  const TEnumSnippets2* Snippets() const { return fSnippets; }
  const TProjectCategories2* Categories() const { return fCategories; }
  const TEnumResources2* Resources() const { return fResources; }
  const TEnumURLS2* Urls() const { return fUrls; }
  const TEnumTours2* ToursList() const { return fToursList; }
  // The project of the navigation history (0 without one).
  int32_t UrlsProjectId() const;

  int32_t TabIndex() const;
  void SelectTab(int32_t index);  // and chooses the current view
  // Chooses the current view by the tab shown.
  void tabHistoryChange();
  // Status and counts of the current view, then the arrows.
  void UpdateNavigation();
  void ShowUserTrail();
  // The information area: an item, a folder's count, nothing.
  void ShowItemInfo(const TProxyRecord& record);
  void ShowFolderInfo(int32_t count);
  void ClearItemInfo();
  // Announces "no bookmark and no snippet selected" (216 and 225 with null
  // when one was announced).
  void AnnounceNoSelection();
  // The item row the view has selected as a record (empty: none, a folder).
  static TProxyRecord SelectedRecord(IHistoryProxy* view);
  // The hint the window gives for a point of one of its controls (the
  // control or the first of its parents that answers): true with the text
  // and the rectangle it belongs to (in and out in the control's terms).
  bool HintAt(QWidget* control, const QPoint& pos, QRect& rect, std::string& text);
  // pnlBase shown or hidden ("Hide Status").
  void SetStatusAreaVisible(bool visible);
  bool StatusAreaVisible() const;
  // Status bar panel 0 or 1.
  void SetStatusText(int panel, const std::string& text);
  std::string StatusText(int panel) const;

  // The find dialog, made by the commands when first needed and owned by
  // the form as its Qt child; `widget` is the same object as a widget.
  TFindDialog* FindDialog() const { return dlgFind; }
  void SetFindDialog(TFindDialog* dialog, QWidget* widget);

  // ---- how the Contents and Trail trees group, order and filter (the
  // adapters call them; FHistoryCallbacks.cpp)
  void ContentsGroupCaption(const TProxyRecord& record, std::string& caption, int32_t& weight, int32_t& key);
  void TrailGroupCaption(const TEnumUrl& entry, std::string& caption, int32_t& key);
  void ContentsCompare(const TProxyRecord& a, const TProxyRecord& b, int32_t& result);
  void TrailCompare(const TEnumUrl& a, const TEnumUrl& b, int32_t& result);
  void ContentsFilter(const TProxyRecord& record, bool& accept);
  void TrailFilter(const TEnumUrl& entry, bool& accept);

  // ---- the components
  THistoryTabBar* tabHistory = nullptr;
  QWidget* panelBookmarks = nullptr;
  QTreeWidget* tvBookmarks = nullptr;
  QListView* vlbBookmarks = nullptr;
  QWidget* panelNavHistory = nullptr;
  QListView* vlbNavHistory = nullptr;
  QWidget* panelNavTrail = nullptr;
  QTreeWidget* tvNavTrail = nullptr;
  QListView* vlbNavTrail = nullptr;
  QWidget* pnlTours = nullptr;
  QTreeWidget* tvTours = nullptr;
  QWidget* pnlBase = nullptr;
  QWidget* pnlGoToButtons = nullptr;
  QToolButton* btnArrowUp = nullptr;
  QToolButton* btnArrowDn = nullptr;
  QWidget* pnlSiteInfo = nullptr;
  QLabel* lblURLField = nullptr;
  TEllipsisLabel* lblURL = nullptr;
  QLabel* lblKeywordsField = nullptr;
  TEllipsisLabel* lblKeywords = nullptr;
  QLabel* lblDateField = nullptr;
  TEllipsisLabel* lblDate = nullptr;
  QLabel* lblTab = nullptr;
  QComboBox* cboTab = nullptr;
  QWidget* pnlTourInfo = nullptr;
  QLabel* lblTournameField = nullptr;
  TEllipsisLabel* lblTourname = nullptr;
  QLabel* lblTourCreatedField = nullptr;
  TEllipsisLabel* lblTourCreated = nullptr;
  QLabel* lblTourDescField = nullptr;
  TEllipsisLabel* lblTourDesc = nullptr;
  THistoryStatusBar* statusBarHistory = nullptr;
  QProgressBar* pbFolderLoad = nullptr;
  TFindDialog* dlgFind = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildComponents();
  void BuildViewPanels(QVBoxLayout* layout);
  void BuildInfoArea();
  void Connect();
  void Subscribe();
  void Unsubscribe();
  void FreeContentsAdapters();
  void FreeUrlAdapters();
  void FreeToursAdapter();

  // ---- views (FHistoryViews.cpp)
  // The active adapter of a tab (null for none).
  IHistoryProxy* ViewOfTab(int32_t tab) const;
  // The five adapters LoadViews fills, as bits; hidden ones fill on later
  // turns in this order. The tours tree has its list from SetTours on.
  enum TFill : uint8_t {
    fillContentsTree = 1,
    fillContentsList = 2,
    fillHistoryList = 4,
    fillTrailTree = 8,
    fillTrailList = 16,
  };
  void LoadViews();
  // The adapters of the tab, of the view.
  uint8_t FillsOfTab(int32_t tab) const;
  uint8_t FillOf(IHistoryProxy* view) const;
  // Made and with their collections there (the Contents views wait for the categories).
  uint8_t Fillable() const;
  // Gives each of the adapters not filled yet its collections.
  void Fill(uint8_t fills);
  // The current tab's and the current view's adapters that still wait for a turn fill now.
  void FillCurrent();
  void FillNextWaiting();
  void ShowViewPanels(IHistoryProxy* view);
  void WireTree(THistoryTreeProxy& tree, bool folders);
  void WireList(THistoryListProxy& list);
  // Tab 0 or 2: the tree (modes 0, 1, 3) or the list (mode 2) takes the
  // reference's settings and becomes the reference.
  void SwitchTabView(int32_t tab, int32_t viewMode);
  void ShowProgress(const void* view, int32_t stage, const std::string& text, int32_t value);
  void btnArrowUpClick();
  void btnArrowDnClick();
  void cboTabChange(int index);

  // ---- status and information (FHistoryInfo.cpp)
  void UpdateStatus();
  void ShowFolderCount(int32_t count, bool focus);
  void Announce(const TProxyRecord& record);
  void FocusWhenVisible();

  // ---- configuration and hub (FHistoryConfig.cpp)
  void ApplyBounds(const THistoryConfig& config);
  void ApplyViewOptions(int32_t tab, IHistoryProxy* reference, const THistoryViewOptions& options);
  void UserGUIEvent(int32_t code, intptr_t data, const std::string& text);
  void AppMinimizeEvent(int32_t code, intptr_t data, const std::string& text);
  void ShowHistoryEvent(int32_t code, intptr_t data, const std::string& text);

  // ---- tabs and hints (FHistoryTabs.cpp)
  void TabPressed(const QPoint& pos);
  bool AnswerHint(QWidget* control, const QPoint& pos, QRect& rect, std::string& text);
  bool ShowHint(QWidget* widget, QEvent* event);

  TBrowserClient& fClient;
  IHistoryWindowPort* fPort;
  THooks* fHub;

  std::unique_ptr<TItemsTVProxy> fContentsTree;
  std::unique_ptr<TBookmarkVLBProxy> fContentsList;
  std::unique_ptr<TUrlTVProxy> fTrailTree;
  std::unique_ptr<TUrlVLBProxy> fTrailList;
  std::unique_ptr<TUrlVLBProxy> fHistoryList;
  std::unique_ptr<TToursTVProxy> fToursTree;

  IHistoryProxy* fCurrent = nullptr;
  IHistoryProxy* fContentsRef = nullptr;
  IHistoryProxy* fTrailRef = nullptr;

  const TEnumBookmarks2* fBookmarks = nullptr;
  const TEnumSnippets2* fSnippets = nullptr;
  const TProjectCategories2* fCategories = nullptr;
  const TEnumResources2* fResources = nullptr;
  const TEnumURLS2* fUrls = nullptr;
  const TEnumTours2* fToursList = nullptr;

  // TFill bits: given their collections; waiting for a turn of their own.
  uint8_t fFilled = 0;
  uint8_t fWaiting = 0;
  int32_t fContentsRating = 0;
  int32_t fUrlRating = 0;

  // The views whose fill is under way (hidden tabs fill too): the busy
  // cursor and the saved status text stay until the last of them ends.
  std::set<const void*> fFilling;
  std::string fSavedStatus;
  // Visible before the application was minimised.
  bool fWasVisible = false;
  bool fFindWasVisible = false;
  // The window has a place on the screen: shown once, or given stored
  // bounds. Until then its geometry is no place at all (the top-left
  // corner), and it stores none.
  bool fPlaced = false;
  // The bookmark and snippet last announced as selected (0: none).
  int32_t fAnnouncedBookmark = 0;
  int32_t fAnnouncedSnippet = 0;

  QPointer<QWidget> fFindWidget;

  // Made last (they wire the components) and freed first.
  std::unique_ptr<THistoryCommands> fCommands;
  std::unique_ptr<THistoryTours> fTours;
};
