// The paragraph frames and insert-table dialogs through real clicks and
// typing: what each shows, the style bits of the boxes clicked, the width
// and distance in whole points, and the table size with the invalid-integer
// message.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "WpInput.h"
#include "documents/wp/FFrames.h"
#include "documents/wp/FInsertTable.h"

namespace {

// Shared by the tests of both dialogs. After each test it checks that no queued modal answer is
// left, since one left over would mean that an expected message or dialog never came up.
class FrameAndTableForms : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused"; }
};

TEST_F(FrameAndTableForms, ShowsTheValuesItIsGiven) {
  const struct {
    // The three numbers are style, line width and text distance. The style adds up 1 left, 2
    // right, 4 top, 8 bottom, 16 tab lines, 64 double lines and 128 connected; width and distance
    // are in twips, 20 to the point.
    TFrameValues given;
    std::vector<bool> boxes;  // left, right, top, bottom, tab lines, double, connected
    const char* width;
    const char* distance;
  } cases[] = {
      {{1 + 8 + 64, 60, 0}, {true, false, false, true, false, true, false}, "3 pt", "0 pt"},
      {{2 + 4 + 16 + 128, 70, 250}, {false, true, true, false, true, false, true}, "3 pt", "12 pt"},
      {{-1, -1, -1}, {false, false, false, false, false, false, false}, "", ""},
  };
  // Twips between two points are cut, not rounded: 70 is 3.5 points and shows "3 pt", 250 is 12.5
  // and shows "12 pt". A value of -1 stands for mixed and shows unchecked boxes and empty fields.
  for (const auto& c : cases) {
    TFramesForm form;
    form.SetValues(c.given);
    std::vector<bool> boxes;
    QString width, distance;
    QStringList widthItems, distanceItems;
    // The boxes and lists are read while the dialog is up. RunWithInput then clicks the given
    // button and returns after the dialog has closed.
    RunWithInput(
        form,
        [&] {
          for (QCheckBox* b : {form.chkLeft, form.chkRight, form.chkTop, form.chkBottom, form.chkTabLines,
                               form.chkDoubleLines, form.chkConnected})
            boxes.push_back(b->isChecked());
          width = form.cboLineWidth->currentText();
          distance = form.cboTextDistance->currentText();
          for (int i = 0; i < form.cboLineWidth->count(); ++i) widthItems << form.cboLineWidth->itemText(i);
          for (int i = 0; i < form.cboTextDistance->count(); ++i) distanceItems << form.cboTextDistance->itemText(i);
        },
        form.cmdCancel);
    EXPECT_EQ(boxes, c.boxes) << c.given.Style;
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(distance, c.distance);
    // Width offers 1 to 12 points and distance 0 to 12, hence 12 and 13 entries: a line cannot
    // have zero width, but text may touch it.
    EXPECT_EQ(widthItems.size(), 12);
    EXPECT_EQ(widthItems.front(), "1 pt");
    EXPECT_EQ(widthItems.back(), "12 pt");
    EXPECT_EQ(distanceItems.size(), 13);
    EXPECT_EQ(distanceItems.front(), "0 pt");
    EXPECT_EQ(form.Values().Style, c.given.Style) << "Cancel writes nothing";
  }
}

