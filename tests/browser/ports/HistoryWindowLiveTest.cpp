// The history window in the assembled main window, logged on as "admin" to
// the window's own server: a second client of admin's makes "Laser survey"
// with three visits; the window opens it with a page showing. Everything is
// driven by real clicks and keys on the control bar, the menu bar, the tab
// strip and the history window itself.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <map>
#include <optional>

#include "HistoryWindowLive.h"
#include "browser/session/SessionClock.h"
#include "core/records/UserGUI.h"
#include "server/RecordBlobs.h"
#include "ui/adapters/TurnQueue.h"

namespace {

class HistoryWindowLive : public THistoryWindowLive {
 protected:
  HistoryWindowLive() : THistoryWindowLive("history-window") {}

  // The trail hint of a visit: its title, as the second client recorded it.
  static std::string VisitHint(const std::string& url) {
    const std::map<std::string, std::string> titles = {{kSurveyUrls[0], "Lasers"},
                                                   {kSurveyUrls[1], "Pulsed lasers"},
                                                   {kSurveyUrls[2], "Optics"}};
    const auto found = titles.find(url);
    return found == titles.end() ? "(not a visit: " + url + ")" : "Visit " + found->second;
  }
};

}  // namespace

TEST_F(HistoryWindowLive, TheRoamrecorderButtonTheViewItemAndCtrlTToggleTheWindow) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  EXPECT_FALSE(HistoryShows()) << "the window starts hidden";
  EXPECT_FALSE(Roamrecorder()->isChecked());
  EXPECT_EQ(HistoryItemCaption(), "Show &Roamrecorder...");

  Click(Roamrecorder());
  EXPECT_TRUE(HistoryShows());
  EXPECT_TRUE(Roamrecorder()->isChecked()) << "latched while the window shows";
  EXPECT_EQ(History()->windowTitle(), "Project Roamrecorder");
  EXPECT_EQ(HistoryItemCaption(), "Hide &Roamrecorder");

  ASSERT_NO_FATAL_FAILURE(ChooseHistoryItem());
  EXPECT_FALSE(HistoryShows());
  EXPECT_FALSE(Roamrecorder()->isChecked());
  EXPECT_EQ(HistoryItemCaption(), "Show &Roamrecorder...");

  // Ctrl+T is the item's shortcut.
  Window->activateWindow();
  QApplication::setActiveWindow(Window.get());
  QTest::keyClick(Window.get(), Qt::Key_T, Qt::ControlModifier);
  ProcessMessages();
  EXPECT_TRUE(HistoryShows());
  EXPECT_TRUE(Roamrecorder()->isChecked());

  // The user closes the window itself: the button comes up.
  QTest::keyClick(History(), Qt::Key_Escape);
  ProcessMessages();
  EXPECT_FALSE(HistoryShows());
  EXPECT_FALSE(Roamrecorder()->isChecked());

  // Without a project there is no window: nothing to show, greyed, no hints.
  Click(Roamrecorder());
  ASSERT_TRUE(HistoryShows());
  ASSERT_TRUE(CloseProject());
  ProcessMessages();
  EXPECT_EQ(History(), nullptr);
  EXPECT_FALSE(Roamrecorder()->isChecked()) << "the closed project's window took the latch with it";
  EXPECT_FALSE(Roamrecorder()->isEnabled());
  EXPECT_FALSE(Window->MainMenu().Item("miViewHistory")->isEnabled());
  // The hints are asked for and are empty: no tooltip, not even the buttons' own.
  EXPECT_EQ(TrailTipShown(-1), "");
  EXPECT_EQ(TrailTipShown(1), "");
}

