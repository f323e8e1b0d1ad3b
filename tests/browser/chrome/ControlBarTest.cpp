/*
 * Drives the control bar frame without a browser window, by calling its methods, clicking its
 * buttons and sending it mouse events, and then reads the texts of its labels and hints. The
 * fixture supplies the time and the meter's reading, so the results do not depend on the machine's
 * clock or load. Actions leave the frame through callbacks that may be unset, and the tests look
 * at both states.
 */
#include "browser/chrome/FControlBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include "ui/controls/CResMeter.h"

namespace {

class ControlBar : public testing::Test {
 protected:
  // Milliseconds, moved on by hand in the tests. It is declared before bar because the lambda
  // given to bar reads it, and members are initialised in the order of declaration.
  int64_t now = 1000;
  TControlBarFrame bar{nullptr, [this] { return now; }, [] { return 50; }};
};

}  // namespace

TEST_F(ControlBar, EachTickShowsTheProjectsMinutesThenTellsTheWindow) {
  int ticks = 0;
  bar.OnTimeTick = [&] { ++ticks; };
  // The second argument is time already spent, as a fraction of a day: 1.5 / 24 is an hour and a
  // half. With the 90 seconds added next the total is 1:31:30, shown as "1:31" because the seconds
  // are dropped.
  bar.StartClock(0, 1.5 / 24);
  now += 90 * 1000;
  bar.TimeTick();
  EXPECT_EQ(bar.TimeLabel()->text(), "0:00") << "no project open";
  bar.SetProjectOpen(true);
  bar.TimeTick();
  EXPECT_EQ(bar.TimeLabel()->text(), "1:31");
  // The tick without an open project counts as well: the callback runs whether or not the label
  // moves on.
  EXPECT_EQ(ticks, 2);
  bar.ResetClock();
  EXPECT_EQ(bar.TimeLabel()->text(), "00:00");
  EXPECT_EQ(bar.CostValue()->text(), "0");
  EXPECT_FALSE(bar.Clock().Running());
}

TEST_F(ControlBar, ProjectNameKindAndHint) {
  bar.SetProjectName("R&D", "Work/R&D", 2);
  EXPECT_EQ(bar.ProjectLabel()->text(), "R&D") << "a label without a buddy shows every \"&\"";
  EXPECT_EQ(bar.ProjectTitle()->text(), "Personal Briefcase Project");
  EXPECT_EQ(bar.ProjectLabel()->toolTip(),
            "The name of your current project - click for Project Wizard\r\nCurrent project: Work/R&D");
  EXPECT_EQ(bar.ProjectLabel()->statusTip(),
            "The name of your current project - click for Project Wizard.  Current project: Work/R&D");
}

TEST_F(ControlBar, TrailHintsAreEmptyWithoutTheHistoryWindow) {
  EXPECT_EQ(bar.TrailHint(true), "|Click to go back in Roamrecorder");
  EXPECT_EQ(bar.TrailHint(false), "|Click to go forward in Roamrecorder");
  bar.OnGetUpTrailHint = [](QString& text) { text = "http://127.0.0.1/previous"; };
  EXPECT_EQ(bar.TrailHint(true), "http://127.0.0.1/previous|Click to go back in Roamrecorder");
}

TEST_F(ControlBar, UserHintListsTheAddressesAndKeepsTheStatusPart) {
  bar.SetUserName("Ann & Bob");
  EXPECT_EQ(bar.UserLabel()->text(), "Ann & Bob");
  QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(bar.UserLabel(), &move);
  // The second move starts from a tooltip that already holds the address list, which is how a list
  // added twice would show up in the count below.
  QApplication::sendEvent(bar.UserLabel(), &move);
  const QString tip = bar.UserLabel()->toolTip();
  EXPECT_TRUE(tip.startsWith("Click to view your configuration settings.\r\nYour IP address(es) are:\r\n"));
  EXPECT_TRUE(tip.contains("127.0.0.1"));
  EXPECT_EQ(tip.count("Your IP address(es) are:"), 1) << "made anew at each move";
  EXPECT_EQ(bar.UserLabel()->statusTip(), "The name of the currently logged in user");
}

TEST_F(ControlBar, ButtonsRaiseTheirEventsOnlyWhenBound) {
  auto button = [&](const char* caption) {
    // Finds a button by its visible text and gives null when none matches, so the caller asserts
    // before it clicks.
    for (QToolButton* b : bar.findChildren<QToolButton*>())
      if (b->text() == caption) return b;
    return static_cast<QToolButton*>(nullptr);
  };
  ASSERT_NE(button("To-Do:"), nullptr);
  button("To-Do:")->click();  // nothing bound: nothing happens
  int tasks = 0;
  bar.OnTasksClick = [&] { ++tasks; };
  button("To-Do:")->click();
  EXPECT_EQ(tasks, 1);
  // The 50 comes from the third constructor argument of the fixture's bar.
  EXPECT_EQ(bar.Meter()->Value(), 50);
}

TEST_F(ControlBar, ClockHintBannerAndTrailFaces) {
  bar.StartClock(0, 0);
  // Two hours and five minutes in milliseconds, which the hint pads to "02:05".
  now += (2 * 3600 + 5 * 60) * 1000;
  EXPECT_EQ(bar.ClockHint(),
            "Displays the time you have had this project active in the current session (02:05)\r\n"
            "Click clock to pause active session time");
  for (int which : {-1, 0, 1}) EXPECT_FALSE(bar.TrailButton(which)->icon().isNull()) << which;

  QStringList opened;
  bar.OnBannerClick = [&](const QString& url) { opened << url; };
  bar.BannerClicked();
  EXPECT_TRUE(opened.isEmpty()) << "no banner, no URL";
  bar.ShowBanner("ad.gif", "Ad", "http://127.0.0.1/ad", "not a picture");
  EXPECT_TRUE(bar.BannerUrl().isEmpty()) << "a damaged picture changes nothing";
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // The picture is encoded into memory, so ShowBanner gets real PNG bytes without a file.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  bar.ShowBanner("ad.png", "Ad", " http://127.0.0.1/ad ", png);
  EXPECT_EQ(bar.BannerImage()->toolTip(), "Ad");
  bar.BannerClicked();
  // The address reaches the callback with its outer spaces, just as it was passed in.
  EXPECT_EQ(opened, QStringList{" http://127.0.0.1/ad "});

  int toggles = 0;
  bar.OnRoamrecorderClick = [&] { ++toggles; };
  bar.ReleaseTrailButton();
  EXPECT_EQ(toggles, 0) << "not latched: nothing to release";
  bar.SetTrailLatched(true);
  bar.ReleaseTrailButton();
  EXPECT_EQ(toggles, 1);
  // The callback here merely counts, so it is the frame itself that leaves the button unchecked.
  EXPECT_FALSE(bar.TrailButton(0)->isChecked());
}
