// The copy or move dialog offscreen, driven through its controls with
// scripted answers for its boxes, against the project server in this
// process over loopback.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "SnippetDialogsLive.h"
#include "snippets/FMoveSnippet.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/adapters/ProjectCategoryProxies.h"

using namespace snippetlive;

namespace {

// The expected refusal for forbidden characters. The "a[b" case below expects it as well, so an
// opening bracket is refused with this same text.
constexpr const char* kForbiddenText = "Category cannot include the following characters: / \\ | < > * ? \" :";

// Goes through real mouse and key events so that the edit's own handlers run, as they would for a
// user. Select all and Delete empty the field first; an empty text therefore leaves it empty.
void TypeCategory(TMoveSnippetForm& form, const std::string& text) {
  QLineEdit* edit = form.cboFolder->lineEdit();
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, QString::fromStdString(text));
}

// Presses OK; the box it brings (if any) is answered and its text returned.
std::string PressOkForBox(TMoveSnippetForm& form) {
  std::string shown;
  // The answer has to be queued before the click, because the box runs its own modal loop inside
  // that click and would otherwise wait for someone to close it.
  AnswerNextModal([&shown](QDialog& box) {
    shown = static_cast<QMessageBox&>(box).text().toStdString();
    return int(QMessageBox::Ok);
  });
  QTest::mouseClick(form.btnOk, Qt::LeftButton);
  // No text means that no box came up. The unused answer is dropped here, or the next modal window
  // of the test would take it.
  if (shown.empty()) ClearModalAnswers();
  return shown;
}

// Gives 0 when nothing is selected, the same value an item without data would give.
int32_t SelectedProjectId(const TMoveSnippetForm& form) {
  return form.cbProjects->currentIndex() < 0 ? 0 : form.cbProjects->currentData().toInt();
}

// Steps through the project list with the arrow keys until `project` is
// selected.
bool ArrowToProject(TMoveSnippetForm& form, int32_t project) {
  form.activateWindow();
  form.cbProjects->setFocus();
  // Up runs first to the top of the list, then Down covers every row from there, so the starting
  // row does not matter. With three projects, row 1 selected and row 2 wanted, the Up pass ends on
  // row 0 and the Down pass finds row 2 after two keys.
  for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down})
    for (int i = 0; i < form.cbProjects->count() + 1; ++i) {
      if (SelectedProjectId(form) == project) return true;
      QTest::keyClick(form.cbProjects, key);
    }
  // The inner loop checks before it presses, so the effect of the very last key is still unchecked
  // at this point.
  return SelectedProjectId(form) == project;
}

std::vector<int32_t> ListedProjects(const TMoveSnippetForm& form) {
  std::vector<int32_t> ids;
  for (int row = 0; row < form.cbProjects->count(); ++row) ids.push_back(form.cbProjects->itemData(row).toInt());
  return ids;
}

class MoveSnippetDialog : public TSnippetDialogTest {};

}  // namespace

TEST_F(MoveSnippetDialog, RefusesReservedForbiddenEmptyAndSameCategoryNames) {
  TMoveSnippetForm form(A.Api);
  // The reserved name and the source category are both matched without regard to case, while the
  // box quotes the name as it was typed: "UnKnown" comes back as 'UnKnown'.
  struct TCase {
    const char* Typed;
    std::string Box;
  } cases[] = {
      {"unknown", "Category name 'unknown' is reserved - choose another"},
      {"UnKnown", "Category name 'UnKnown' is reserved - choose another"},
      {"a[b", kForbiddenText},
      {"x:y", kForbiddenText},
      {"", "Select an existing category, or type a new category name"},
      {"Optics", "Select a different category, or type a new category name"},
      {"optics", "Select a different category, or type a new category name"},
  };
  std::string longName;
  // This runs inside RunModal, once the dialog is open, so it sees the source set further down.
  // Each refusal leaves the dialog open, which lets one form serve all the cases; the boxes take
  // answers queued from within this one.
  AnswerNextModal([&](QDialog&) {
    for (const TCase& c : cases) {
      TypeCategory(form, c.Typed);
      EXPECT_EQ(PressOkForBox(form), c.Box) << c.Typed;
    }
    // Of 21 typed letters the field keeps 20. The name is read at once because the next typing
    // replaces it.
    TypeCategory(form, std::string(21, 'n'));
    longName = form.GetCategoryName();
    // The blanks around the name are dropped: the dialog accepts it and later reports "Lenses".
    TypeCategory(form, " Lenses ");
    EXPECT_EQ(PressOkForBox(form), "");
    return int(QDialog::Rejected);  // only when OK did not close it
  });
  form.SetSource(S.Optics, S.Lasers);
  EXPECT_EQ(form.windowTitle().toStdString(), "Copy or Move Snippet");
  EXPECT_EQ(form.HelpContext(), 27150);
  // The answer above returns Rejected, so Accepted can only come from the click on OK.
  EXPECT_EQ(RunModal(&form), QDialog::Accepted);
  EXPECT_EQ(longName, std::string(20, 'n'));
  EXPECT_EQ(form.GetCategoryName(), "Lenses");
  // A new name has no category yet, which the form reports as -1.
  EXPECT_EQ(form.GetCategoryId(), -1);
  EXPECT_FALSE(form.IsCopy());
  ASSERT_NE(form.ChosenProject(), nullptr);
  EXPECT_EQ(form.ChosenProject()->Id, S.Lasers);
}

