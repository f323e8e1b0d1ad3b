// The assembled main window logged on as "admin" to its own server, with a
// second client of admin's that makes "Laser survey" with three visits; the
// window opens it with a page showing. Shared by the history window's live
// and on-display tests, which drive it by real clicks and keys.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "browser/chrome/FControlBar.h"
#include "browser/chrome/MainMenu.h"
#include "browser/ports/HistoryWindowPort.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/HtmlTabStrip.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowProjects.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/UserGUI.h"
#include "server/RecordBlobs.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryCommands.h"
#include "workspace/HistoryLiveServer.h"
#include "workspace/HistoryTabBar.h"
#include "workspace/HistoryTours.h"

inline constexpr const char* kHistoryPage = "http://fake.test/history-page";
inline constexpr int kPopupWaitMs = 5000;
// The three pages visited; the first and the last are bookmarked too.
inline const std::vector<std::string> kSurveyUrls = {"http://127.0.0.1/lasers", "http://127.0.0.1/lasers/pulsed",
                                                     "http://localhost/optics"};

inline bool IsSurveyUrl(const std::string& url) {
  return std::find(kSurveyUrls.begin(), kSurveyUrls.end(), url) != kSurveyUrls.end();
}

// Notes when the application asks for a control's tooltip. Installed after
// the window's own application filter, it sees the request first.
class TToolTipAsked : public QObject {
 public:
  explicit TToolTipAsked(QObject* control) : fControl(control) { qApp->installEventFilter(this); }
  ~TToolTipAsked() override { qApp->removeEventFilter(this); }
  bool Asked = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == fControl && event->type() == QEvent::ToolTip) Asked = true;
    return false;
  }

 private:
  QObject* fControl;
};

