/*
 * Checks a menu that shows its caption as a disabled first entry, a widget action painted as a
 * coloured strip. The strip is made when the menu is about to show, so setting a caption alone
 * adds nothing. One test takes that path, the other builds the strip directly and reads its
 * pixels.
 */
#include "ui/controls/CCaptionPopupMenu.h"

#include <gtest/gtest.h>

#include <QWidgetAction>

namespace {

// Entries made from text are plain actions, so the cast picks out just the strips.
int CaptionStrips(const QMenu& menu) {
  int strips = 0;
  for (QAction* action : menu.actions())
    if (qobject_cast<QWidgetAction*>(action)) ++strips;
  return strips;
}

}  // namespace

TEST(CaptionPopupMenu, StripAddedOnceAtTheNextPopUpAfterACaptionIsSet) {
  TCaptionPopupMenu menu;
  menu.addAction("Continue Navigation");
  menu.addAction("Cancel Navigation");
  // Raises the signal by hand, which runs the pop-up step without opening the menu.
  Q_EMIT menu.aboutToShow();
  EXPECT_EQ(CaptionStrips(menu), 0) << "no strip while the caption is empty";
  EXPECT_EQ(menu.actions().size(), 2);

  menu.SetMenuCaption("You are leaving a first time visited URL...");
  EXPECT_EQ(CaptionStrips(menu), 0) << "added at the pop-up, not before";
  menu.popup(QPoint(10, 10));
  ASSERT_EQ(CaptionStrips(menu), 1);
  EXPECT_EQ(menu.actions().first(), menu.CaptionItem());
  EXPECT_FALSE(menu.CaptionItem()->isEnabled());
  menu.hide();
  menu.popup(QPoint(10, 10));
  EXPECT_EQ(CaptionStrips(menu), 1) << "once";
  EXPECT_EQ(menu.actions().size(), 3);
  menu.hide();
}

TEST(CaptionPopupMenu, StripIsTwentyHighInTheCaptionColour) {
  TCaptionPopupMenu menu;
  menu.addAction("Item");
  menu.SetMenuCaption("Caption");
  menu.CaptionColor = QColor(10, 120, 200);
  menu.EnsureCaptionItem();
  QWidget* strip = menu.CaptionItem()->defaultWidget();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->sizeHint().height(), 20);
  strip->resize(120, 20);
  const QImage shown = strip->grab().toImage();
  EXPECT_EQ(shown.pixel(1, 1), QColor(10, 120, 200).rgb());
  EXPECT_EQ(shown.pixel(119, 10), QColor(10, 120, 200).rgb());
  EXPECT_NE(shown.pixel(60, 18), QColor(10, 120, 200).rgb()) << "the etched bottom edge";
  bool text = false;
  // Glyph positions depend on the font, so one pixel off the caption colour in this area is
  // enough.
  for (int x = 6; x < 60 && !text; ++x)
    for (int y = 3; y < 17 && !text; ++y) text = shown.pixel(x, y) != QColor(10, 120, 200).rgb();
  EXPECT_TRUE(text);
}