TEST_F(MoveSnippetDialog, SelectModeTakesTheSourceCategory) {
  TMoveSnippetForm form(A.Api);
  AnswerNextModal([&](QDialog&) {
    TypeCategory(form, "claims");
    EXPECT_EQ(PressOkForBox(form), "");
    return int(QDialog::Rejected);
  });
  form.SetSource(S.Optics, S.Lasers);
  // Called after SetSource, since this switches a form that already has its project to choosing
  // only a category; the title and help context change with it.
  form.SetSelectMode();
  EXPECT_EQ(form.windowTitle().toStdString(), "Select Snippet Category");
  EXPECT_EQ(form.HelpContext(), 27200);
  EXPECT_EQ(RunModal(&form), QDialog::Accepted);
  // The check runs after the dialog has closed, when every child is invisible anyway. isHidden
  // tells that the button itself was hidden.
  EXPECT_TRUE(form.rdoCopy->isHidden());
  EXPECT_EQ(form.GetCategoryId(), S.Claims);

  // In copy or move mode the source category is refused as a destination; here the same name has
  // to be accepted and give back the source's id.
  TMoveSnippetForm again(A.Api);
  AnswerNextModal([&](QDialog&) {
    TypeCategory(again, "Optics");
    EXPECT_EQ(PressOkForBox(again), "");
    return int(QDialog::Rejected);
  });
  again.SetSource(S.Optics, S.Lasers);
  again.SetSelectMode();
  EXPECT_EQ(RunModal(&again), QDialog::Accepted);
  EXPECT_EQ(again.GetCategoryId(), S.Optics);
}