class THistoryWindowLive : public TLoggedOnWindowTest {
 protected:
  explicit THistoryWindowLive(std::string folder) : TLoggedOnWindowTest(std::move(folder)) { Engine = &FakeEngine; }

  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    TFakeFrame page;
    page.Title = "History page";
    page.Text = "A page to look at while the history window works.";
    FakeEngine.AddPage(kHistoryPage, page);
  }
  void TearDown() override {
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }

  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  TControlBarFrame& Bar() { return Window->Chrome()->ControlBar(); }
  QToolButton* Roamrecorder() { return Bar().TrailButton(0); }
  THistoryForm* History() {
    TWindowProjects* projects = Window->Projects();
    return projects ? projects->History().Form() : nullptr;
  }
  bool HistoryShows() { return History() && History()->isVisible(); }

  // "Laser survey" with three visits, open in the shown window, a page current.
  void OpenSurvey() {
    ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
    Project = Other.NewProject("Laser survey");
    ASSERT_GT(Project, 0);
    historylive::TResearcher researcher{Other, Project};
    ASSERT_TRUE(researcher.VisitsThreePages());
    ASSERT_TRUE(researcher.BookmarksTwoPages());
    ASSERT_TRUE(OpenProject(Project));
    Window->resize(1000, 700);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ASSERT_NE(Frame().GoUrl(kHistoryPage, kGoNewTab), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Frame().CurrentBrowserTab() != nullptr; }));
    const TProjectLists& lists = Session().Projects()->Switch.Lists();
    ASSERT_TRUE(RunUntil([&] { return lists.URLs && lists.URLs->IsComplete() && lists.URLs->Count() >= 3; }));
    ASSERT_TRUE(RunUntil([&] { return lists.Bookmarks && lists.Bookmarks->IsComplete() && lists.Bookmarks->Count() >= 2; }));
    ASSERT_NE(History(), nullptr) << "the project's history window is made with it";
    RecordOpensAndEnds();
  }
  // Every URL the window opens (hub 174) and every list end (hub 203) is recorded.
  void RecordOpensAndEnds() {
    Window->Hooks().AddHook(hkOpenURL, MakeHookFn(this, &kOpenTag, [this](int32_t, intptr_t, const std::string& url) {
                              Opened.push_back(url);
                            }));
    Window->Hooks().AddHook(hkListEnd, MakeHookFn(this, &kEndTag, [this](int32_t, intptr_t, const std::string&) {
                              ++ListEnds;
                            }));
  }
  // A drag on the Tours tree from `start` to `target` (viewport points):
  // the mouse starts it; the drag's own loop is the platform's, so its
  // events are played on the tree.
  void DragOnTours(const QPoint& start, const QPoint& target) {
    THistoryForm& form = *History();
    QWidget* viewport = form.tvTours->viewport();
    form.Tours().RunDrag = [&](QDrag& drag) {
      const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
      QDragEnterEvent enter(start, actions, drag.mimeData(), Qt::LeftButton, {});
      QApplication::sendEvent(viewport, &enter);
      QDragMoveEvent move(target, actions, drag.mimeData(), Qt::LeftButton, {});
      QApplication::sendEvent(viewport, &move);
      QDropEvent drop(QPointF(target), actions, drag.mimeData(), Qt::LeftButton, {});
      QApplication::sendEvent(viewport, &drop);
      return drop.dropAction();
    };
    const QPoint moved = start + QPoint(QApplication::startDragDistance() + 2, 0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QTest::mouseMove(viewport, moved);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, moved);
    form.Tours().RunDrag = nullptr;
  }

  // ---- real input ------------------------------------------------------------------
  THistoryCommands& Commands() { return History()->Commands(); }
  // On the history window:
  static void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }
  void ClickRow(QListView* list, const QString& text) {
    Settle();
    QAbstractItemModel* model = list->model();
    ASSERT_NE(model, nullptr);
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row, 0);
      if (model->data(index).toString().contains(text)) {
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        return;
      }
    }
    FAIL() << "no row " << text.toStdString();
  }
  // Clicks the tree's node; its folders are unfolded by clicks on their expanders first.
  void ClickNode(QTreeWidget* tree, QTreeWidgetItem* node) {
    ASSERT_NE(node, nullptr);
    // The history window is the one the user works in: its trees' keys
    // reach them only while it is active.
    History()->activateWindow();
    QApplication::setActiveWindow(History());
    Settle();
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    ASSERT_EQ(tree->currentItem(), node);
  }
  static QTreeWidgetItem* Node(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
  }
  static QTreeWidgetItem* TopNode(QTreeWidget* tree, const QString& text) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->text(0).contains(text)) return tree->topLevelItem(i);
    return nullptr;
  }
  // A right click on the view (on its current item, else near its bottom); the popup.
  QMenu* RightClick(QAbstractScrollArea* view, QMenu* menu, bool onItem = true) {
    QPoint at(5, view->viewport()->height() - 5);
    if (auto* items = qobject_cast<QAbstractItemView*>(view); onItem && items && items->currentIndex().isValid())
      at = items->visualRect(items->currentIndex()).center();
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    if (!menu->isVisible()) {
      // What the platform sends after a right click (QTest's clicks go to the widget straight).
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
      QApplication::sendEvent(view->viewport(), &event);
    }
    ProcessMessagesUntil([menu] { return menu->isVisible(); }, kPopupWaitMs);
    return menu;
  }
  static void ClickItem(QMenu* menu, QAction* item) {
    ASSERT_TRUE(menu->isVisible());
    ASSERT_TRUE(item->isVisible() && item->isEnabled()) << item->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  }
  void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // The Roamrecorder button clicked as a user clicks it: once it takes
  // clicks (shown and laid out in an exposed window, and enabled: a modal
  // state's bracket disables the windows as the loop turns, for the turns it
  // lasts) and the project's history window is there for it to show; true
  // once the history window shows. A failure says which wait it was.
  bool ClickRoamrecorder() {
    QToolButton* button = Roamrecorder();
    const bool ready = RunUntil([&] {
      const QWindow* shown = button->window()->windowHandle();
      return History() && button->isVisible() && button->isEnabled() && !button->rect().isEmpty() && shown &&
             shown->isExposed();
    });
    if (!ready) {
      ADD_FAILURE() << "the Roamrecorder button never took clicks: " << RoamrecorderState();
      return false;
    }
    Click(button);
    if (RunUntil([&] { return HistoryShows(); })) return true;
    ADD_FAILURE() << "the click did not show the history window: " << RoamrecorderState();
    return false;
  }
  std::string RoamrecorderState() {
    QToolButton* button = Roamrecorder();
    const QRect at = button->geometry();
    const QWidget* modal = QApplication::activeModalWidget();
    return "button " + std::string(button->isVisible() ? "shown" : "hidden") +
           (button->isEnabled() ? " enabled" : " disabled") + " at " + std::to_string(at.x()) + "," +
           std::to_string(at.y()) + " " + std::to_string(at.width()) + "x" + std::to_string(at.height()) +
           "; history window " + (History() ? (History()->isVisible() ? "shown" : "hidden") : "none") +
           "; browser tab " + (Frame().CurrentBrowserTab() ? "current" : "not current") + "; project " +
           std::to_string(Window->CurrentProjectId()) + "; modal " +
           (modal ? modal->windowTitle().toStdString() : std::string("none"));
  }
  // A click on the tab of the view frame's strip (the first page is tab 0),
  // away from its buttons.
  void ClickStripTab(int index) {
    THtmlTabStrip& strip = Frame().Strip();
    const QRect tab = strip.tabRect(index);
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(tab.left() + 6, tab.center().y()));
    ProcessMessages();
  }
  // A click on a tab of the history window (on its caption, away from its arrow).
  void ClickHistoryTab(int tab) {
    THistoryTabBar* tabs = History()->tabHistory;
    const QRect rect = tabs->tabRect(tab);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(rect.left() + 8, rect.center().y()));
    ProcessMessages();
    ASSERT_EQ(History()->TabIndex(), tab);
  }
  // Opens the View menu with a click on its title in the menu bar.
  QMenu* OpenViewMenu() {
    QMenu* view = Window->MainMenu().Menu("miView");
    QMenuBar* bar = Window->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(view->menuAction()).center());
    ProcessMessagesUntil([&] { return QApplication::activePopupWidget() == view; }, kPopupWaitMs);
    return QApplication::activePopupWidget() == view ? view : nullptr;
  }
  // The Roamrecorder item's caption as the opened View menu shows it.
  QString HistoryItemCaption() {
    QMenu* view = OpenViewMenu();
    if (!view) return "(the View menu did not open)";
    const QString caption = Window->MainMenu().Item("miViewHistory")->text();
    QTest::keyClick(view, Qt::Key_Escape);
    ProcessMessages();
    return caption;
  }
  void ChooseHistoryItem() {
    QMenu* view = OpenViewMenu();
    ASSERT_NE(view, nullptr);
    QAction* item = Window->MainMenu().Item("miViewHistory");
    ASSERT_TRUE(item->isEnabled());
    QTest::mouseClick(view, Qt::LeftButton, {}, view->actionGeometry(item).center());
    ProcessMessages();
  }
  // The tooltip shown once the mouse rests on a control of the window ("" for
  // none). Tooltips wake only over the active window; the mouse comes from
  // elsewhere and stays until the application asks for the tooltip.
  std::string TipShownOver(QWidget* control) {
    QToolTip::hideText();
    ProcessMessagesUntil([] { return !QToolTip::isVisible(); }, kPopupWaitMs);
    Window->activateWindow();
    QApplication::setActiveWindow(Window.get());
    QTest::mouseMove(Window->centralWidget());
    TToolTipAsked asked(control);
    QTest::mouseMove(control, control->rect().center());
    if (!ProcessMessagesUntil([&] { return asked.Asked; }, kPopupWaitMs)) return "(the tooltip was never asked for)";
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  }
  std::string TrailTipShown(int which) { return TipShownOver(Bar().TrailButton(which)); }
  // Clicks the down-trail button until the list's end is told (at most `limit`).
  // The end is announced (hub 203) and told the user in a box, which is closed.
  bool StepToTheEnd(int limit) {
    const int ends = ListEnds;
    for (int i = 0; i < limit && ListEnds == ends; ++i) {
      Click(Bar().TrailButton(1));
      ProcessMessages();
    }
    if (ListEnds == ends) return false;
    ProcessMessagesUntil([&] { return Window->LastBoxWidget() != nullptr; }, 5000);
    EndText = Window->LastShownBox().Text;
    if (QMessageBox* box = Window->LastBoxWidget()) box->close();
    ProcessMessages();
    return true;
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
  testsupport::TLiveClient Other;
  int32_t Project = 0;
  std::vector<std::string> Opened;
  std::string EndText;
  int ListEnds = 0;
  static inline const char kOpenTag = 0, kEndTag = 0;
};

