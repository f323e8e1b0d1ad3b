// The page setup dialog through real typing and clicks: the margin and
// paper checks with their messages and focus, the paper list and typed
// sizes, turning the page, and what OK and Cancel leave in the values.
#include "documents/wp/FPageSetup.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include "LocaleScope.h"
#include "WpInput.h"

namespace {

// Types and clicks into the page setup form and checks what it shows, what it refuses and what it
// hands back. SetValues loads twips into the form, RunWithInput shows it, runs the input and
// clicks the given button, and the returned run tells the messages, the focus and how the form
// closed. The form shows centimetres with two decimals but its values are twips, at 567 to the
// centimetre, so many expected numbers turn on that rounding. Texts are read inside the input
// step, while the form is still open.
class PageSetupForm : public ::testing::Test {
 protected:
  // ClearModalAnswers returns how many queued answers were still waiting. Checking it here makes a
  // test fail itself when a dialog it expected did not open, and keeps the leftover from the next
  // test.
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused"; }

  // Default values are A4 upright: 11906 by 16837, margins of 1440 and paper entry 0. The tables
  // below lean on these defaults.
  static TPageValues A4() { return {}; }
  static TPageValues A4Landscape() {
    TPageValues values;
    // Swapping the two sides is enough, because the four default margins are equal and a turn
    // would not show in them.
    std::swap(values.Width, values.Height);
    return values;
  }
  // Margins of 1, 2, 3 and 4 cm so a turn shows which went where.
  static TPageValues Numbered() {
    TPageValues values;
    // An inch is 1440 twips, so a centimetre is 1440 / 2.54 = 566.9, taken as 567; the other
    // margins are two, three and four times that.
    values.MarginT = 567;
    values.MarginL = 1134;
    values.MarginR = 1701;
    values.MarginB = 2268;
    return values;
  }

  static QString Text(QLineEdit* edit) { return edit->text(); }

