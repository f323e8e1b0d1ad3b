// Finding text in a document viewer tab of the whole window: Ctrl+F and the
// Edit menu's "Find..." open the text control's find dialog (finding only:
// the viewer is read-only), the word found is selected in the document,
// and a search that finds nothing says so in the dialog and in the tab's
// words, leaving the selection where it was.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "window/DocTabLive.h"
#include "documents/wp/FFindReplace.h"

using namespace doctablive;

namespace {

class DocFind : public DocTabLive {
 protected:
  // "Lens notes" in a viewer tab, shown in the active window, the document clicked into.
  TTXTextControl* ViewedDocument() {
    MakeDocument();
    if (HasFatalFailure()) return nullptr;
    Jobs().DownloadAndView(Project, Record(), 1, 0);
    if (!ViewerShown()) return nullptr;
    ShowActiveWindow();
    TTXTextControl* shown = DocumentTab()->Viewer()->TX;
    QTest::mouseClick(shown->focusProxy(), Qt::LeftButton, {}, QPoint(40, 40));
    if (!RunUntil([&] { return QApplication::focusWidget() && shown->isAncestorOf(QApplication::focusWidget()); }))
      return nullptr;
    return shown;
  }
  // The next box the tab shows is answered OK; its text is kept in Boxes.
  void ExpectBox() { AnswerBox(QMessageBox::Ok); }
};

// What one press of "Find Next" shows.
struct TFindStep {
  const char* Typed;
  bool MatchCase, SearchUp;
  const char* Selected;  // the selection after it
  int SelStart;
  bool Found;
};

// Types the step's text and options into the dialog as a user does and presses Find Next.
void PressFindNext(TFindReplaceForm& form, const TFindStep& step) {
  form.edtFind->setFocus();
  QTest::keyClick(form.edtFind, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(form.edtFind, step.Typed);
  if (form.chkMatchCase->isChecked() != step.MatchCase) QTest::mouseClick(form.chkMatchCase, Qt::LeftButton, {}, QPoint(8, 8));
  if (form.chkBackwards->isChecked() != step.SearchUp) QTest::mouseClick(form.chkBackwards, Qt::LeftButton, {}, QPoint(8, 8));
  QTest::mouseClick(form.btnFindNext, Qt::LeftButton);
}

}  // namespace

TEST_F(DocFind, CtrlFFindsAndSelectsTheWordAndANotFoundLeavesTheSelection) {
  TTXTextControl* shown = ViewedDocument();
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(ShownText(*shown).trimmed(), "Focal length table");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);

  // From the start: the word, then no second one; in capitals only without
  // matching case, searching back up from where the first find left off.
  const TFindStep steps[] = {
      {"length", false, false, "length", 6, true},
      {"length", false, false, "length", 6, false},
      {"FOCAL", true, true, "length", 6, false},
      {"FOCAL", false, true, "Focal", 0, true},
      {"prism", false, false, "Focal", 0, false},
  };
  QString title;
  bool findOnly = false;
  std::vector<std::string> selections, results;
  int notFound = 0;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = qobject_cast<TFindReplaceForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    title = form->windowTitle();
    findOnly = form->edtReplace == nullptr && form->chkBackwards->isVisible();
    for (const TFindStep& step : steps) {
      if (!step.Found) {
        ExpectBox();
        ++notFound;
      }
      PressFindNext(*form, step);
      selections.push_back(shown->SelText().toStdString() + "@" + std::to_string(shown->SelStart()));
      results.push_back(form->lblResult->text().toStdString());
    }
    QTest::mouseClick(form->btnClose, Qt::LeftButton);
    return int(form->result());
  });
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(title, "Find");
  EXPECT_TRUE(findOnly) << "the viewer is read-only: nothing to replace";
  ASSERT_EQ(selections.size(), std::size(steps)) << "the dialog came";
  for (size_t i = 0; i < std::size(steps); ++i) {
    const TFindStep& step = steps[i];
    SCOPED_TRACE(std::string(step.Typed) + (step.SearchUp ? " up" : " down") + (step.MatchCase ? " matching case" : ""));
    EXPECT_EQ(selections[i], std::string(step.Selected) + "@" + std::to_string(step.SelStart));
    EXPECT_EQ(results[i], step.Found ? "" : "The search text was not found.");
  }
  EXPECT_EQ(Boxes, std::vector<std::string>(notFound, "End of document has been reached"));
  EXPECT_EQ(ShownText(*shown).trimmed(), "Focal length table") << "finding changes nothing";
}

TEST_F(DocFind, TheEditMenusFindOffersTheSelectedWord) {
  TTXTextControl* shown = ViewedDocument();
  ASSERT_NE(shown, nullptr);
  // "table" selected with the keys: the dialog offers it; another word is
  // then found up from there.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
  for (int i = 0; i < 5; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ShiftModifier);
  ASSERT_EQ(shown->SelText(), "table");
  QString offered;
  std::string selected;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = qobject_cast<TFindReplaceForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    offered = form->edtFind->text();
    PressFindNext(*form, {"focal", false, true, "", 0, true});
    selected = shown->SelText().toStdString() + "@" + std::to_string(shown->SelStart());
    QTest::keyClick(form, Qt::Key_Escape);
    return int(form->result());
  });
  ASSERT_TRUE(ChooseFromMenuBar("miEdit", "miEditFind"));
  EXPECT_EQ(offered, "table");
  EXPECT_EQ(selected, "Focal@0");
}
