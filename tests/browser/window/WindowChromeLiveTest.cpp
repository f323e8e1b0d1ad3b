// The whole main window with its chrome against its own server, and a
// second user on another client: his connecting shows on the collaboration
// panel, a task he assigns that is already overdue turns the to-do counter
// red and blinking and, when the server's monitor reports it, raises the
// reminder; the user's alarm settings go to the server and come back. The
// control bar's clock warns of the inactivity pause in aqua, until the
// user's next key or click.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LoggedOnWindowTest.h"
#include "ToDoLiveSupport.h"
#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/chrome/FControlBar.h"
#include "browser/session/SessionActivity.h"
#include "browser/session/SessionClock.h"
#include "browser/viewer/HtmlTabStrip.h"
#include "browser/window/ToDoReminders.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowSession.h"
#include "core/HookIds.h"
#include "core/OCmdLine.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "core/records/Permissions.h"
#include "core/records/RecordCollection.h"
#include "core/records/ToDoListItem.h"
#include "core/records/UserSettings.h"
#include "rpc/BrowserClient.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/WindowProjects.h"
#include <QDockWidget>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowTimers.h"

namespace {

class WindowChromeLive : public TLoggedOnWindowTest {
 protected:
  WindowChromeLive() : TLoggedOnWindowTest("window-chrome") {}
  TWindowChrome& Chrome() { return *Window->Chrome(); }
};

}  // namespace

