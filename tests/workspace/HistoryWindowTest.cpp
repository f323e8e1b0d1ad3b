// The history window without a project: its frame, its tab strip (icons,
// captions, arrows and their hit rectangles), the tab hints through real
// tooltip events, the hub events that need no views (24, 161, 206) and the
// settings a configuration may carry without views.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <memory>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/UserGUI.h"
#include "rpc/BrowserClient.h"
#include "server/RecordBlobs.h"
#include "ui/pictures/images.h"
#include "platform/Messages.h"
#include "rpc/ReplicasCached.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryTreeProxy.h"
#include "workspace/HistoryStatusBar.h"
#include "workspace/HistoryTabBar.h"
#include "workspace/HistoryWindowPort.h"

namespace {

class TTogglePort : public IHistoryWindowPort {
 public:
  int32_t ToursAutoCycleSeconds() override { return 0; }  // the default interval
  std::vector<int> TabsAtToggle;
  THistoryForm* Form = nullptr;
  void ToggleHistoryWindow() override { TabsAtToggle.push_back(Form ? Form->TabIndex() : -2); }
  bool EditBookmarkProperties(int32_t, const TEnumBookmark&, bool, bool, const std::string&) override { return false; }
  bool EditSnippetProperties(const TEnumSnippet&) override { return false; }
};

class HistoryWindow : public testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<THistoryForm>(Client, &Port, nullptr, &Hub);
    Port.Form = Form.get();
    Form->resize(480, 360);
  }
  void ShowForm() {
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  }
  // Sends the tab strip a real tooltip event at the point; the tip shown, or empty.
  QString TipAt(QWidget* widget, const QPoint& pos, bool* answered = nullptr) {
    QToolTip::hideText();
    QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
    QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    if (answered) *answered = event.isAccepted();
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }

  THooks Hub{MainHubFirst, MainHubLast};
  TBrowserClient Client;
  TTogglePort Port;
  std::unique_ptr<THistoryForm> Form;
};

TEST_F(HistoryWindow, FrameAsTheUserSeesIt) {
  EXPECT_EQ(Form->windowTitle(), "Project Roamrecorder");
  EXPECT_EQ(Form->HelpContext(), 14000);
  EXPECT_EQ(Form->minimumSize(), QSize(160, 31));
  EXPECT_TRUE(Form->windowFlags().testFlag(Qt::Tool));
  EXPECT_EQ(Form->pnlBase->height(), 80);
  ASSERT_EQ(Form->cboTab->count(), 11);
  EXPECT_EQ(Form->cboTab->itemText(0), "All");
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(Form->cboTab->itemText(i), QString::number(i));
  EXPECT_EQ(Form->cboTab->currentIndex(), 0);
  EXPECT_TRUE(Form->pnlTourInfo->isHidden());
  EXPECT_TRUE(Form->pbFolderLoad->isHidden());
  ShowForm();
  EXPECT_EQ(Form->tabHistory->height(), THistoryTabBar::kTabHeight);
  // The status panels share the bar 30 : 70.
  const int first = Form->statusBarHistory->PanelWidth(0), second = Form->statusBarHistory->PanelWidth(1);
  ASSERT_GT(first + second, 0);
  EXPECT_NEAR(first * 100.0 / (first + second), 30.0, 3.0);
}

