// The Explorer bar beside a browser tab of the assembled main window,
// logged on to its own server: a second client of the same user makes
// "Laser survey" (three visits, two bookmarks in "Lasers" and "Optics", a
// snippet, the tour "Patents" of both bookmarks) and fills the scrapbook;
// the window opens it with a page showing. Shared by the bar's live tests,
// which drive it by real clicks on the toolbar button, the bar's tabs, the
// trees' nodes and the menus that pop up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QComboBox>
#include <QMessageBox>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HistoryWindowLive.h"
#include "TraceCapture.h"
#include "browser/panes/PaneTours.h"
#include "browser/ports/ExplorerBarPort.h"
#include "browser/ports/ExplorerTreeMenus.h"
#include "browser/services/ResourceServices.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/ExplorerBar.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowViewer.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "server/BookmarkStore.h"
#include "server/OBrowserServer.h"
#include "server/ResourceStore.h"
#include "server/TableCache.h"
#include "ui/controls/CPanelBar.h"
#include "ui/controls/EzRgnBtn.h"
#include "ui/controls/HoverRect.h"
#include "ui/controls/ShellTreeModel.h"
#include "ui/forms/SeamRecorder.h"
#include "web/tab/OBrowserTab.h"

namespace {

constexpr const char* kSavedUrl = "http://127.0.0.1/saved";

// A document tab without an editor behind it: enough for the frame to show it.
class TPlainDocTab : public TDocTabSheet {
 public:
  using TDocTabSheet::TDocTabSheet;
  std::string Caption() const override { return "Notes"; }
  bool LoadFile(const std::string&) override { return true; }
  bool QueryClose(bool, bool) override { return true; }
};

// The shown menu's item with this caption (top level or one submenu down).
QAction* TreeMenuEntry(QMenu& menu, const QString& caption) {
  for (QAction* item : menu.actions()) {
    if (item->text() == caption) return item;
    if (item->menu())
      for (QAction* inner : item->menu()->actions())
        if (inner->text() == caption) return inner;
  }
  return nullptr;
}

class ExplorerBarLive : public THistoryWindowLive {
 protected:
  ExplorerBarLive() : THistoryWindowLive("explorer-bar") {}
  void TearDown() override {
    seam::SetSeamRecorder(nullptr);
    THistoryWindowLive::TearDown();
  }

