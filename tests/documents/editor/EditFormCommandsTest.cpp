// The editor frame's commands driven as a user drives them: keys into the
// text, clicks on the menu bar's menus, dialogs filled in and closed with
// their buttons through scripted answers; results read from the control,
// the frame's field list, the stand-in window and printed PDFs.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <QClipboard>
#include <QColorDialog>
#include <algorithm>
#include <QGuiApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include "EditorHost.h"
#include "core/ErrorRec.h"
#include "documents/FInsertLink.h"
#include "documents/wp/FInsertTable.h"
#include "documents/wp/FPageSetup.h"
#include "documents/wp/WpDocument.h"
#include "ui/forms/FileDialogs.h"
#include "wp/PdfOracle.h"

namespace {

// Colours keep red in the lowest byte and blue in the highest, the reverse of HTML order: 0xFF0000
// is blue here and 0x0000FF is red.
constexpr int kBlue = 0xFF0000;

// Fills the link dialog: the linked text (when editable) and the address,
// then OK.
void AnswerLinkDialog(const QString& text, const QString& url, QString* caption = nullptr) {
  // The answer runs later, when the dialog opens, so it holds copies of its arguments. The caption
  // is copied as a pointer only: the caller's string must still exist when the dialog comes. A
  // null address leaves the dialog's address as it was offered, while an empty one would be typed.
  AnswerNextModal([=](QDialog& dialog) {
    auto& form = static_cast<TInsertLinkForm&>(dialog);
    if (caption) *caption = form.windowTitle();
    if (!form.editText->isReadOnly()) TypeInto(form.editText, text);
    if (!url.isNull()) TypeInto(form.cboLink->lineEdit(), url);
    ClickOn(form.btnOK);
    // The form's own result is handed back instead of a fixed Accepted, so an OK that the form
    // turns down is seen as such.
    return int(form.result());
  });
}

// The format of the characters of the field, read by selecting them.
struct TFieldLook {
  // -2 means not read yet. It differs from -1, which the control gives for a selection of mixed
  // colours.
  int Color = -2, Underline = -2;
};
// Selecting is how the control is asked for a format, so the caret is moved and put back
// afterwards. The length of an earlier selection is not restored.
TFieldLook LookOf(TTXTextControl& tx, const TDocField& field) {
  const int start = tx.SelStart();
  // A field counts its characters from 1 with End included, while the selection counts from 0. A
  // field from 1 to 13 is therefore selected with start 0 and length 13.
  tx.SetSelStart(field.Start - 1);
  tx.SetSelLength(field.End - field.Start + 1);
  TFieldLook look{tx.ForeColor(), tx.FontUnderline()};
  tx.SetSelLength(0);
  tx.SetSelStart(start);
  return look;
}

QString FieldText(TTXTextControl& tx, const TDocField& field) {
  // The same conversion for the plain text: after "Intro " the field "See X" runs from 7 to 11,
  // which gives mid(6, 5).
  return tx.Document().Body()->toPlainText().mid(field.Start - 1, field.End - field.Start + 1);
}

// Errors reported on this thread while it lives.
struct TReportedErrors {
  // The handler keeps a pointer to this object, so the object must stay where it was made. The
  // destructor sets no handler instead of bringing back an earlier one, so keep only one alive on
  // a thread at a time.
  TReportedErrors() { SetThreadErrorHandler([this](const TDoErrorRec& rec) { Records.push_back(rec); }); }
  ~TReportedErrors() { SetThreadErrorHandler(nullptr); }
  std::vector<TDoErrorRec> Records;
};

class EditFormCommands : public testing::Test {
 protected:
  // An answer left over means that a dialog the test counted on never opened. This check is what
  // proves the dialog came in tests that do not look at it otherwise.
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used"; }
};

// The frame's prints go to the PDF file `name` in the host's folder; its path.
QString PrintToPdf(TEditorHost& host, QPrinter& printer, const char* name) {
  // The frame is given the address of the printer, so the caller must keep it alive while the
  // frame prints. Setting another output file on the same printer later sends the next job there.
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = host.Dir.filePath(name);
  printer.setOutputFileName(pdf);
  host.Frame->SetPrinter(&printer);
  return pdf;
}

}  // namespace

