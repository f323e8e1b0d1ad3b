// The sticky notes on a client whose requests stay in memory, its task list
// filled by hand as the server's changes would fill it, the note windows
// driven with clicks: which tasks get a note, the task sound, placement and
// folding, the notes hidden without a project, the clicks' requests (built
// from the task as the list holds it now), the new mark cleared when a note
// goes, and the link and rights of "View Task".
#include "collab/StickyManager.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include "ToDoTaskFormFixture.h"
#include "collab/FSticky.h"
#include "ui/sound/obeeper.h"
#include "ui/forms/WindowHelpers.h"
#include "ui/sound/obeeper.h"
#include "ui/controls/CURLRichEdit.h"
#include "testsupport/LiveClient.h"

namespace {

using namespace todotest;
using testsupport::Pump;

class StickyNotes : public todotest::TToDoEditorFixture {
 protected:
  StickyNotes() {
    Client.CurrentProjectId = kProject;
    Owner.resize(300, 200);
    Owner.show();
    SetAlertBeep([this] { ++Alerts; });
  }
  ~StickyNotes() override {
    Manager.reset();
    SetAlertBeep({});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void Start(QPoint start = {40, 40}) {
    Manager = std::make_unique<TStickyManager>(Client, &Owner, [] { return kNow; });
    Manager->PlaySound = [this](const char* event) {
      Sounds.push_back(event);
      return true;
    };
    Manager->SetStartPos(start);
  }

  // A sticky task of P given by Ann to the principal, merged as the server's
  // copy arrives.
  TToDoListItem* Give(int32_t id, int32_t assignee, int priority = 1, int32_t flags = tfSticky) {
    auto task = std::make_unique<TToDoListItem>(StoredTask());
    task->Id = id;
    task->Assignee = assignee;
    task->Priority = priority;
    task->Flags = flags;
    task->Description = "Task " + std::to_string(id);
    return Client.Tasks.Merge(std::move(task));
  }
  // The server's changed copy of a task.
  void ServerChange(int32_t id, const std::function<void(TToDoListItem&)>& change) {
    auto task = std::make_unique<TToDoListItem>(*Client.Tasks.FindById(id));
    change(*task);
    Client.Tasks.Merge(std::move(task));
  }
  TStickyForm* Note(int32_t id) const { return Manager->FindNote(id); }
  static void ClickTitle(TStickyForm* note, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(note->lblTitle, button, {}, QPoint(4, 4));
  }
  // Every note shows (they show in the turns of the event loop that follow).
  bool AllShown() const {
    return Pump([this] {
      for (TStickyForm* note : Manager->Notes())
        if (!note->isVisible()) return false;
      return true;
    });
  }
  // Opens the note as a click on its title does, waiting for it to open.
  static void Open(TStickyForm* note) {
    ASSERT_TRUE(Pump([note] { return note->isVisible(); }));
    ClickTitle(note);
    ASSERT_TRUE(Pump([note] { return note->Expanded(); })) << "the note did not open on a click";
  }
  std::vector<QPoint> Positions() const {
    std::vector<QPoint> out;
    for (TStickyForm* note : Manager->Notes()) out.push_back(note->pos());
    return out;
  }

  QWidget Owner;
  std::unique_ptr<TStickyManager> Manager;
  std::vector<std::string> Sounds;
  int Alerts = 0;
};

TEST_F(StickyNotes, OneNoteForEachTaskGivenToTheUserThatIsStillOpenForHim) {
  const int32_t lab = Lab;
  struct Case {
    const char* name;
    int32_t user;
    std::function<void(TToDoListItem&)> shape;
    bool note;
  } cases[] = {
      {"a task given to the user", kBob, [](TToDoListItem&) {}, true},
      {"a group task of his workgroup", kBob, [lab](TToDoListItem& t) { t.Assignee = lab; }, true},
      {"a task for everybody", kDan, [](TToDoListItem& t) { t.Assignee = kAllUsers; }, true},
      {"its assignor outside the workgroup", kAnn, [lab](TToDoListItem& t) { t.Assignee = lab; }, false},
      {"a group task he completed", kBob,
       [lab](TToDoListItem& t) {
         t.Assignee = lab;
         t.AddCompletion(kBob);
       },
       false},
      {"a group task only Carol completed", kBob,
       [lab](TToDoListItem& t) {
         t.Assignee = lab;
         t.AddCompletion(kCarol);
       },
       true},
      {"a completed task", kBob, [](TToDoListItem& t) { t.Status = tsCompleted; }, false},
      {"a deleted task", kBob, [](TToDoListItem& t) { t.Status = tsDeleted; }, false},
      {"a task without the sticky flag", kBob, [](TToDoListItem& t) { t.Flags = tfCreated; }, false},
      {"another user's task", kBob, [](TToDoListItem& t) { t.Assignee = kDan; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client.Tasks.Clear();
    Client.User.Id = c.user;
    Start();
    auto task = std::make_unique<TToDoListItem>(StoredTask());
    task->Flags = tfSticky;
    c.shape(*task);
    Client.Tasks.Merge(std::move(task));
    EXPECT_EQ(Manager->Notes().size(), c.note ? 1u : 0u);
    // The same task arriving again never makes a second note.
    ServerChange(StoredTask().Id, [](TToDoListItem& t) { t.Category = "again"; });
    EXPECT_EQ(Manager->Notes().size(), c.note ? 1u : 0u);
    Manager.reset();
  }
}

TEST_F(StickyNotes, NoteShowsTaskInItsPriorityColourAndOpensOnAClick) {
  Start();
  Give(1, kBob, 2, tfSticky | tfCreated);
  TStickyForm* note = Note(1);
  ASSERT_NE(note, nullptr);
  ASSERT_TRUE(Pump([note] { return note->isVisible(); }));
  EXPECT_EQ(note->palette().color(QPalette::Window), QColor(255, 204, 204));
  EXPECT_TRUE(note->lblTitle->text().endsWith(" To-Do Task from Ann Admin")) << note->lblTitle->text().toStdString();
  EXPECT_FALSE(note->imgNew->isHidden()) << "a new task shows \"Task is new\"";
  EXPECT_EQ(note->imgNew->toolTip(), "Task is new");
  EXPECT_TRUE(note->imgExpired->isHidden());
  EXPECT_TRUE(DeclinesDialogs(note)) << "a note never owns a dialog";
  // Collapsed while another window is the active one (the test platform
  // activates every window it shows): the title and the border only.
  Owner.activateWindow();
  ASSERT_TRUE(Pump([note] { return !note->isActiveWindow() && !note->Expanded(); }));
  EXPECT_EQ(note->height(), TStickyForm::kTitleHeight + 2);
  EXPECT_FALSE(note->reDesc->isVisible());

  Open(note);
  EXPECT_TRUE(note->reDesc->isVisible());
  EXPECT_EQ(note->reDesc->toPlainText(), "Task 1");
  EXPECT_TRUE(note->pnlUrl->isVisible());
  EXPECT_EQ(note->lblUrlLink->text(), "http://127.0.0.1/a");
  EXPECT_TRUE(note->btnView->isVisible());
  EXPECT_GT(note->height(), TStickyForm::kTitleHeight + 2);
  EXPECT_LE(note->height() - 2, (note->width() - 2) * 2 / 3) << "no taller than two thirds of its width";

  // Another window taking over folds it back to its title.
  Owner.activateWindow();
  ASSERT_TRUE(Pump([note] { return !note->Expanded(); }));
  EXPECT_FALSE(note->reDesc->isVisible());

  // Unlinked and not new, the note hides the link row; overdue shows the expired picture.
  ServerChange(1, [](TToDoListItem& t) {
    t.Flags = tfSticky;
    t.LinkedUrl = "[not linked]";
    t.Priority = 0;
    t.Status = tsOverdue;
    t.Due = kNow - 1;
  });
  EXPECT_EQ(note->palette().color(QPalette::Window), QColor(204, 255, 204));
  EXPECT_TRUE(note->imgNew->isHidden());
  EXPECT_FALSE(note->imgExpired->isHidden());
  Open(note);
  EXPECT_FALSE(note->pnlUrl->isVisible());
  ServerChange(1, [](TToDoListItem& t) { t.Priority = 1; });
  EXPECT_EQ(note->palette().color(QPalette::Window), QColor(255, 255, 204));
}

TEST_F(StickyNotes, OnlyHighPriorityNotesPlayTheTaskSound) {
  Start();
  Give(1, kBob, 0);
  Give(2, kBob, 1);
  EXPECT_TRUE(Sounds.empty());
  Give(3, kBob, 2);
  EXPECT_EQ(Sounds, std::vector<std::string>{kTaskReminderSound});
  ServerChange(3, [](TToDoListItem& t) { t.Description = "changed"; });
  EXPECT_EQ(Sounds.size(), 1u) << "an update of a shown note plays nothing";
}

// With no beeper and no sound of the user's scheme a high-priority note
// still sounds: the system's beep, beside the beep that calls for the user.
TEST_F(StickyNotes, HighPriorityNoteBeepsWithoutABeeper) {
  Start();
  Manager->PlaySound = nullptr;
  Give(1, kBob, 1);
  EXPECT_EQ(Alerts, 1) << "only the call for the user";
  Give(2, kBob, 2);
  EXPECT_EQ(Alerts, 3) << "the call for the user and the task sound";
}

TEST_F(StickyNotes, NotesCascadeFromTheStartPointAndRestartRightOfItAtTheScreenEdge) {
  Start({40, 40});
  for (int32_t id : {1, 2, 3}) Give(id, kBob);
  // A third of the 21-pixel title to the right, four fifths of it down.
  EXPECT_EQ(Positions(), (std::vector<QPoint>{{40, 40}, {47, 57}, {54, 74}}));
  EXPECT_EQ(Manager->PlacementPos(), QPoint(61, 91));

  // Near the screen's bottom the next note would leave it: it goes 55 pixels
  // right of the start point, and so does the one after it.
  Manager.reset();
  Client.Tasks.Clear();
  const QRect screen = Owner.screen()->geometry();
  const QPoint low(40, screen.bottom() - 2 * (TStickyForm::kTitleHeight + 2) + 10);
  Start(low);
  for (int32_t id : {1, 2, 3}) Give(id, kBob);
  const std::vector<QPoint> at = Positions();
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[0], low);
  EXPECT_EQ(at[1], low + QPoint(55, 0));
  EXPECT_EQ(at[2], low + QPoint(55, 0));

  // Log-off puts the placement back to the start point.
  Manager->ResetPosition();
  EXPECT_EQ(Manager->PlacementPos(), low);
  // Moving the start point moves the placement point with it.
  Manager->SetStartPos(low + QPoint(10, -5));
  EXPECT_EQ(Manager->PlacementPos(), low + QPoint(10, -5));
}

TEST_F(StickyNotes, FoldingPilesTheNotesOnTheOneAskedAndUnfoldingCascadesThem) {
  Start({40, 40});
  for (int32_t id : {1, 2, 3}) Give(id, kBob);
  ASSERT_TRUE(AllShown());
  TStickyForm* anchor = Note(2);
  QTest::mouseDClick(anchor->lblTitle, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_TRUE(Manager->Folded());
  // Piled once the double-click is over: from the anchor's left less
  // (n - 1) * 6, 6 pixels apart, from the last note to the first.
  ASSERT_TRUE(Pump([&] { return Note(3)->pos() == QPoint(47 - 12, 57); }));
  EXPECT_EQ(Note(1)->pos(), QPoint(47 - 6, 57));
  EXPECT_EQ(anchor->pos(), QPoint(47, 57));

  // A note dragged by its title while folded takes the pile along.
  TStickyForm* dragged = Note(1);
  QTest::mousePress(dragged->lblTitle, Qt::LeftButton, {}, QPoint(4, 4));
  QTest::mouseMove(dragged->lblTitle, QPoint(34, 24));
  QTest::mouseRelease(dragged->lblTitle, Qt::LeftButton, {}, QPoint(34, 24));
  const QPoint moved = QPoint(41, 57) + QPoint(30, 20);
  ASSERT_EQ(dragged->pos(), moved);
  EXPECT_EQ(Note(3)->pos(), moved + QPoint(-12, 0));
  EXPECT_EQ(Note(2)->pos(), moved + QPoint(-6, 0));

  // "Unfold" from the title's menu spreads them from the start point again.
  ClickTitle(Note(3), Qt::RightButton);
  QMenu* menu = Note(3)->menuText;
  ASSERT_TRUE(Pump([menu] { return menu->isVisible(); }));
  EXPECT_EQ(Note(3)->miFold->text(), "Unfold");
  EXPECT_FALSE(Note(3)->miSendToBack->isVisible());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(Note(3)->miFold).center());
  EXPECT_FALSE(Manager->Folded());
  ASSERT_TRUE(Pump([&] { return Positions() == std::vector<QPoint>{{40, 40}, {47, 57}, {54, 74}}; }));

  // Unfolded, a drag moves only the note.
  QTest::mousePress(Note(1)->lblTitle, Qt::LeftButton, {}, QPoint(4, 4));
  QTest::mouseMove(Note(1)->lblTitle, QPoint(14, 4));
  QTest::mouseRelease(Note(1)->lblTitle, Qt::LeftButton, {}, QPoint(14, 4));
  EXPECT_EQ(Positions(), (std::vector<QPoint>{{50, 40}, {47, 57}, {54, 74}}));
}

TEST_F(StickyNotes, NotesHideWithoutAnOpenProjectAndWhileTheOwnerIsHidden) {
  Client.CurrentProjectId = 0;
  Start();
  Give(1, kBob);
  ASSERT_NE(Note(1), nullptr);
  QApplication::processEvents();
  EXPECT_FALSE(Note(1)->isVisible()) << "made hidden without a project";
  EXPECT_EQ(Alerts, 0) << "a hidden note does not call for the user";
  Hub.Fire(hkProjectChanged, kProject);
  EXPECT_TRUE(AllShown());
  Manager->ShowNotes(false);
  EXPECT_FALSE(Note(1)->isVisible());
  Give(2, kBob);
  QApplication::processEvents();
  EXPECT_FALSE(Note(2)->isVisible()) << "no note shows while the main window is minimised";
  Manager->ShowNotes(true);
  EXPECT_TRUE(AllShown());
  EXPECT_EQ(Manager->Notes().size(), 2u);
  // Hidden again before the notes came up: none of them shows.
  Manager->ShowNotes(false);
  Manager->ShowNotes(true);
  Manager->ShowNotes(false);
  QApplication::processEvents();
  EXPECT_FALSE(Note(1)->isVisible());
  EXPECT_FALSE(Note(2)->isVisible());
  Manager->ShowNotes(true);
  EXPECT_TRUE(AllShown());
  Hub.Fire(hkProjectChanged, 0);
  EXPECT_FALSE(Note(1)->isVisible());
  EXPECT_FALSE(Note(2)->isVisible());
  EXPECT_TRUE(Client.Sent.empty()) << "hiding and showing sends nothing";
}

TEST_F(StickyNotes, UserIsAlertedForEachNewNoteOrOnceAtTheEndOfABatch) {
  Start();
  Give(1, kBob);
  EXPECT_EQ(Alerts, 1);
  Client.Tasks.BeginUpdate();
  Give(2, kBob);
  Give(3, kBob);
  EXPECT_EQ(Alerts, 1) << "no alert inside the batch";
  Client.Tasks.EndUpdate();
  EXPECT_EQ(Alerts, 2);
  Client.Tasks.BeginUpdate();
  Client.Tasks.EndUpdate();
  EXPECT_EQ(Alerts, 3) << "a batch ending while notes exist alerts too";
}

// A task list arriving at logon asks for many notes at once: they are made
// a slice per turn, yet land where one by one they would, in the same order,
// with a sound for each high one; a task that stops being one to show while
// its note waits gets none.
TEST_F(StickyNotes, ManyNotesAtOnceAreMadeASliceAtATimeAsOneByOne) {
  const int32_t count = 3 * TStickyManager::kMakeSlice + 5;
  const int32_t deleted = TStickyManager::kMakeSlice + 2, unstuck = 2 * TStickyManager::kMakeSlice + 1;
  auto noteIds = [this] {
    std::vector<int32_t> ids;
    for (TStickyForm* note : Manager->Notes()) ids.push_back(note->TaskId());
    return ids;
  };

  // One by one, a turn of the event loop each, without the two tasks.
  Start();
  for (int32_t id = 1; id <= count; ++id) {
    if (id == deleted || id == unstuck) continue;
    Give(id, kBob, id % 3);
    QApplication::processEvents();
  }
  ASSERT_FALSE(Manager->MakingNotes());
  const std::vector<QPoint> expected = Positions();
  const std::vector<int32_t> expectedIds = noteIds();
  const size_t highSounds = Sounds.size();
  ASSERT_GT(highSounds, 0u);
  Manager.reset();
  Client.Tasks.Clear();
  Sounds.clear();

  // All in one batch, as the download brings them.
  Start();
  Client.Tasks.BeginUpdate();
  for (int32_t id = 1; id <= count; ++id) Give(id, kBob, id % 3);
  Client.Tasks.EndUpdate();
  EXPECT_EQ(Manager->Notes().size(), static_cast<size_t>(TStickyManager::kMakeSlice)) << "the first slice at once";
  EXPECT_TRUE(Manager->MakingNotes());
  Client.Tasks.DeleteId(deleted);
  ServerChange(unstuck, [](TToDoListItem& t) { t.Flags = 0; });
  ASSERT_TRUE(Pump([this] { return !Manager->MakingNotes(); }));
  EXPECT_EQ(noteIds(), expectedIds);
  EXPECT_EQ(Positions(), expected);
  EXPECT_EQ(Sounds.size(), highSounds);
  EXPECT_TRUE(AllShown());

  // Switched on with the tasks in the list: the same notes in the same places.
  Manager->SetEnabled(false);
  Manager->SetEnabled(true);
  ASSERT_TRUE(Pump([this] { return !Manager->MakingNotes(); }));
  EXPECT_EQ(Positions(), expected);

  // The list cleared while notes wait (log-off): none of them comes.
  Manager->SetEnabled(false);
  Manager->SetEnabled(true);
  EXPECT_TRUE(Manager->MakingNotes());
  Client.Tasks.Clear();
  EXPECT_FALSE(Manager->MakingNotes());
  QApplication::processEvents();
  EXPECT_TRUE(Manager->Notes().empty());
}

TEST_F(StickyNotes, DoneAndStickyClicksSendTheTaskAsTheListHoldsItNow) {
  Start();
  Give(1, kBob);
  Give(2, Lab);
  // The list moved on after the notes loaded (another user's edit) without
  // the notes hearing of it: a click must not send the stale copy back.
  Client.Tasks.FindById(1)->Description = "Edited on the server";
  Client.Tasks.FindById(2)->AddCompletion(kCarol);

  TStickyForm* note = Note(1);
  Open(note);
  QTest::mouseClick(note->chkbDone, Qt::LeftButton, {}, QPoint(4, 4));
  Open(Note(2));
  QTest::mouseClick(Note(2)->chkSticky, Qt::LeftButton, {}, QPoint(4, 4));
  std::vector<TSent> sent = SentTasks();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].ProjectId, kProject);
  EXPECT_EQ(sent[0].Task.Id, 1);
  EXPECT_EQ(sent[0].Task.Status, tsCompleted);
  EXPECT_EQ(sent[0].Task.Description, "Edited on the server");
  EXPECT_EQ(sent[0].Task.Flags, tfSticky);
  EXPECT_EQ(sent[1].Task.Id, 2);
  EXPECT_EQ(sent[1].Task.Flags, 0) << "unticked: no longer a sticky note";
  EXPECT_EQ(sent[1].Task.Status, tsPending);
  EXPECT_EQ(sent[1].Task.IndexOfCompletion(kCarol), 0) << "Carol's completion survives";