TEST_F(HistoryWindowLive, TrailButtonsStepTheCurrentViewAndTheirHintsAreTheWindows) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  // The user shows the window, picks the navigation history and hides it.
  Click(Roamrecorder());
  ASSERT_TRUE(HistoryShows());
  ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabNavHistory));
  ASSERT_TRUE(RunUntil([&] { return History()->CurrentView() && History()->CurrentView()->GetCount() >= 3; }))
      << "the three visits";
  Click(Roamrecorder());
  ASSERT_FALSE(HistoryShows());

  // The trail buttons step through the visits; the tooltips that show as
  // the mouse rests on them name the visit each would open.
  const std::string firstNext = TrailTipShown(1);
  Click(Bar().TrailButton(1));
  ASSERT_TRUE(RunUntil([&] { return Opened.size() == 1; }));
  EXPECT_TRUE(IsSurveyUrl(Opened[0])) << Opened[0];
  EXPECT_EQ(firstNext, VisitHint(Opened[0]));
  EXPECT_EQ(TrailTipShown(-1), "[no URL available]") << "nothing before the first";
  const std::string secondNext = TrailTipShown(1);
  Click(Bar().TrailButton(1));
  ASSERT_TRUE(RunUntil([&] { return Opened.size() == 2; }));
  EXPECT_TRUE(IsSurveyUrl(Opened[1])) << Opened[1];
  EXPECT_NE(Opened[1], Opened[0]) << "the next visit";
  EXPECT_EQ(secondNext, VisitHint(Opened[1]));
  EXPECT_EQ(TrailTipShown(-1), VisitHint(Opened[0])) << "the visit before";
  Click(Bar().TrailButton(-1));
  ASSERT_TRUE(RunUntil([&] { return Opened.size() == 3; }));
  EXPECT_EQ(Opened[2], Opened[0]) << "back to the first";
  EXPECT_FALSE(HistoryShows()) << "stepping leaves the window as it was";

  // The rest of the bar keeps its tooltips: the clock's is worked out as it
  // shows, the to-do button's is its own.
  const std::string clockTip = TipShownOver(Bar().SessionClock());
  const std::string clockLead = "Displays the time you have had this project active in the current session (";
  EXPECT_EQ(clockTip.substr(0, clockLead.size()), clockLead) << clockTip;
  EXPECT_EQ(TipShownOver(Bar().TasksButton()), "Click to view assigned to-do tasks");

  // The end of a list (hub 203, as a view announces it) shows the window
  // with the button latched, making a browser tab current first.
  ClickStripTab(0);
  ASSERT_EQ(Frame().CurrentBrowserTab(), nullptr);
  Window->Hooks().Fire(hkListEnd, 0, {});
  EXPECT_NE(Frame().CurrentBrowserTab(), nullptr);
  EXPECT_TRUE(HistoryShows());
  EXPECT_TRUE(Roamrecorder()->isChecked());
}

// The window was never shown: its views are still empty when the first
// trail click comes, and that click already opens the first item.
TEST_F(HistoryWindowLive, TheFirstTrailClickStepsAWindowNeverShown) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  ASSERT_FALSE(HistoryShows());
  ASSERT_NE(History()->CurrentView(), nullptr);
  ASSERT_EQ(History()->CurrentView()->GetCount(), 0) << "nothing filled yet";
  Click(Bar().TrailButton(1));
  ASSERT_EQ(Opened.size(), 1u) << "the click's own step, no turn of the event loop between";
  EXPECT_TRUE(IsSurveyUrl(Opened[0])) << Opened[0];
  EXPECT_FALSE(HistoryShows());
}

