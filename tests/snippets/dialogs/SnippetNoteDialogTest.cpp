// The snippet note dialog offscreen through its controls, its setting sent
// to the project server in this process.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextCursor>

#include "RichEditPress.h"
#include "SnippetDialogsLive.h"
#include "core/HookIds.h"
#include "snippets/FSnippetNote.h"
#include "ui/controls/CURLRichEdit.h"

using namespace snippetlive;

namespace {

class SnippetNoteDialog : public TSnippetDialogTest {
 protected:
  // ann's prompt setting as the server hands it to a new logon.
  static int StoredPrompt() {
    // A second logon reads the value from the server, so a change held only in A's own copy would
    // not count. A failed logon gives -1, which the caller must rule out.
    TLiveClient again;
    if (!again.ConnectAndLogon(S.Address(), "ann", "annpw")) return -1;
    return bookmarklive::LoggedOnUser(again).SnippetConfig.AnnotatePrompt;
  }
};

}  // namespace

TEST_F(SnippetNoteDialog, FieldsAreCutAndTurnedBetweenTextAndHtml) {
  TSnippetNoteForm form(A.Api, A.Hub(), nullptr);
  EXPECT_EQ(form.windowTitle().toStdString(), "Snippet Description");
  EXPECT_EQ(form.HelpContext(), 27100);
  // Of 3000 characters the note keeps 2048.
  form.SetNote(std::string(3000, 'n'));
  EXPECT_EQ(form.edtNote->toPlainText().size(), 2048);
  form.SetNote("a &amp; b<BR>c &lt;d&gt;");
  EXPECT_EQ(form.edtNote->toPlainText().toStdString(), "a & b\nc <d>");
  form.SetTitle("  [Unknown Source] ");
  EXPECT_EQ(form.GetTitle(), "[Unknown Source]");

  std::string title, note;
  AnswerNextModal([&](QDialog&) {
    form.edtTitle->selectAll();
    // Of 70 typed letters the title keeps 64.
    QTest::keyClicks(form.edtTitle, QString(70, 't'));
    form.edtNote->clear();
    QTest::keyClicks(form.edtNote, "x < y");
    // On the way back to HTML the line end becomes a br tag, the less-than sign is escaped and the
    // blanks at the end are cut.
    QTest::keyClick(form.edtNote, Qt::Key_Return);
    QTest::keyClicks(form.edtNote, "z  ");
    title = form.GetTitle();
    note = form.GetNote();
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  RunModal(&form);
  EXPECT_EQ(title, std::string(64, 't'));
  EXPECT_EQ(note, "x &lt; y<br>z");
}

TEST_F(SnippetNoteDialog, PreviewShowsOnlyForHtml) {
  TSnippetNoteForm form(A.Api, A.Hub(), nullptr);
  form.show();
  const int plainHeight = form.height();
  EXPECT_FALSE(form.PreviewShown());
  EXPECT_FALSE(form.lblSnippet->isVisible());
  form.SetSnippet("<b>snippet</b>");
  EXPECT_TRUE(form.PreviewShown());
  EXPECT_TRUE(form.lblSnippet->isVisible());
  EXPECT_GT(form.height(), plainHeight);
  form.SetSnippet("");
  EXPECT_FALSE(form.lblSnippet->isVisible());
  form.hide();
}

TEST_F(SnippetNoteDialog, ANoteLinkOpensThroughTheHub) {
  // Its address is half of the hook's key, together with that of the opened list. RemoveHook below
  // needs the same pair to find the hook.
  static const int kOpenTag = 0;
  std::vector<std::pair<intptr_t, std::string>> opened;
  A.Hub().AddHook(hkOpenURL, MakeHookFn(&opened, &kOpenTag, [&](int32_t, intptr_t data, const std::string& url) {
                    opened.emplace_back(data, url);
                  }));
  TSnippetNoteForm form(A.Api, A.Hub(), nullptr);
  AnswerNextModal([&](QDialog&) {
    QTest::keyClicks(form.edtNote, "see http://127.0.0.1/n now");
    // Counted from 0, the address starts at 4, after "see ", so position 8 lies well inside the
    // link.
    PressOnCharacter(*form.edtNote, 8);
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  RunModal(&form);
  A.Hub().RemoveHook(MakeHookFn(&opened, &kOpenTag, nullptr).Key);
  const std::vector<std::pair<intptr_t, std::string>> expected = {{1, "http://127.0.0.1/n"}};
  EXPECT_EQ(opened, expected);
}

TEST_F(SnippetNoteDialog, PromptSettingChangesOnlyWithOk) {
  const int stored = StoredPrompt();
  ASSERT_GE(stored, 0);
  // Rejected has to come first. It leaves the stored value alone, so the second form still opens
  // with the same tick; after Accepted the value is turned round.
  for (QDialog::DialogCode close : {QDialog::Rejected, QDialog::Accepted}) {
    TSnippetNoteForm form(A.Api, A.Hub(), nullptr);
    EXPECT_EQ(form.chkbPrompt->isChecked(), stored != 0);
    AnswerNextModal([&](QDialog&) {
      QTest::mouseClick(form.chkbPrompt, Qt::LeftButton);
      QTest::mouseClick(close == QDialog::Accepted ? form.btnOk : form.btnCancel, Qt::LeftButton);
      // The buttons decide the result: the Accepted pass would fail if this value were used.
      return int(QDialog::Rejected);
    });
    EXPECT_EQ(RunModal(&form), close);
    // Waits for the server to have dealt with A's requests before another logon reads the setting.
    ASSERT_TRUE(A.Sync());
    // Turning the setting by 1 minus its value relies on it being 0 or 1.
    EXPECT_EQ(StoredPrompt(), close == QDialog::Accepted ? 1 - stored : stored);
  }
}