  // The notes stay until the server's answer arrives.
  EXPECT_EQ(Manager->Notes().size(), 2u);
  ServerChange(1, [](TToDoListItem& t) { t.Status = tsCompleted; });
  ServerChange(2, [](TToDoListItem& t) { t.Flags = 0; });
  EXPECT_TRUE(Manager->Notes().empty());
  EXPECT_FALSE(note->isVisible());
}

TEST_F(StickyNotes, TickingDoneOnAGroupNoteCompletesItOnlyForTheUser) {
  Start();
  Give(1, Lab);
  Open(Note(1));
  QTest::mouseClick(Note(1)->chkbDone, Qt::LeftButton, {}, QPoint(4, 4));
  const std::vector<TSent> sent = SentTasks();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Task.IndexOfCompletion(kBob), 0);
  EXPECT_FALSE(sent[0].Task.IsCompleted({kCarol, &Client.Memberships, kNow})) << "Carol still has it to do";
  EXPECT_TRUE(sent[0].Task.IsCompleted({kBob, &Client.Memberships, kNow}));
}

TEST_F(StickyNotes, AssignorInTheWorkgroupIsToldWhoHasNotCompletedIt) {
  Start();
  auto task = std::make_unique<TToDoListItem>(StoredTask());
  task->Flags = tfSticky;
  task->Assignor = kBob;
  task->Assignee = Lab;
  Client.Tasks.Merge(std::move(task));
  TStickyForm* note = Note(StoredTask().Id);
  ASSERT_NE(note, nullptr) << "a member who gave the task is still a member";
  Open(note);
  std::string shown;
  AnswerNextModal([&shown](QDialog& box) {
    shown = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::Ok);
  });
  QTest::mouseClick(note->chkbDone, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_NE(shown.find("Bob Brown, Carol Cole"), std::string::npos) << shown;
  EXPECT_EQ(SentTasks().size(), 1u);
}