TEST_F(HistoryWindowLive, ClosingTheProjectStoresTheSettingsAndReopeningRestoresThem) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  Click(Roamrecorder());
  ASSERT_TRUE(HistoryShows());
  ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabTours));

  ASSERT_TRUE(CloseProject());
  // The server keeps it: admin's other client gets it when it opens the
  // project (once the window's request has been taken).
  const int32_t elsewhere = Other.NewProject("Elsewhere");
  ASSERT_GT(elsewhere, 0);
  TUserGUI gui;
  ASSERT_TRUE(RunUntil([&] {
    Other.Api.OpenProject(elsewhere, 0x02);
    Other.Api.Messages.clear();
    Other.Api.OpenProject(Project, 0x02);
    if (!Other.Sync()) return false;
    for (const testsupport::TLiveMsg& message : Other.Api.Messages)
      if (message.Code == chUserGUI && message.Value == Project && LoadRecordText(message.Text, gui)) return true;
    return false;
  })) << "the user's record of the project";
  EXPECT_EQ(gui.HistoryConfig().Marker, 1);
  EXPECT_EQ(gui.HistoryConfig().TabIndex, THistoryForm::tabTours);

  // Reopened: the record may come before the window is made (here the Nav.
  // Trail tab, changed meanwhile by the other client, which the server
  // sends as the project opens); the window starts from it.
  THistoryConfig changed = gui.HistoryConfig();
  changed.TabIndex = THistoryForm::tabNavTrail;
  gui.SetHistoryConfig(changed);
  Other.Api.UserGUI(Project, RecordText(gui));
  ASSERT_TRUE(Other.Sync());
  Window->Hooks().FireFrom(Window->Client(), chUserGUI, Project, RecordText(gui));
  Session().SetProject(Project);
  // The window is made in a turn after the switch's.
  ASSERT_TRUE(RunUntil([&] { return History() != nullptr; }));
  EXPECT_EQ(History()->TabIndex(), THistoryForm::tabNavTrail) << "made after the record arrived";
  ASSERT_TRUE(SyncWindow());  // the server's record of the opened project has come too
  EXPECT_EQ(History()->TabIndex(), THistoryForm::tabNavTrail);
  // A record that comes after the window is made is the window's own to apply.
  changed.TabIndex = THistoryForm::tabTours;
  gui.SetHistoryConfig(changed);
  Window->Hooks().FireFrom(Window->Client(), chUserGUI, Project, RecordText(gui));
  EXPECT_EQ(History()->TabIndex(), THistoryForm::tabTours);

  // Another tab chosen, closed and opened again: the settings it stored
  // come back from the server.
  ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabNavHistory));
  ASSERT_TRUE(CloseProject());
  Session().SetProject(Project);
  EXPECT_TRUE(RunUntil([&] { return History() && History()->TabIndex() == THistoryForm::tabNavHistory; }))
      << (History() ? History()->TabIndex() : -1);
}

// The window's place is stored as the project closes and comes back as it
// opens. A window never shown has no place to store: the window manager
// places it when it shows, not the program in the screen's top-left corner,
// where its caption would be above the screen and could not be grabbed. A
// stored place comes back unless it would put the caption there.
TEST_F(HistoryWindowLive, TheWindowComesBackWhereItsCaptionShows) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  ASSERT_FALSE(HistoryShows());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect onScreen(screen.left() + 120, screen.top() + 90, 420, 380);
  const struct {
    const char* Name;
    std::optional<QRect> Stored;  // by the user's other client; none: what the window stored itself
    std::optional<QRect> Shown;   // none: left to the window manager
  } cases[] = {
      {"the window never shown", std::nullopt, std::nullopt},
      {"a place with the caption above the screen", QRect(screen.topLeft(), QSize(400, 420)), std::nullopt},
      {"a place on the screen", onScreen, onScreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(CloseProject());
    ASSERT_TRUE(SyncWindow());  // the window's record is stored
    if (c.Stored) {
      THistoryConfig config;
      config.Marker = 1;
      config.Bounds = {c.Stored->left(), c.Stored->top(), c.Stored->left() + c.Stored->width(),
                       c.Stored->top() + c.Stored->height()};
      config.Left = c.Stored->left();
      config.Top = c.Stored->top();
      TUserGUI gui;
      gui.SetHistoryConfig(config);
      Other.Api.UserGUI(Project, RecordText(gui));
      ASSERT_TRUE(Other.Sync());
    }
    ASSERT_TRUE(OpenProject(Project));
    ASSERT_TRUE(RunUntil([&] { return History() != nullptr; }));
    ASSERT_TRUE(SyncWindow());  // the record of the opened project has come
    Click(Roamrecorder());
    ASSERT_TRUE(HistoryShows());
    if (c.Shown)
      EXPECT_EQ(History()->geometry(), *c.Shown);
    else
      EXPECT_FALSE(History()->testAttribute(Qt::WA_Moved)) << "placed by the program at (" << History()->x() << ", "
                                                           << History()->y() << ")";
    Click(Roamrecorder());
    ASSERT_FALSE(HistoryShows());
  }
}

