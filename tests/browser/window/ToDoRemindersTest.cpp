// The to-do button, the task reminders and the alarm reminder against a
// real task replica, a capturing client and recording fakes of the windows
// that later work provides.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <thread>

#include "browser/window/ToDoReminders.h"
#include "browser/window/ToDoTexts.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumUser.h"
#include "core/records/PermUserGroups.h"
#include "core/records/RecordCollection.h"
#include "core/records/ToDoListItem.h"
#include "core/records/UserSettings.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "rpc/BrowserClient.h"
#include "rpc/ORPCData.h"
#include "rpc/ReplicasGlobal.h"
#include "ui/FakeSoundOutput.h"
#include "ui/TestWave.h"
#include "ui/forms/FBase.h"
#include "ui/sound/obeeper.h"

namespace {

// Drives the to-do reminders object through its public calls and checks what it does to a fake
// main window. One port fake serves as both the window and the factory for the list and late-tasks
// windows, and it holds the user, the folders and a real task replica. Tests fill that replica,
// queue answers for any message box first, call an entry point, then read back the caption,
// colour, glyphs and sent function numbers. The fake windows write into the same string log as the
// modal-wait calls, so one comparison proves the order across them.
constexpr int32_t kMe = 3;
constexpr int32_t kOther = 4;
// The port's constructor makes kMe a member of this group, so an assignment to it counts as one to
// the user. The tests use 0x10000009 as the counterpart: no membership record names it, so it must
// not count.
constexpr int32_t kGroup = 0x10000005;
constexpr int32_t kProjectA = 10;
constexpr int32_t kProjectB = 11;

class TToDoSendLog : public TBrowserClient {
 public:
  // Overrides the send itself, so packets are only noted by function number and the caller sees
  // success. The packet stays with the caller, since the reference is never moved from.
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    Functions.push_back(packet->Function());
    return true;
  }
  int Count(uint16_t function) const { return static_cast<int>(std::count(Functions.begin(), Functions.end(), function)); }
  std::vector<uint16_t> Functions;
};

// Log points at the port's vector, so the port must outlive the window. ShowModal notes the tab
// first, then runs WhileShown, then throws if told to; whatever the callback logs therefore lands
// after the "list tab" entry.
struct TToDoListFake : IToDoListWindow {
  std::vector<std::string>* Log;
  int Tab = -1;
  int TabOnClose = -1;  // -1: keeps the selected tab
  bool Throws = false;
  std::function<void()> WhileShown;
  explicit TToDoListFake(std::vector<std::string>* log) : Log(log) {}
  void SelectTab(int index) override { Tab = index; }
  // Stands in for a user who changes page before closing: opened on tab 1 with TabOnClose 0, the
  // window reports 0.
  int CurrentTab() const override { return TabOnClose < 0 ? Tab : TabOnClose; }
  int ShowModal() override {
    Log->push_back("list tab " + std::to_string(Tab));
    if (WhileShown) WhileShown();
    if (Throws) throw std::runtime_error("list failed");
    return QMessageBox::Ok;
  }
  void Cancel() override { Log->push_back("list cancelled"); }
};

struct TLateTasksFake : ILateTasksWindow {
  std::vector<std::string>* Log;
  int Answer;
  TLateTasksFake(std::vector<std::string>* log, int answer) : Log(log), Answer(answer) {}
  int Current = 0, Others = 0;
  void SetCounts(int current, int others) override { Current = current, Others = others; }
  int ShowModal() override {
    Log->push_back("late " + std::to_string(Current) + "/" + std::to_string(Others));
    return Answer;
  }
};