TEST_F(WindowChromeLive, AnotherUsersSessionAndOverdueTaskReachTheChrome) {
  OpenLoggedOnWindow();
  // The chrome is in its places around the view frame's central widget.
  EXPECT_EQ(Window->statusBar(), static_cast<QStatusBar*>(&Chrome().StatusBar()));
  EXPECT_EQ(Window->toolBarArea(&Chrome().ControlBarArea()), Qt::TopToolBarArea);
  EXPECT_TRUE(Window->findChildren<QDockWidget*>().isEmpty()) << "no dock beside the view frame";
  EXPECT_TRUE(Chrome().ControlBar().UserTitle()->isEnabled()) << "a user is logged on";
  EXPECT_EQ(Chrome().Panels().CollabIcon(), TBrowserStatusPanels::kCollabIcon);

  testsupport::TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndLogon(Address(), "admin", "secret"));
  ASSERT_TRUE(admin.NewAccount("bob", "pw"));
  const int32_t project = admin.NewProject("Plans");
  ASSERT_GT(project, 0);
  ASSERT_TRUE(OpenProject(project));
  ASSERT_EQ(Window->CurrentProjectId(), project);
  ASSERT_TRUE(RunUntil([&] { return Chrome().ControlBar().ProjectLabel()->text() == "Plans"; }))
      << "the project's record arrives after the opening";
  EXPECT_EQ(Window->windowTitle(), "Corvallumen Browser") << "the caption is the page's title (no page is shown)";
  {
    // The project panes sit on the first page, one per look-out section.
    TFirstPage& page = Window->Viewer()->FirstPage();
    TProjectPanes& panes = Session().Projects()->Panes;
    EXPECT_EQ(panes.LinkSummary().View()->parentWidget(), &page.LinkSummaryPage());
    EXPECT_EQ(panes.Bookmarks().View()->parentWidget(), page.SectionPage(kSectionBookmarks));
    EXPECT_EQ(panes.Navigation().View()->parentWidget(), page.SectionPage(kSectionHistory));
    EXPECT_EQ(panes.Resources().View()->parentWidget(), page.SectionPage(kSectionResources));
    EXPECT_EQ(panes.Snippets().View()->parentWidget(), page.SectionPage(kSectionSnippets));
    EXPECT_EQ(panes.Scrapbook().View()->parentWidget(), page.SectionPage(kSectionScrapbook));
    EXPECT_EQ(panes.WhatsNew().View()->parentWidget(), &page.NewSincePage());
    for (const char* button : {"Import", "Edit", "View", "New"})
      EXPECT_NE(page.ResourceButton(button), nullptr) << button << " below the resources";
  }
  // The project's state starts the control bar's clock; timer 1 uploads what it counts.
  ASSERT_TRUE(RunUntil([&] { return Chrome().ControlBar().Clock().Running() && Chrome().ClockActiveTime() > 0; }));
  EXPECT_EQ(Chrome().ControlBar().TasksButton()->text(), "To-Do: 0") << "the counter shows the downloaded list";
  ProcessMessages();
  EXPECT_EQ(Chrome().Panels().CollabIcon(), TBrowserStatusPanels::kCollabIcon) << "the same user elsewhere";

  testsupport::TLiveClient bob;
  ASSERT_TRUE(bob.ConnectAndLogon(Address(), "bob", "pw"));
  ASSERT_TRUE(admin.Grant(bob.UserId, project, pcProjectAccess, prView | prAdd | prModify));
  ASSERT_TRUE(bob.Sync());
  ProcessMessages();
  EXPECT_EQ(Chrome().Panels().CollabIcon(), TBrowserStatusPanels::kCollabIcon) << "logged on, but in no project";
  // A visitor is another user's session with a project open.
  bob.Api.OpenProject(project, 0x02);
  ASSERT_TRUE(RunUntil([&] { return Chrome().Panels().CollabIcon() == TBrowserStatusPanels::kCollabOthersIcon; }))
      << "Bob visiting a project turns panel 0's image to 33";

  // The reminder's question, answered No; the overdue event seen on the hub.
  std::vector<std::string> asked;
  AnswerWindowBox(asked, QMessageBox::No);
  int overdueEvents = 0;
  static const char kOverdueTag = 0;
  Window->Hooks().AddHook(hkTaskOverdue, MakeHookFn(this, &kOverdueTag, [&](int32_t, intptr_t, const std::string&) {
                            ++overdueEvents;
                          }));
  ASSERT_TRUE(AssignOverdueTask(bob, Window->Client()->GetUserId(), project, "file the report", tsPending));
  TToDoReminders& reminders = *Chrome().Reminders();
  ASSERT_TRUE(RunUntil([&] { return reminders.Blinking(); }))
      << "pushed live into the open list: " << Chrome().ControlBar().TasksButton()->text().toStdString();
  EXPECT_EQ(Chrome().ControlBar().TasksButton()->text(), "To-Do: 1");
  EXPECT_EQ(Chrome().ControlBar().TasksButton()->palette().color(QPalette::ButtonText), QColor(0xFF, 0, 0));

  ASSERT_TRUE(RunUntil([&] { return overdueEvents > 0 && !asked.empty(); }))
      << "the server's monitor reports the task (0x81): hub 129 and the reminder";
  EXPECT_NE(asked[0].find("The following To-Do task expired"), std::string::npos) << asked[0];
  EXPECT_NE(asked[0].find("\"file the report\" from bob"), std::string::npos) << asked[0];
  Window->Hooks().RemoveHook(MakeHookFn(this, &kOverdueTag, {}).Key);

  // The alarm settings go to the server (record type 35) and come back at
  // the next logon.
  TAlarmSettingsDB alarm;
  alarm.Message = "stretch";
  alarm.Periodic = 1;
  alarm.Period = 900000;
  reminders.AlarmSettingsChanged(alarm);
  ProcessMessagesUntil([] { return false; }, 500);  // the window's client sends it
  const TEnumUser stored = UserRecordAtNextLogon(Address(), "admin", "secret");
  EXPECT_EQ(stored.AlarmSettings, alarm);
}

TEST_F(WindowChromeLive, EveryProjectPaneColumnIsAsWideAsItsCaption) {
  OpenLoggedOnWindow([](TBrowserForm& window) {
    window.resize(1024, 720);
    window.show();
  });
  testsupport::TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t project = admin.NewProject("Plans");
  ASSERT_GT(project, 0);
  ASSERT_TRUE(OpenProject(project));
  ASSERT_TRUE(RunUntil([&] { return Session().Projects()->Panes.Filled(); }));
  TProjectPanes& panes = Session().Projects()->Panes;
  const std::pair<const char*, QTreeView*> views[] = {
      {"bookmarks", panes.Bookmarks().View()}, {"navigation", panes.Navigation().View()},
      {"resources", panes.Resources().View()}, {"snippets", panes.Snippets().View()},
      {"scrapbook", panes.Scrapbook().View()}};
  for (const auto& [pane, view] : views) {
    const QHeaderView& header = *view->header();
    int captions = 0;
    for (int section = 0; section < header.count(); ++section) {
      const QString caption = header.model()->headerData(section, Qt::Horizontal).toString();
      if (header.isSectionHidden(section) || caption.isEmpty()) continue;
      ++captions;
      const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
      EXPECT_LE(header.fontMetrics().horizontalAdvance(caption) + margins, header.sectionSize(section))
          << pane << ": \"" << caption.toStdString() << "\" in " << header.sectionSize(section) << " pixels";
    }
    EXPECT_GT(captions, 0) << pane;
  }
}