TEST_F(HistoryWindow, TabsDrawTheirIconCaptionAndArrow) {
  struct Case {
    int Tab;
    int Icon;
    const char* Caption;
    bool Arrow;
  } cases[] = {{0, 43, "Contents", true}, {1, 48, "Nav. History", false}, {2, 15, "Nav. Trail", true}, {3, 44, "Tours", true}};
  ShowForm();
  const QSize arrow = ArrowImages().ImageSize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    EXPECT_EQ(Form->tabHistory->tabText(c.Tab), QString("    ") + c.Caption);  // room for the icon
    EXPECT_EQ(THistoryTabBar::IconOf(c.Tab), c.Icon);
    EXPECT_EQ(THistoryTabBar::CaptionOf(c.Tab), c.Caption);
    const QRect tab = Form->tabHistory->tabRect(c.Tab);
    const QRect hit = Form->tabHistory->ArrowRect(c.Tab);
    EXPECT_EQ(!hit.isEmpty(), c.Arrow);
    if (!c.Arrow) continue;
    EXPECT_EQ(hit.width(), arrow.width());
    EXPECT_EQ(hit.left(), tab.left() + tab.width() - arrow.width() - 5);
    EXPECT_EQ(hit.top(), tab.top() + 3);
    EXPECT_EQ(hit.bottom(), tab.bottom());
    // The caption starts 21 pixels in and leaves the arrow free.
    EXPECT_GE(hit.left(), tab.left() + 21 + Form->tabHistory->fontMetrics().horizontalAdvance(c.Caption));
  }
  // The strip is painted with the tab icons: some pixel of the first icon's place is not the background.
  const QImage shot = Form->tabHistory->grab().toImage();
  QDir().mkpath(CV_TEST_ARTEFACTS_DIR);
  shot.save(CV_TEST_ARTEFACTS_DIR "/history-window-tabs.png");
  const QRect icon(Form->tabHistory->tabRect(0).left() + 2, 2, 16, 16);
  const QColor background = shot.pixelColor(icon.left(), Form->tabHistory->height() - 1);
  bool drawn = false;
  for (int x = icon.left(); x <= icon.right() && !drawn; ++x)
    for (int y = icon.top(); y <= icon.bottom() && !drawn; ++y) drawn = shot.pixelColor(x, y) != background;
  EXPECT_TRUE(drawn);
}

