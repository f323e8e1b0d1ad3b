// The to-do button and the alarm settings against the project server in
// this process, over loopback, with two users.
#include <gtest/gtest.h>

#include <memory>

#include "LiveServerTest.h"
#include "ToDoLiveSupport.h"
#include "browser/window/ToDoReminders.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumUser.h"
#include "core/records/RecordCollection.h"
#include "core/records/ToDoListItem.h"
#include "core/records/UserSettings.h"
#include "rpc/ReplicasGlobal.h"
#include "testsupport/LiveClient.h"

namespace {

// The window as far as the counter and the alarm settings need it.
struct TToDoLivePort : IToDoPort, IToDoWindowFactory {
  testsupport::TLiveClient& Owner;
  TEnumUser Me;
  TEnumUsers UserList;
  TEnumFolders Folders;
  std::unique_ptr<TEnumTasks2> TaskList;
  int32_t Project = 0;
  std::string Caption;
  QColor FontColor;
  int Glyph = -1;

  explicit TToDoLivePort(testsupport::TLiveClient& owner) : Owner(owner) {
    TaskList = std::make_unique<TEnumTasks2>(TReplicaContext{&owner.Api, &owner.Hub(), nullptr, &Folders});
  }
  IBrowserClient* Client() override { return &Owner.Api; }
  TEnumUser* LoggedOnUser() override { return &Me; }
  TEnumTasks2* Tasks() override { return TaskList.get(); }
  const TEnumUsers* Users() override { return &UserList; }
  const TPermUserGroups* Memberships() override { return nullptr; }
  int32_t OpenProjectId() override { return Project; }
  int32_t ToDoListProjectId() override { return Project; }
  void BeginModalWait() override {}
  void EndModalWait() override {}
  void SetToDoCaption(const std::string& caption) override { Caption = caption; }
  void SetToDoFontColor(const QColor& color) override { FontColor = color; }
  void SetToDoGlyph(int image) override { Glyph = image; }
  TBeeper* Beeper() override { return nullptr; }
  IToDoWindowFactory& ToDoWindows() override { return *this; }
  std::unique_ptr<IToDoListWindow> CreateToDoList(int32_t) override { return nullptr; }
  std::unique_ptr<ILateTasksWindow> CreateLateTasks() override { return nullptr; }
};

// Points the main hub at a client's hub for as long as the client lives. The
// server thread announces its status on the main hub, also while the test's
// sessions close, so the pointer must be gone before the client's hub is.
struct TToDoMainHubScope {
  explicit TToDoMainHubScope(THooks& hub) { SetMainHub(&hub); }
  ~TToDoMainHubScope() { SetMainHub(nullptr); }
};

class ToDoLive : public TLiveServerTest {
 protected:
  ToDoLive() : TLiveServerTest("todo") {}
  void TearDown() override {
    SetToDoCurrentUser(0, nullptr);
    TLiveServerTest::TearDown();
  }
};

}  // namespace

TEST_F(ToDoLive, AnOverdueTaskFromAnotherUserTurnsTheCounterRedAndBlinking) {
  testsupport::TLiveClient ann;
  ASSERT_TRUE(ann.ConnectAndCreateAdministrator(Address, "ann", "secret"));
  ASSERT_TRUE(ann.NewAccount("bob", "pw"));
  const int32_t project = ann.NewProject("Plans");
  ASSERT_NE(project, 0);
  testsupport::TLiveClient bob;
  ASSERT_TRUE(bob.ConnectAndLogon(Address, "bob", "pw"));
  ASSERT_TRUE(ann.Grant(bob.UserId, project, pcProjectAccess, prView | prAdd | prModify));

  TToDoLivePort port(ann);
  port.Me.Id = ann.UserId;
  port.Me.FullName = "ann";
  port.Project = project;
  TEnumFolder* node = port.Folders.AddNew();
  node->Id = project;
  node->Kind = fkProject;
  node->Name = "Plans";
  SetToDoCurrentUser(ann.UserId, nullptr);
  TToDoMainHubScope mainHub(ann.Hub());  // where the replica announces its changes
  TManualTimerClock clock;
  TToDoReminders todo(port, &clock);
  static const char kTasksTag = 0;
  bool complete = false;
  ann.Hub().AddHook(hidTasks, MakeHookFn(&todo, &kTasksTag, [&](int32_t code, intptr_t data, const std::string& text) {
                      if ((code & 0xFF00) == ccDownloadComplete) complete = true;
                      todo.TasksEvent(code, data, text);
                    }));
  port.TaskList->SetUser(ann.UserId);
  ASSERT_TRUE(testsupport::Pump([&] { return complete; }));
  todo.UpdateToDoCounter();
  EXPECT_EQ(port.Caption, "To-Do: 0");
  EXPECT_FALSE(todo.Blinking());

  ASSERT_TRUE(AssignOverdueTask(bob, ann.UserId, project, "file the report", tsOverdue));
  // The server pushes the new task into the stream Ann named with her own id.
  ASSERT_TRUE(testsupport::Pump([&] { return todo.Blinking(); }))
      << port.TaskList->Count() << " tasks, caption " << port.Caption;
  EXPECT_EQ(port.Caption, "To-Do: 1");
  EXPECT_EQ(port.FontColor, QColor(0xFF, 0, 0));
  clock.Advance(kToDoBlinkMs);
  const int first = port.Glyph;
  clock.Advance(kToDoBlinkMs);
  EXPECT_EQ(first + port.Glyph, 1);  // images 0 and 1 alternate

  // The alarm settings go to the server and come back with the next logon.
  TAlarmSettingsDB alarm;
  alarm.Message = "stand up";
  alarm.Periodic = 1;
  alarm.Period = 600000;
  todo.AlarmSettingsChanged(alarm);
  ASSERT_TRUE(ann.Sync());
  EXPECT_TRUE(ann.Errors().empty());
  ann.Hub().RemoveHook(MakeHookFn(&todo, &kTasksTag, {}).Key);

  const TEnumUser stored = UserRecordAtNextLogon(Address, "ann", "secret");
  EXPECT_EQ(stored.AlarmSettings, alarm);
}