// A project closed in the turn it opened, before its window was made, gets
// none: its lists are gone.
TEST_F(HistoryWindowLive, AProjectClosedBeforeItsWindowWasMadeGetsNone) {
  OpenLoggedOnWindow();
  ASSERT_TRUE(CloseProject());
  Session().SetProject(Project);
  Session().SetProject(0);
  ASSERT_TRUE(RunUntil([] { return TTurnQueue::Gui().Idle(); }));
  EXPECT_EQ(History(), nullptr) << "no window without a project";
}

// The window is made in a turn of its own once the project has opened, and
// the user's keys go ahead of such turns: Ctrl+T typed as the project opens
// comes before there is a window, and shows it all the same.
TEST_F(HistoryWindowLive, CtrlTTypedAsTheProjectOpensShowsTheWindow) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  ASSERT_TRUE(CloseProject());
  Window->activateWindow();
  QApplication::setActiveWindow(Window.get());
  ASSERT_TRUE(RunUntil([&] { return QApplication::activeWindow() == Window.get(); }));
  // The key is typed the moment the project's commands come on.
  QAction* item = Window->MainMenu().Item("miViewHistory");
  bool typed = false, beforeTheWindow = false;
  QObject typing;  // the connection's context: it goes before what it reads
  QObject::connect(item, &QAction::changed, &typing, [&] {
    if (typed || !item->isEnabled()) return;
    typed = true;
    beforeTheWindow = History() == nullptr;
    QTest::keyClick(Window.get(), Qt::Key_T, Qt::ControlModifier);
  });
  ASSERT_TRUE(OpenProject(Project));
  ASSERT_TRUE(typed);
  EXPECT_TRUE(beforeTheWindow) << "the key was typed before the window was made";
  EXPECT_TRUE(RunUntil([&] { return HistoryShows(); })) << "Ctrl+T showed no window";
  EXPECT_TRUE(Roamrecorder()->isChecked());
}

TEST_F(HistoryWindowLive, TheWindowGivesWayToTheFirstPageAndToTheMinimisedApplication) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  Click(Roamrecorder());
  ASSERT_TRUE(HistoryShows());
  const int pageTab = Frame().IndexOfTab(Frame().CurrentTab());

  ClickStripTab(0);
  EXPECT_FALSE(HistoryShows()) << "no page: the window gives way";
  EXPECT_FALSE(Roamrecorder()->isChecked());
  ClickStripTab(pageTab);
  EXPECT_TRUE(HistoryShows()) << "back with the page";
  EXPECT_TRUE(Roamrecorder()->isChecked());

  Window->showMinimized();
  ASSERT_TRUE(RunUntil([&] { return !HistoryShows(); }));
  Window->showNormal();
  ASSERT_TRUE(RunUntil([&] { return HistoryShows(); }));
  EXPECT_TRUE(Roamrecorder()->isChecked());

  // Hidden by the user, it stays hidden through both.
  Click(Roamrecorder());
  ASSERT_FALSE(HistoryShows());
  ClickStripTab(0);
  ClickStripTab(pageTab);
  EXPECT_FALSE(HistoryShows());
  EXPECT_FALSE(Roamrecorder()->isChecked());
}