struct TToDoPortFake : IToDoPort, IToDoWindowFactory {
  TToDoSendLog Api;
  bool HasClient = true;
  TEnumUser Me;
  TEnumUsers UserList;
  TPermUserGroups Groups;
  TEnumFolders Folders;
  // Declared before TaskList, as are Folders, because the replica is built with pointers to both.
  THooks Hub{MainHubFirst, MainHubLast};
  std::unique_ptr<TEnumTasks2> TaskList;
  int32_t OpenProject = kProjectA;
  std::string Caption;
  QColor FontColor;
  std::vector<int> Glyphs;
  std::vector<std::string> Log;  // modal waits, list and late-tasks windows
  int ListProject = -1;
  bool ListThrows = false;
  int ListTabOnClose = -1;
  std::function<void()> ListWhileShown;
  int LateAnswer = QMessageBox::No;
  TBeeper* SoundBeeper = nullptr;

  TToDoPortFake() {
    SetMainHub(&Hub);
    Me.Id = kMe;
    Me.FullName = "Ann Able";
    UserList.AddNew()->Assign(Me);
    TEnumUser other;
    other.Id = kOther;
    other.FullName = "Bob Baker";
    UserList.AddNew()->Assign(other);
    // Only these two projects exist in the tree. A task with any other project id, such as 99 in
    // the counter test, has no folder to be found under.
    for (int32_t id : {kProjectA, kProjectB}) {
      TEnumFolder* f = Folders.AddNew();
      f->Id = id;
      f->Kind = fkProject;
      f->Name = "project " + std::to_string(id);
    }
    TPermUserGroupRec rec;
    rec.UserId = kMe;
    rec.AddGroup(kGroup);
    Groups.Merge(rec);
    TaskList = std::make_unique<TEnumTasks2>(TReplicaContext{nullptr, &Hub, nullptr, &Folders});
    // Sets program-wide state that refers to this object's Groups, which is why the destructor has
    // to clear it.
    SetToDoCurrentUser(kMe, &Groups);
  }
  // The body runs before any member is destroyed. The current user goes first, so nothing global
  // still points at Groups, then the replica while its hub is still installed, and the main hub
  // last.
  ~TToDoPortFake() override {
    SetToDoCurrentUser(0, nullptr);
    TaskList.reset();
    SetMainHub(nullptr);
  }

  // The returned pointer belongs to the replica and is good only until the task is deleted or the
  // list cleared. The assignor is fixed to kOther, which is where "from Bob Baker" in the reminder
  // text comes from.
  TToDoListItem* AddTask(int32_t id, double created, int32_t status = tsPending, int32_t project = kProjectA,
                         int32_t assignee = kMe, const std::string& title = "Task") {
    auto task = std::make_unique<TToDoListItem>();
    task->Id = id;
    task->ProjectId = project;
    task->Assignee = assignee;
    task->Assignor = kOther;
    task->Created = created;
    task->Status = status;
    task->Description = title;
    if (status == tsOverdue) task->LateAction = 1;  // overdue only counts with a late action
    return TaskList->Merge(std::move(task));
  }
  // The user record keeps the view time as raw bytes of a double, the same form in which the
  // view-time event carries it in its text.
  void SetLastView(double when) { std::memcpy(Me.TodoLastView.data(), &when, sizeof when); }

  // Clearing HasClient is how a test plays the state without a connection; the rest of the port
  // keeps answering as before.
  IBrowserClient* Client() override { return HasClient ? &Api : nullptr; }
  TEnumUser* LoggedOnUser() override { return &Me; }
  TEnumTasks2* Tasks() override { return TaskList.get(); }
  const TEnumUsers* Users() override { return &UserList; }
  const TPermUserGroups* Memberships() override { return &Groups; }
  int32_t OpenProjectId() override { return OpenProject; }
  int32_t ToDoListProjectId() override { return OpenProject; }
  void BeginModalWait() override { Log.push_back("wait begin"); }
  void EndModalWait() override { Log.push_back("wait end"); }
  void SetToDoCaption(const std::string& caption) override { Caption = caption; }
  void SetToDoFontColor(const QColor& color) override { FontColor = color; }
  void SetToDoGlyph(int image) override { Glyphs.push_back(image); }
  TBeeper* Beeper() override { return SoundBeeper; }
  IToDoWindowFactory& ToDoWindows() override { return *this; }
  // The list settings are copied into the window when it is created, so a test must set them
  // before it calls ShowToDoList.
  std::unique_ptr<IToDoListWindow> CreateToDoList(int32_t projectId) override {
    ListProject = projectId;
    auto w = std::make_unique<TToDoListFake>(&Log);
    w->Throws = ListThrows;
    w->TabOnClose = ListTabOnClose;
    w->WhileShown = ListWhileShown;
    return w;
  }
  std::unique_ptr<ILateTasksWindow> CreateLateTasks() override { return std::make_unique<TLateTasksFake>(&Log, LateAnswer); }

};