TEST_F(EditFormCommands, HyperlinkInsertsTheDialogsTextAsABlueUnderlinedField) {
  TEditorHost host;
  host.Type("Intro ");
  QString caption;
  // The answer is queued before the key is pressed, because the dialog runs inside the press and
  // control returns only after it has closed. The other tests here keep the same order.
  AnswerLinkDialog("See X", "http://a.test", &caption);
  host.Press(Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(caption, "Insert Hyperlink");
  ASSERT_EQ(host.Frame->Fields().size(), 1u);
  // A copy, so the values stay usable whatever later commands do to the frame's list.
  const TDocField field = host.Frame->Fields().front();
  EXPECT_EQ(FieldText(host.TX(), field), "See X");
  EXPECT_EQ(host.TX().FieldType(field.Id), kFieldHyperlink);
  EXPECT_EQ(host.TX().FieldData(field.Id), "http://a.test");
  EXPECT_EQ(host.Frame->GetFieldText(field.Id), "http://a.test");
  const TFieldLook look = LookOf(host.TX(), field);
  EXPECT_EQ(look.Color, kBlue);
  EXPECT_EQ(look.Underline, 1);
  EXPECT_TRUE(host.Frame->Modified());

  // Inside a link no new link starts, unless text is selected.
  host.TX().SetSelStart(field.Start);
  // Start counts from 1 and the caret from 0, so a caret at Start stands after the field's first
  // character, here between "S" and "e", and is inside the link.
  EXPECT_FALSE(ShownItemState(*host.Frame, {"&Insert", "&Hyperlink..."}).Enabled);
  EXPECT_FALSE(ShownItemState(*host.Frame, {"&Insert", "Window Link", "&Snippets Tab..."}).Enabled);
  EXPECT_TRUE(ShownItemState(*host.Frame, {"&Edit", "U&nlink"}).Visible);
  host.TX().SetSelLength(2);
  EXPECT_TRUE(ShownItemState(*host.Frame, {"&Insert", "&Hyperlink..."}).Enabled);

  // The address prompt alone inserts nothing.
  const QString before = host.TX().Document().Body()->toPlainText();
  // End drops the selection and puts the caret behind the link, where a new one may start again.
  // That the dialog does open there is checked by TearDown, since its answer must be used.
  host.Press(Qt::Key_End);
  AnswerLinkDialog("See Y", QString());
  host.Press(Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(host.TX().Document().Body()->toPlainText(), before);
  EXPECT_EQ(host.Frame->Fields().size(), 1u);
}

TEST_F(EditFormCommands, HyperlinkOverASelectionCrossingTwoFieldsWidensItAndLeavesOneField) {
  TEditorHost host;
  host.Type("one two three");
  // Two links made through the menu: over "one" and over "three".
  const auto linkWord = [&](int from, int length, const QString& url) {
    // The selected word becomes the link's text, so no text is given to the dialog.
    host.TX().SetSelStart(from);
    host.TX().SetSelLength(length);
    AnswerLinkDialog({}, url);
    // An ASSERT inside a lambda leaves only the lambda, not the test. The count of fields after
    // both calls is what stops the test if a link was not made.
    ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Insert", "&Hyperlink..."}));
  };
  // In "one two three" the word "one" starts at 0 with length 3, and "three" at 8 with length 5.
  linkWord(0, 3, "http://one.test");
  linkWord(8, 5, "http://three.test");
  ASSERT_EQ(host.Frame->Fields().size(), 2u);

  // From inside "one" to inside "three", with the keys.
  host.FocusText();
  host.Press(Qt::Key_Home);
  host.Press(Qt::Key_Right);
  // Home and Right put the caret at 1, and nine more steps take the selection to 10. It covers "ne
  // two th", so both links are cut in the middle.
  for (int i = 0; i < 9; ++i) host.Press(Qt::Key_Right, Qt::ShiftModifier);
  QString shownText;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TInsertLinkForm&>(dialog);
    shownText = form.editText->text();
    // With fields in the selection the text cannot be edited in the dialog, only the address.
    EXPECT_TRUE(form.editText->isReadOnly());
    TypeInto(form.cboLink->lineEdit(), "http://all.test");
    ClickOn(form.btnOK);
    return int(form.result());
  });
  host.Press(Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(shownText, "one two three");
  EXPECT_EQ(host.TX().Document().Body()->toPlainText(), "one two three");
  ASSERT_EQ(host.Frame->Fields().size(), 1u);
  const TDocField field = host.Frame->Fields().front();
  // The selection 1 to 10 was widened to the whole of both links, 0 to 13, which is 1 to 13 in the
  // field's own count. The two old fields are gone, otherwise the list would hold more than one.
  EXPECT_EQ(field.Start, 1);
  EXPECT_EQ(field.End, 13);
  EXPECT_EQ(host.TX().FieldData(field.Id), "http://all.test");
}

TEST_F(EditFormCommands, WindowLinksCarryTheirKindAndTipAndUnlinkKeepsTheText) {
  TEditorHost host;
  struct TCase {
    QStringList Path;
    int Kind;
    const char* DialogCaption;
    const char* Tip;
  } cases[] = {
      {{"&Insert", "Window Link", "Roamrecorder &Tours..."}, 9, "Insert Project Tours Link", "Click to view project tours"},
      {{"&Insert", "Window Link", "Roamrecorder &Contents..."}, 10, "Insert Project Contents Link",
       "Click to view project contents"},
      {{"&Insert", "Window Link", "&Snippets Tab..."}, 11, "Insert Project Snippets Link",
       "Click to view project snippets"},
      {{"&Insert", "Window Link", "&Resources Tab..."}, 12, "Insert Project Resources Link",
       "Click to view project resources"},
  };
  for (const TCase& c : cases) {
    // Each link gets a paragraph of its own. Typing Return at the very end also takes the caret
    // away from the link before it, where the link items would be greyed.
    host.FocusText();
    host.Press(Qt::Key_End, Qt::ControlModifier);
    host.Press(Qt::Key_Return);
    QString caption, target;
    AnswerNextModal([&](QDialog& dialog) {
      auto& form = static_cast<TInsertLinkForm&>(dialog);
      caption = form.windowTitle();
      target = form.lblLink->isVisible() ? form.lblLink->text() : QString();
      // The kind is part of the text, so each link can be told from the others, as the check for
      // "link 12" does further down.
      TypeInto(form.editText, QString("link %1").arg(c.Kind));
      ClickOn(form.btnOK);
      return int(form.result());
    });
    ASSERT_TRUE(ClickMenuPath(*host.Frame, c.Path)) << c.Kind;
    EXPECT_EQ(caption, c.DialogCaption);
    // The new field is the current one right after the dialog, so its id is read before the caret
    // moves on.
    const int id = host.TX().FieldCurrent();
    EXPECT_EQ(host.TX().FieldType(id), kFieldProjectLink);
    EXPECT_EQ(host.TX().FieldData(id), QString::number(c.Kind));
    EXPECT_EQ(host.TX().FieldTarget(id), "") << "no target";
    EXPECT_EQ(host.Frame->GetFieldText(id), c.Tip);
  }
  EXPECT_EQ(host.Frame->Fields().size(), 4u);

  // Unlink the last one from the context menu's item: black, plain, text kept.
  const TDocField last = host.Frame->Fields().back();
  host.TX().SetSelStart(last.Start);
  ASSERT_EQ(host.TX().FieldAtInputPos(), last.Id);
  // The signal is sent by hand in place of opening the menu. The frame sets which items are shown
  // when the menu is about to open, so their state must not be read before this.
  Q_EMIT host.Frame->menuEdit->aboutToShow();
  QAction* unlink = host.Frame->EditMenuItem("&Unlink");
  ASSERT_TRUE(unlink->isVisible());
  unlink->trigger();
  EXPECT_EQ(host.Frame->Fields().size(), 3u);
  EXPECT_EQ(host.TX().FieldType(last.Id), 0);
  EXPECT_TRUE(host.TX().Document().Body()->toPlainText().endsWith("link 12"));
  // The copied positions still fit, because unlinking removes the field and leaves its characters
  // where they were.
  const TFieldLook look = LookOf(host.TX(), last);
  EXPECT_EQ(look.Color, 0);
  EXPECT_EQ(look.Underline, 0);

  // Link properties of a kind that is no link kind do nothing.
  const TDocField first = host.Frame->Fields().front();
  // The link kinds used above are 9 to 12, so 7 is none of them. No answer is queued, since no
  // dialog is expected to open.
  host.TX().SetFieldData(first.Id, "7");
  host.TX().SetSelStart(first.Start);
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Edit", "&Link Properties..."}));
  EXPECT_EQ(host.TX().FieldData(first.Id), "7");
}

TEST_F(EditFormCommands, KeysReachTheMenuAndTheFormats) {
  TEditorHost host;
  int pastes = 0;
  // The hook inserts nothing and only counts, so both paste keys can be tried without changing the
  // text.
  host.Frame->OnPaste = [&](TEditForm*) { ++pastes; };

  host.Press(Qt::Key_Insert);
  EXPECT_EQ(host.TX().InsertionMode(), 0) << "overwrite";
  host.Press(Qt::Key_Insert);
  EXPECT_NE(host.TX().InsertionMode(), 0);

  host.Type("word");
  // Shift+Home selects the typed word, so the three format keys act on it and not just on the next
  // typing.
  host.Press(Qt::Key_Home, Qt::ShiftModifier);
  host.Press(Qt::Key_B, Qt::ControlModifier);
  host.Press(Qt::Key_I, Qt::ControlModifier);
  host.Press(Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(host.TX().FontBold(), 1);
  EXPECT_EQ(host.TX().FontItalic(), 1);
  EXPECT_EQ(host.TX().FontUnderline(), 1);
  EXPECT_EQ(host.TX().Document().Body()->toPlainText(), "word") << "no control characters typed";
  // The same key takes the format off again when the whole selection already has it.
  host.Press(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(host.TX().FontBold(), 0);

  QGuiApplication::clipboard()->setText("clip");
  host.Press(Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(pastes, 1);
  host.Press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(pastes, 2) << "the host decides what a paste inserts";

  // The save goes to the host, which counts it and writes the file. Modified is cleared because
  // the host answered that it worked.
  host.Press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(host.Saves, 1);
  EXPECT_FALSE(host.Frame->Modified());
  EXPECT_TRUE(QFile::exists(host.SavedFile));

  host.Press(Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(host.Imports, 1);

  bool printDialogCame = false;
  // The answer only notes what kind of dialog came and then rejects it, so nothing is printed.
  AnswerNextModal([&](QDialog& dialog) {
    printDialogCame = qobject_cast<QPrintDialog*>(&dialog) != nullptr;
    return int(QDialog::Rejected);
  });
  host.Press(Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(printDialogCame);
}

TEST_F(EditFormCommands, CloseWithChangesAsksTheQuestionOfTheDocumentsKind) {
  TEditorHost host;
  EXPECT_TRUE(host.Frame->FormCloseQuery(true)) << "nothing asked without changes";
  host.Type("change");
  ASSERT_TRUE(host.Frame->Modified());

  // A row gives the answer and what must follow from it. Cancel keeps the document and its
  // changes, No closes and drops the changes without a save, and Yes closes only when the save
  // worked.
  struct TCase {
    bool Resource;
    int Answer;
    const char* Question;
    bool CanClose, ModifiedAfter;
    int Saves;
    bool SaveWorks = true;
  } cases[] = {
      {true, QMessageBox::Cancel, "Save \"Report.txw\" back to project resources?", false, true, 0},
      {false, QMessageBox::Cancel, "Save changes to project document 'Report.txw'?", false, true, 0},
      {false, QMessageBox::No, "Save changes to project document 'Report.txw'?", true, false, 0},
      {true, QMessageBox::Yes, "Save \"Report.txw\" back to project resources?", true, false, 1},
      // A save that fails keeps the document and its changes open.
      {true, QMessageBox::Yes, "Save \"Report.txw\" back to project resources?", false, true, 1, false},
  };
  for (const TCase& c : cases) {
    // The round before may have cleared Modified or counted a save, so each row starts from a
    // changed document and a count of 0.
    host.Frame->SetModified(true);
    host.Saves = 0;
    host.SaveAnswer = c.SaveWorks;
    host.Frame->IsResource = c.Resource;
    std::string question;
    bool hadCancel = false;
    AnswerNextModal([&](QDialog& box) {
      auto& message = static_cast<QMessageBox&>(box);
      question = message.text().toStdString();
      hadCancel = message.button(QMessageBox::Cancel) != nullptr;
      // The button is really clicked, and its value is returned as well, so the frame sees the
      // same answer either way.
      QTest::mouseClick(message.button(static_cast<QMessageBox::StandardButton>(c.Answer)), Qt::LeftButton);
      return c.Answer;
    });
    EXPECT_EQ(host.Frame->FormCloseQuery(true), c.CanClose) << c.Question;
    EXPECT_EQ(question, c.Question);
    EXPECT_TRUE(hadCancel);
    EXPECT_EQ(host.Frame->Modified(), c.ModifiedAfter) << c.Question;
    EXPECT_EQ(host.Saves, c.Saves) << c.Question;
  }
  // Without the choice to cancel, only Yes and No.
  host.Frame->SetModified(true);
  // Starts true, so only a question that was really asked without a Cancel button can turn it
  // false.
  bool hadCancel = true;
  AnswerNextModal([&](QDialog& box) {
    hadCancel = static_cast<QMessageBox&>(box).button(QMessageBox::Cancel) != nullptr;
    return int(QMessageBox::No);
  });
  EXPECT_TRUE(host.Frame->FormCloseQuery(false));
  EXPECT_FALSE(hadCancel);
  // Nor can a save that fails keep it open then.
  host.Frame->SetModified(true);
  host.SaveAnswer = false;
  // The same Yes with a failing save kept the document open in the table above. Here the caller
  // does not allow a cancel, so the frame lets the close go on.
  AnswerNextModal([](QDialog&) { return int(QMessageBox::Yes); });
  EXPECT_TRUE(host.Frame->FormCloseQuery(false));
  host.SaveAnswer = true;

  // File > Close hands the tab to the host.
  QObject tab;
  QObject* closed = nullptr;
  // The frame does not close itself: it passes the tab it was given to OnClose. The test compares
  // the addresses to see that it is the same object.
  host.Frame->SetTabSheet(&tab);
  host.Frame->OnClose = [&](QObject* sheet) { closed = sheet; };
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&File", "&Close"}));
  EXPECT_EQ(closed, &tab);
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&File", "Save &As...", "Project &Document"}));
  EXPECT_EQ(host.SaveAsKinds, std::vector<int>({sakProjectDocument}));
}

TEST_F(EditFormCommands, TextColorBlackAndBackgroundAreApplied) {
  TEditorHost host;
  host.Type("colour");
  host.TX().SetSelStart(0);
  host.TX().SetSelLength(-1);
  // The text is made red first, so that black afterwards is a change and not the colour it had
  // from the start.
  host.TX().SetForeColor(0x0000FF);
  // The queued answer keeps only the pointer to the colour's text. That works for string literals,
  // which last as long as the program.
  const auto answerColor = [](const char* html) {
    AnswerNextModal([html](QDialog& dialog) {
      // The dialog offers no names for its parts, so the field for the HTML colour is found by its
      // leading "#". Tab leaves the field, which ends the editing before OK is pressed.
      for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (edit->text().startsWith('#')) {
          TypeInto(edit, html);
          QTest::keyClick(edit, Qt::Key_Tab);
        }
      for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "OK" || button->text() == "&OK") ClickOn(button);
      return int(dialog.result());
    });
  };
  answerColor("#000000");
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Format", "&Text Color..."}));
  // Black has the value 0, so code that takes 0 for "no colour" would leave the text red.
  EXPECT_EQ(host.TX().ForeColor(), 0) << "black goes back on";
  answerColor("#ffff00");
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Format", "Text &Background Color..."}));
  // Yellow is #ffff00 in HTML, with red and green full and blue empty. With red in the lowest byte
  // this becomes 0x00FFFF.
  EXPECT_EQ(host.TX().TextBkColor(), 0x00FFFF);
}

TEST_F(EditFormCommands, ListCharactersLevelsHeaderAndFooter) {
  TEditorHost host;
  host.Type("item");
  // Outside a list the levels are greyed: there is no level to change.
  EXPECT_FALSE(ClickMenuPath(*host.Frame, {"&Format", "&Bullets and Numbering", "&Increase level"}));
  EXPECT_FALSE(ClickMenuPath(*host.Frame, {"&Format", "&Bullets and Numbering", "&Decrease level"}));
  EXPECT_EQ(host.TX().ListType(), kWpListNone);

  // The formats do not follow the order of the menu: the capital Roman numbers are 7 and the small
  // ones 6. The shown number is checked too, so a right format that is drawn wrongly also fails.
  struct TCase {
    const char* Caption;
    int Format;
    const char* Shown;  // the first item's number as the page shows it
  } numbered[] = {{"1, 2, 3", 3, "1."},
                  {"a, b, c", 4, "a."},
                  {"A, B, C", 5, "A."},
                  {"I, II, III, IV", 7, "I."},
                  {"i, ii, iii, iv", 6, "i."}};
  // Finds the first paragraph that belongs to a list and asks the list for its number. The text is
  // empty when no paragraph is in a list.
  const auto shownNumber = [&host] {
    for (QTextBlock block = host.TX().Document().Body()->begin(); block.isValid(); block = block.next())
      if (QTextList* list = block.textList()) return list->itemText(block).toStdString();
    return std::string();
  };
  for (const TCase& c : numbered) {
    ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Format", "&Bullets and Numbering", c.Caption})) << c.Caption;
    EXPECT_EQ(host.TX().ListType(), kWpListNumbered) << c.Caption;
    EXPECT_EQ(host.TX().NumberingAttribute(1), c.Format) << c.Caption;
    EXPECT_EQ(shownNumber(), c.Shown) << c.Caption;
  }
  // Attribute 3 is the level, which Tab raises by one and the menu lowers again. Attributes 9 and
  // 4 are the text position and the indent.
  const int level = host.TX().NumberingAttribute(3);
  const int textPos = host.TX().NumberingAttribute(9), indent = host.TX().NumberingAttribute(4);
  host.FocusText();
  host.Press(Qt::Key_Tab);
  EXPECT_EQ(host.TX().NumberingAttribute(3), level + 1);
  // A deeper level may move both positions, but the space between number and text has to stay the
  // same.
  EXPECT_EQ(host.TX().NumberingAttribute(9) - host.TX().NumberingAttribute(4), textPos - indent);
  EXPECT_EQ(host.TX().Document().Body()->toPlainText(), "item") << "Tab in a list changes the level";
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Format", "&Bullets and Numbering", "&Decrease level"}));
  EXPECT_EQ(host.TX().NumberingAttribute(3), level);
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Format", "&Bullets and Numbering", "Bullets"}));
  EXPECT_EQ(host.TX().ListType(), kWpListBullet);

  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Insert", "&Header"}));
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Insert", "&Footer"}));
  // The header is still there after the footer was added: the two are separate bits of one value.
  EXPECT_EQ(host.TX().HeaderFooter(), kHeaderBit | kFooterBit);
  EXPECT_EQ(host.TX().Document().Header()->toPlainText(), "<add header here>");
  EXPECT_EQ(host.TX().Document().Footer()->toPlainText(), "<add footer here>");
  EXPECT_TRUE(ShownItemState(*host.Frame, {"&Insert", "&Header"}).Checked);
  // The item works as a switch. A second click takes the header away and leaves the footer's bit
  // alone.
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Insert", "&Header"}));
  EXPECT_EQ(host.TX().HeaderFooter(), kFooterBit);
  EXPECT_FALSE(ShownItemState(*host.Frame, {"&Insert", "&Header"}).Checked);
}

// Whether the selection holds every cell of the table and nothing after it
// (the control counts a table's own boundary as one more position).
::testing::AssertionResult SelectsWholeTable(TTXTextControl& tx, int table) {
  // The range goes from the first selected position up to, but not including, `to`.
  const int from = tx.SelStart(), to = from + tx.SelLength();
  for (int row = 1; row <= tx.TableRows(table); ++row)
    for (int column = 1; column <= tx.TableColumns(table); ++column) {
      // Cell starts count from 1 and the selection from 0. A cell with start 1 and length 2
      // therefore fills 0 to 2 and needs a selection that reaches at least 2.
      const int cell = tx.TableCellStart(table, row, column) - 1;
      if (cell < from || cell + tx.TableCellLength(table, row, column) > to)
        return ::testing::AssertionFailure() << "cell " << row << "," << column << " outside " << from << ".." << to;
    }
  // This looks for the word that the test below types under its table. A document without that
  // word passes this step.
  if (tx.SelText().contains("After")) return ::testing::AssertionFailure() << "the text after the table is selected";
  return ::testing::AssertionSuccess();
}

// A table in the footer (a new footer takes the input) is selected by its
// rows and as a whole as one in the body is.
TEST_F(EditFormCommands, ATableInTheFooterIsSelectedAsOneInTheBody) {
  TEditorHost host;
  host.Type("Body");
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Insert", "&Footer"}));
  ASSERT_TRUE(host.TX().TableInsert(2, 2, -1, 0));
  // The table is looked up by the caret, so a value other than 0 also shows that the input is in
  // the footer's table and not in the body.
  const int table = host.TX().TableAtInputPos();
  ASSERT_NE(table, 0) << "the input is in the footer's table";
  host.Type("ab");
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Table", "&Select", "&Row"}));
  EXPECT_TRUE(host.TX().SelText().contains("ab")) << host.TX().SelText().toStdString();
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Table", "&Select", "&Table"}));
  EXPECT_TRUE(SelectsWholeTable(host.TX(), table));
}

TEST_F(EditFormCommands, TablesInsertedThroughTheDialogAndSelected) {
  TEditorHost host;
  // Return leaves an empty line above "After", and Ctrl+Home goes back to it. The table is then
  // made in front of the text, so a selection that runs too far would take in "After".
  host.Press(Qt::Key_Return);
  host.Type("After");
  host.Press(Qt::Key_Home, Qt::ControlModifier);
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TInsertTabForm&>(dialog);
    // Two columns and rows that differ, 3 and 2, would show if the dialog or the frame mixed them
    // up.
    TypeInto(form.cboCol->lineEdit(), "3");
    TypeInto(form.cboRow->lineEdit(), "2");
    ClickOn(form.btnOK);
    return int(form.result());
  });
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Table", "&Insert", "&Table..."}));
  const int table = host.TX().TableAtInputPos();
  ASSERT_NE(table, 0);
  EXPECT_EQ(host.TX().TableRows(table), 2);
  EXPECT_EQ(host.TX().TableColumns(table), 3);

  // Empty cells: still one position each.
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Table", "&Select", "&Table"}));
  EXPECT_TRUE(SelectsWholeTable(host.TX(), table));
  host.TX().SetSelStart(host.TX().TableCellStart(table, 2, 2) - 1);
  host.Type("cd");
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Table", "&Select", "&Cell"}));
  EXPECT_EQ(host.TX().SelText(), "cd");
  host.TX().SetSelStart(host.TX().TableCellStart(table, 2, 1) - 1);
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Table", "&Select", "&Row"}));
  EXPECT_EQ(host.TX().SelStart(), host.TX().TableCellStart(table, 2, 1) - 1);
  // The middle cell holds "cd" and its neighbours are empty. A larger value would mean that the
  // selection ran on past the row.
  EXPECT_EQ(host.TX().SelLength(), 4) << "the row's three cells, not the text after the table";

  // Typed cells: the whole table, then deleted.
  host.TX().SetSelStart(host.TX().TableCellStart(table, 1, 1) - 1);
  host.Type("ab");
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Table", "&Select", "&Table"}));
  EXPECT_TRUE(SelectsWholeTable(host.TX(), table));
  EXPECT_TRUE(host.TX().SelText().contains("ab"));
  // One caret position in the table is enough for the delete command, so the selection made above
  // is dropped first.
  host.TX().SetSelStart(host.TX().TableCellStart(table, 1, 1) - 1);
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Table", "&Delete", "&Table"}));
  EXPECT_EQ(host.TX().TableAtInputPos(), 0);
  EXPECT_EQ(host.TX().Document().Body()->toPlainText().trimmed(), "After");
}

TEST_F(EditFormCommands, PageSetupLetterLandscapeIsSavedAtOnce) {
  TEditorHost host;
  host.Type("page");
  // Saved first, which clears Modified and brings the count of saves to 1. The 2 expected further
  // down is therefore this save and the one that page setup makes.
  host.Press(Qt::Key_S, Qt::ControlModifier);
  ASSERT_FALSE(host.Frame->Modified());
  const auto answerLetterLandscape = [] {
    AnswerNextModal([](QDialog& dialog) {
      auto& form = static_cast<TPageSetupForm&>(dialog);
      form.cboPaperSize->setFocus();
      // Typing in the focused list picks the entry that starts with these letters, so the test
      // does not depend on where Letter stands in it.
      QTest::keyClicks(form.cboPaperSize, "Let");
      ClickOn(form.rdoLandscape);
      ClickOn(form.btnOK);
      return int(form.result());
    });
  };
  answerLetterLandscape();
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&File", "Page Set&up..."}));
  // Letter is 8.5 by 11 inches and a page is measured in 1/1440 inch. On its side it is 11 * 1440
  // = 15840 wide and 8.5 * 1440 = 12240 high.
  EXPECT_EQ(host.TX().PageWidth(), 15840);
  EXPECT_EQ(host.TX().PageHeight(), 12240);
  EXPECT_EQ(host.Frame->PageRecord().PaperIndex, 3);
  EXPECT_EQ(host.Frame->PageRecord().Width, 15840);
  EXPECT_EQ(host.Saves, 2) << "saved at once";
  EXPECT_FALSE(host.Frame->Modified());

  // A save that fails leaves the change to save.
  host.SaveAnswer = false;
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TPageSetupForm&>(dialog);
    ClickOn(form.rdoPortrait);
    ClickOn(form.btnOK);
    return int(form.result());
  });
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&File", "Page Set&up..."}));
  // The page is turned even though the save failed. Only Modified stays set, so the change can be
  // saved later.
  EXPECT_EQ(host.TX().PageWidth(), 12240);
  EXPECT_TRUE(host.Frame->Modified());

  // Cancel changes nothing.
  host.Frame->SetModified(false);
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TPageSetupForm&>(dialog);
    ClickOn(form.rdoLandscape);
    ClickOn(form.btnCancel);
    return int(form.result());
  });
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&File", "Page Set&up..."}));
  EXPECT_EQ(host.TX().PageWidth(), 12240);
  EXPECT_FALSE(host.Frame->Modified());
}