 private:
  // Held for the whole test so that numbers are typed and shown with a decimal point whatever the
  // locale of the machine.
  LocaleScope fEnglish{EnglishLocale()};
};

TEST_F(PageSetupForm, ShowsThePageInCentimetres) {
  TPageSetupForm form;
  EXPECT_EQ(form.windowTitle(), "Page Setup");
  TPageValues values = Numbered();
  // Entry 3 is Letter while the size stays A4. The form must show both as given and not work out
  // one from the other.
  values.PaperIndex = 3;
  form.SetValues(values);
  QStringList shown;
  bool portrait = false;
  RunWithInput(
      form,
      [&] {
        for (QLineEdit* e : {form.editTopMargin, form.editLeftMargin, form.editRightMargin, form.editBottomMargin,
                             form.editPaperWidth, form.editPaperHeight})
          shown << e->text();
        shown << form.cboPaperSize->currentText();
        portrait = form.rdoPortrait->isChecked() && !form.rdoLandscape->isChecked();
      },
      form.btnCancel);
  // 16837 / 567 = 29.6949, shown as 29.69, and 11906 / 567 = 20.998, shown as 21.00.
  EXPECT_EQ(shown, QStringList({"1.00", "2.00", "3.00", "4.00", "21.00", "29.69", "Letter"}));
  EXPECT_TRUE(portrait);
  QStringList entries;
  // The order matters as well as the names, because PaperIndex is a position in this list.
  for (int i = 0; i < form.cboPaperSize->count(); ++i) entries << form.cboPaperSize->itemText(i);
  EXPECT_EQ(entries, QStringList({"A4", "A5", "B5", "Letter", "Legal", "Custom size"}));
}

TEST_F(PageSetupForm, ChecksEachValueInOrderAndFocusesTheFirstBadOne) {
  struct TEntry {
    // A pointer to member lets the table name a field before any form exists; it is bound to the
    // form of the current case when typing.
    QLineEdit* TPageSetupForm::*field;
    const char* text;
  };
  const char* const kLeft = "Invalid left margin value - must be between 1cm and paper width";
  const struct {
    std::vector<TEntry> typed;
    const char* message;  // "" when accepted
    const char* focused;
  } cases[] = {
      {{{&TPageSetupForm::editLeftMargin, "0.99"}}, kLeft, "editLeftMargin"},
      {{{&TPageSetupForm::editLeftMargin, "1"}}, "", ""},
      {{{&TPageSetupForm::editLeftMargin, "21.01"}}, kLeft, "editLeftMargin"},
      {{{&TPageSetupForm::editRightMargin, "abc"}},
       "Invalid right margin value - must be between 1cm and paper width", "editRightMargin"},
      {{{&TPageSetupForm::editTopMargin, "0"}}, "Invalid top margin value - must be between 1cm and paper height",
       "editTopMargin"},
      {{{&TPageSetupForm::editBottomMargin, "29.70"}},
       "Invalid bottom margin value - must be between 1cm and paper height", "editBottomMargin"},
      {{{&TPageSetupForm::editPaperWidth, "57.79"}}, "", ""},
      {{{&TPageSetupForm::editPaperWidth, "57.80"}},
       "Invalid paper width value - must be between 1cm and 57.79cm", "editPaperWidth"},
      {{{&TPageSetupForm::editPaperHeight, "58"}},
       "Invalid paper height value - must be between 1cm and 57.79cm", "editPaperHeight"},
      // Each margin alone must fit: together they may exceed the paper.
      {{{&TPageSetupForm::editLeftMargin, "15"}, {&TPageSetupForm::editRightMargin, "15"}}, "", ""},
      // Margins come first; a bad paper size is found after them.
      {{{&TPageSetupForm::editPaperWidth, "80"}, {&TPageSetupForm::editBottomMargin, "0.5"}},
       "Invalid bottom margin value - must be between 1cm and paper height", "editBottomMargin"},
      // A margin is checked against the typed width.
      {{{&TPageSetupForm::editPaperWidth, "10"}, {&TPageSetupForm::editLeftMargin, "12"}}, kLeft,
       "editLeftMargin"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n++);
    TPageSetupForm form;
    form.SetValues(A4());
    const TModalRun run = RunWithInput(
        form,
        [&] {
          // Everything is typed before OK is clicked, so the checks see the final state. The row
          // with paper width 80 types the width first and still gets the margin's message: the
          // order comes from the checks, not from the typing.
          for (const TEntry& entry : c.typed) TypeOver(form.*entry.field, entry.text);
        },
        form.btnOK);
    if (*c.message) {
      // Exactly one message is expected even where two values are bad, as with paper width 80 and
      // bottom margin 0.5, so checking stops at the first failure.
      EXPECT_EQ(run.Messages, std::vector<std::string>({c.message}));
      // A refused OK must leave the form open, with the focus where the user has to correct the
      // value.
      EXPECT_FALSE(run.ClosedByButton);
      EXPECT_EQ(run.Focused, c.focused);
      EXPECT_EQ(form.Values(), A4()) << "nothing is written while a check fails";
    } else {
      // The text after << is evaluated when the expectation fails, and then there is a message, so
      // front() is not called on an empty list.
      EXPECT_TRUE(run.Messages.empty()) << run.Messages.front();
      EXPECT_TRUE(run.ClosedByButton);
      EXPECT_EQ(run.Result, QDialog::Accepted);
    }
  }
}

TEST_F(PageSetupForm, OkWritesTheSixValuesAndThePaperCancelWritesNothing) {
  const struct {
    const char* name;
    bool ok;
    std::function<void(TPageSetupForm&)> input;
    TPageValues expected;
    // Changed() tells that the input altered something, whatever button follows: the cancelled row
    // expects true although its values stay A4. Clicking the orientation already in force does not
    // count.
    bool changed;
  } cases[] = {
      {"typed-ok", true,
       [](TPageSetupForm& f) {
         // Typed centimetres are multiplied by 567 and the fraction is dropped: 1.5 gives 850 from
         // 850.5, and 2.5 gives 1417 from 1417.5. Typing a paper size also moves the paper entry
         // to custom.
         TypeOver(f.editLeftMargin, "1");
         TypeOver(f.editTopMargin, "1.5");
         TypeOver(f.editRightMargin, "2");
         TypeOver(f.editBottomMargin, "2.5");
         TypeOver(f.editPaperWidth, "20");
         TypeOver(f.editPaperHeight, "30");
       },
       {11340, 17010, 567, 850, 1134, 1417, kPaperCustom}, true},
      {"typed-cancel", false, [](TPageSetupForm& f) { TypeOver(f.editLeftMargin, "1"); }, A4(), true},
      // Untouched fields keep their exact twips (A4 is not 21.00 cm to the twip).
      {"untouched-ok", true, [](TPageSetupForm&) {}, A4(), false},
      {"margin-ok", true, [](TPageSetupForm& f) { TypeOver(f.editTopMargin, "2"); },
       {11906, 16837, 1440, 1134, 1440, 1440, 0}, true},
      {"letter-ok", true, [](TPageSetupForm& f) { QTest::keyClicks(f.cboPaperSize, "Let"); },
       {12240, 15840, 1440, 1440, 1440, 1440, 3}, true},
      {"landscape-ok", true, [](TPageSetupForm& f) { Click(f.rdoLandscape); },
       {16837, 11906, 1440, 1440, 1440, 1440, 0}, true},
      {"portrait-again-ok", true, [](TPageSetupForm& f) { Click(f.rdoPortrait); }, A4(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPageSetupForm form;
    form.SetValues(A4());
    const TModalRun run = RunWithInput(form, [&] { c.input(form); }, c.ok ? form.btnOK : form.btnCancel);
    EXPECT_TRUE(run.ClosedByButton);
    EXPECT_EQ(run.Result, c.ok ? QDialog::Accepted : QDialog::Rejected);
    const TPageValues& v = form.Values();
    // The fields are compared one by one so that a failure names the value that is wrong.
    EXPECT_EQ(v.Width, c.expected.Width);
    EXPECT_EQ(v.Height, c.expected.Height);
    EXPECT_EQ(v.MarginL, c.expected.MarginL);
    EXPECT_EQ(v.MarginT, c.expected.MarginT);
    EXPECT_EQ(v.MarginR, c.expected.MarginR);
    EXPECT_EQ(v.MarginB, c.expected.MarginB);
    EXPECT_EQ(v.PaperIndex, c.expected.PaperIndex);
    EXPECT_EQ(form.Changed(), c.changed);
  }
}

TEST_F(PageSetupForm, PaperListAndTypedSizes) {
  const struct {
    const char* name;
    // The starting orientation decides how a chosen paper is laid: Letter gives 27.94 by 21.59 on
    // a landscape page and 21.59 by 27.94 on an upright one.
    TPageValues start;
    std::function<void(TPageSetupForm&)> input;
    // These are the texts in the fields, not converted values. A typed 20 stays "20", and one key
    // added to 29.69 leaves "29.691", which is already enough to make the size custom.
    const char* width;
    const char* height;
    const char* entry;
  } cases[] = {
      {"letter-in-landscape", A4Landscape(), [](TPageSetupForm& f) { QTest::keyClicks(f.cboPaperSize, "Let"); },
       "27.94", "21.59", "Letter"},
      {"letter-in-portrait", A4(), [](TPageSetupForm& f) { QTest::keyClicks(f.cboPaperSize, "Let"); }, "21.59",
       "27.94", "Letter"},
      {"down-to-a5", A4(), [](TPageSetupForm& f) { QTest::keyClick(f.cboPaperSize, Qt::Key_Down); }, "14.85",
       "21.00", "A5"},
      {"typed-width", A4(), [](TPageSetupForm& f) { TypeOver(f.editPaperWidth, "20"); }, "20", "29.69",
       "Custom size"},
      {"typed-height", A4(), [](TPageSetupForm& f) { QTest::keyClicks(f.editPaperHeight, "1"); }, "21.00",
       "29.691", "Custom size"},
      {"typed-then-chosen", A4(),
       [](TPageSetupForm& f) {
         TypeOver(f.editPaperWidth, "20");
         // Three letters are needed to pick the entry from the list, since Legal and Letter both
         // start with "Le".
         QTest::keyClicks(f.cboPaperSize, "Leg");
       },
       "21.59", "35.56", "Legal"},
      {"custom-chosen-keeps-sizes", A4(),
       [](TPageSetupForm& f) { QTest::keyClicks(f.cboPaperSize, "Cus"); }, "21.00", "29.69", "Custom size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPageSetupForm form;
    form.SetValues(c.start);
    QString width, height, entry;
    bool changed = false;
    RunWithInput(
        form,
        [&] {
          c.input(form);
          width = form.editPaperWidth->text();
          height = form.editPaperHeight->text();
          entry = form.cboPaperSize->currentText();
          changed = form.Changed();
        },
        form.btnCancel);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(entry, c.entry);
    // Changed() holds in all rows, including the one where the custom entry is chosen and both
    // sizes stay the same.
    EXPECT_TRUE(changed);
  }
}

TEST_F(PageSetupForm, TurningThePageTurnsTheMargins) {
  TPageSetupForm form;
  form.SetValues(Numbered());
  // Top, left, right, bottom, width, height after each click.
  std::vector<QStringList> seen;
  std::vector<bool> changed;
  // Takes a snapshot of the six fields and the changed flag after a click, so the turns can be
  // compared once the form has closed.
  auto look = [&] {
    seen.push_back({form.editTopMargin->text(), form.editLeftMargin->text(), form.editRightMargin->text(),
                    form.editBottomMargin->text(), form.editPaperWidth->text(), form.editPaperHeight->text()});
    changed.push_back(form.Changed());
  };
  const TModalRun run = RunWithInput(
      form,
      [&] {
        Click(form.rdoPortrait);  // already in force: nothing
        look();
        Click(form.rdoLandscape);
        look();
        Click(form.rdoPortrait);
        look();
      },
      form.btnOK);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], QStringList({"1.00", "2.00", "3.00", "4.00", "21.00", "29.69"}));
  // Landscape: left := bottom, top := left, right := top, bottom := right.
  EXPECT_EQ(seen[1], QStringList({"2.00", "4.00", "1.00", "3.00", "29.69", "21.00"}));
  // Turning back is the exact reverse of turning, so no margin ends up on another side after a
  // round trip.
  EXPECT_EQ(seen[2], seen[0]);
  // The flag stays true after the page is back where it began: it records that something was
  // changed, not that the values differ from the start.
  EXPECT_EQ(changed, std::vector<bool>({false, true, true}));
  EXPECT_EQ(run.Result, QDialog::Accepted);
  // The twips must survive both turns. Reading the shown 29.69 back would give 29.69 × 567 = 16834
  // instead of 16837.
  EXPECT_EQ(form.Values(), Numbered());
}

}  // namespace
