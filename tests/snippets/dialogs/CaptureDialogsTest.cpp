// A capture asking its category and note through the real dialogs, typed
// into, against the project server in this process.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "FakeBrowserEngine.h"
#include "SnippetDialogsLive.h"
#include "snippets/CaptureDialogs.h"
#include "snippets/FMoveSnippet.h"
#include "snippets/FSnippetNote.h"
#include "ui/controls/CURLRichEdit.h"

using namespace snippetlive;

namespace {
class CaptureDialogs : public TSnippetDialogTest {};
}  // namespace

// Runs a whole capture with real dialogs: a text drop, a category typed by name, and a note typed
// by hand. Only AddSnippet is replaced, to look at the result.
TEST_F(CaptureDialogs, ACaptureTakesTheChosenCategoryAndTheEditedNote) {
  TFakeEngine engine;
  TCapturePorts ports;
  ports.CanAdd = [&](const TCaptureProject& p) {
    return A.Api.Permissions.HasRight(A.Api.GetUserId(), p.Id, pcSnippets, prAdd);
  };
  ports.ChooseCategory = [&](int32_t& category, std::string& name, TCaptureProject& project) {
    return ChooseSnippetCategory(A.Api, category, name, project, nullptr);
  };
  bool previewShown = false;
  ports.EditCaptionAndNote = [&](std::string& title, std::string& note, const std::string& content) {
    return EditSnippetCaptionAndNote(A.Api, A.Hub(), &engine, title, note, content, nullptr);
  };
  std::vector<TSnippetToAdd> added;
  ports.AddSnippet = [&](const TSnippetToAdd& add) { added.push_back(add); };

  // Both answers are set up before the click that opens the dialogs, in the order they appear. The
  // casts to the form types depend on that order.
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TMoveSnippetForm&>(dialog);
    EXPECT_EQ(form.windowTitle().toStdString(), "Select Snippet Category");
    QLineEdit* edit = form.cboFolder->lineEdit();
    QTest::mouseClick(edit, Qt::LeftButton);
    // Selects the text already in the box, so that the typing replaces it instead of adding to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "Claims");
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    // The snippet is stored although this returns Rejected, so it is the click on btnOk that
    // accepts the dialog.
    return int(QDialog::Rejected);
  });
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TSnippetNoteForm&>(dialog);
    // Read while the form is still open and checked after the capture has ended.
    previewShown = form.PreviewShown() && form.WebBrowser21 != nullptr;
    QTest::keyClicks(form.edtNote, "mine & yours");
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  TSnippetCapture capture(ports);
  capture.BindProject({S.Lasers, "Lasers"});
  TCaptureDrop drop;
  drop.HasText = true;
  drop.Text = "from another program";
  ASSERT_TRUE(capture.Drop(drop));
  capture.CategoryMenuClick(-1, nullptr);

  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].Project.Id, S.Lasers);
  // A typed name that matches an existing category gives that category's id, not -1 with a new
  // name.
  EXPECT_EQ(added[0].CategoryId, S.Claims);
  EXPECT_EQ(added[0].Title, "[Unknown Source]");
  EXPECT_EQ(added[0].Note, "mine &amp; yours");
  EXPECT_EQ(added[0].Share, 255);
  EXPECT_TRUE(previewShown);
  EXPECT_EQ(capture.LastCategory, S.Claims);
}
