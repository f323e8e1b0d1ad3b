// The page setup, frames and insert-table dialogs on a real text control:
// what the user does in them ends up in the control, Cancel leaves it, and
// the next opening shows what was set.
#include "documents/wp/WpDialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include "LocaleScope.h"
#include "WpInput.h"
#include "documents/wp/FFrames.h"
#include "documents/wp/FInsertTable.h"
#include "documents/wp/FPageSetup.h"
#include "documents/wp/TXTextControl.h"

namespace {

class WpDialogs : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused"; }

  // Queues an answer that works on the shown form of type F and clicks
  // the button it returns.
  template <class F>
  static void Answer(const std::function<QAbstractButton*(F&)>& input) {
    AnswerNextModal([input](QDialog& dialog) {
      // A box the dialog may show is answered OK.
      AnswerNextModal(QMessageBox::Ok);
      Click(input(static_cast<F&>(dialog)));
      if (dialog.isVisible()) return static_cast<int>(QDialog::Rejected);
      ClearModalAnswers();
      return static_cast<int>(QDialog::Accepted);
    });
  }

 private:
  LocaleScope fEnglish{EnglishLocale()};
};

TEST_F(WpDialogs, PageSetupSetsTheControlsPage) {
  const struct {
    const char* name;
    std::function<QAbstractButton*(TPageSetupForm&)> input;
    int width, height, left, top, right, bottom, paper;
    bool changed;
  } cases[] = {
      {"letter-landscape",
       [](TPageSetupForm& f) {
         QTest::keyClicks(f.cboPaperSize, "Let");
         Click(f.rdoLandscape);
         return f.btnOK;
       },
       15840, 12240, 1440, 1440, 1440, 1440, 3, true},
      {"margins-typed",
       [](TPageSetupForm& f) {
         TypeOver(f.editLeftMargin, "2");
         TypeOver(f.editBottomMargin, "3");
         return f.btnOK;
       },
       11906, 16837, 1134, 1440, 1440, 1701, 0, true},
      {"cancel",
       [](TPageSetupForm& f) {
         TypeOver(f.editLeftMargin, "2");
         return f.btnCancel;
       },
       11906, 16837, 1440, 1440, 1440, 1440, 0, true},
      {"untouched-ok", [](TPageSetupForm& f) { return f.btnOK; }, 11906, 16837, 1440, 1440, 1440, 1440, 0, false},
      // A margin the old paper could not hold fits the new one.
      {"wide-paper-wide-margin",
       [](TPageSetupForm& f) {
         TypeOver(f.editPaperWidth, "50");
         TypeOver(f.editLeftMargin, "30");
         return f.btnOK;
       },
       28350, 16837, 17010, 1440, 1440, 1440, kPaperCustom, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTXTextControl control;
    int paper = 0;
    bool changed = !c.changed;
    Answer<TPageSetupForm>(c.input);
    ShowPageSetup(control, paper, &changed);
    EXPECT_EQ(control.PageWidth(), c.width);
    EXPECT_EQ(control.PageHeight(), c.height);
    EXPECT_EQ(control.PageMarginL(), c.left);
    EXPECT_EQ(control.PageMarginT(), c.top);
    EXPECT_EQ(control.PageMarginR(), c.right);
    EXPECT_EQ(control.PageMarginB(), c.bottom);
    EXPECT_EQ(paper, c.paper);
    EXPECT_EQ(changed, c.changed);
  }
}

TEST_F(WpDialogs, FramesGoOnTheSelectedParagraphsAndShowNextTime) {
  TTXTextControl control;
  control.SetSelText("First paragraph\nSecond paragraph");
  control.SetSelStart(0);
  control.SetSelLength(5);  // inside the first paragraph
  Answer<TFramesForm>([](TFramesForm& f) {
    Click(f.chkLeft);
    Click(f.chkBottom);
    Click(f.chkDoubleLines);
    TypeOver(f.cboLineWidth, "3");
    TypeOver(f.cboTextDistance, "2 pt");
    return f.cmdOK;
  });
  ShowParagraphFrames(control);
  EXPECT_EQ(control.FrameStyle() & (kWpFrameLeft | kWpFrameBottom | kWpFrameTop | kWpFrameDoubleLines),
            kWpFrameLeft | kWpFrameBottom | kWpFrameDoubleLines);
  EXPECT_EQ(control.FrameLineWidth(), 60);
  EXPECT_EQ(control.FrameDistance(), 40);

  // Shown again: the boxes and sizes as set; unchecking Left takes it off.
  std::vector<bool> shown;
  QString width, distance;
  Answer<TFramesForm>([&](TFramesForm& f) {
    shown = {f.chkLeft->isChecked(), f.chkBottom->isChecked(), f.chkDoubleLines->isChecked(), f.chkTop->isChecked()};
    width = f.cboLineWidth->currentText();
    distance = f.cboTextDistance->currentText();
    Click(f.chkLeft);
    return f.cmdOK;
  });
  ShowParagraphFrames(control);
  EXPECT_EQ(shown, std::vector<bool>({true, true, true, false}));
  EXPECT_EQ(width, "3 pt");
  EXPECT_EQ(distance, "2 pt");
  EXPECT_EQ(control.FrameStyle() & (kWpFrameLeft | kWpFrameBottom), kWpFrameBottom);
  EXPECT_EQ(control.FrameLineWidth(), 60);

  // A thicker line and no box clicked: the frame stays as it was.
  Answer<TFramesForm>([](TFramesForm& f) {
    TypeOver(f.cboLineWidth, "5");
    return f.cmdOK;
  });
  ShowParagraphFrames(control);
  EXPECT_EQ(control.FrameStyle() & (kWpFrameLineBits | kWpFrameDoubleLines), kWpFrameBottom | kWpFrameDoubleLines);
  EXPECT_EQ(control.FrameLineWidth(), 100);

  // The second paragraph kept no frame.
  control.SetSelStart(20);
  control.SetSelLength(0);
  EXPECT_EQ(control.FrameStyle() & kWpFrameLineBits, 0);

  // Cancel changes nothing.
  control.SetSelStart(0);
  Answer<TFramesForm>([](TFramesForm& f) {
    Click(f.chkTop);
    return f.cmdCancel;
  });
  ShowParagraphFrames(control);
  EXPECT_EQ(control.FrameStyle() & kWpFrameTop, 0);
}

TEST_F(WpDialogs, InsertTableAtTheCaret) {
  const struct {
    const char* name;
    const char* rows;
    const char* columns;
    bool ok;
    int expectRows, expectColumns;  // 0: no table
  } cases[] = {
      {"three-by-four", "3", "4", true, 3, 4},
      {"defaults", nullptr, nullptr, true, 2, 2},
      {"letters", "abc", "4", true, 0, 0},
      {"cancel", "3", "4", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTXTextControl control;
    control.SetSelText("Before the table");
    Answer<TInsertTabForm>([&](TInsertTabForm& f) {
      if (c.rows) TypeOver(f.cboRow, c.rows);
      if (c.columns) TypeOver(f.cboCol, c.columns);
      return c.ok ? f.btnOK : f.btnCancel;
    });
    ShowInsertTable(control);
    EXPECT_EQ(control.TableRows(10), c.expectRows);
    EXPECT_EQ(control.TableColumns(10), c.expectColumns);
  }
}

}  // namespace
