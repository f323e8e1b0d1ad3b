// The task editor run modally: fields filled with keys and the mouse (the
// pickers set directly), OK clicked, and what went to the server read back
// from the client's packets.
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>

#include "ToDoTaskFormFixture.h"
#include "ui/controls/CURLRichEdit.h"

namespace {

using namespace todotest;

// Runs the add and edit dialogs modally and checks what they show and which updates leave the
// client. A test first queues an answer, then calls AddToDoTask or EditToDoTask, and the answer
// works on the form while it is open. Through the fixture's AnswerEditor it fills the form, clicks
// OK and records any box; answers queued directly only look at the form or press one button and
// return Rejected. SentTasks then decodes the captured packets. These pile up in Client.Sent, so
// the tests that count them case by case clear it first.
constexpr const char* kExpiredText = "Finish date/time has expired - must be greater than now";

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ToDoTaskEditor : public todotest::TToDoEditorFixture {};

TEST_F(ToDoTaskEditor, NewTaskChecksItsFieldsAndSendsOneUpdate) {
  struct Case {
    const char* Name;
    const char* Description;
    // Row positions in the two lists, not the stored values: repeat row 2 is expected to be sent
    // as trDaily.
    int LateAction, Repeat;
    double Finish;  // offset from now, in days
    const char* Box;  // the refusal, or null
    double ExpectedDue;  // offset from now; -99: 0
    uint8_t ExpectedRepeat;
  };
  // The first and fifth cases both end with no late action and a finish three days past. Only the
  // fifth is refused, because a repeat was chosen on the way and the finish time is still checked.
  const Case cases[] = {
      {"no late action: no finish time whatever the pickers say", "Buy paper", 0, 0, -3, nullptr, -99, trNone},
      {"late action with a finish time past", "Buy paper", 1, 0, -kHour, kExpiredText, 0, 0},
      {"late action with a finish time ahead", "Buy paper", 1, 0, 1, nullptr, 1, trNone},
      {"repeat with a finish time ahead", "Buy paper", 3, 2, 2, nullptr, 2, trDaily},
      {"repeat chosen, then no late action: nothing to repeat after", "Buy paper", 0, 2, -3, kExpiredText, 0, 0},
      {"empty description", "  ", 0, 0, 0, "\"Description\" cannot be empty", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Client.Sent.clear();
    // The pickers are set to hours and minutes only, so a finish time with seconds could not come
    // back within the 1e-6 days allowed below.
    const double finish = std::round((kNow + c.Finish) * 24 * 60) / (24 * 60);  // whole minutes
    auto run = AddTask([&](TToDoTaskForm& form) {
      Type(form.memoTaskDesc, c.Description);
      Choose(form.cbPriority, 2);
      if (c.Repeat) {
        Choose(form.cbLateAction, 1);  // the repeat list opens with a late action
        Choose(form.cboRepeat, c.Repeat);
      }
      // Set after the repeat, so that a case can take the late action away again once a repeat is
      // chosen.
      Choose(form.cbLateAction, c.LateAction);
      PickFinish(form, finish);
    });
    EXPECT_EQ(run.Title, "Add To-Do Task - P");
    const auto sent = SentTasks();
    if (c.Box) {
      EXPECT_EQ(run.Boxes, std::vector<std::string>{c.Box});
      // A refusal leaves the editor open, and nothing may have been sent.
      EXPECT_FALSE(run.Closed);
      EXPECT_TRUE(sent.empty());
      continue;
    }
    EXPECT_TRUE(run.Boxes.empty());
    ASSERT_EQ(sent.size(), 1u);
    const TToDoListItem& task = sent[0].Task;
    EXPECT_EQ(sent[0].ProjectId, kProject);
    EXPECT_EQ(task.ProjectId, kProject);
    // A new task goes out with id 0 and no modification time; only its creation time is filled in.
    EXPECT_EQ(task.Id, 0);
    EXPECT_EQ(task.Description, c.Description);
    EXPECT_EQ(task.Priority, 2);
    EXPECT_EQ(task.Assignor, kBob);
    EXPECT_EQ(task.Assignee, kBob);  // the logged-on user is offered first
    EXPECT_EQ(task.Status, tsPending);
    EXPECT_EQ(task.Flags, tfSticky | tfCreated);
    EXPECT_EQ(task.LastModified, 0);
    EXPECT_EQ(task.Created, kNow);
    EXPECT_EQ(task.LinkedUrl, "http://127.0.0.1/page");
    EXPECT_EQ(task.Linked, 1);
    EXPECT_EQ(task.Repeat, c.ExpectedRepeat);
    // The -99 is a marker copied from the table and never calculated, so comparing it exactly is
    // sound.
    if (c.ExpectedDue == -99)
      EXPECT_EQ(task.Due, 0);
    else
      EXPECT_NEAR(task.Due, finish, 1e-6);
  }
}

// Tasks repeat from the server's protocol 29 on: an older server's editor
// offers no repeat.
TEST_F(ToDoTaskEditor, TheRepeatIsOfferedByTheServersProtocol) {
  // One protocol just below the limit and the limit itself, so a comparison that is off by one
  // shows.
  for (const uint16_t protocol : {uint16_t(TToDoTaskForm::kRepeatProtocol - 1), TToDoTaskForm::kRepeatProtocol}) {
    SCOPED_TRACE(protocol);
    Client.ServerInfo.Build = protocol;
    bool shown = false;
    // Visibility is read while the form is open. OK is still clicked afterwards, but the returned
    // run is ignored.
    AddTask([&](TToDoTaskForm& form) { shown = !form.cboRepeat->isHidden(); });
    EXPECT_EQ(shown, protocol >= TToDoTaskForm::kRepeatProtocol);
  }
}

TEST_F(ToDoTaskEditor, EditingSendsOnlyChangesAndKeepsTheFinishTimeRules) {
  TToDoListItem overdue = StoredTask();
  overdue.Status = tsOverdue;
  // Whole minutes again, so that a finish time passing through the pickers unchanged can be
  // compared with the stored one.
  overdue.Due = std::round((kNow - 1) * 24 * 60) / (24 * 60);
  struct Case {
    const char* Name;
    TToDoListItem Task;
    std::function<void(TToDoTaskForm&)> Fill;
    const char* Box;
    // The number of updates expected. Where it is 0 there is no Check, and the loop below must not
    // call it, since calling an empty std::function throws.
    int Sent;
    std::function<void(const TToDoListItem&)> Check;
  };
  const Case cases[] = {
      {"OK without changes", StoredTask(), nullptr, nullptr, 0, nullptr},
      {"only the sticky note changed", StoredTask(),
       [](TToDoTaskForm& f) { QTest::mouseClick(f.chkSticky, Qt::LeftButton, {}, QPoint(4, 4)); }, nullptr, 1,
       [](const TToDoListItem& t) {
         EXPECT_EQ(t.Flags, tfSticky);
         // An edit is stamped with the current time but leaves the assignor alone; only the
         // reassigned case below changes him.
         EXPECT_EQ(t.LastModified, kNow);
         EXPECT_EQ(t.Assignor, kAnn);
         EXPECT_EQ(t.Id, 77);
       }},
      {"overdue, pickers untouched", overdue,
       [](TToDoTaskForm& f) { QTest::mouseClick(f.chkSticky, Qt::LeftButton, {}, QPoint(4, 4)); }, nullptr, 1,
       [&](const TToDoListItem& t) {
         // A finish time already past is accepted as long as it was not moved, and the task stays
         // overdue.
         EXPECT_EQ(t.Status, tsOverdue);
         EXPECT_NEAR(t.Due, overdue.Due, 1e-6);
       }},
      {"overdue, moved to tomorrow", overdue, [](TToDoTaskForm& f) { PickFinish(f, kNow + 1); }, nullptr, 1,
       [](const TToDoListItem& t) { EXPECT_EQ(t.Status, tsPending); }},
      {"overdue, moved to another past time", overdue, [](TToDoTaskForm& f) { PickFinish(f, kNow - 0.5); },
       kExpiredText, 0, nullptr},
      {"marked done: no finish-time check", overdue,
       [](TToDoTaskForm& f) {
         // The same past time was refused in the case before; marking the task done lifts the
         // check.
         PickFinish(f, kNow - 0.5);
         // Clicks near the corner where the box is drawn, since a checkbox ignores clicks in the
         // empty space beyond its label.
         QTest::mouseClick(f.chkbDone, Qt::LeftButton, {}, QPoint(4, 4));
       },
       nullptr, 1, [](const TToDoListItem& t) { EXPECT_EQ(t.Status, tsCompleted); }},
      {"reassigned: the editing user becomes the assignor", StoredTask(),
       [](TToDoTaskForm& f) {
         f.cbAssignTo->setFocus();
         // The name has to be in the list: findText answers -1 otherwise, a row that the arrow
         // keys cannot reach.
         Choose(f.cbAssignTo, f.cbAssignTo->findText("Dan Dorm"));
       },
       nullptr, 1,
       [](const TToDoListItem& t) {
         EXPECT_EQ(t.Assignee, kDan);
         EXPECT_EQ(t.Assignor, kBob);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Client.Sent.clear();
    auto run = EditTask(c.Task, c.Fill);
    EXPECT_EQ(run.Title, "Edit To-Do Task - P");
    EXPECT_EQ(run.Boxes, c.Box ? std::vector<std::string>{c.Box} : std::vector<std::string>{});
    // The editor closes whenever no box was raised, also when nothing changed and nothing was
    // sent.
    EXPECT_EQ(run.Closed, c.Box == nullptr);
    const auto sent = SentTasks();
    // Stops the test on a wrong count, because the first element is read next.
    ASSERT_EQ(static_cast<int>(sent.size()), c.Sent);
    if (c.Sent) {
      EXPECT_EQ(sent[0].ProjectId, kProject);
      c.Check(sent[0].Task);
    }
  }
}

TEST_F(ToDoTaskEditor, GroupTasksAsMembersAndAssignorsSeeThem) {
  TToDoListItem group = StoredTask();
  group.Assignee = Lab;
  TToDoListItem everybody = StoredTask();
  everybody.Assignee = kAllUsers;
  struct Case {
    const char* Name;
    TToDoListItem Task;
    int32_t Assignor;
    const char* Title;
    bool ReadOnly, DoneEnabled;
  };
  // The user is bob, a member of Lab. Someone else's task is read-only for him, yet he may mark
  // the Lab task done; for a task given to everybody only its assignor may.
  const Case cases[] = {
      {"group task of someone else", group, kAnn, "View To-Do Task - P", true, true},
      {"group task of the user", group, kBob, "Edit To-Do Task - P", false, true},
      {"everybody task of someone else", everybody, kAnn, "View To-Do Task - P", true, false},
      {"everybody task of the user", everybody, kBob, "Edit To-Do Task - P", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TToDoListItem task = c.Task;
    task.Assignor = c.Assignor;
    // No case expects both to be false, so a dialog that never opened fails the checks after the
    // call.
    bool readOnly = false, doneEnabled = false;
    AnswerNextModal([&](QDialog& dialog) {
      auto& form = static_cast<TToDoTaskForm&>(dialog);
      EXPECT_EQ(form.windowTitle().toStdString(), c.Title);
      readOnly = form.memoTaskDesc->isReadOnly();
      doneEnabled = form.chkbDone->isEnabled();
      EXPECT_EQ(form.cbPriority->isEnabled(), !c.ReadOnly);
      return static_cast<int>(QDialog::Rejected);
    });
    // The values are compared after this returns, since the queued answer runs inside the call.
    EditToDoTask(Client, task, [] { return kNow; });
    EXPECT_EQ(readOnly, c.ReadOnly);
    EXPECT_EQ(doneEnabled, c.DoneEnabled);
  }
}

TEST_F(ToDoTaskEditor, AssignorOfAGroupTaskIsToldWhoHasNotCompletedIt) {
  auto run = AddTask(
      [&](TToDoTaskForm& form) { Choose(form.cbAssignTo, form.cbAssignTo->findText("Lab")); }, kProject,
      "Tidy the lab");
  // This box is a note and not a refusal: the editor closes and the task is sent all the same. Bob
  // is named although he is the assignor, being a member too.
  ASSERT_EQ(run.Boxes.size(), 1u);
  EXPECT_EQ(run.Boxes[0],
            "Note: As assignor of this task, it remains pending until all workgroup members have marked it as "
            "done.\r\n\r\nNot completed by 'Lab' workgroup members below:\r\nBob Brown, Carol Cole");
  EXPECT_TRUE(run.Closed);
  const auto sent = SentTasks();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Task.Assignee, Lab);
  EXPECT_EQ(sent[0].Task.Assignor, kBob);

  // Past 1000 characters the next name gives way to "...".
  for (int32_t id = 20; id < 60; ++id) {
    // Each name has 47 characters, 49 with its separator, so forty new members come to about 1960
    // and pass the limit.
    User(id, "Member " + std::string(40, 'a' + id % 26));
    Member(id, {Lab});
  }
  TToDoListItem task = StoredTask();
  task.Assignee = Lab;
  const std::string note = AssignorPendingNote(Client, task);
  EXPECT_EQ(note.substr(note.size() - 5), ", ...");
  EXPECT_GT(note.size(), 1000u);
  // The margin covers one last name with its separator and the closing dots: 49 + 5 = 54, below
  // 60.
  EXPECT_LT(note.size(), 1000u + 60);
  // Only this local copy is marked; the note is worked out from the task passed in.
  task.AddCompletion(kBob);  // a member who completed it is not named
  EXPECT_EQ(AssignorPendingNote(Client, task).find("Bob Brown"), std::string::npos);
}

TEST_F(ToDoTaskEditor, AssigneeListLeavesOutTheGuestTemplateAndEmptyWorkgroups) {
  struct Case {
    int32_t Project;
    bool Everybody;
    std::vector<std::string> Expected;
  };
  // The fixture gives the guest template and the empty workgroup access to both projects, so their
  // absence is not a matter of permissions. Carol has access to the personal project only through
  // Lab.
  const Case cases[] = {
      {kProject, false, {"Administration", "Lab", "Ann Admin", "Bob Brown", "Carol Cole", "Dan Dorm"}},
      {todotest::kPersonalProject, false, {"Lab", "Bob Brown", "Carol Cole", "Dan Dorm"}},
      {todotest::kPersonalProject, true, {"Administration", "Lab", "Ann Admin", "Bob Brown", "Carol Cole", "Dan Dorm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Project);
    // The grant stays in the client for the cases after it, so the case that needs it comes last.
    if (c.Everybody) Client.Permissions.Merge({kEveryone, c.Project, pcProjectAccess, prView});
    std::vector<std::string> items;
    AnswerNextModal([&](QDialog& dialog) {
      items = Items(*static_cast<TToDoTaskForm&>(dialog).cbAssignTo);
      return static_cast<int>(QDialog::Rejected);
    });
    AddToDoTask(Client, c.Project, "", false, "", 0, [] { return kNow; });
    EXPECT_EQ(items, c.Expected);
  }
}

TEST_F(ToDoTaskEditor, LogOffWhileOpenEmptiesTheAssigneeList) {
  auto run = AddTask([&](TToDoTaskForm& form) {
    EXPECT_EQ(form.cbAssignTo->count(), 6);
    // Fired while the editor is open; the list must be empty as soon as the call returns.
    Hub.Fire(hidConnections | 0x8100, 0, {});
    EXPECT_EQ(form.cbAssignTo->count(), 0);
    // With a description typed in, the refusal can only concern the missing assignee.
    Type(form.memoTaskDesc, "After log-off");
  });
  EXPECT_EQ(run.Boxes, std::vector<std::string>{"\"Assign To\" cannot be empty"});
  EXPECT_TRUE(SentTasks().empty());
}

TEST_F(ToDoTaskEditor, LinkFieldEnablesGoOnlyForAddresses) {
  struct Case {
    const char* Link;
    bool Go;
  };
  const Case cases[] = {{"http://127.0.0.1/page", true},
                        {"[not linked]", false},
                        {"file:///tmp/notes.txt", true},
                        {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Link);
    // Starts as the opposite of the expected value, so the case fails if the dialog never opens.
    bool go = !c.Go;
    AnswerNextModal([&](QDialog& dialog) {
      go = static_cast<TToDoTaskForm&>(dialog).btnGoToLink->isEnabled();
      return static_cast<int>(QDialog::Rejected);
    });
    AddToDoTask(Client, kProject, c.Link, true, "", 0, [] { return kNow; });
    EXPECT_EQ(go, c.Go);
  }
}

// "&Go" opens the task's link in a new tab (hub event 174, data 1), also a
// file link of the task's own.
TEST_F(ToDoTaskEditor, GoOpensTheLinkInANewTab) {
  struct Opened {
    intptr_t Mode;
    std::string Url;
  };
  std::vector<Opened> opened;
  // Only the address matters: with the fixture's pointer it identifies the hook, so that it can be
  // removed later.
  static const char kOpenTag = 0;
  Hub.AddHook(hkOpenURL, MakeHookFn(this, &kOpenTag, [&](int32_t, intptr_t data, const std::string& text) {
                opened.push_back({data, text});
              }));
  for (const char* link : {"http://127.0.0.1/page", "file:///tmp/notes.txt"}) {
    AnswerNextModal([](QDialog& dialog) {
      QTest::mouseClick(static_cast<TToDoTaskForm&>(dialog).btnGoToLink, Qt::LeftButton);
      return static_cast<int>(QDialog::Rejected);
    });
    AddToDoTask(Client, kProject, link, true, "", 0, [] { return kNow; });
  }
  // Builds the same key from the same owner and tag, with no callback needed. The hook has to go
  // before the list it writes to leaves scope.
  Hub.RemoveHook(MakeHookFn(this, &kOpenTag, nullptr).Key);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].Mode, 1);
  EXPECT_EQ(opened[0].Url, "http://127.0.0.1/page");
  EXPECT_EQ(opened[1].Url, "file:///tmp/notes.txt");
}

}  // namespace
