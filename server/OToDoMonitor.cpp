// The to-do monitor: the watch list and the alert pass.
#include "server/OToDoMonitor.h"

#include <algorithm>

#include "core/ErrorRec.h"
#include "core/TimeUtils.h"
#include "core/debug.h"
#include "server/RecordRows.h"
#include "server/ServerCore.h"
#include "server/RecordBlobs.h"
#include "server/ToDoAlertText.h"
#include "server/ToDoSchedule.h"

// Keeps tasks that have a late action in a list ordered by due time and, once they fall due, marks
// them overdue, saves them and mails the people concerned. The list is held in two indexes that
// must change together, one by due time and one by task id. Run takes the due entries out of both,
// then SendAlert rereads each task, stores its new state and passes it to Update, which may watch
// it again. Without a mail queue the tasks are still updated and broadcast; without a server the
// due entries are just discarded.
TToDoMonitor::TToDoMonitor(TMailQueue* mail, TServerCore* server) : Mail(mail), fServer(server) {}

TToDoMonitor::~TToDoMonitor() = default;

double TToDoMonitor::Now() const { return fServer ? fServer->Clock.Utc() : NowUTC(); }

// ---------------------------------------------------------------------------
// The watch list

bool TToDoMonitor::Watchable(const TToDoListItem& task) const {
  if (!task.HasLateAction()) return false;
  const TPermUserGroups* groups = fServer ? fServer->Memberships.get() : nullptr;
  int status = task.GetServerStatus(groups, Now());
  // A repeating group task counts as overdue once its due time has come,
  // which is exactly when an alert has just moved it on to "now"; it stays
  // watched like a repeating single task, or it would never repeat again.
  if (status == tsOverdue && task.IsGroupTask() && task.Repeat != trNone) status = tsPending;
  return status == tsPending;
}

void TToDoMonitor::Watch(const TToDoListItem& task) {
  if (!Watchable(task)) return;
  TToDoItem entry;
  entry.TaskId = task.Id;
  entry.ProjectId = task.ProjectId;
  entry.Assignor = task.Assignor;
  entry.Assigned = task.Created;
  entry.Due = task.Due;
  entry.Assignee = task.Assignee;
  entry.LateAction = task.LateAction;
  // The running number keeps keys distinct when tasks share a due time: two tasks due at the same
  // moment get, say, orders 7 and 8, and neither displaces the other.
  TWatchKey key{task.Due, fNextOrder++};
  fWatch.emplace(key, entry);
  fKeysById.emplace(task.Id, key);
}

void TToDoMonitor::DropFirst(int32_t taskId) {
  auto [from, to] = fKeysById.equal_range(taskId);
  if (from == to) return;
  // Entries with the same id are not necessarily stored in key order, so the earliest is searched
  // for. Its key is still needed to erase from fWatch, hence the id index is erased last.
  auto first = std::min_element(from, to, [](const auto& a, const auto& b) { return a.second < b.second; });
  fWatch.erase(first->second);
  fKeysById.erase(first);
}

// A task that is no longer watchable simply leaves the list here, because Watch then adds nothing.
void TToDoMonitor::Update(const TToDoListItem& task) {
  DropFirst(task.Id);
  Watch(task);
}

void TToDoMonitor::Remove(const TToDoListItem& task) { DropFirst(task.Id); }

int TToDoMonitor::NextInterval() {
  if (fWatch.empty()) return 0;
  return ToDoIntervalMs(fWatch.begin()->first.Due, Now());
}

std::vector<TToDoItem> TToDoMonitor::Entries() const {
  std::vector<TToDoItem> out;
  out.reserve(fWatch.size());
  for (const auto& [key, entry] : fWatch) out.push_back(entry);
  return out;
}

// ---------------------------------------------------------------------------
// The pass

