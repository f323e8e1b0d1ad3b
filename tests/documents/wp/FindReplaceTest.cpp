// The control's find and replace dialog, used through typing and clicks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ControlInput.h"
#include "WpInput.h"
#include "documents/wp/FFindReplace.h"

// Runs one search per combination of options over the same text and collects where each match
// starts. Setting the caret back to 0 and clearing the errors keeps the cases independent.
TEST(WpFind, FindNextWalksTheMatchesAndReportsTheEnd) {
  auto control = ShownControl();
  control->SetSelText(QStringLiteral("Cat cat concat CAT"));
  control->SetSelStart(0);
  TErrorEvents errors(*control);
  struct Case {
    bool matchCase, wholeWord;
    std::vector<int> starts;
  } cases[] = {
      {false, false, {0, 4, 11, 15}},
      {true, false, {4, 11}},
      {false, true, {0, 4, 15}},
  };
  for (const Case& c : cases) {
    control->SetSelStart(0);
    errors.numbers.clear();
    std::vector<int> starts;
    // The answer has to be queued before FindDialog is called, because that call is modal and
    // returns once the answer has closed the dialog.
    AnswerNextModal([&](QDialog& dialog) {
      auto& form = static_cast<TFindReplaceForm&>(dialog);
      // Mode 1 is find without replace, and its form leaves the replace field null, so code shared
      // with mode 2 must test the pointer.
      EXPECT_EQ(form.edtReplace, nullptr);
      TypeOver(form.edtFind, QStringLiteral("cat"));
      if (c.matchCase) Click(form.chkMatchCase);
      if (c.wholeWord) Click(form.chkWholeWord);
      // Clicks once more than there are matches. The extra click must report the end, and the
      // check on errors.numbers keeps a selection left from the last match from being counted
      // twice.
      for (size_t i = 0; i <= c.starts.size(); ++i) {
        Click(form.btnFindNext);
        if (control->SelLength() == 3 && errors.numbers.empty()) starts.push_back(control->SelStart());
      }
      EXPECT_FALSE(form.lblResult->text().isEmpty());  // the last one found nothing
      return QDialog::Rejected;
    });
    // The call returns true although the dialog was rejected: the result says that it was shown,
    // not how it was closed.
    ASSERT_TRUE(control->FindDialog(1));
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(errors.numbers, std::vector<int>{kWpErrFindEnd});
  }
}

TEST(WpFind, ReplaceOneByOneAndReplaceAll) {
  auto control = ShownControl();
  control->SetSelText(QStringLiteral("red green red blue red"));
  control->SetSelStart(0);
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TFindReplaceForm&>(dialog);
    TypeOver(form.edtFind, QStringLiteral("red"));
    TypeOver(form.edtReplace, QStringLiteral("pink"));
    Click(form.btnFindNext);   // selects the first
    Click(form.btnReplace);    // replaces it, selects the second
    EXPECT_EQ(BodyText(*control), QStringLiteral("pink green red blue red"));
    EXPECT_EQ(control->SelText(), QStringLiteral("red"));
    return QDialog::Rejected;
  });
  ASSERT_TRUE(control->FindDialog(2));
  // What was replaced from the dialog can be undone like typed input.
  EXPECT_EQ(control->CanUndo(), kWpUndoInput);

  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TFindReplaceForm&>(dialog);
    TypeOver(form.edtFind, QStringLiteral("red"));
    TypeOver(form.edtReplace, QStringLiteral("redder"));
    // Two "red" are left, one of them still selected from the first dialog. As "redder" contains
    // "red", the count of 2 also shows that replaced text is not searched again.
    Click(form.btnReplaceAll);
    EXPECT_EQ(form.lblResult->text(), QStringLiteral("2 replaced."));
    return QDialog::Rejected;
  });
  ASSERT_TRUE(control->FindDialog(2));
  EXPECT_EQ(BodyText(*control), QStringLiteral("pink green redder blue redder"));
  // All of it is one step back.
  ASSERT_TRUE(control->Undo());
  EXPECT_EQ(BodyText(*control), QStringLiteral("pink green red blue red"));
}

TEST(WpFind, TheSelectionIsTheFirstSearchAndReadOnlyCannotReplace) {
  auto control = ShownControl();
  control->SetSelText(QStringLiteral("alpha beta"));
  control->SetSelStart(6);
  control->SetSelLength(4);
  // Read-only mode still lets the dialog open in its replace form, with both replace buttons
  // disabled.
  control->SetEditMode(1);
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TFindReplaceForm&>(dialog);
    // Caret 6 with length 4 covers "beta", which the dialog takes over as its search text.
    EXPECT_EQ(form.edtFind->text(), QStringLiteral("beta"));
    EXPECT_FALSE(form.btnReplace->isEnabled());
    EXPECT_FALSE(form.btnReplaceAll->isEnabled());
    return QDialog::Rejected;
  });
  ASSERT_TRUE(control->FindDialog(2));
  // An unknown mode returns false without opening a dialog. No answer is queued at this point, and
  // none may be left over afterwards.
  EXPECT_FALSE(control->FindDialog(3));
  EXPECT_EQ(ClearModalAnswers(), 0u);
}