// A task-assignment text: (task id, principal) pairs of int32.
std::string AssignmentPairs(const std::vector<int32_t>& ints) {
  // The integers go in as raw memory, 4 bytes each, so {1, kOther, 2, 0x10000009} becomes 16
  // bytes, or two pairs. An odd number of integers deliberately gives a broken text.
  std::string text(ints.size() * sizeof(int32_t), '\0');
  std::memcpy(text.data(), ints.data(), text.size());
  return text;
}

class ToDoReminders : public ::testing::Test {
 protected:
  // Drops answers a test queued but did not use, so they cannot answer a dialog of the next test.
  void TearDown() override { ClearModalAnswers(); }
  TToDoPortFake Port;
  TManualTimerClock Clock;
  double Now = 46000.5;
  // The time is read through the lambda at each call, so changing Now in a test takes effect at
  // once.
  TToDoReminders Todo{Port, &Clock, [this] { return Now; }};
};

}  // namespace

TEST(ToDoTexts, CaptionAndAssignmentPairs) {
  EXPECT_EQ(ToDoCaption(0), "To-Do: 0");
  EXPECT_EQ(ToDoCaption(99), "To-Do: 99");
  EXPECT_EQ(ToDoCaption(100), ">99");
  EXPECT_EQ(ToDoCaption(150), ">99");

  TPermUserGroups groups;
  TPermUserGroupRec rec;
  rec.UserId = kMe;
  rec.AddGroup(kGroup);
  groups.Merge(rec);
  EXPECT_EQ(AssignedToUser(AssignmentPairs({1, kOther, 2, 0x10000009}), kMe, &groups), 0);
  // Task 2 names the user directly and task 3 names his group, so two of the three pairs count.
  EXPECT_EQ(AssignedToUser(AssignmentPairs({1, kOther, 2, kMe, 3, kGroup}), kMe, &groups), 2);
  // Three integers are 12 bytes, not a multiple of the 8 a pair takes. The whole text is refused,
  // even though its first pair names the user.
  EXPECT_EQ(AssignedToUser(AssignmentPairs({1, kMe, 2}), kMe, &groups), 0);  // not whole pairs
  EXPECT_EQ(AssignedToUser(AssignmentPairs({1, kMe}).substr(0, 7), kMe, &groups), 0);
  EXPECT_EQ(AssignedToUser({}, kMe, &groups), 0);
  // Both "\n\r" and "\r\n" count as one break, so "a\n\r\n\rb" has two breaks and not four.
  EXPECT_EQ(ShownLineBreaks("a\n\r\n\rb,\n\rc\r\n\r\nd"), "a\n\nb,\nc\n\nd");
}

