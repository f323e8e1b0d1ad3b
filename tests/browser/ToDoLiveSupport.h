// What the to-do live tests share: a task already overdue that one user
// gives another, and the user record the server sends at the next logon.
#pragma once

#include <string>

#include "core/HookIds.h"
#include "core/TimeUtils.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "core/records/RecordCollection.h"
#include "core/records/ToDoListItem.h"
#include "testsupport/LiveClient.h"

// Sends the task, due a day ago and flagged when late, from `assignor` to
// `assignee` in the project; true when the server took it without an error.
inline bool AssignOverdueTask(testsupport::TLiveClient& assignor, int32_t assignee, int32_t project,
                              const std::string& description, int32_t status) {
  TToDoListItem task;
  task.Assignor = assignor.UserId;
  task.Assignee = assignee;
  task.Description = description;
  task.Status = status;
  task.LateAction = 1;
  task.Created = NowUTC();
  task.Due = task.Created - 1;
  assignor.Api.TodoUpdate(project, RecordText(task));
  return assignor.Sync() && assignor.Errors().empty();
}

// Logs on as the user on a client of its own and returns the user record
// the server answered the logon with (empty when the logon failed).
inline TEnumUser UserRecordAtNextLogon(const std::string& address, const std::string& name,
                                       const std::string& password) {
  testsupport::TLiveClient again;
  static const char kLogonTag = 0;
  TEnumUser stored;
  again.Hub().AddHook(chLogon, MakeHookFn(&again, &kLogonTag, [&](int32_t code, intptr_t, const std::string& text) {
                        if (code == 0x8008)
                          LoadBlockFromStr(text, TEnumUser::Tag, [&](TStream& s, uint16_t v) { stored.ReadFromStream(s, v); });
                      }));
  if (!again.ConnectAndLogon(address, name, password)) return TEnumUser{};
  return stored;
}
