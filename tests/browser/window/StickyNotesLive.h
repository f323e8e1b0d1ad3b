// What the sticky-note tests of the assembled window share: the window
// logged on as "admin" to its own server, a second user "bob" on a client
// of his own with view rights on the open project, and the sticky tasks bob
// gives the window's user.
#pragma once

#include <memory>
#include <string>

#include "LoggedOnWindowTest.h"
#include "browser/window/WindowChrome.h"
#include "collab/FSticky.h"
#include "collab/StickyManager.h"
#include "core/TimeUtils.h"
#include "core/records/Permissions.h"
#include "core/records/RecordCollection.h"
#include "core/records/ToDoListItem.h"
#include "testsupport/LiveClient.h"

class TStickyNotesLive : public TLoggedOnWindowTest {
 protected:
  explicit TStickyNotesLive(const char* folder) : TLoggedOnWindowTest(folder) {}
  void TearDown() override {
    Bob.reset();
    Admin.reset();
    TLoggedOnWindowTest::TearDown();
  }

  // The window, and bob with view rights on the project it shows. The
  // window shows before its start-up, as the program's does.
  void OpenWithBob() {
    ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow([](TBrowserForm& window) {
      window.resize(1000, 700);
      window.move(0, 0);
      window.show();
    }));
    ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
    ASSERT_NO_FATAL_FAILURE(AddBob());
  }
  // Bob, with view rights on the project the window shows.
  void AddBob() {
    Project = Window->CurrentProjectId();
    ASSERT_GT(Project, 0);
    Admin = std::make_unique<testsupport::TLiveClient>();
    ASSERT_TRUE(Admin->ConnectAndLogon(Address(), "admin", "secret"));
    ASSERT_TRUE(Admin->NewAccount("bob", "pw"));
    Bob = std::make_unique<testsupport::TLiveClient>();
    ASSERT_TRUE(Bob->ConnectAndLogon(Address(), "bob", "pw"));
    ASSERT_TRUE(Admin->Grant(Bob->UserId, Project, pcProjectAccess, prView | prAdd | prModify));
  }

  // Bob gives the window's user a new sticky task; true once its note shows.
  bool BobGives(const std::string& description, int priority, const std::string& link = "[not linked]") {
    TToDoListItem task;
    task.Assignor = Bob->UserId;
    task.Assignee = Window->Client()->GetUserId();
    task.Description = description;
    task.Priority = priority;
    task.Status = tsPending;
    task.Flags = tfSticky | tfCreated;
    task.Created = NowUTC();
    task.LinkedUrl = link;
    task.Linked = 1;
    const size_t before = Notes().Notes().size();
    Bob->Api.TodoUpdate(Project, RecordText(task));
    return Bob->Sync() && Bob->Errors().empty() && RunUntil([&] { return Notes().Notes().size() == before + 1; });
  }
  // Bob sends his changed copy of a task the window holds.
  bool BobChanges(int32_t taskId, const std::function<void(TToDoListItem&)>& change) {
    TToDoListItem task = *Window->Client()->Tasks.FindById(taskId);
    change(task);
    Bob->Api.TodoUpdate(Project, RecordText(task));
    return Bob->Sync() && Bob->Errors().empty();
  }

  TStickyManager& Notes() { return *Window->Chrome()->StickyNotes(); }

  int32_t Project = 0;
  std::unique_ptr<testsupport::TLiveClient> Admin;
  std::unique_ptr<testsupport::TLiveClient> Bob;
};