TEST_F(EditFormCommands, PrintsEveryCopyOfTheRangeAndFollowsATurnedPaper) {
  TEditorHost host;
  host.Type("first");
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Insert", "Page &Break"}));
  host.Type("second");
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Insert", "Page &Break"}));
  host.Type("third");
  ASSERT_EQ(host.TX().CurrentPages(), 3);
  // Saved before printing, so that Modified tells afterwards whether printing itself changed the
  // document.
  host.Press(Qt::Key_S, Qt::ControlModifier);

  QPrinter printer(QPrinter::HighResolution);
  const QString pdf = PrintToPdf(host, printer, "copies.pdf");
  AnswerNextModal([](QDialog& dialog) { return AnswerPrintCopies(dialog, 2); });
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&File", "&Print..."}));
  const TPdfFacts facts = ReadPdfFacts(pdf);
  // Three pages in two copies make six sheets.
  EXPECT_EQ(facts.Pages, 6);
  EXPECT_LT(facts.WidthPt, facts.HeightPt);
  // The sheets come as 1 2 3 1 2 3, so sheet 5 is the second page and sheet 4 equals sheet 1.
  // Copies printed page by page would come as 1 1 2 2 3 3, with the third page on sheet 5.
  EXPECT_TRUE(PdfPageText(pdf, 5).contains("second")) << "the second copy follows the first";
  EXPECT_EQ(PdfPageText(pdf, 4), PdfPageText(pdf, 1));
  EXPECT_FALSE(host.Frame->Modified()) << "printing as it is changes nothing";

  // The paper turned in the dialog turns the document's page.
  const QString turnedPdf = host.Dir.filePath("turned.pdf");
  printer.setOutputFileName(turnedPdf);
  AnswerNextModal([](QDialog& dialog) {
    // The paper is turned on the dialog's printer before the dialog is accepted, as a user would
    // do it there. The frame has to read it from the printer afterwards.
    static_cast<QPrintDialog&>(dialog).printer()->setPageOrientation(QPageLayout::Landscape);
    return AnswerPrintCopies(dialog, 1);
  });
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&File", "&Print..."}));
  EXPECT_EQ(host.TX().PageWidth(), 16837);
  EXPECT_EQ(host.TX().PageHeight(), 11906);
  // The page size belongs to the document, so taking it over from the printer is a change to save.
  EXPECT_TRUE(host.Frame->Modified());
  const TPdfFacts turned = ReadPdfFacts(turnedPdf);
  EXPECT_GT(turned.Pages, 0);
  EXPECT_GT(turned.WidthPt, turned.HeightPt);
}

