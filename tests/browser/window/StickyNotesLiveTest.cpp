// The sticky notes of the assembled main window against its own server over
// loopback, with a second user on a client of his own: a task bob gives
// the window's user shows as a note; his later edit reaches the note, a
// click on "Mark as Done" reaches the server and the server's answer takes
// the note away; View > Sticky Notes switches the notes off and on and the
// server keeps the choice for the next logon; without an open project the
// notes hide.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTest>

#include "StickyNotesLive.h"
#include "ToDoLiveSupport.h"
#include "browser/chrome/FControlBar.h"
#include "browser/chrome/MainMenu.h"
#include "core/OSettings.h"
#include "core/records/EnumUser.h"
#include "ui/controls/CURLRichEdit.h"

namespace {

class StickyNotesLive : public TStickyNotesLive {
 protected:
  StickyNotesLive() : TStickyNotesLive("sticky-notes-live") {}
  // The caption of "Sticky Notes" as the opened View menu shows it.
  std::string StickyCaption() {
    QMenuBar* bar = Window->menuBar();
    QMenu* view = Window->MainMenu().Menu("miView");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(view->menuAction()).center());
    if (!RunUntil([&] { return QApplication::activePopupWidget() == view; })) return {};
    const std::string caption = Window->MainMenu().Item("miViewStickyNotes")->text().toStdString();
    QTest::keyClick(view, Qt::Key_Escape);
    RunUntil([&] { return !view->isVisible(); });
    return caption;
  }
};

TEST_F(StickyNotesLive, ATaskFromAnotherUserShowsAsANoteAndDoneByClickReachesTheServer) {
  ASSERT_NO_FATAL_FAILURE(OpenWithBob());
  ASSERT_TRUE(Notes().Notes().empty());
  ASSERT_TRUE(BobGives("Check the figures", 2, "http://127.0.0.1/figures"));
  TStickyForm* note = Notes().Notes().front();
  const int32_t id = note->TaskId();
  EXPECT_TRUE(RunUntil([&] { return note->isVisible(); }));
  EXPECT_TRUE(note->lblTitle->text().endsWith(" To-Do Task from bob")) << note->lblTitle->text().toStdString();
  EXPECT_EQ(note->palette().color(QPalette::Window), QColor(255, 204, 204));
  EXPECT_FALSE(note->imgNew->isHidden());

  // Bob's edit after the note loaded reaches the note and survives the click.
  ASSERT_TRUE(BobChanges(id, [](TToDoListItem& t) { t.Description = "Check the figures twice"; }));
  ASSERT_TRUE(RunUntil([&] { return note->reDesc->toPlainText() == "Check the figures twice"; }));

  QTest::mouseClick(note->lblTitle, Qt::LeftButton, {}, QPoint(4, 4));
  ASSERT_TRUE(RunUntil([&] { return note->Expanded(); }));
  EXPECT_TRUE(note->pnlUrl->isVisible());
  QTest::mouseClick(note->chkbDone, Qt::LeftButton, {}, QPoint(4, 4));

  // The server's completed task comes back and the note goes; going, it
  // marks the task seen.
  TEnumTasks2& tasks = Window->Client()->Tasks;
  ASSERT_TRUE(RunUntil([&] {
    const TToDoListItem* task = tasks.FindById(id);
    return task && task->Status == tsCompleted && !(task->Flags & tfCreated);
  }));
  EXPECT_TRUE(Notes().Notes().empty());
  const TToDoListItem& stored = *tasks.FindById(id);
  EXPECT_EQ(stored.Description, "Check the figures twice");
  EXPECT_EQ(stored.Flags, tfSticky);
  EXPECT_EQ(stored.Assignor, Bob->UserId);
}

// The first note starts at the banner's corner of the window as it shows on
// the screen, wherever that is; Esc folds an open note away again.
TEST_F(StickyNotesLive, TheFirstNoteStartsAtTheBannerOnTheScreenAndEscFoldsIt) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  Window->resize(1000, 700);
  Window->move(160, 120);
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_NO_FATAL_FAILURE(AddBob());
  ASSERT_TRUE(BobGives("Read the survey", 1));
  TStickyForm* note = Notes().Notes().front();
  ASSERT_TRUE(RunUntil([&] { return note->isVisible(); }));
  const QPoint banner = Window->Chrome()->ControlBar().BannerArea()->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(Window->Settings().StickyStartPos, (TIntPoint{banner.x(), banner.y()})) << "kept for the next start";
  EXPECT_EQ(Notes().StartPos(), banner);
  // Over the banner, or a step right of it where the screen ends first.
  EXPECT_EQ(note->y(), banner.y());
  EXPECT_TRUE(note->x() == banner.x() || note->x() == banner.x() + TStickyManager::kRestartStep) << note->x();

  QTest::mouseClick(note->lblTitle, Qt::LeftButton, {}, QPoint(4, 4));
  ASSERT_TRUE(RunUntil([&] { return note->Expanded(); }));
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : note, Qt::Key_Escape);
  EXPECT_TRUE(RunUntil([&] { return !note->Expanded(); })) << "Esc folds it to its title";
  EXPECT_TRUE(note->isVisible()) << "the note stays while its task is one to show";
}

TEST_F(StickyNotesLive, TheViewMenuSwitchesTheNotesAndTheServerKeepsTheChoice) {
  ASSERT_NO_FATAL_FAILURE(OpenWithBob());
  ASSERT_TRUE(BobGives("Call the printer", 1));
  TStickyForm* first = Notes().Notes().front();
  const int32_t id = first->TaskId();

  ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewStickyNotes"));
  ASSERT_TRUE(RunUntil([&] { return Notes().Notes().empty(); }));
  EXPECT_FALSE(Notes().Enabled());
  // Switching off made the note go, which marks the task seen on the server.
  ASSERT_TRUE(RunUntil([&] {
    const TToDoListItem* task = Window->Client()->Tasks.FindById(id);
    return task && task->Flags == tfSticky;
  }));
  ASSERT_TRUE(RunUntil([&] { return !(Window->Client()->User.Options & uoShowStickyNotes); }))
      << "the server's copy of the user record comes back";
  EXPECT_TRUE(Notes().Notes().empty()) << "the record coming back leaves the notes off";
  EXPECT_FALSE(UserRecordAtNextLogon(Address(), "admin", "secret").Options & uoShowStickyNotes);

  // The menu says what the command will do.
  EXPECT_EQ(StickyCaption(), "Show Sticky Notes");

  ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewStickyNotes"));
  ASSERT_TRUE(RunUntil([&] { return Notes().Notes().size() == 1u; }));
  EXPECT_EQ(Notes().Notes().front()->pos(), Notes().StartPos()) << "placed from the start point again";
  ASSERT_TRUE(RunUntil([&] { return (Window->Client()->User.Options & uoShowStickyNotes) != 0; }));
  EXPECT_EQ(StickyCaption(), "Hide Sticky Notes");

  // Without an open project the note hides; it shows again when one opens,
  // the same note: switching projects closes other windows, never notes.
  TStickyForm* note = Notes().Notes().front();
  ASSERT_TRUE(CloseProject());
  EXPECT_FALSE(note->isVisible());
  Window->AskToOpenProject(Project);
  ASSERT_TRUE(RunUntil([&] { return Window->CurrentProjectId() == Project && note->isVisible(); }));
  ASSERT_EQ(Notes().Notes().size(), 1u);
  EXPECT_EQ(Notes().Notes().front(), note);
}

}  // namespace