void TToDoMonitor::Run() {
  // A nested call returns before passEnd exists, so it cannot clear the flag or the due list of
  // the pass under way.
  if (fBusy) return;
  fBusy = true;
  TEnumProject* held = nullptr;
  // The flag, the due list and the held project are given back however the
  // pass ends, an exception included.
  struct TPassEnd {
    TToDoMonitor& Monitor;
    TEnumProject*& Held;
    ~TPassEnd() {
      if (Held && Monitor.fServer) Monitor.fServer->ReleaseProject(Held);
      Monitor.fDue.clear();
      Monitor.fBusy = false;
    }
  } passEnd{*this, held};

  // The time is read once and all due entries are taken out before any alert is sent. Tasks that
  // SendAlert puts back through Update therefore wait for a later pass and cannot keep this loop
  // running.
  double now = Now();
  while (!fWatch.empty() && ToDoIsDue(fWatch.begin()->first.Due, now)) {
    auto head = fWatch.begin();
    auto [from, to] = fKeysById.equal_range(head->second.TaskId);
    for (auto it = from; it != to; ++it)
      if (it->second == head->first) {
        fKeysById.erase(it);
        break;
      }
    fDue.push_back(head->second);
    fWatch.erase(head);
  }
  if (fDue.empty() || !fServer) return;
  if (TraceOn) DSA("TToDoMonitor.Run() %d due", static_cast<int>(fDue.size()));
  // One lock for the whole pass: the task rows, the caches and the report
  // change together, as the server's other routines see them.
  std::lock_guard<std::recursive_mutex> guard(fServer->ServerLock());

  // Grouping by project lets SendAlert keep one project held across neighbouring entries: projects
  // 5, 3, 5 become 3, 5, 5 and need two loads instead of three. The stable sort keeps the due
  // order within a project.
  std::stable_sort(fDue.begin(), fDue.end(),
                   [](const TToDoItem& a, const TToDoItem& b) { return a.ProjectId < b.ProjectId; });
  std::string report;
  for (const TToDoItem& entry : fDue) SendAlert(entry, held, report);
  fDue.clear();
  fServer->Broadcast(bkTasks, 0, report, ccNote1);
}

bool TToDoMonitor::LoadProject(int32_t projectId, TEnumProject*& project) {
  return fServer->GetProject(projectId, project);
}

// Gives null for ids of zero or below and for users the server cannot supply. Any other result
// must be handed back through Release.
TEnumUser* TToDoMonitor::FindUser(int32_t userId) {
  TEnumUser* user = nullptr;
  if (userId <= 0 || !fServer->GetUser(userId, user)) return nullptr;
  return user;
}

void TToDoMonitor::Release(TEnumUser*& user) {
  if (user) fServer->ReleaseUser(user);
  user = nullptr;
}

