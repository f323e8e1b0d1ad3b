// The control's table attributes, bullets and numbering, and styles
// dialogs, filled in by typing and clicking.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>

#include "ControlInput.h"
#include "WpInput.h"
#include "WpTestSupport.h"
#include "documents/wp/FListAttributes.h"
#include "documents/wp/FStyles.h"
#include "documents/wp/FTableAttributes.h"
#include "ui/rtf/RtfProperties.h"

// Drives the control's modal dialogs from inside: each test queues a function with
// AnswerNextModal, then calls the dialog method, which runs that function on the open form. The
// function fills in the fields and returns Accepted or Rejected, and the test then reads the
// result back from the control or its document. The queueing has to come first, because the dialog
// call does not return until the form is closed.
TEST(WpMoreDialogs, TableAttributesOfTheTableAtTheCaret) {
  auto control = ShownControl();
  // No answer is queued for this call: without a table it has to return false by itself, with no
  // form to close.
  EXPECT_FALSE(control->TableAttributesDialog());  // no table at the caret
  ASSERT_TRUE(control->TableInsert(2, 2, -1, 10));
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TTableAttributesForm&>(dialog);
    EXPECT_EQ(form.edtBorder->text(), QStringLiteral("0.00"));
    TypeOver(form.edtBorder, QStringLiteral("0.05"));
    TypeOver(form.edtPadding, QStringLiteral("0.1"));
    form.spnWidth->setValue(60);
    form.cboShading->setCurrentIndex(1);
    return QDialog::Accepted;
  });
  EXPECT_TRUE(control->TableAttributesDialog());
  TTableLook look;
  ASSERT_TRUE(control->TableLook(look));
  // At 567 twips a centimetre, the typed 0.05 is 28.35 twips and 0.1 is 56.7, so a tolerance of 2
  // accepts the value cut or rounded.
  EXPECT_NEAR(look.BorderWidth, 28, 2);
  EXPECT_NEAR(look.Padding, 57, 2);
  EXPECT_EQ(look.WidthPercent, 60);
  EXPECT_EQ(look.Shading, 0xE0E0E0);
  EXPECT_EQ(control->CanUndo(), kWpUndoFormatting);
  // Cancel leaves it.
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TTableAttributesForm&>(dialog);
    // The shading is changed before the form is rejected, so a form that wrote to the table at
    // once, and not on acceptance, would fail the check below.
    form.cboShading->setCurrentIndex(0);
    return QDialog::Rejected;
  });
  EXPECT_FALSE(control->TableAttributesDialog());
  ASSERT_TRUE(control->TableLook(look));
  EXPECT_EQ(look.Shading, 0xE0E0E0);
}

TEST(WpMoreDialogs, BulletsAndNumberingMakeTheSelectionAList) {
  auto control = ShownControl();
  control->SetSelText(QStringLiteral("one\ntwo"));
  control->SetSelStart(0);
  // A length of -1 reaches from the start to the end of the text, so both paragraphs are selected;
  // the list's count of 2 further down depends on it.
  control->SetSelLength(-1);
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TListAttributesForm&>(dialog);
    // The number format can be chosen only once the kind is a numbered list, so the kind has to be
    // set before the format.
    EXPECT_FALSE(form.cboFormat->isEnabled());
    form.cboKind->setCurrentIndex(1);
    EXPECT_TRUE(form.cboFormat->isEnabled());
    form.cboFormat->setCurrentIndex(4);  // I.
    form.spnLevel->setValue(2);
    return QDialog::Accepted;
  });
  EXPECT_TRUE(control->ListAttributesDialog());
  EXPECT_EQ(control->ListType(), kWpListNumbered);
  // The format's index in the box and the attribute's value are separate numberings: index 4 reads
  // back as 7, and the document's own list style confirms it is upper Roman. Attribute 3 is the
  // level typed in the form, 2.
  EXPECT_EQ(control->NumberingAttribute(1), 7);
  EXPECT_EQ(control->NumberingAttribute(3), 2);
  QTextList* list = control->Document().Body()->begin().textList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->format().style(), QTextListFormat::ListUpperRoman);
  // Two items in the one list: the paragraphs joined the same list and did not get one each, which
  // would start the numbering again.
  EXPECT_EQ(list->count(), 2);
}

