// The control's font, paragraph and tabs dialogs, filled in by typing and
// clicking as a user does.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "ControlInput.h"
#include "WpInput.h"
#include "documents/wp/FFont.h"
#include "documents/wp/FParagraph.h"
#include "documents/wp/FTabs.h"

TEST(WpFormatDialogs, FontDialogAppliesWhatWasChanged) {
  auto control = ShownControl();
  control->SetSelText(QStringLiteral("mixed words"));
  control->SetSelStart(0);
  control->SetSelLength(5);
  // Italic covers just "mixed", so the wider selection made next holds both italic and upright
  // text.
  control->SetFontItalic(1);
  control->SetSelLength(-1);
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TFontForm&>(dialog);
    EXPECT_FALSE(form.chkItalic->isChecked());  // not all of it
    // Size and bold are the two things changed here. The dialog has to apply these to the whole
    // selection and leave alone what nobody touched.
    TypeOver(form.cboSize->lineEdit(), QStringLiteral("20"));
    Click(form.chkBold);
    return QDialog::Accepted;
  });
  EXPECT_TRUE(control->FontDialog());
  EXPECT_EQ(control->FontSize(), 20);
  EXPECT_EQ(control->FontBold(), 1);
  // Places 1 and 2 lie inside "mixed". Had the dialog written its unchecked italic box back, this
  // would now be upright.
  control->SetSelStart(1);
  control->SetSelLength(2);
  EXPECT_EQ(control->FontItalic(), 1);  // untouched, so kept
  control->SetSelLength(-1);
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TFontForm&>(dialog);
    // The click switches the box, but a rejected dialog must return false and leave the text bold.
    Click(form.chkBold);
    return QDialog::Rejected;
  });
  EXPECT_FALSE(control->FontDialog());
  EXPECT_EQ(control->FontBold(), 1);
}

TEST(WpFormatDialogs, ParagraphDialogSetsAlignmentIndentsAndSpacing) {
  auto control = ShownControl();
  control->SetSelText(QStringLiteral("one\ntwo"));
  control->SetSelStart(0);
  control->SetSelLength(-1);
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TParagraphForm&>(dialog);
    EXPECT_EQ(form.edtIndentL->text(), QStringLiteral("0.00"));
    form.cboAlignment->setCurrentIndex(3);
    // The fields take centimetres and the control holds twips, 1440 to the inch of 2.54 cm. So 1
    // gives about 567, -0.5 about -283 and 0.2 about 113; the tolerance of 8 allows for rounding
    // on the way.
    TypeOver(form.edtIndentL, QStringLiteral("1"));
    TypeOver(form.edtIndentFL, QStringLiteral("-0.5"));
    TypeOver(form.edtSpaceAfter, QStringLiteral("0.2"));
    return QDialog::Accepted;
  });
  EXPECT_TRUE(control->ParagraphDialog());
  EXPECT_EQ(control->Alignment(), 3);
  EXPECT_NEAR(control->IndentL(), 567, 8);
  EXPECT_NEAR(control->IndentFL(), -283, 8);
  EXPECT_NEAR(control->SpaceAfter(), 113, 8);
  // The right indent was not typed over and must still be 0.
  EXPECT_EQ(control->IndentR(), 0);
  // Different paragraphs show empty fields, which change nothing.
  control->SetSelStart(0);
  // With the caret in the first paragraph, that one alone moves to 1134 twips while the second
  // keeps about 567. A selection over both has no common value: the field comes up empty and
  // IndentL gives -1, also after OK.
  control->SetIndentL(1134);
  control->SetSelLength(-1);
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TParagraphForm&>(dialog);
    EXPECT_EQ(form.edtIndentL->text(), QString());
    return QDialog::Accepted;
  });
  EXPECT_TRUE(control->ParagraphDialog());
  EXPECT_EQ(control->IndentL(), -1);
}

TEST(WpFormatDialogs, TabsDialogSetsAndClearsStops) {
  auto control = ShownControl();
  control->SetSelText(QStringLiteral("a\tb"));
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TTabsForm&>(dialog);
    // The stops are typed out of order and the 2 twice. The list sorts them to 1, 2, 3, so row 1
    // is the stop at 2 cm, and clearing it leaves 567 and 1701 twips.
    for (const char* at : {"3", "1", "2", "2"}) {
      TypeOver(form.edtPosition, QString::fromLatin1(at));
      Click(form.btnSet);
    }
    EXPECT_EQ(form.lstStops->count(), 3);  // the same stop once
    form.lstStops->setCurrentRow(1);
    Click(form.btnClear);
    return QDialog::Accepted;
  });
  EXPECT_TRUE(control->TabDialog());
  EXPECT_EQ(control->TabStops(), (QList<int>{567, 1701}));
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TTabsForm&>(dialog);
    // The stored 567 twips are shown as centimetres again, so reopening the dialog does not shift
    // a stop.
    EXPECT_EQ(form.lstStops->item(0)->text(), QStringLiteral("1.00"));
    Click(form.btnClearAll);
    return QDialog::Accepted;
  });
  EXPECT_TRUE(control->TabDialog());
  EXPECT_TRUE(control->TabStops().isEmpty());
}
