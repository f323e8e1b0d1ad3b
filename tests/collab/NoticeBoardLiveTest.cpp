// The notice board page by real input: one user's edit reaches the other's page.
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>

#include "ForumLive.h"
#include "collab/FontColorDialog.h"
#include "core/HookIds.h"
#include "core/records/NoticeBoard.h"
#include "ui/controls/CURLRichEdit.h"

#include <QComboBox>
#include <QFontDialog>
#include <QLabel>

namespace {

// Only the low byte of a message code is compared, so any higher bits are ignored. The count
// covers all messages collected so far, so callers compare it with a count taken earlier.
size_t NoticesSeen(const testsupport::TLiveClient& client) {
  size_t count = 0;
  for (const auto& message : client.Api.Messages)
    if ((message.Code & 0xFF) == chNoticeboard) ++count;
  return count;
}

}  // namespace

// Adds the two steps both tests share: choosing from the notice's context menu with the keyboard,
// and switching a page into edit mode.
class TNoticeBoardLive : public TForumLive {
 protected:
  // A right click in the notice opens its menu; the arrow keys reach the item.
  bool ChooseFromNoticeMenu(TCollabNoticeBoard& page, const QString& caption) {
    TURLRichEdit* edit = page.richNoticeBoard;
    Activate(edit);
    RightClick(edit->viewport(), QPoint(20, 10));
    QMenu* menu = page.menuNoticeBoard;
    if (!RunUntil([&] { return QApplication::activePopupWidget() == menu; })) return false;
    // Eight steps at most, so a caption that is not in the menu ends the loop instead of hanging
    // the test; the check after it tells the two outcomes apart.
    for (int steps = 0; steps < 8 && (!menu->activeAction() || menu->activeAction()->text() != caption); ++steps)
      QTest::keyClick(menu, Qt::Key_Down);
    if (!menu->activeAction() || menu->activeAction()->text() != caption) return false;
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
  }
  // A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop as well.
  void StartEditing(TCollabNoticeBoard& page) {
    Activate(&page);
    QTest::mouseClick(page.btnEdit, Qt::LeftButton);
    ASSERT_TRUE(page.btnApply->isVisible());
    ASSERT_FALSE(page.richNoticeBoard->isReadOnly());
  }
};