TEST_F(StickyNotes, NoteGoingAwayClearsTheNewMarkOfTheTaskAsTheListHoldsIt) {
  Start();
  Give(1, kBob, 1, tfSticky | tfCreated);
  Give(2, kBob, 1, tfSticky | tfCreated);
  Give(3, kBob, 1, tfSticky);
  // An edit of task 1 the note never heard of; task 2 was already seen.
  Client.Tasks.FindById(1)->Category = "Edited on the server";
  Client.Tasks.FindById(2)->Flags = tfSticky;

  Manager->SetEnabled(false);
  EXPECT_TRUE(Manager->Notes().empty());
  std::vector<TSent> sent = SentTasks();
  ASSERT_EQ(sent.size(), 1u) << "only the task still marked new is sent";
  EXPECT_EQ(sent[0].Task.Id, 1);
  EXPECT_EQ(sent[0].Task.Flags, tfSticky);
  EXPECT_EQ(sent[0].Task.Category, "Edited on the server");

  // Switched on again: a note for every task, placed from the start point.
  Manager->SetEnabled(true);
  EXPECT_EQ(Manager->Notes().size(), 3u);
  EXPECT_EQ(Manager->Notes().front()->pos(), Manager->StartPos());
  Manager->SetEnabled(true);
  EXPECT_EQ(Manager->Notes().size(), 3u) << "unchanged: nothing happens";

  // Task 1 is still new in the list (the server's answer has not come), but
  // with nobody logged on any more nothing is sent for it.
  Client.Sent.clear();
  Client.User.Id = 0;
  Manager->SetEnabled(false);
  EXPECT_TRUE(Client.Sent.empty());
  Client.User.Id = kBob;
  Manager->SetEnabled(true);

  // A task list cleared at log-off sends nothing: the list no longer holds the tasks.
  Client.Sent.clear();
  Client.Tasks.Clear();
  EXPECT_TRUE(Manager->Notes().empty());
  EXPECT_TRUE(Client.Sent.empty());
}