TEST_F(HistoryWindow, ClicksOnTabsAndTheirArrowsSelectTheTab) {
  ShowForm();
  for (int tab : {3, 2, 0, 1}) {
    // A popup a helper may open on an arrow is closed at once.
    QTimer::singleShot(50, [] {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    const QRect hit = Form->tabHistory->ArrowRect(tab);
    const QPoint at = hit.isEmpty() ? Form->tabHistory->tabRect(tab).center() : hit.center();
    QTest::mouseClick(Form->tabHistory, Qt::LeftButton, {}, at);
    EXPECT_EQ(Form->TabIndex(), tab);
    // The browser-tab choice shows only with the navigation history.
    EXPECT_EQ(Form->cboTab->isVisible(), tab == 1);
    EXPECT_EQ(Form->lblTab->isVisible(), tab == 1);
  }
}

TEST_F(HistoryWindow, TabHintsAnswerOverTabsOnly) {
  ShowForm();
  const char* const hints[] = {
      "View project Bookmarks, Snippets and Resources\nTip: Click the tab icon to select a sort order",
      "View the Navigation history for this project",
      "View the Navigation History for selected users\nTip: Click the tab icon to select a sort order",
      "Review or edit Tours of project bookmarks and resources\nTip: Add URLs or resources to a tour with the "
      "Organizer Tab right-click menu options"};
  for (int tab = 0; tab < 4; ++tab)
    EXPECT_EQ(TipAt(Form->tabHistory, Form->tabHistory->tabRect(tab).center()), hints[tab]) << tab;
  // Right of the last tab: no tab, so the window does not answer.
  const QPoint outside(Form->tabHistory->tabRect(3).right() + 20, Form->tabHistory->height() / 2);
  ASSERT_LT(outside.x(), Form->tabHistory->width());
  QRect rect;
  std::string text;
  EXPECT_FALSE(Form->HintAt(Form->tabHistory, outside, rect, text));
  bool answered = true;
  EXPECT_EQ(TipAt(Form->tabHistory, outside, &answered), QString());
  EXPECT_FALSE(answered);  // the request goes on to the parent
  // With no views there is no tip over the panels either.
  EXPECT_FALSE(Form->HintAt(Form->tvBookmarks->viewport(), QPoint(5, 5), rect, text));
}

// Hub 24 carries the user's window configuration: only sub-code 0 applies it.
TEST_F(HistoryWindow, UserConfigurationOnlyWithSubCodeZero) {
  TUserGUI gui;
  THistoryConfig config;
  config.Marker = 1;
  config.TabIndex = 2;
  gui.SetHistoryConfig(config);
  const std::string text = RecordText(gui);
  for (int sub : {0x80, 0x01}) {
    Hub.Fire(chUserGUI | (sub << 8), 0, text);
    EXPECT_EQ(Form->TabIndex(), 0) << sub;
  }
  Hub.Fire(chUserGUI, 0, "not a record");
  EXPECT_EQ(Form->TabIndex(), 0);
  Hub.Fire(chUserGUI, 0, text);
  EXPECT_EQ(Form->TabIndex(), 2);
}

// Minimising hides the window and its find dialog; restoring shows again
// what had been visible, nothing else.
TEST_F(HistoryWindow, MinimiseAndRestoreKeepWhatWasVisible) {
  QDialog find;
  Form->SetFindDialog(nullptr, &find);
  struct Case {
    bool Window, Find;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window " << c.Window << " find " << c.Find);
    Form->setVisible(c.Window);
    find.setVisible(c.Find);
    Hub.Fire(hkAppMinimize | (0x80 << 8));
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(find.isVisible());
    Hub.Fire(hkAppMinimize | (0x81 << 8));
    EXPECT_EQ(Form->isVisible(), c.Window);
    EXPECT_EQ(find.isVisible(), c.Find);
    Form->hide();
    find.hide();
  }
  // Hiding the window closes its find dialog.
  Form->show();
  find.show();
  Form->hide();
  EXPECT_FALSE(find.isVisible());
}

// "Show the history window": the owner's toggle runs first, then the tab
// is chosen and the window shown; other sub-codes do nothing.
TEST_F(HistoryWindow, ShowHistoryEventsChooseTheirTab) {
  struct Case {
    int Sub;
    int Tab;  // -1: nothing happens
  } cases[] = {{0x80, 1}, {0x81, 0}, {0x82, 2}, {0x83, 3}, {0x84, -1}, {0x00, -1}, {0x7F, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Sub);
    Form->hide();
    Form->SelectTab(c.Tab == 1 ? 3 : 1);
    const int before = Form->TabIndex();
    Port.TabsAtToggle.clear();
    Hub.Fire(hkShowHistory | (c.Sub << 8), 0);
    if (c.Tab < 0) {
      EXPECT_TRUE(Port.TabsAtToggle.empty());
      EXPECT_FALSE(Form->isVisible());
      EXPECT_EQ(Form->TabIndex(), before);
      continue;
    }
    ASSERT_EQ(Port.TabsAtToggle.size(), 1u);
    EXPECT_EQ(Port.TabsAtToggle[0], before);  // the owner's toggle came first
    EXPECT_EQ(Form->TabIndex(), c.Tab);
    EXPECT_TRUE(Form->isVisible());
  }
}

// Closing the window tells the owner; hiding it for a minimise does not.
TEST_F(HistoryWindow, ClosingTellsTheOwner) {
  int closed = 0;
  Form->OnClose = [&closed] { ++closed; };
  ShowForm();
  Hub.Fire(hkAppMinimize | (0x80 << 8));
  Hub.Fire(hkAppMinimize | (0x81 << 8));
  EXPECT_EQ(closed, 0);
  Form->close();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(Form->isVisible());
  ShowForm();
  QTest::keyClick(Form->tabHistory, Qt::Key_Escape);
  EXPECT_EQ(closed, 2);
  EXPECT_FALSE(Form->isVisible());
}

// Without a port the window still shows itself.
TEST(HistoryWindowAlone, ShowsWithoutAnOwner) {
  THooks hub(MainHubFirst, MainHubLast);
  TBrowserClient client;
  THistoryForm form(client, nullptr, nullptr, &hub);
  hub.Fire(hkShowHistory | (0x83 << 8), 5);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.TabIndex(), 3);
  std::string hint = "kept";
  form.GetNextHint(hint);
  form.GetPreviousHint(hint);
  EXPECT_EQ(hint, "kept");  // no current view: the caller's text stays
  form.GoNext();
  form.GoPrevious();
  form.SetHistoryView(2, 0);
  THistoryConfig config;
  form.GetConfig(config);  // references missing: skipped, not followed
  EXPECT_EQ(config.Marker, 1);
  EXPECT_EQ(config.Views[0].ViewMode, 0);
}

// A long trail fills its tree over many turns; the user clicks a visit
// meanwhile: the window shows it, and the turns after keep it selected and
// shown until the tree holds every visit.
TEST(HistoryWindowAlone, AClickOnTheTrailTreeWhileItFillsKeepsTheSelection) {
  THooks hub(MainHubFirst, MainHubLast);
  SetMainHub(&hub);
  constexpr int kVisits = 3000;
  TEnumURLS2 urls;
  urls.HookId = hidURLs;
  for (int id = 1; id <= kVisits; ++id) {
    auto visit = std::make_unique<TEnumUrl>();
    visit->Id = id;
    visit->UserId = 1;
    visit->Time = 45000 + id / 100.0;  // a month: five weeks of folders
    visit->Title = "Visit " + std::to_string(id);
    visit->Url = "http://127.0.0.1/" + std::to_string(id % 7) + "/" + std::to_string(id);
    urls.Merge(std::move(visit));
  }
  TBrowserClient client;
  {
    THistoryForm form(client, nullptr, nullptr, &hub);
    form.SetUrls(&urls);
    form.SelectTab(THistoryForm::tabNavTrail);
    auto* trail = dynamic_cast<THistoryTreeProxy*>(form.CurrentView());
    ASSERT_NE(trail, nullptr);
    trail->Slicing = {100, 0};  // thirty turns, whatever the machine's speed
    form.resize(420, 480);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(trail->Filling());

    QTreeWidget* tree = form.tvNavTrail;
    QTreeWidgetItem* folder = tree->topLevelItem(0);
    ASSERT_NE(folder, nullptr);
    folder->setExpanded(true);
    QTreeWidgetItem* node = folder->child(0);
    ASSERT_NE(node, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    ASSERT_EQ(tree->currentItem(), node);
    const std::string url = trail->GetSelectedUrl();
    const QString shown = form.lblURLField->text();
    EXPECT_FALSE(url.empty());
    EXPECT_FALSE(shown.isEmpty()) << "the window shows the clicked visit";
    ASSERT_TRUE(trail->Filling()) << "clicked while the tree fills";

    ASSERT_TRUE(ProcessMessagesUntil([&] { return !trail->Filling(); }, 60000));
    EXPECT_EQ(trail->GetCount(), kVisits);
    EXPECT_EQ(tree->currentItem(), node);
    EXPECT_EQ(trail->GetSelectedUrl(), url);
    EXPECT_EQ(form.lblURLField->text(), shown);
    EXPECT_FALSE(form.pbFolderLoad->isVisible()) << "the fill's progress ended";
  }
  // A window that goes while its trail still fills gives the busy cursor
  // back, and its fill's next turn never comes.
  {
    THistoryForm form(client, nullptr, nullptr, &hub);
    form.SetUrls(&urls);
    form.SelectTab(THistoryForm::tabNavTrail);
    auto* trail = dynamic_cast<THistoryTreeProxy*>(form.CurrentView());
    ASSERT_NE(trail, nullptr);
    trail->Slicing = {100, 0};
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(trail->Filling());
    EXPECT_NE(QApplication::overrideCursor(), nullptr) << "busy while the tree fills";
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  QCoreApplication::processEvents();
  SetMainHub(nullptr);
}

}  // namespace