TEST_F(FrameAndTableForms, OkWritesClickedBoxesAndWholePoints) {
  using F = TFramesForm;
  // The style written by OK describes changes and not the whole state. Just the clicked boxes add
  // bits, so opening with 1 + 8 and clicking nothing gives 0, and a box that was on but not
  // clicked is left out.
  const struct {
    const char* name;
    TFrameValues given;
    std::function<void(F&)> input;
    // Widths are read from the leading number and held between 1 and 12 points: "7pt wide" gives
    // 140, "30 pt" gives 240, and "0" or "abc" give 20. Distances are held between 0 and 12, so
    // "13" gives 240 and "abc" gives 0. A cleared width keeps the given value, and so does an
    // untouched -1.
    TFrameValues expected;
  } cases[] = {
      {"nothing-clicked", {1 + 8, 40, 20}, [](F&) {}, {0, 40, 20}},
      {"width-30pt", {0, 20, 0}, [](F& f) { TypeOver(f.cboLineWidth, "30 pt"); }, {0, 240, 0}},
      {"width-abc", {0, 100, 0}, [](F& f) { TypeOver(f.cboLineWidth, "abc"); }, {0, 20, 0}},
      {"width-0", {0, 100, 0}, [](F& f) { TypeOver(f.cboLineWidth, "0"); }, {0, 20, 0}},
      {"width-7pt-typed", {0, 100, 0}, [](F& f) { TypeOver(f.cboLineWidth, "7pt wide"); }, {0, 140, 0}},
      {"width-chosen", {0, 20, 0},
       [](F& f) {
         // The key goes to the focused box and moves the choice from "1 pt" to "2 pt", so 20 twips
         // become 40.
         f.cboLineWidth->setFocus();
         QTest::keyClick(f.cboLineWidth, Qt::Key_Down);
       },
       {0, 40, 0}},
      {"width-cleared", {0, 100, 0}, [](F& f) { TypeOver(f.cboLineWidth, ""); }, {0, 100, 0}},
      {"mixed-untouched", {-1, -1, -1}, [](F&) {}, {0, -1, -1}},
      {"distance-13", {0, 20, 0}, [](F& f) { TypeOver(f.cboTextDistance, "13"); }, {0, 20, 240}},
      {"distance-abc", {0, 20, 100}, [](F& f) { TypeOver(f.cboTextDistance, "abc"); }, {0, 20, 0}},
      {"left-unchecked", {1, 20, 0}, [](F& f) { Click(f.chkLeft); }, {256, 20, 0}},
      {"double-checked", {0, 20, 0}, [](F& f) { Click(f.chkDoubleLines); }, {64, 20, 0}},
      {"double-unchecked", {64, 20, 0}, [](F& f) { Click(f.chkDoubleLines); }, {32, 20, 0}},
      {"connected-checked", {0, 20, 0}, [](F& f) { Click(f.chkConnected); }, {128, 20, 0}},
      {"connected-unchecked", {128, 20, 0}, [](F& f) { Click(f.chkConnected); }, {0, 20, 0}},
      {"tab-lines-both-ways", {0, 20, 0}, [](F& f) { Click(f.chkTabLines); }, {16, 20, 0}},
      {"parts-on-and-off", {4, 20, 0},
       [](F& f) {
         // Right and bottom are switched on and give 2 and 8. Top was on through the 4, so its
         // click switches it off and gives 1024, the bit that removes the top line. Left has 256
         // for the same purpose and double lines have 32, while switching connected off adds
         // nothing.
         Click(f.chkRight);
         Click(f.chkTop);
         Click(f.chkBottom);
       },
       {2 + 1024 + 8, 20, 0}},
      {"clicked-twice-counts-its-state", {1, 20, 0},
       [](F& f) {
         // Two clicks bring the box back to checked. It still counts as clicked, so its bit 1 is
         // written, unlike a checked box that nobody touched.
         Click(f.chkLeft);
         Click(f.chkLeft);
       },
       {1, 20, 0}},
      {"unclicked-box-left-out", {1 + 2, 20, 0}, [](F& f) { Click(f.chkTop); }, {4, 20, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFramesForm form;
    // SetValues must come before the run. It checks boxes too, but that may not count as clicking
    // them, as the case with nothing clicked shows.
    form.SetValues(c.given);
    const TModalRun run = RunWithInput(form, [&] { c.input(form); }, form.cmdOK);
    EXPECT_TRUE(run.ClosedByButton);
    // A width or distance that is no number is replaced silently. Here the dialog differs from the
    // table dialog, which shows a message.
    EXPECT_TRUE(run.Messages.empty());
    EXPECT_EQ(form.Values().Style, c.expected.Style);
    EXPECT_EQ(form.Values().LineWidth, c.expected.LineWidth);
    EXPECT_EQ(form.Values().Distance, c.expected.Distance);
  }
}

TEST_F(FrameAndTableForms, CancelWritesNothing) {
  TFramesForm form;
  form.SetValues({1, 40, 20});
  RunWithInput(
      form,
      [&] {
        // Both a box and the width are changed before Cancel, so style 1 and width 40 show that
        // neither kind of input leaks into the values.
        Click(form.chkLeft);
        TypeOver(form.cboLineWidth, "9");
      },
      form.cmdCancel);
  EXPECT_EQ(form.Values().Style, 1);
  EXPECT_EQ(form.Values().LineWidth, 40);
  EXPECT_EQ(form.windowTitle(), "Paragraph Frames");
}

TEST_F(FrameAndTableForms, InsertTableTakesTypedWholeNumbers) {
  const struct {
    const char* name;
    // A null pointer leaves the field as the dialog shows it, while "" types over it and clears
    // it. The first keeps the 2, the second is refused as a number.
    const char* rows;  // nullptr: left as shown
    const char* columns;
    bool ok;
    bool wanted;
    int expectRows, expectColumns;
    const char* message;
  } cases[] = {
      {"defaults", nullptr, nullptr, true, true, 2, 2, ""},
      {"rows-150", "150", nullptr, true, true, 150, 2, ""},
      {"both-typed", "7", "12", true, true, 7, 12, ""},
      {"columns-beyond-list", "3", "40", true, true, 3, 40, ""},
      {"rows-abc", "abc", nullptr, true, false, 0, 0, "'abc' is not a valid integer value"},
      {"columns-empty", nullptr, "", true, false, 0, 0, "'' is not a valid integer value"},
      {"columns-decimal", "3", "2.5", true, false, 0, 0, "'2.5' is not a valid integer value"},
      {"cancel", "5", "5", false, false, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TInsertTabForm form;
    QString shownRows, shownColumns;
    int rowItems = 0, columnItems = 0;
    const TModalRun run = RunWithInput(
        form,
        [&] {
          // The shown texts and list lengths are taken before the typing, so that they describe
          // the dialog as it opened.
          shownRows = form.cboRow->currentText();
          shownColumns = form.cboCol->currentText();
          rowItems = form.cboRow->count();
          columnItems = form.cboCol->count();
          if (c.rows) TypeOver(form.cboRow, c.rows);
          if (c.columns) TypeOver(form.cboCol, c.columns);
        },
        c.ok ? form.btnOK : form.btnCancel);
    EXPECT_EQ(shownRows, "2");
    EXPECT_EQ(shownColumns, "2");
    // The lists end at 100 rows and 12 columns but do not limit what can be typed: 150 rows and 40
    // columns are accepted.
    EXPECT_EQ(rowItems, 100);
    EXPECT_EQ(columnItems, 12);
    EXPECT_TRUE(run.ClosedByButton) << "the dialog closes, also after the message";
    // Both numbers must be valid. With "3" rows and "2.5" columns the insert is called off
    // although the rows alone would do.
    EXPECT_EQ(form.InsertWanted(), c.wanted);
    // Rows and columns are compared just when an insert is wanted; after Cancel or a refused
    // number the caller has no use for them.
    if (c.wanted) {
      EXPECT_EQ(form.Values().Rows, c.expectRows);
      EXPECT_EQ(form.Values().Columns, c.expectColumns);
    }
    if (*c.message)
      EXPECT_EQ(run.Messages, std::vector<std::string>({c.message}));
    else
      EXPECT_TRUE(run.Messages.empty());
  }
}

}  // namespace