TEST_F(MoveSnippetDialog, SelectModeWithoutAddRightFallsBackToTheOpenProject) {
  TMoveSnippetForm form(A.Api);
  TErrorCatcher errors;
  AnswerNextModal([&](QDialog&) {
    // The error and the change of project may arrive after the dialog opens, so Cancel waits for
    // both. If either fails to come, the checks after RunModal show it.
    Pump([&] { return !errors.Reported.empty() && SelectedProjectId(form) == S.Lasers; });
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  // -1 means no source category.
  form.SetSource(-1, S.Archive);
  form.SetSelectMode();
  EXPECT_EQ(RunModal(&form), QDialog::Rejected);
  ASSERT_EQ(errors.Reported.size(), 1u);
  EXPECT_EQ(errors.Reported[0].Code, 6034);
  EXPECT_EQ(errors.Reported[0].Text,
            "Snippet [add] privilege required for project 'Archive'\r\n\r\nIf required, contact your Administrator "
            "with above details.");
  ASSERT_NE(form.ChosenProject(), nullptr);
  EXPECT_EQ(form.ChosenProject()->Id, S.Lasers);
}

TEST_F(MoveSnippetDialog, ProjectChecksAndThePrompt) {
  TMoveSnippetForm form(A.Api);
  std::string promptShown, afterEntering;
  AnswerNextModal([&](QDialog&) {
    // The box has the first focus: it is entered as the window becomes active.
    form.activateWindow();
    Pump([&] { return form.isActiveWindow(); });
    // Entering the field removes the prompt, so the OK that follows meets an empty name and not
    // the prompt's words taken as a category.
    QTest::mouseClick(form.cboFolder->lineEdit(), Qt::LeftButton);
    afterEntering = form.cboFolder->currentText().toStdString();
    EXPECT_EQ(PressOkForBox(form), "Select an existing category, or type a new category name");
    return int(QDialog::Rejected);
  });
  form.SetSource(-1, S.Lasers);
  // Read before the dialog runs, because the prompt is gone once the field has been entered.
  promptShown = form.cboFolder->currentText().toStdString();
  EXPECT_EQ(RunModal(&form), QDialog::Rejected);
  EXPECT_EQ(promptShown, kCategoryPrompt);
  EXPECT_EQ(afterEntering, "");

  TMoveSnippetForm shut(A.Api);
  AnswerNextModal([&](QDialog&) {
    // An acceptable new name, so that only the project can be the cause of the refusal.
    TypeCategory(shut, "Beams");
    EXPECT_EQ(PressOkForBox(shut),
              "Use of the selected project requires additional access permissions\r\n\r\nIf required, contact your "
              "Administrator with above details.");
    return int(QDialog::Rejected);
  });
  shut.SetSource(-1, S.Shut);  // ann may only view its snippets
  EXPECT_EQ(RunModal(&shut), QDialog::Rejected);

  TMoveSnippetForm none(A.Api);
  AnswerNextModal([&](QDialog&) {
    TypeCategory(none, "Beams");
    EXPECT_EQ(PressOkForBox(none), "Select a destination project");
    return int(QDialog::Rejected);
  });
  // This form was never given a source, so no project is selected.
  EXPECT_EQ(RunModal(&none), QDialog::Rejected);
}

TEST_F(MoveSnippetDialog, ListsOnlyProjectsTheUserMayChangeOutsideOthersHomes) {
  TMoveSnippetForm form(A.Api);
  // Without this, the check that the project is missing from the list would pass even if ann could
  // not see it at all.
  ASSERT_NE(A.Api.Folders.FindById(S.AdminHomeProject), nullptr) << "ann sees the administrator's project";
  form.SetSource(-1, S.Lasers);
  const std::vector<int32_t> listed = ListedProjects(form);
  auto has = [&](int32_t id) { return std::find(listed.begin(), listed.end(), id) != listed.end(); };
  EXPECT_TRUE(has(S.Lasers));
  EXPECT_TRUE(has(S.Archive));
  EXPECT_FALSE(has(S.Shut));
  EXPECT_FALSE(has(S.AdminHomeProject));
  // Changing the mode lists the projects again on the same form. Archive was offered for a move
  // but drops out here, where ann needs the right to add.
  form.SetSelectMode();  // now the add right counts
  const std::vector<int32_t> selectable = ListedProjects(form);
  EXPECT_EQ(std::count(selectable.begin(), selectable.end(), S.Archive), 0);
}

TEST_F(MoveSnippetDialog, BookmarksCannotBeCopiedIntoTheirOwnProject) {
  TMoveSnippetForm form(A.Api);
  // Each flag starts at the opposite of what is expected, so the test fails if the answer below
  // never runs.
  bool copyAtSource = true, moveAtSource = false, copyElsewhere = false, copyBack = true;
  AnswerNextModal([&](QDialog&) {
    copyAtSource = form.rdoCopy->isEnabled();
    moveAtSource = form.rdoMove->isChecked();
    EXPECT_TRUE(ArrowToProject(form, S.Archive));
    copyElsewhere = form.rdoCopy->isEnabled();
    EXPECT_TRUE(ArrowToProject(form, S.Lasers));
    copyBack = form.rdoCopy->isEnabled();
    return int(QDialog::Rejected);
  });
  form.SetRightsCategory(2);
  // The title uses the name as given, while the message and the tooltip use it in lower case.
  form.SetItemName("Bookmarks");
  form.SetSource(S.Optics, S.Lasers);
  EXPECT_EQ(form.windowTitle().toStdString(), "Copy or Move Bookmarks");
  EXPECT_EQ(form.lblMessage->text().toStdString(),
            "Select destination project and category for bookmarks (or you can create a new category by typing its "
            "name)");
  EXPECT_EQ(form.toolTip().toStdString(), "Copy or move bookmarks to another project");
  RunModal(&form);
  EXPECT_FALSE(copyAtSource);
  EXPECT_TRUE(moveAtSource);
  EXPECT_TRUE(copyElsewhere);
  EXPECT_FALSE(copyBack);
  // Copy became available on Archive and was taken away again, and neither step moved the choice
  // away from Move.
  EXPECT_TRUE(form.rdoMove->isChecked());
}

// The message wraps in the dialog's width: the dialog, as shown, gives it
// the height its lines need, for the snippet's wording and a bookmark's
// alike, so that no line is cut at the top or the bottom.
TEST_F(MoveSnippetDialog, ShowsItsWrappedMessageWhole) {
  // The empty entry leaves the form's own wording in place, because SetItemName is then not
  // called.
  for (const char* item : {"", "Bookmark"}) {
    TMoveSnippetForm form(A.Api);
    if (*item) form.SetItemName(item);
    form.SetSource(S.Optics, S.Lasers);
    int needed = 0, given = 0;
    AnswerNextModal([&](QDialog&) {
      // Measured while the dialog is on show, when its layout has given the label its real width.
      needed = form.lblMessage->heightForWidth(form.lblMessage->width());
      given = form.lblMessage->height();
      return int(QDialog::Rejected);
    });
    RunModal(&form);
    // Guards the next check: a message that fitted on one line would prove nothing about wrapping.
    EXPECT_GT(needed, form.lblMessage->fontMetrics().height()) << "the message fits one line: " << item;
    EXPECT_GE(given, needed) << item;
  }
}
