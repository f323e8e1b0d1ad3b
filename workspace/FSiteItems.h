// TSiteItemsForm: the Domainsift window, a tool window beside the browser
// that shows what the open project holds from the site of the current page
// (its bookmarks, snippets and resources) as a site map or a details list,
// or every item whose URL contains a search text. It opens, announces,
// copies, edits and deletes the items.
//
// The main window makes it once (hidden), gives it the project's
// collections at each project switch (SetItems) and the current page
// (SetPageUrl), and asks HasItems for its URL button. While hidden the
// model stays current and the views are left empty; showing fills them for
// the page last given. Hiding always leaves search mode.
//
// What it asks of the main window (the properties dialogs, viewing a
// resource) goes through the history window's port, taken when needed.
// GUI thread only.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTreeWidget>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/forms/FBase.h"
#include "workspace/SiteItems.h"

class IHistoryWindowPort;
class TBrowserClient;
class TEnumBookmarks;
class TEnumResources;
class TEnumSnippets;
class THooks;

class TSiteItemsForm : public TBaseForm {
  Q_OBJECT
 public:
  TSiteItemsForm(TBrowserClient& client, THooks* hub, QWidget* owner = nullptr);
  ~TSiteItemsForm() override;

  // The dialogs and viewers of the main window (null: those commands do nothing).
  std::function<IHistoryWindowPort*()> Port;

  // ---- what the main window calls
  void SetItems(int32_t projectId, const TEnumBookmarks* bookmarks, const TEnumSnippets* snippets,
                const TEnumResources* resources);
  void SetPageUrl(const std::string& url);
  bool HasItems() const;
  // Shown, hidden, or a view changed (the main window's menu and button follow).
  void SetOnChange(std::function<void()> handler);

  // ---- the controls (tests drive them with real input)
  QWidget* pnlView;
  QTreeWidget* lvItems;
  QTreeWidget* tvItems;
  QWidget* pnlBlank;
  QWidget* pnlViewSelection;
  QRadioButton* rdoSiteMapView;
  QRadioButton* rdoFieldView;
  QCheckBox* chkbFilter;
  QLineEdit* edtFilter;
  QMenu* menuItems;
  QAction *miItemsOpen, *miItemsOpeninNewWindow, *miItemsSendtoNewWindow, *miItemsDelete, *miItemsProperties,
      *miItemsCopyLink, *miExpandAll, *miCollapseAll;

  TSiteItemsLBProxy& ListAdapter() { return *fList; }
  TSiteItemsTVProxy& TreeAdapter() { return *fTree; }
  TDomainsiftSource& DragSource() { return *fDrag; }
  int SortColumn() const { return fSortColumn; }
  bool SortAscending() const { return fSortAscending; }
  const std::string& PageUrl() const { return fPageUrl; }
  // The adapter of the view selected.
  TSiteItemsProxy& CurrentAdapter() const;

  static constexpr const char* kViewHint = "Use Domainsift to review previously visited project pages at this web site";

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void UpdateCaption();
  void ShowBlank();
  void ShowView();
  void ViewSelected(bool siteMap);
  void FilterClicked();
  void ItemActivated(TSiteItemsProxy& adapter);
  void AnnounceBookmark(const TProxyRecord& record);
  void AnnounceSnippet(const TProxyRecord& record);
  void OpenSelected();
  void MenuPopup();
  void OpenInWindow(int mode);
  void CopyLink();
  void Properties();
  void EditResource(const TEnumResource& resource);
  void DeleteSelected();
  void SortRows();
  // A row's number in the numeric columns (rating, created, visits, time).
  double SortNumber(const QTreeWidgetItem& row) const;
  void ColumnClicked(int column);
  std::string ProjectName() const;
  bool HasRight(uint8_t category, uint8_t right) const;
  std::string HintAt(QTreeWidget* view, const QPoint& point) const;

  TBrowserClient& fClient;
  THooks* fHub;
  std::unique_ptr<TSiteItemsLBProxy> fList;
  std::unique_ptr<TSiteItemsTVProxy> fTree;
  std::unique_ptr<TDomainsiftSource> fDrag;
  int32_t fAnnouncedBookmark = 0;
  int32_t fAnnouncedSnippet = 0;
  int fSortColumn = 0;
  bool fSortAscending = false;
  int32_t fProjectId = 0;
  bool fNeedsRefill = false;
  std::string fPageUrl;
  std::string fPageSite;
  std::function<void()> fOnChange;
};