TEST(WpMoreDialogs, StylesNewModifyApplyDeleteAndTheFile) {
  auto control = ShownControl();
  control->SetSelText(QStringLiteral("Title\nbody one\nbody two"));
  control->SetSelStart(0);
  control->SetFontBold(1);
  control->SetSelStart(0);
  control->SetSelLength(5);
  control->SetFontBold(1);
  control->SetAlignment(2);
  // The selection is closed but the caret stays in the title, and that paragraph's look and text
  // are what the new style is taken from.
  control->SetSelLength(0);
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TStylesForm&>(dialog);
    EXPECT_EQ(form.lstStyles->count(), 0);
    EXPECT_FALSE(form.btnApply->isEnabled());
    // The name is typed before the click because the button makes the style under the name in this
    // field.
    TypeOver(form.edtName, QStringLiteral("Heading"));
    Click(form.btnNew);
    EXPECT_EQ(form.lstStyles->count(), 1);
    EXPECT_EQ(form.lstStyles->currentItem()->text(), QStringLiteral("Heading"));
    return QDialog::Accepted;
  });
  EXPECT_TRUE(control->StyleDialog());
  EXPECT_EQ(control->StyleNames(), QStringList{QStringLiteral("Heading")});
  EXPECT_EQ(control->StyleOfSelection(), QStringLiteral("Heading"));

  // Applied to the third paragraph: centred and bold like the title.
  QTextDocument* body = control->Document().Body();
  control->SetSelStart(body->findBlockByNumber(2).position());
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TStylesForm&>(dialog);
    form.lstStyles->setCurrentRow(0);
    Click(form.btnApply);
    return QDialog::Accepted;
  });
  EXPECT_TRUE(control->StyleDialog());
  EXPECT_EQ(control->Alignment(), 2);
  // Three characters of the paragraph are selected so that the bold is read from its text;
  // applying the style has to change the characters as well as the alignment.
  control->SetSelLength(3);
  EXPECT_EQ(control->FontBold(), 1);

  // Modified to the right: both paragraphs of the style follow.
  control->SetSelLength(0);
  control->SetAlignment(1);
  // The style takes over the look of the caret's paragraph, the third one, now aligned right. The
  // name is found whatever its case: "heading" changes "Heading".
  ASSERT_TRUE(control->StyleModify(QStringLiteral("heading")));
  // The alignment is a set of flags, so the right bit is tested on its own. The first paragraph
  // was not touched directly and can only have changed through the style.
  EXPECT_TRUE(body->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignRight);
  // The second paragraph never had the style, so it carries no style name and stays out of the
  // change.
  EXPECT_EQ(body->findBlockByNumber(1).blockFormat().stringProperty(kRtfStyleName), QString());

  // The style goes through our RTF and comes back.
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("styles.rtf"));
  ASSERT_TRUE(control->Save(path, 0, kWpFormatRtf));
  EXPECT_TRUE(ReadBytes(path).contains("Heading"));
  TTXTextControl reader;
  ASSERT_TRUE(reader.Load(path, 0, kWpFormatRtf));
  EXPECT_EQ(reader.StyleNames(), QStringList{QStringLiteral("Heading")});
  // After a load the caret is at the start, so this reads the style of the title paragraph.
  EXPECT_EQ(reader.StyleOfSelection(), QStringLiteral("Heading"));

  // Deleted: the paragraphs keep their look, without the style.
  EXPECT_FALSE(control->StyleNew(QStringLiteral("HEADING")));  // the name is taken
  ASSERT_TRUE(control->StyleDelete(QStringLiteral("Heading")));
  EXPECT_TRUE(control->StyleNames().isEmpty());
  // Deleting takes the style's name off the paragraph, while the alignment to the right that came
  // with the change above stays as the paragraph's own.
  EXPECT_EQ(body->findBlockByNumber(0).blockFormat().stringProperty(kRtfStyleName), QString());
  control->SetSelStart(0);
  EXPECT_EQ(control->Alignment(), 1);
}