  // "Laser survey" with its snippet and tour, the scrapbook with a bookmark
  // and a snippet; the window shows a page of it. Hub 184, 216 and 225 are
  // recorded from then on.
  void OpenResearch() {
    ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
    ASSERT_NO_FATAL_FAILURE(OpenSurvey());
    historylive::TResearcher researcher{Other, Project};
    ASSERT_TRUE(researcher.KeepsASnippet());
    const TProjectLists& lists = Session().Projects()->Switch.Lists();
    ASSERT_TRUE(RunUntil([&] { return lists.Snippets && lists.Snippets->Count() >= 1; }));
    std::vector<int32_t> marks;
    for (int i = 0; i < lists.Bookmarks->Count(); ++i)
      if (lists.Bookmarks->GetItem(i)->Status & kBookmarked) marks.push_back(lists.Bookmarks->GetItem(i)->Id);
    ASSERT_EQ(marks.size(), 2u);
    ASSERT_TRUE(researcher.MakesATour(marks[0], marks[1]));
    ASSERT_TRUE(RunUntil([&] { return Window->Client()->Tours.Count() >= 1; }));

    Scrapbook = Window->Client()->User.ScrapbookFolderId;
    ASSERT_GT(Scrapbook, 0);
    Other.Api.OpenProject(Scrapbook, 0x02);
    Other.Api.BookmarkProps(Scrapbook, RecordText(NewBookmark(kSavedUrl, "Saved page")), "Keep", {});
    TEnumSnippet clip;
    clip.Caption = "Clip";
    clip.Content = "Kept words.";
    Other.Api.SnippetUpdate(Scrapbook, RecordText(clip), "Clips");
    ASSERT_TRUE(Other.Sync());
    Other.Api.OpenProject(Project, 0x02);
    ASSERT_TRUE(Other.Sync());

    for (int32_t code : {hkBookmarkSelected, hkSnippetSelected, 184})
      Window->Hooks().AddHook(code, MakeHookFn(this, &kHubTags[code % 8], [this, code](int32_t, intptr_t data,
                                                                                        const std::string&) {
                                Announced.push_back({code, data});
                              }));
  }
  TEzRgnBtn& BarButton() { return Frame().Toolbar().Button(TViewerToolbar::btnExBar); }
  void ClickBarButton() {
    TEzRgnBtn& button = BarButton();
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    ProcessMessages();
  }
  TExplorerBar* Bar() { return Frame().Documents() ? Frame().Documents()->Bar() : nullptr; }
  // A bookmark the second client stores in the project under the category
  // name; true once the server has it.
  bool OtherBookmarks(int32_t project, const char* url, const char* description, const char* category) {
    Other.Api.BookmarkProps(project, RecordText(NewBookmark(url, description)), category, {});
    return Other.Sync();
  }
  static TEnumBookmark NewBookmark(const char* url, const char* description) {
    TEnumBookmark bookmark;
    bookmark.Url = url;
    bookmark.Description = description;
    bookmark.Status = kBookmarked;
    bookmark.CategoryId = -1;  // the category named with it
    return bookmark;
  }
  // Shows the bar with a click on its button, the scrapbook's lists loaded.
  void ShowBar() {
    ClickBarButton();
    ASSERT_TRUE(RunUntil([&] { return Frame().ExplorerBarVisible(); }));
    ASSERT_NE(Bar(), nullptr);
    ASSERT_TRUE(RunUntil([&] {
      return Node(&Bar()->ScrapbookTree(), "Saved page") && Node(&Bar()->ScrapbookTree(), "Clip") &&
             Node(&Bar()->ProjectTree(), "Laser patents") && Node(&Bar()->ProjectTree(), "Quote");
    }));
    Bar()->Panel().resize(260, Bar()->Panel().height());
    Settle();
  }
  // A resource of "Lasers" stored at the server makes the project tree's
  // "Resource Files" branch; the bar shown with it.
  void ShowBarWithAResource() {
    TEnumResource resource;
    resource.Description = "Spectrum table";
    resource.CreatorId = Window->Client()->User.Id;
    resource.FileName = "spectrum.csv";
    ASSERT_GT(historylive::StoreResourceAt(*Window->Server(), Project, resource, "nm\n", "Lasers"), 0);
    const TProjectLists& lists = Session().Projects()->Switch.Lists();
    ASSERT_TRUE(RunUntil([&] { return HasVisibleResources(lists.Resources); }));
    ASSERT_NO_FATAL_FAILURE(ShowBar());
    ASSERT_TRUE(RunUntil([&] { return Node(&Bar()->ProjectTree(), "Spectrum table") != nullptr; }));
  }
  // The category folder of a branch of the tree; null when none.
  QTreeWidgetItem* BranchFolder(QTreeWidget& tree, const char* branch, const char* folder) {
    for (QTreeWidgetItem* root : Bar()->Branches(tree))
      if (root->text(0) == branch)
        for (int i = 0; i < root->childCount(); ++i)
          if (root->child(i)->text(0) == folder) return root->child(i);
    return nullptr;
  }
  void ClickBarTab(int tab) {
    TPanelBar& panel = Bar()->Panel();
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.TabRects()[size_t(tab)].center());
    ProcessMessages();
  }
  static std::vector<std::string> BranchNames(const QTreeWidget& tree) {
    std::vector<std::string> names;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
      if (!tree.topLevelItem(i)->isHidden()) names.push_back(tree.topLevelItem(i)->text(0).toStdString());
    return names;
  }
  // The node shown and clicked in a tree of the bar (its folders opened first).
  QTreeWidgetItem* ShowNode(QTreeWidget& tree, const QString& text) {
    QTreeWidgetItem* node = Node(&tree, text);
    if (!node) return nullptr;
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
    tree.scrollToItem(node);
    Settle();
    return node;
  }
  QPoint At(QTreeWidget& tree, QTreeWidgetItem* node) { return tree.visualItemRect(node).center(); }
  void ClickNode(QTreeWidget& tree, const QString& text, Qt::MouseButton button = Qt::LeftButton) {
    QTreeWidgetItem* node = ShowNode(tree, text);
    ASSERT_NE(node, nullptr) << text.toStdString();
    QTest::mouseClick(tree.viewport(), button, {}, At(tree, node));
    ProcessMessages();
  }
  // A press, then the double click (a widget's double click comes alone).
  void DoubleClick(QTreeWidget& tree, QTreeWidgetItem* node) {
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, At(tree, node));
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, At(tree, node));
    ProcessMessages();
  }
  // A right click on a node of a tree: the menu that popped up (null: none).
  QMenu* RightClickMenu(QTreeWidget& tree, const char* node) {
    ClickBarTab(&tree == &Bar()->ScrapbookTree() ? TExplorerBar::tabScrapbook : TExplorerBar::tabProject);
    ClickNode(tree, node, Qt::RightButton);
    RunUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; });
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
  // Clicks the shown menu's item with the caption, opening its submenu first
  // when it lies one down.
  void Choose(QMenu& menu, const QString& caption) {
    QAction* item = TreeMenuEntry(menu, caption);
    ASSERT_NE(item, nullptr) << caption.toStdString();
    QMenu* holder = &menu;
    if (!menu.actions().contains(item))
      for (QAction* top : menu.actions())
        if (top->menu() && top->menu()->actions().contains(item)) {
          QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(top).center());
          ASSERT_TRUE(RunUntil([&] { return top->menu()->isVisible(); }));
          holder = top->menu();
        }
    QTest::mouseClick(holder, Qt::LeftButton, {}, holder->actionGeometry(item).center());
    ProcessMessages();
  }
  // The Delete key pressed in the focused tree of the active window: the
  // questions it asked, each given the answer.
  std::vector<std::string> PressDeleteIn(QTreeWidget& tree, int answer) {
    Window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    tree.setFocus();
    std::vector<std::string> asked;
    AnswerNextModal([&asked, answer](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) asked.push_back(box->text().toStdString());
      return answer;
    });
    QTest::keyClick(&tree, Qt::Key_Delete);
    ProcessMessages();
    return asked;
  }
  static void CloseMenus() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    ProcessMessages();
  }
  // The hub's announcements of one code since `from`; data 0 is "nil".
  std::vector<intptr_t> AnnouncedSince(size_t from, int32_t code) const {
    std::vector<intptr_t> out;
    for (size_t i = from; i < Announced.size(); ++i)
      if (Announced[i].first == code) out.push_back(Announced[i].second);
    return out;
  }

  int32_t Scrapbook = 0;
  std::vector<std::pair<int32_t, intptr_t>> Announced;
  static inline const char kHubTags[8] = {};
};

}  // namespace