// The document's page turns with the paper before its pages are counted:
// a document that needs more pages on the turned paper prints all of them,
// every line on a sheet.
TEST_F(EditFormCommands, ATurnedPaperPrintsEveryPageOfTheTurnedDocument) {
  TEditorHost host;
  QStringList lines;
  // The "end" keeps one line's text from being found in another's: "line7" would also be found in
  // "line70", but "line7end" is not.
  for (int n = 1; n <= 90; ++n) lines << QString("line%1end").arg(n);
  host.TX().SetSelText(lines.join('\n'));
  // Counted before printing, to compare with the pages of the turned document.
  const int uprightPages = host.TX().CurrentPages();

  QPrinter printer(QPrinter::HighResolution);
  const QString pdf = PrintToPdf(host, printer, "turned-long.pdf");
  AnswerNextModal([](QDialog& dialog) {
    static_cast<QPrintDialog&>(dialog).printer()->setPageOrientation(QPageLayout::Landscape);
    return AnswerPrintCopies(dialog, 1);
  });
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&File", "&Print..."}));
  ASSERT_GT(host.TX().PageWidth(), host.TX().PageHeight());
  ASSERT_GT(host.TX().CurrentPages(), uprightPages) << "the turned page holds fewer lines";

  const TPdfFacts facts = ReadPdfFacts(pdf);
  // A negative count means that the PDF could not be examined, so the test is skipped instead of
  // failed.
  if (facts.Pages < 0) GTEST_SKIP() << "pdfinfo is not installed";
  // Counting the pages before the turn would print only as many as the upright document had, and
  // the last lines would be missing.
  EXPECT_EQ(facts.Pages, host.TX().CurrentPages());
  EXPECT_EQ(NotPrinted(pdf, lines).join(' ').toStdString(), "") << "every line reaches a sheet";
}