void TToDoMonitor::SendAlert(const TToDoItem& entry, TEnumProject*& held, std::string& report) {
  // The load below happens only while held is null, so this counts on ReleaseProject clearing the
  // pointer.
  if (held && held->Id != entry.ProjectId) fServer->ReleaseProject(held);
  if (!held && !LoadProject(entry.ProjectId, held)) {
    // Cleared so that neither the next entry nor the end of the pass releases a project that was
    // never obtained.
    held = nullptr;
    return;
  }
  std::unique_ptr<TToDoListItem> task;
  // The entry is only a snapshot from when the task was watched, so the row is read afresh; if it
  // is gone, no alert is sent.
  if (!fServer->RecordRows().GetTask(entry.TaskId, task) || !task) return;

  task->Status = tsOverdue;
  task->Due = ToDoNextDue(task->Due, task->Repeat, Now());
  // A row that cannot be written is reported; the people are told all the
  // same, and the stored pending row brings the task back at the next start.
  if (!fServer->RecordRows().SaveTask(*task, true)) ReportError(LastErr());
  // Must follow the new status and due time, since Watchable judges the task by them.
  Update(*task);
  report += IdText(held->Id) + IdText(task->Assignee);

  std::vector<TEnumUser*> recipients = Recipients(entry, *task);
  TEnumUser* assignor = FindUser(task->Assignor);
  // The texts, including the user lookups in PendingText, are prepared only if somebody can
  // receive them.
  bool anyAddress = std::any_of(recipients.begin(), recipients.end(), [](TEnumUser* u) { return !u->Email.empty(); });
  if (anyAddress && Mail) {
    const TServerConfig* config = fServer->Config.get();
    TToDoAlertFacts facts;
    facts.Task = task.get();
    facts.Project = held;
    facts.Community = config && held->Id == static_cast<int32_t>(config->CommunityFolderId);
    facts.Assignor = assignor;
    facts.ServerName = config ? config->ServerName : std::string();
    facts.Pending = PendingText(*task);
    const std::string sender = AlertSenderText(assignor, facts.ServerName);
    const std::string subject = AlertSubject(facts);
    const std::vector<std::string> body = AlertBody(facts);
    // One mail per person, so recipients do not see each other's addresses.
    for (TEnumUser* user : recipients)
      if (!user->Email.empty()) Mail->AddMailItem(sender, {MailPartyText(*user)}, body, subject);
  }
  // Released only now because facts and the mail loop use these users until the last mail is
  // queued.
  for (TEnumUser*& user : recipients) Release(user);
  Release(assignor);
}

// The late action and assignee come from the watched entry, the completions from the fresh task.
// The caller must release every user returned.
std::vector<TEnumUser*> TToDoMonitor::Recipients(const TToDoItem& entry, const TToDoListItem& task) {
  std::vector<TEnumUser*> out;
  auto add = [&](int32_t userId) {
    if (TEnumUser* user = FindUser(userId)) out.push_back(user);
  };
  const TPermUserGroups* groups = fServer->Memberships.get();
  switch (entry.LateAction) {
    case laMailAdministration: {
      // Zero means no administrator found yet: members 12, 4 and 9 leave 12, then 4, then still 4.
      // If none is found, FindUser rejects the zero and nobody is added.
      int32_t lowest = 0;
      for (int i = 0; groups && i < groups->Count(); ++i) {
        const TPermUserGroupRec* rec = groups->GetItem(i);
        if (rec->HasGroup(kAdministrationGroup) && (lowest == 0 || rec->UserId < lowest)) lowest = rec->UserId;
      }
      add(lowest);
      break;
    }
    case laMailAssignee:
      if (IsWorkgroupId(entry.Assignee)) {
        // Members who completed their part are not reminded of it.
        for (int i = 0; groups && i < groups->Count(); ++i) {
          const TPermUserGroupRec* rec = groups->GetItem(i);
          if (rec->HasGroup(entry.Assignee) && !task.Completions.Contains(rec->UserId)) add(rec->UserId);
        }
      } else if (entry.Assignee != kAllUsers) {
        add(entry.Assignee);
      }
      break;
    case laMailAssignor: add(entry.Assignor); break;
    default: break;  // only flagged overdue
  }
  return out;
}

std::string TToDoMonitor::PendingText(const TToDoListItem& task) {
  if (!task.IsGroupTask()) {
    TEnumUser* assignee = FindUser(task.Assignee);
    std::string text = PendingAssigneeText(assignee);
    Release(assignee);
    return text;
  }
  std::string text;
  const TPermUserGroups* groups = fServer->Memberships.get();
  for (int i = 0; groups && i < groups->Count(); ++i) {
    const TPermUserGroupRec* rec = groups->GetItem(i);
    // Skips the same completed members as Recipients, so the text names just those whose part is
    // still open.
    if (!rec->HasGroup(task.Assignee) || task.Completions.Contains(rec->UserId)) continue;
    if (TEnumUser* member = FindUser(rec->UserId)) {
      text += PendingMemberLine(*member);
      Release(member);
    }
  }
  return text;
}