TEST_F(ToDoReminders, CounterCaptionsAndColours) {
  for (int i = 1; i <= 150; ++i) Port.AddTask(i, 45000 + i);
  Todo.UpdateToDoCounter();
  EXPECT_EQ(Port.Caption, ">99");
  // Removes 51 of the 150 tasks and leaves 99, the highest count the caption still shows as a
  // number.
  for (int i = 100; i <= 150; ++i) Port.TaskList->DeleteId(i);
  Port.SetLastView(50000);  // everything seen
  Todo.UpdateToDoCounter();
  EXPECT_EQ(Port.Caption, "To-Do: 99");
  EXPECT_EQ(Port.FontColor, QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(Port.Glyphs.back(), kToDoGlyphQuiet);
  EXPECT_FALSE(Todo.Blinking());

  // Completed, deleted and others' tasks are not due for the user.
  Port.TaskList->Clear();
  Port.AddTask(1, 45000, tsCompleted);
  Port.AddTask(2, 45000, tsDeleted);
  Port.AddTask(3, 45000, tsPending, kProjectA, kOther);
  // AddTask gives an overdue task its late action and assigns it to the user, so the missing
  // project is the only thing that keeps this one out of the count.
  Port.AddTask(4, 45000, tsOverdue, 99);  // a project the tree does not hold
  Todo.UpdateToDoCounter();
  EXPECT_EQ(Port.Caption, "To-Do: 0");

  // No client: the button is left alone.
  Port.HasClient = false;
  // Emptied first, so that an untouched caption can be told from one rewritten as "To-Do: 0".
  Port.Caption.clear();
  Todo.UpdateToDoCounter();
  EXPECT_EQ(Port.Caption, "");
}

TEST_F(ToDoReminders, NewTaskBlinksUntilTheListOpens) {
  Port.SetLastView(45000);
  Port.AddTask(1, 45001, tsOverdue);
  Todo.UpdateToDoCounter();
  EXPECT_EQ(Port.FontColor, QColor(0xFF, 0, 0));
  EXPECT_EQ(Port.Glyphs.back(), kToDoGlyphAlert);
  ASSERT_TRUE(Todo.Blinking());
  Port.Glyphs.clear();
  // One millisecond short of the 2000 ms blink period, so no glyph may change yet; the next
  // millisecond brings the first change.
  Clock.Advance(1999);
  EXPECT_TRUE(Port.Glyphs.empty());
  Clock.Advance(1);
  Clock.Advance(2000);
  Clock.Advance(2000);
  EXPECT_EQ(Port.Glyphs, std::vector<int>({1, 0, 1}));

  // Opening the list stops the blink; the server's echo of the view time
  // keeps it stopped after the list closes.
  Todo.ShowToDoList(0);
  EXPECT_FALSE(Todo.Blinking());
  EXPECT_EQ(Port.Glyphs.back(), kToDoGlyphQuiet);
  // Lies between the tasks added below: 45001.5 is older than this view time and stays quiet,
  // 45003 is newer and blinks.
  double seen = 45002;
  Todo.TasksEvent(hidTasks | 0x8200, 0, std::string(reinterpret_cast<const char*>(&seen), sizeof seen));
  EXPECT_FALSE(Todo.Blinking());
  Todo.TasksEvent(hidTasks | 0x8200, 0, "short");  // ignored
  EXPECT_FALSE(Todo.Blinking());

  // An older task changes nothing; a newer one starts the blink again.
  Port.AddTask(2, 45001.5);
  Todo.TasksEvent(hidTasks | ccUpdate, 0, {});
  EXPECT_FALSE(Todo.Blinking());
  Port.AddTask(3, 45003);
  Todo.TasksEvent(hidTasks | ccAdd, 0, {});
  EXPECT_TRUE(Todo.Blinking());
  // The caption counts every due task, seen or not; the view time decides only about the blink.
  EXPECT_EQ(Port.Caption, "To-Do: 3");
}

TEST_F(ToDoReminders, ToDoListBracketsPagesAndSelection) {
  std::vector<intptr_t> selected;
  // Only the address matters: together with `this` it identifies the hook.
  static const char kSelectTag = 0;
  THookEvent onSelect =
      MakeHookFn(this, &kSelectTag, [&](int32_t, intptr_t data, const std::string&) { selected.push_back(data); });
  Port.Hub.AddHook(hkSelectTask, onSelect);

  TToDoListItem* task = Port.AddTask(7, 45000);
  Todo.ShowToDoList(1, task);
  QApplication::processEvents();
  EXPECT_EQ(Port.Log, std::vector<std::string>({"wait begin", "list tab 1", "wait end"}));
  // One showing of the list sends the view time twice, and the failing window below must reach the
  // same count.
  EXPECT_EQ(Port.Api.Count(opTodoLastView), 2);
  EXPECT_EQ(Port.ListProject, kProjectA);
  EXPECT_EQ(selected, std::vector<intptr_t>({7}));

  // Another page choice keeps the page the user left the window on.
  Port.Log.clear();
  Port.ListTabOnClose = 0;
  Todo.ShowToDoList(1);
  EXPECT_EQ(Todo.ToDoTabIndex(), 0);
  Port.ListTabOnClose = -1;
  // The last showing ended on page 0 and that page was remembered, so asking for 5 opens the list
  // on 0.
  Todo.ShowToDoList(5);
  EXPECT_EQ(Port.Log.back(), "wait end");
  EXPECT_EQ(Port.Log[Port.Log.size() - 2], "list tab 0");

  // A failing window still ends the modal wait and records the view time.
  Port.Log.clear();
  Port.Api.Functions.clear();
  Port.ListThrows = true;
  EXPECT_THROW(Todo.ShowToDoList(0), std::runtime_error);
  EXPECT_EQ(Port.Log, std::vector<std::string>({"wait begin", "list tab 0", "wait end"}));
  EXPECT_EQ(Port.Api.Count(opTodoLastView), 2);
  EXPECT_FALSE(Todo.ToDoListOpen());

  // Without a client nothing opens.
  Port.Log.clear();
  Port.HasClient = false;
  Todo.ShowToDoList(0);
  EXPECT_TRUE(Port.Log.empty());
  // The handler refers to the local `selected`, so it has to leave the hub before the test
  // returns.
  Port.Hub.RemoveHook(onSelect);
}

TEST_F(ToDoReminders, LogOffCancelsTheOpenListOnly) {
  Todo.CancelToDoList();
  EXPECT_TRUE(Port.Log.empty()) << "no list open: nothing to cancel";
  // Runs inside ShowModal, the only time the list counts as open. "list cancelled" must therefore
  // fall between the tab entry and the end of the wait.
  Port.ListWhileShown = [this] { Todo.CancelToDoList(); };
  Todo.ShowToDoList(0);
  EXPECT_EQ(Port.Log, std::vector<std::string>({"wait begin", "list tab 0", "list cancelled", "wait end"}));
  Port.Log.clear();
  Todo.CancelToDoList();
  EXPECT_TRUE(Port.Log.empty()) << "the list that ended is not cancelled again";
}

TEST_F(ToDoReminders, AssignmentsNamingOthersFireNothing) {
  int fired = 0;
  std::string count;
  size_t carried = 0;
  static const char kOverdueTag = 0;
  THookEvent onOverdue = MakeHookFn(this, &kOverdueTag, [&](int32_t, intptr_t data, const std::string& text) {
    ++fired;
    count = text;
    // The hook's data is a pointer to the list of overdue tasks. Its size is taken inside the
    // handler, so the pointer is not used after the call.
    carried = reinterpret_cast<const TOverdueTasks*>(data)->size();
  });
  Port.Hub.AddHook(hkTaskOverdue, onOverdue);
  // Put ahead of the overdue tasks, so that the first overdue task is not simply the first task in
  // the replica.
  Port.AddTask(1, 45000, tsDeleted);
  Port.AddTask(2, 45000, tsOverdue);
  Port.AddTask(3, 45000, tsOverdue);
  Todo.TasksEvent(hidTasks | 0x8100, 0, AssignmentPairs({5, kOther, 6, 0x10000009}));
  EXPECT_EQ(fired, 0);
  Todo.TasksEvent(hidTasks | 0x8100, 0, AssignmentPairs({5, kMe, 6, kGroup, 7, kOther}));
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(count, "2");
  EXPECT_EQ(carried, 1u);  // the first overdue task only
  Port.Hub.RemoveHook(onOverdue);
}

TEST_F(ToDoReminders, ReminderTextAndSecondEventDropped) {
  std::string title(60, 'x');
  // The shortened title keeps 48 x, this letter and one more x: 50 letters in 51 bytes. Counting
  // bytes instead would lose that last x.
  title.replace(48, 2, "\xC3\xA9");  // a two-byte letter across the cut
  TToDoListItem* task = Port.AddTask(9, 45000, tsOverdue, kProjectA, kMe, title);
  TOverdueTasks list{task};

  std::string shown;
  int reminders = 0;
  AnswerNextModal([&](QDialog& form) {
    ++reminders;
    shown = static_cast<QMessageBox&>(form).text().toStdString();
    Todo.TaskOverdueEvent(hkTaskOverdue, reinterpret_cast<intptr_t>(&list), "1");  // dropped
    return int{QMessageBox::No};
  });
  // A spare answer that a second reminder would use up. It must still be queued afterwards, which
  // is why ClearModalAnswers is expected to return 1.
  AnswerNextModal(QMessageBox::No);
  Todo.TaskOverdueEvent(hkTaskOverdue, reinterpret_cast<intptr_t>(&list), "1");
  EXPECT_EQ(reminders, 1);
  EXPECT_EQ(ClearModalAnswers(), 1u);
  std::string expectedTitle = std::string(48, 'x') + "\xC3\xA9" + "x...";
  EXPECT_TRUE(std::regex_search(shown, std::regex("^The following To-Do task expired [0-9]{2}[A-Z][a-z]{2}[0-9]{4} "
                                                   "[0-9]{2}:[0-9]{2}:[0-9]{2},\n\n")))
      << shown;
  EXPECT_NE(shown.find(",\n\n\"" + expectedTitle + "\" from Bob Baker\n\nWould you like to view the overdue item?"),
            std::string::npos)
      << shown;
  EXPECT_TRUE(Port.Log.empty());

  // The guard is cleared on the way out: the next event asks again, and Yes
  // opens the list on page 1 with the task.
  AnswerNextModal(QMessageBox::Yes);
  Todo.TaskOverdueEvent(hkTaskOverdue, reinterpret_cast<intptr_t>(&list), "1");
  EXPECT_EQ(Port.Log, std::vector<std::string>({"wait begin", "list tab 1", "wait end"}));

  // No project open, or an empty list: no reminder.
  Port.OpenProject = 0;
  Todo.TaskOverdueEvent(hkTaskOverdue, reinterpret_cast<intptr_t>(&list), "1");
  Port.OpenProject = kProjectA;
  TOverdueTasks none;
  Todo.TaskOverdueEvent(hkTaskOverdue, reinterpret_cast<intptr_t>(&none), "1");
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

TEST_F(ToDoReminders, CompleteListBeforeProjectOfferedOnceWhenItOpens) {
  Port.Me.Options |= uoShowOutstandingTasks;
  Port.AddTask(1, 45000, tsOverdue, kProjectA);
  Port.AddTask(2, 45000, tsPending, kProjectB);
  Port.OpenProject = 0;
  Todo.TasksEvent(hidTasks | ccDownloadComplete, 0, {});
  EXPECT_TRUE(Port.Log.empty());
  EXPECT_TRUE(Todo.OutstandingTasksPending());

  Port.OpenProject = kProjectA;
  Port.LateAnswer = QMessageBox::Yes;
  Todo.ShowPendingOutstandingTasks();
  // The first call uses up the pending offer, so this one must add nothing to the log.
  Todo.ShowPendingOutstandingTasks();
  // The replica has no client, so no task is in the client's current project.
  EXPECT_EQ(Port.Log, std::vector<std::string>({"late 0/2", "wait begin", "list tab 1", "wait end"}));
  EXPECT_EQ(Port.Api.Count(opTodoLastView), 3);

  // With the option off the complete list offers nothing.
  Port.Log.clear();
  Port.Me.Options &= ~uoShowOutstandingTasks;
  Todo.TasksEvent(hidTasks | ccDownloadComplete, 0, {});
  EXPECT_TRUE(Port.Log.empty());
}

TEST_F(ToDoReminders, AlarmReminderAndSettingsSave) {
  std::string text, ok, retry;
  auto answer = [&](int result) {
    // `result` is copied because the handler runs after the outer call has returned; the three
    // strings are locals of the test and can be taken by reference.
    return [&, result](QDialog& form) {
      auto& box = static_cast<QMessageBox&>(form);
      text = box.text().toStdString();
      ok = box.button(QMessageBox::Ok)->text().toStdString();
      retry = box.button(QMessageBox::Retry)->text().toStdString();
      return result;
    };
  };
  AnswerNextModal(answer(QMessageBox::Retry));
  // True means the user chose to be reminded again, false that he acknowledged.
  EXPECT_TRUE(Todo.AlarmReminder("Call the printer", 15));
  EXPECT_EQ(text, "Task Reminder for Ann Able\n\nCall the printer");
  EXPECT_EQ(ok, "Acknowledge");
  EXPECT_EQ(retry, "Remind in 15");
  AnswerNextModal(answer(QMessageBox::Ok));
  EXPECT_FALSE(Todo.AlarmReminder("Call the printer", 15));

  TAlarmSettingsDB live;
  live.Message = "stand up";
  live.Periodic = 1;
  Todo.AlarmSettingsChanged(live);
  EXPECT_EQ(Port.Me.AlarmSettings, live);
  EXPECT_EQ(Port.Api.Count(opUserAlarmSettings), 1);
}

// The reminder plays the user's sound for the event, else the tone sequence.
TEST_F(ToDoReminders, ReminderSoundOrToneSequence) {
  const std::string folder = JoinPath(DataDir(), "reg-todo-reminder-sound");
  // A sound assigned by an earlier run would still be in this registry folder and would play
  // instead of the tones.
  std::filesystem::remove_all(folder);  // no sound assigned yet
  RegistrySetFolder(folder);
  auto output = std::make_shared<TFakeSoundOutput>();
  SetSoundOutput(output);
  {
    TBeeper beeper;
    Port.SoundBeeper = &beeper;
    TToDoListItem* task = Port.AddTask(9, 45000, tsOverdue);
    TOverdueTasks list{task};
    // The tones may reach the log after the event has returned, so this polls for up to 10
    // seconds. On a timeout it returns the shorter log, and the caller has to check the size.
    auto logged = [&](size_t count) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (output->Log().size() < count && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return output->Log();
    };
    AnswerNextModal(QMessageBox::No);
    Todo.TaskOverdueEvent(hkTaskOverdue, reinterpret_cast<intptr_t>(&list), "1");
    ASSERT_FALSE(logged(1).empty());
    EXPECT_EQ(output->Log().front(), "tone 2016");
    beeper.Beep("gone.wav");  // cuts the sequence short before the next case
    Port.SoundBeeper = nullptr;

    ForceDirectories(folder);
    const std::string wave = JoinPath(folder, "task.wav");
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before anything plays it.
    std::ofstream(wave, std::ios::binary) << TestWave(11025, 1, 16, "abcd");
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("\\AppEvents\\Schemes\\Apps\\Corvallumen Browser\\CorvallumenTaskReminder\\.Current", true));
    ASSERT_TRUE(reg.WriteString("", wave));
    // Entries up to here belong to the tone case; the search below starts after them.
    size_t before = output->Log().size();
    AnswerNextModal(QMessageBox::No);
    Todo.TaskOverdueEvent(hkTaskOverdue, reinterpret_cast<intptr_t>(&list), "1");
    auto log = output->Log();
    // The entry repeats the wave made above: 11025 samples a second, 1 channel, 16 bits and the 4
    // data bytes "abcd". It is looked for without waiting, so it must be logged by the time the
    // event returns.
    EXPECT_NE(std::find(log.begin() + static_cast<std::ptrdiff_t>(before), log.end(), "async 11025 1 16 4"), log.end());
  }
  // The beeper's block has ended by now, so the output is taken away only after the beeper is
  // gone.
  SetSoundOutput(nullptr);
  RegistrySetFolder("");
}