TEST_F(EditFormCommands, AnImageThatCannotBeInsertedIsReported) {
  TEditorHost host;
  const QString bogus = host.Dir.filePath("broken.bmp");
  {
    // The inner block closes the file, so its bytes are on the disk before the frame tries to read
    // it.
    QFile file(bogus);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
  }
  // Made before the first command and kept to the end, so the count goes on from 1 to 2 with the
  // second image.
  TReportedErrors errors;
  AnswerNextFileDialog(bogus.toStdString());
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Insert", "&Image..."}));
  ASSERT_EQ(errors.Records.size(), 1u);
  EXPECT_EQ(errors.Records[0].Code, kImageInsertFailed);
  EXPECT_EQ(errors.Records[0].Text, "Unable to insert image \"" + bogus.toStdString() + "\"");

  // A ".jpg" goes to the window's own JPEG routine.
  const QString jpeg = host.Dir.filePath("photo.jpg");
  {
    QFile file(jpeg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
  }
  // The host's routine refuses the file. The frame asks it once, with the path as chosen, and
  // reports the refusal like any other image that failed.
  host.JpegAnswer = false;
  AnswerNextFileDialog(jpeg.toStdString());
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Insert", "&Image..."}));
  EXPECT_EQ(host.JpegFiles, std::vector<QString>({jpeg}));
  EXPECT_EQ(errors.Records.size(), 2u);
}

TEST_F(EditFormCommands, PreviewsPrintButtonPrintsAndAFailedJobIsReported) {
  TEditorHost host;
  host.Type("preview me");
  QPrinter printer(QPrinter::HighResolution);
  const QString pdf = PrintToPdf(host, printer, "from-preview.pdf");
  // Two answers are queued and used in order. The click on the preview's button opens the print
  // dialog while the preview is still open, and that inner dialog takes the second answer.
  AnswerNextModal([](QDialog& preview) {
    for (QPushButton* button : preview.findChildren<QPushButton*>())
      if (button->text() == "&Print...") ClickOn(button);
    return int(preview.result());
  });
  AnswerNextModal([](QDialog& dialog) { return AnswerPrintCopies(dialog, 1); });
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&File", "Print Pre&view..."}));
  EXPECT_EQ(ReadPdfFacts(pdf).Pages, 1);

  // A printer that cannot start the job: its file went away after the dialog.
  printer.setOutputFileName(host.Dir.filePath("second.pdf"));
  // Listening starts only here, so the one record expected below belongs to the job that fails.
  TReportedErrors errors;
  const QString gone = host.Dir.filePath("no-such-folder/out.pdf");
  // The dialog is answered first and the output file changed after that. The dialog thus accepts a
  // good file, and the failure comes when the job starts in a folder that does not exist.
  AnswerNextModal([&](QDialog& dialog) {
    const int result = AnswerPrintCopies(dialog, 1);
    static_cast<QPrintDialog&>(dialog).printer()->setOutputFileName(gone);
    return result;
  });
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&File", "&Print..."}));
  ASSERT_EQ(errors.Records.size(), 1u);
  EXPECT_EQ(errors.Records[0].Code, kPrintDocumentFailed);
  EXPECT_EQ(errors.Records[0].Text, "Error printing document \"/tmp/docs/Report.txw\"");
}

TEST_F(EditFormCommands, AMixedSelectionTakesTheChosenColour) {
  TEditorHost host;
  host.Type("redblue");
  // "red" is 0 to 3 and "blue" is 3 to 7. The two parts get different colours, and the whole is
  // selected after that.
  host.TX().SetSelStart(0);
  host.TX().SetSelLength(3);
  host.TX().SetForeColor(0x0000FF);
  host.TX().SetSelStart(3);
  host.TX().SetSelLength(4);
  host.TX().SetForeColor(0xFF0000);
  host.TX().SetSelStart(0);
  host.TX().SetSelLength(-1);
  // -1 stands for a selection with more than one colour. It is no colour itself and must not reach
  // the dialog as one.
  ASSERT_EQ(host.TX().ForeColor(), -1);
  QColor preloaded;
  AnswerNextModal([&](QDialog& dialog) {
    // The colour is read before OK is clicked, so it is the one the dialog opened with.
    preloaded = static_cast<QColorDialog&>(dialog).currentColor();
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
      if (button->text() == "OK" || button->text() == "&OK") ClickOn(button);
    return int(dialog.result());
  });
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Format", "&Text Color..."}));
  EXPECT_EQ(preloaded, QColor(Qt::black)) << "a mixed selection shows black";
  EXPECT_EQ(host.TX().ForeColor(), 0) << "and takes it";
}

TEST_F(EditFormCommands, LinksComeBackFromTheSavedFileAndTheirPropertiesChange) {
  TEditorHost host;
  host.Type("Start ");
  AnswerLinkDialog("the site", "http://site.test/");
  host.Press(Qt::Key_K, Qt::ControlModifier);
  // The text between keeps the two links apart and moves the caret out of the first one.
  host.Type(" and ");
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TInsertLinkForm&>(dialog);
    TypeInto(form.editText, "snippets");
    ClickOn(form.btnOK);
    return int(form.result());
  });
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Insert", "Window Link", "&Snippets Tab..."}));
  host.Press(Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(host.Frame->Fields().size(), 2u);

  // Another editor reads the file and lists the same fields with their tips.
  TEditorHost reader;
  // The file is loaded straight into the control, so the frame does not know its fields until it
  // rebuilds its list.
  ASSERT_TRUE(reader.TX().Load(host.SavedFile, 0, kWpFormatRtf));
  reader.Frame->RebuildFieldList();
  ASSERT_EQ(reader.Frame->Fields().size(), 2u);
  std::vector<QString> tips;
  for (const TDocField& field : reader.Frame->Fields()) tips.push_back(field.TipText);
  // Sorted so that the order of the frame's list does not matter. The capital "C" comes before the
  // small "h".
  std::sort(tips.begin(), tips.end());
  EXPECT_EQ(tips, std::vector<QString>({"Click to view project snippets", "http://site.test/"}));
  // An id that no field has gives an empty tip.
  EXPECT_EQ(reader.Frame->GetFieldText(-5), "");

  // The address of the link changed through its properties.
  const TDocField* site = nullptr;
  for (const TDocField& field : reader.Frame->Fields())
    if (field.TipText.startsWith("http")) site = &field;
  ASSERT_TRUE(site);
  // `site` points into the frame's list, which the command may change. The id is copied now, so
  // the checks after the dialog do not need the pointer.
  const int siteId = site->Id;
  reader.TX().SetSelStart(site->Start);
  QString caption, shownUrl;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TInsertLinkForm&>(dialog);
    caption = form.windowTitle();
    shownUrl = form.cboLink->currentText();
    TypeInto(form.cboLink->lineEdit(), "http://moved.test/");
    // An editable combo box can complete what is typed and leave the added part selected behind
    // it. Delete removes that part, so only the typed address is taken.
    QTest::keyClick(form.cboLink->lineEdit(), Qt::Key_Delete);
    ClickOn(form.btnOK);
    return int(form.result());
  });
  ASSERT_TRUE(ClickMenuPath(*reader.Frame, {"&Edit", "&Link Properties..."}));
  EXPECT_EQ(caption, "Edit Hyperlink Properties");
  EXPECT_EQ(shownUrl, "http://site.test/");
  // The address is kept in the control and the tip in the frame's list, so both are checked: a
  // change to only one would leave the old address showing.
  EXPECT_EQ(reader.TX().FieldData(siteId), "http://moved.test/");
  EXPECT_EQ(reader.Frame->GetFieldText(siteId), "http://moved.test/");
}
