/*
 * Checks a tray icon wrapper: switching it on and off, cutting its hint to a tip, and passing Qt
 * activations to OnMessage as integers.
 */
#include "ui/controls/CTaskIcon.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TaskIcon, OffscreenNoTrayTakesTheIcon) {
  TTaskIcon icon;
  icon.SetEnabled(true);
  EXPECT_EQ(icon.Enabled(), QSystemTrayIcon::isSystemTrayAvailable());
  icon.SetEnabled(false);
  EXPECT_FALSE(icon.Enabled());
}

TEST(TaskIcon, TipIsTheFirst63CharactersOfTheHint) {
  TTaskIcon icon;
  const QString hint = QString(40, 'a') + QString(60, 'b');
  icon.SetHint(hint);
  EXPECT_EQ(icon.Hint(), hint);
  EXPECT_EQ(icon.Tray().toolTip(), hint.left(63));
  // A character outside the basic plane straddling the cut is left out whole.
  const QString clef = QString::fromUcs4(U"\U0001D11E");
  // The clef takes two UTF-16 units. After 62 x's it would fill units 63 and 64, so a plain cut at
  // 63 would split the pair; after 61 it ends exactly at 63 and stays.
  const QString straddling = QString(62, 'x') + clef + "y";
  EXPECT_EQ(TaskIconTip(straddling), QString(62, 'x'));
  EXPECT_EQ(TaskIconTip(QString(61, 'x') + clef + "y"), QString(61, 'x') + clef);
  EXPECT_EQ(TaskIconTip("short"), "short");
}

TEST(TaskIcon, ActivationsReachOnMessageAsMouseMessages) {
  TTaskIcon icon;
  std::vector<int> messages;
  icon.OnMessage = [&](TTaskIcon& sender, int message) {
    EXPECT_EQ(&sender, &icon);
    messages.push_back(message);
  };
  for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Context,
                      QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown})
    Q_EMIT icon.Tray().activated(reason);
  // Five reasons go in and four messages come out, in the same order: Unknown calls nothing.
  EXPECT_EQ(messages, (std::vector<int>{0x0202, 0x0203, 0x0205, 0x0208}));
}

}  // namespace