TEST_F(StickyNotes, MembershipChangesAddAndRemoveGroupNotes) {
  Start();
  Give(1, Lab);
  ASSERT_NE(Note(1), nullptr);
  Member(kBob, {});
  EXPECT_EQ(Note(1), nullptr) << "out of the workgroup: the note goes";
  Member(kBob, {Lab});
  EXPECT_NE(Note(1), nullptr);
}

TEST_F(StickyNotes, ViewTaskOpensTheEditorOnlyForAssigneeAndAssignor) {
  Start();
  Give(2, kBob);
  Client.Tasks.FindById(2)->Description = "Edited on the server";
  TStickyForm* note = Note(2);
  Open(note);
  std::string title, text;
  AnswerNextModal([&](QDialog& form) {
    auto& editor = static_cast<TToDoTaskForm&>(form);
    title = editor.windowTitle().toStdString();
    text = editor.memoTaskDesc->toPlainText().toStdString();
    return static_cast<int>(QDialog::Rejected);
  });
  QTest::mouseClick(note->btnView, Qt::LeftButton);
  EXPECT_EQ(title, "Edit To-Do Task - P");
  EXPECT_EQ(text, "Edited on the server") << "the editor opens on the task as the list holds it";

  // A user neither given nor giving the task is refused (a note whose task
  // went to someone else while it showed).
  Client.Tasks.FindById(2)->Assignee = kDan;
  note->LoadTask(*Client.Tasks.FindById(2));
  std::string refused;
  AnswerNextModal([&](QDialog& box) {
    refused = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::Ok);
  });
  Open(note);
  QTest::mouseClick(note->btnView, Qt::LeftButton);
  EXPECT_EQ(refused, "You must be the assignee or assignor of this item to edit");
}

