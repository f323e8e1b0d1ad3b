// The to-do monitor: watches the pending tasks that have a late action and,
// when their due time passes, marks them overdue, moves repeating ones on,
// mails the people the late action names and tells the clients.
//
// The server owns one monitor, made on its thread together with the mail
// queue, and drives it there: Watch for every stored task at start-up,
// Update after storing a task, Remove (then Run) after purging one, Run when
// timer 2 fires; after each it re-arms timer 2 to NextInterval (0 kills it).
// Everything runs on the server thread; the busy flag only keeps a pass from
// nesting inside itself.
//
// The watch list is ordered by due time, ties in the order watched; an id
// index finds a task's entry without walking the list. All times are UTC
// date-times; "now" is the server's clock (TServerClock::Utc).
//
// Who is mailed: late action 2 the Administration member with the lowest
// user id, 3 the assignee (for a workgroup task every member who has not
// completed it; a task for everyone mails nobody), 4 the assignor; users
// without an address are skipped.
//
// Overdue report, broadcast after a pass on key 14 with code 0x8100: for
// every alerted task the project id and the task's assignee (int32 each).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/records/ToDoListItem.h"

class TServerCore;
class TEnumProject;
class TEnumUser;
class TMailQueue;

// One watched task, copied from the task when it is watched.
struct TToDoItem {
  int32_t TaskId = 0;
  int32_t ProjectId = 0;
  int32_t Assignor = 0;
  double Assigned = 0;  // UTC
  double Due = 0;       // UTC; the watch list's order
  int32_t Assignee = 0;
  int32_t LateAction = 0;
  bool operator==(const TToDoItem&) const = default;
};

// Late actions.
enum : int32_t { laNone = 0, laFlag = 1, laMailAdministration = 2, laMailAssignee = 3, laMailAssignor = 4 };

class TToDoMonitor {
 public:
  // Neither is owned. Without a server nothing is ever alerted (a pass only
  // drops the due entries) and "now" is the system clock.
  explicit TToDoMonitor(TMailQueue* mail = nullptr, TServerCore* server = nullptr);
  virtual ~TToDoMonitor();
  TToDoMonitor(const TToDoMonitor&) = delete;
  TToDoMonitor& operator=(const TToDoMonitor&) = delete;

  // Watches the task when it has a late action and counts as pending for
  // the server.
  virtual void Watch(const TToDoListItem& task);
  // Drops the task's first entry, then Watch.
  virtual void Update(const TToDoListItem& task);
  // Drops the task's first entry.
  virtual void Remove(const TToDoListItem& task);
  // Milliseconds until the first entry is due, 10..60000 (10 once it has
  // come); 0 when nothing is watched.
  virtual int NextInterval();
  // One pass: alerts every entry whose due time has come.
  virtual void Run();

  size_t WatchCount() const { return fWatch.size(); }
  // The watch list in its order.
  std::vector<TToDoItem> Entries() const;

  TMailQueue* Mail;  // set by the server after creation

 protected:
  // The project of the entries being alerted; a pass loads each project
  // once however many of its tasks fall due.
  virtual bool LoadProject(int32_t projectId, TEnumProject*& project);

 private:
  struct TWatchKey {
    double Due;
    uint64_t Order;  // watch order among equal due times
    auto operator<=>(const TWatchKey&) const = default;
  };

  double Now() const;
  // Whether the task belongs in the watch list.
  bool Watchable(const TToDoListItem& task) const;
  void DropFirst(int32_t taskId);
  // Alerts one due entry; `held` is the project kept from the entry before.
  void SendAlert(const TToDoItem& entry, TEnumProject*& held, std::string& report);
  // Users to mail for the entry, in the order their mails go out; each
  // handed out by the server's user cache (the caller releases them).
  std::vector<TEnumUser*> Recipients(const TToDoItem& entry, const TToDoListItem& task);
  std::string PendingText(const TToDoListItem& task);
  void Release(TEnumUser*& user);
  TEnumUser* FindUser(int32_t userId);

  TServerCore* fServer;
  std::map<TWatchKey, TToDoItem> fWatch;
  std::unordered_multimap<int32_t, TWatchKey> fKeysById;
  uint64_t fNextOrder = 0;
  std::vector<TToDoItem> fDue;  // taken out by the running pass
  bool fBusy = false;
};
