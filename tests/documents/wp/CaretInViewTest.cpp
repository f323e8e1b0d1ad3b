// The control scrolls to where the caret is: a loaded document shows its
// start, and a caret put on a later page brings that page into view, not
// the end of a long document.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextBlock>

#include "ControlInput.h"
#include "WpTestSupport.h"

TEST(WpCaretInView, LoadShowsTheStartAndTheCaretBringsItsPage) {
  QTemporaryDir dir;
  QByteArray rtf = "{\\rtf1\\ansi First page\\par";
  for (int page = 2; page <= 5; ++page) rtf += "\\page Page " + QByteArray::number(page) + "\\par";
  const QString path = dir.filePath("five.rtf");
  ASSERT_TRUE(WriteBytes(path, rtf + "}"));
  auto control = ShownControl();
  ASSERT_TRUE(control->Load(path, 0, kWpFormatRtf));
  ASSERT_EQ(control->CurrentPages(), 5);
  EXPECT_EQ(control->SelStart(), 0);
  EXPECT_LT(control->ScrollPosY(), 1440) << "the first page shows after loading";

  const int pageHeight = control->PageHeight();
  QTextCursor third = control->Document().Body()->find("Page 3");
  ASSERT_FALSE(third.isNull());
  third.clearSelection();
  control->SetTextCursor(third);
  EXPECT_GT(control->ScrollPosY(), pageHeight) << "the third page's text comes into view";
  EXPECT_LT(control->ScrollPosY(), 3 * pageHeight);

  control->SetSelStart(0);
  control->SetTextCursor(control->TextCursor());
  EXPECT_LT(control->ScrollPosY(), 1440);
}