TEST_F(TNoticeBoardLive, AnEditWithFontAndColourReachesEveryUser) {
  ASSERT_NO_FATAL_FAILURE(OpenNoticeBoards());
  EXPECT_TRUE(Notice->richNoticeBoard->toPlainText().contains("Corvallumen Browser Noticeboard"));
  EXPECT_TRUE(Notice->lblLastModUser->isHidden()) << "no change known yet";
  EXPECT_TRUE(Notice->richNoticeBoard->isReadOnly());

  ASSERT_NO_FATAL_FAILURE(StartEditing(*Notice));
  TURLRichEdit* edit = Notice->richNoticeBoard;
  // Selecting everything first makes the typed text replace the default notice. The second Ctrl+A
  // selects the new text, so that the chosen font and colour apply to all of it.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, "Meeting at noon");
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  // Queued before the menu item is chosen, since the font dialog is answered while it is open. The
  // size is set directly, the colour is reached with the arrow keys, which need the focus on the
  // box.
  AnswerNextModal([](QDialog& dialog) {
    auto& fonts = static_cast<TFontColorDialog&>(dialog);
    QFont larger = fonts.ChosenFont();
    larger.setPointSize(18);
    fonts.SetChosenFont(larger);
    fonts.cbColor->setFocus();
    const int red = fonts.cbColor->findText("Red");
    while (fonts.cbColor->currentIndex() < red) QTest::keyClick(fonts.cbColor, Qt::Key_Down);
    return static_cast<int>(QDialog::Accepted);
  });
  ASSERT_TRUE(ChooseFromNoticeMenu(*Notice, "&Font..."));
  ASSERT_TRUE(RunUntil([&] { return edit->textCursor().charFormat().foreground().color() == QColor(Qt::red); }));

  const size_t before = NoticesSeen(*Bob);
  QTest::mouseClick(Notice->btnApply, Qt::LeftButton);
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_TRUE(Notice->btnEdit->isVisible());
  ASSERT_TRUE(RunUntil([&] { return BobNotice->richNoticeBoard->toPlainText().trimmed() == "Meeting at noon"; }));
  // One Apply must reach Bob as exactly one notice message, with text, font and colour together.
  EXPECT_EQ(NoticesSeen(*Bob), before + 1);
  QTextCursor cursor(BobNotice->richNoticeBoard->document());
  // charFormat() describes the character before the cursor, so position 3 looks at the third
  // letter of "Meeting", well inside the formatted text.
  cursor.setPosition(3);
  EXPECT_EQ(cursor.charFormat().font().pointSize(), 18);
  EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::red));
  ASSERT_TRUE(RunUntil([&] { return BobNotice->lblLastModUser->text() == QString::fromStdString(Client().User.FullName); }))
      << BobNotice->lblLastModUser->text().toStdString();
  EXPECT_TRUE(BobNotice->lblLastModUser->isVisible());
  EXPECT_NE(BobNotice->lblLastMod->text(), "<na>");

  // Apply without a change sends nothing.
  ASSERT_TRUE(RunUntil([&] { return Notice->richNoticeBoard->toPlainText().trimmed() == "Meeting at noon"; }));
  ASSERT_NO_FATAL_FAILURE(StartEditing(*Notice));
  QTest::mouseClick(Notice->btnApply, Qt::LeftButton);
  // The window is synchronised before Bob: a wrongly sent notice would first have to get to the
  // server and then on to him. Without both steps the unchanged count would prove nothing.
  ASSERT_TRUE(SyncWindow());
  ASSERT_TRUE(Bob->Sync());
  EXPECT_EQ(NoticesSeen(*Bob), before + 1);

  // A stored empty notice shows the default notice.
  TServerNoticeBoard empty;
  // The empty notice is stored as a single blank, and the page must still treat it as no notice.
  empty.NoticeText = " ";
  Admin->Api.NoticeBoardUpdate(RecordText(empty));
  ASSERT_TRUE(RunUntil([&] {
    return BobNotice->richNoticeBoard->toPlainText().contains("Use the NoticeBoard to record notes for users of this server");
  }));
}

// Leaving the page while editing: a changed notice asks, an unchanged one is left quietly.
TEST_F(TNoticeBoardLive, LeavingWhileEditingAsksToSave) {
  ASSERT_NO_FATAL_FAILURE(OpenNoticeBoards());
  // An Answer of 0 means that no question is expected, so none is scripted and BoxTexts has to
  // stay empty.
  struct TCase {
    bool Change;
    int Answer;
    bool Sent;
  };
  // The saving case comes last: the first two must leave the notice as it was, and the wait after
  // the loop looks for the "Draft " that only the third one sends.
  const TCase cases[] = {{true, QMessageBox::No, false}, {false, 0, false}, {true, QMessageBox::Yes, true}};
  for (const TCase& c : cases) {
    const size_t before = NoticesSeen(*Bob);
    const QString original = Notice->richNoticeBoard->toPlainText();
    ASSERT_NO_FATAL_FAILURE(StartEditing(*Notice));
    if (c.Change) QTest::keyClicks(Notice->richNoticeBoard, "Draft ");
    BoxTexts.clear();
    if (c.Answer) AnswerBox(c.Answer);
    // Ends the editing by a direct call, without moving to another page. It asks only if the text
    // was changed, and edit mode is over whichever answer is given.
    Notice->NoticeBoardEditEnd();
    EXPECT_EQ(BoxTexts, c.Answer ? std::vector<std::string>{"Noticeboard is in edit mode - save changes?"}
                                 : std::vector<std::string>{});
    EXPECT_FALSE(Notice->Editing());
    EXPECT_TRUE(Notice->richNoticeBoard->isReadOnly());
    ASSERT_TRUE(SyncWindow());
    ASSERT_TRUE(Bob->Sync());
    EXPECT_EQ(NoticesSeen(*Bob), before + (c.Sent ? 1 : 0)) << c.Change << c.Answer;
    // After No the typed "Draft " has to be gone from the user's own page too, not merely kept
    // from the server.
    if (!c.Sent) EXPECT_EQ(Notice->richNoticeBoard->toPlainText(), original);
  }
  ASSERT_TRUE(RunUntil([&] { return BobNotice->richNoticeBoard->toPlainText().startsWith("Draft "); }));
}