// The control bar's clock warns of the inactivity pause: twenty seconds
// without input turn its second hand aqua on the screen (not yellow), and
// the user's next key or click turns it silver at once, before the next
// 20-second check. The window's input stamp runs on the test's clock.
TEST_F(WindowChromeLive, TheClocksSecondHandTurnsAquaWhenIdleAndSilverAtTheNextKeyOrClick) {
  int64_t now = 1'000'000'000;
  InputClock = [&now] { return now; };
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_TRUE(Window->Timers().IsSet(TSessionActivity::kInactivityTimer)) << "watched after the logon";
  ASSERT_GT(Window->Client()->User.IdleMinutes, 1) << "the pause itself stays minutes away";
  TSessionClock* clock = Chrome().ControlBar().SessionClock();
  // Pixels of the clock as drawn, by the hue of the second hand on the
  // clock's face (a thin line blends with the face, so by the leading channels).
  auto pixels = [&](const std::function<bool(QRgb)>& of) {
    const QImage picture = clock->grab().toImage();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) count += of(picture.pixel(x, y));
    return count;
  };
  auto aqua = [](QRgb p) { return qGreen(p) > 150 && qBlue(p) > 150 && qRed(p) < std::min(qGreen(p), qBlue(p)) - 50; };
  auto yellow = [](QRgb p) { return qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) < std::min(qRed(p), qGreen(p)) - 50; };

  struct TCase {
    const char* Input;
    std::function<void()> Give;
  };
  THtmlTabStrip& strip = Window->Viewer()->Strip();
  const TCase cases[] = {
      {"a key", [&] { QTest::keyClick(Window.get(), Qt::Key_Shift); }},
      {"a click", [&] { QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.tabRect(0).center()); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Input);
    now += 21'000;  // over twenty seconds without input
    Window->Timers().Deliver(TSessionActivity::kInactivityTimer);
    EXPECT_GT(pixels(aqua), 0) << "the idle warning is drawn aqua";
    EXPECT_EQ(pixels(yellow), 0) << "and not yellow";
    now += 1'000;
    c.Give();
    EXPECT_EQ(pixels(aqua), 0) << "the hand left its warning colour at once";
    EXPECT_EQ(clock->SecondHandColour(), QColor(192, 192, 192)) << "silver";
  }
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

namespace {

// Whether the label shows `text` as it is: drawn the same as when it is
// given that text as plain text (no "&" taken as a mnemonic, no markup).
bool ShowsAsItIs(QLabel& label, const QString& text) {
  const QImage shown = label.grab().toImage();
  const QString kept = label.text();
  const Qt::TextFormat format = label.textFormat();
  label.setTextFormat(Qt::PlainText);
  label.setText(text);
  const QImage plain = label.grab().toImage();
  label.setTextFormat(format);
  label.setText(kept);
  return shown == plain;
}

}  // namespace

// A name holding "&" or markup (another user named the project) shows as it
// is in the control bar and in the browser toolbar's project label.
TEST_F(WindowChromeLive, AProjectNameWithAnAmpersandAndMarkupShowsAsItIs) {
  OpenLoggedOnWindow();
  testsupport::TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndLogon(Address(), "admin", "secret"));
  const std::string name = "R&D <b>L</b>";
  const int32_t project = admin.NewProject(name);
  ASSERT_GT(project, 0);
  ASSERT_TRUE(OpenProject(project));
  QLabel& bar = *Chrome().ControlBar().ProjectLabel();
  auto* toolbar = Window->Viewer()->findChild<QLabel*>("lblProject");
  ASSERT_NE(toolbar, nullptr);
  const QString path = QString::fromStdString(Window->Client()->Folders.GetPath(project));
  ASSERT_TRUE(path.endsWith(QString::fromStdString(name))) << path.toStdString();
  ASSERT_TRUE(RunUntil([&] { return !bar.text().isEmpty() && !toolbar->text().isEmpty(); }));
  EXPECT_TRUE(ShowsAsItIs(bar, QString::fromStdString(name))) << bar.text().toStdString();
  EXPECT_TRUE(ShowsAsItIs(*toolbar, path)) << toolbar->text().toStdString();
}