TEST_F(StickyNotes, LinkRowAndTextLinksOpenInANewTab) {
  std::vector<std::pair<intptr_t, std::string>> opened;
  const char tag = 0;
  const THookEvent hook = MakeHookFn(this, &tag, [&](int32_t, intptr_t data, const std::string& text) {
    opened.emplace_back(data, text);
  });
  Hub.AddHook(hkOpenURL, hook);
  Start();
  auto task = std::make_unique<TToDoListItem>(StoredTask());
  task->Flags = tfSticky;
  task->Description = "See http://127.0.0.1/b for it";
  Client.Tasks.Merge(std::move(task));
  TStickyForm* note = Note(StoredTask().Id);
  Open(note);
  QTest::mouseClick(note->lblUrlLink, Qt::LeftButton, {}, QPoint(2, 2));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, 1);
  EXPECT_EQ(opened[0].second, "http://127.0.0.1/a");

  // A link in the text opens once its click is over.
  QTextCursor at = note->reDesc->textCursor();
  at.setPosition(8);
  const QPoint onLink = note->reDesc->cursorRect(at).center();
  QTest::mouseClick(note->reDesc->viewport(), Qt::LeftButton, {}, onLink);
  ASSERT_TRUE(Pump([&] { return opened.size() == 2; }));
  EXPECT_EQ(opened[1].second, "http://127.0.0.1/b");

  // Another user's link of an unusual scheme opens only after a question.
  ServerChange(StoredTask().Id, [](TToDoListItem& t) { t.LinkedUrl = "javascript:alert(1)"; });
  std::string asked;
  AnswerNextModal([&asked](QDialog& box) {
    asked = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::No);
  });
  QTest::mouseClick(note->lblUrlLink, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_NE(asked.find("javascript:alert(1)"), std::string::npos) << asked;
  EXPECT_EQ(opened.size(), 2u) << "refused: nothing opens";
  Hub.RemoveHook(hook);
}

}  // namespace
