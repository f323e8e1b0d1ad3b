// The control's forms while the control goes under them: a lost connection
// closes the document, and frees its control, while one of the control's
// forms is open. The form's answer first frees the control and then
// accepts, as the user would press OK on what is still shown: the form
// that belonged to the control went with it, one that belongs to another
// window closes; either way the command reports nothing chosen and puts
// nothing anywhere (the sanitizer pass shows nothing freed is read).
#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "ControlInput.h"
#include "documents/wp/PrintPages.h"
#include "documents/wp/WpDialogs.h"
#include "ui/forms/FBase.h"

namespace {

struct TCase {
  const char* Name;
  // Runs the command on the control, with `owner` a window of its own for
  // the forms that take one; true when it reports something chosen.
  std::function<bool(TTXTextControl& control, QWidget& owner, QPrinter& printer)> Run;
  // The cursor in a table first (the table form asks for one).
  bool InTable = false;
};

const TCase kCases[] = {
    {"character", [](TTXTextControl& c, QWidget&, QPrinter&) { return c.FontDialog(); }},
    {"paragraph", [](TTXTextControl& c, QWidget&, QPrinter&) { return c.ParagraphDialog(); }},
    {"tabs", [](TTXTextControl& c, QWidget&, QPrinter&) { return c.TabDialog(); }},
    {"list_attributes", [](TTXTextControl& c, QWidget&, QPrinter&) { return c.ListAttributesDialog(); }},
    {"styles", [](TTXTextControl& c, QWidget&, QPrinter&) { return c.StyleDialog(); }},
    {"table", [](TTXTextControl& c, QWidget&, QPrinter&) { return c.TableAttributesDialog(); }, true},
    {"find",
     [](TTXTextControl& c, QWidget&, QPrinter&) {
       c.FindDialog(1);
       return false;
     }},
    {"replace",
     [](TTXTextControl& c, QWidget&, QPrinter&) {
       c.FindDialog(2);
       return false;
     }},
    {"page_setup",
     [](TTXTextControl& c, QWidget& owner, QPrinter&) {
       int paper = 0;
       bool changed = false;
       return ShowPageSetup(c, paper, &changed, &owner) == QDialog::Accepted || changed;
     }},
    {"frames",
     [](TTXTextControl& c, QWidget& owner, QPrinter&) {
       ShowParagraphFrames(c, &owner);
       return false;
     }},
    {"insert_table",
     [](TTXTextControl& c, QWidget& owner, QPrinter&) {
       ShowInsertTable(c, &owner);
       return false;
     }},
    {"print",
     [](TTXTextControl& c, QWidget& owner, QPrinter& printer) {
       return PrintWithDialog(c, printer, &owner, nullptr, &c) != TPrintOutcome::Cancelled;
     }},
};

class ControlGoneUnderForm : public testing::TestWithParam<TCase> {
 protected:
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used"; }
};

TEST_P(ControlGoneUnderForm, TheCommandChoosesNothing) {
  QTemporaryDir dir;
  QWidget owner;
  owner.show();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = dir.filePath("never.pdf");
  printer.setOutputFileName(pdf);
  std::unique_ptr<TTXTextControl> held = ShownControl();
  TTXTextControl* control = held.release();
  Type(*control, "some text");
  if (GetParam().InTable) control->TableInsert(2, 2, -1, 10);
  int asked = 0;
  AnswerNextModal([&](QDialog& form) {
    ++asked;
    const QPointer<QDialog> shown(&form);
    delete control;
    control = nullptr;
    // The form went with the control, or stays to be accepted.
    return shown ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  EXPECT_FALSE(GetParam().Run(*control, owner, printer));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(control, nullptr);
  EXPECT_FALSE(QFile::exists(pdf)) << "nothing printed";
}

INSTANTIATE_TEST_SUITE_P(Forms, ControlGoneUnderForm, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

}  // namespace
