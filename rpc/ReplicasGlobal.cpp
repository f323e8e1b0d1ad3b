/*
 * Keeps live lists of users, connections, tasks and backups, each through its own link. Activation
 * stops the old request, empties the list, subscribes the handler and only then sends the
 * enumeration, so no answer can arrive unheard. The handlers drop messages of other requests, then
 * switch on the code masked with 0xFF00. Download chunks are merged until one arrives without the
 * more-chunks bit, which announces completion; single adds, updates and deletions use the same
 * handler.
 */
#include "rpc/ReplicasGlobal.h"

#include <cstring>

#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumFolders.h"
#include "rpc/BrowserClient.h"

// ---- users -----------------------------------------------------------------

TEnumUsers2::TEnumUsers2(const TReplicaContext& env) : fLink(env, chUsers) { HookId = hidUsers; }

TEnumUsers2::~TEnumUsers2() { fLink.Stop(); }

// Calling this with true while already active reloads the list from the start.
void TEnumUsers2::SetActive(bool active) {
  fLink.Stop();
  Clear();
  if (!active) return;
  uint32_t id = fLink.Start(this, &TEnumUsers2::ServerEvent);
  // The link's Client() dereferences its pointer, so the client is tested first; without one the
  // list stays subscribed but empty.
  if (fLink.Env().Client) fLink.Client().UserEnum(id, 0.0, 0, 0, 0);
}

void TEnumUsers2::ServerEvent(void*, int32_t code, intptr_t data, const std::string& text) {
  if (!fLink.Owns(data)) return;
  // The mask removes the more-chunks bit, so 0x20700 and 0x0700 reach the same case; NextChunk
  // needs the unmasked code.
  switch (code & 0xFF00) {
    case 0x0000:
    case 0x0100:
      // Adds and updates share one path. An unreadable record or one with id 0 is ignored.
      if (auto user = EnvelopedRecord<TEnumUser>(text, rtUser); user && user->Id != 0) Merge(std::move(user));
      break;
    case 0x0200:
      DeleteIds(PackedIds(text));
      break;
    case 0x0300:
      Clear();
      break;
    case 0x0700: {
      TMemoryStream s(text);
      MergeFromStream(s);
      if (!fLink.NextChunk(code)) Announce(ccDownloadComplete, nullptr, {});
      break;
    }
    case 0x8000: {
      // Entries are packed in 6 bytes, a 4-byte user id and 2 bytes of flags. They are copied
      // field by field because the struct in memory may be padded.
      std::vector<TUserFlagsEntry> entries(text.size() / 6);
      for (size_t i = 0; i < entries.size(); ++i) {
        std::memcpy(&entries[i].UserId, text.data() + i * 6, 4);
        std::memcpy(&entries[i].Flags, text.data() + i * 6 + 4, 2);
      }
      SetFlags(entries);
      break;
    }
    default:
      break;
  }
}

// ---- connections -----------------------------------------------------------

TEnumConnections2::TEnumConnections2(const TReplicaContext& env) : fLink(env, chConnections) {
  HookId = hidConnections;
}

TEnumConnections2::~TEnumConnections2() { fLink.Stop(); }

void TEnumConnections2::SetActive(bool active) {
  fLink.Stop();
  Clear();
  if (!active) return;
  uint32_t id = fLink.Start(this, &TEnumConnections2::ServerEvent);
  if (fLink.Env().Client) fLink.Client().ConnectionEnum(id, 0);
}

void TEnumConnections2::ServerEvent(void*, int32_t code, intptr_t data, const std::string& text) {
  if (!fLink.Owns(data)) return;
  switch (code & 0xFF00) {
    case 0x0000:
    case 0x0100:
      if (auto conn = EnvelopedRecord<TEnumConnection>(text, rtConnection); conn && conn->Session != 0)
        Merge(std::move(conn));
      break;
    case 0x0200: {
      std::vector<int32_t> raw = PackedIds(text);
      // Session ids are unsigned, and the conversion restores the original bits: 0xFFFFFFFF is
      // read as -1 and becomes 0xFFFFFFFF again.
      std::vector<uint32_t> sessions(raw.begin(), raw.end());
      DeleteSessions(sessions);
      break;
    }
    case 0x0300:
      Clear();
      break;
    case 0x0700:
    case 0x0900: {
      TMemoryStream s(text);
      MergeFromStream(s);
      // 0x0900 carries records in the same format but is not part of the download, so it neither
      // asks for a chunk nor announces completion.
      if ((code & 0xFF00) == 0x0900) break;
      if (!fLink.NextChunk(code)) Announce(ccDownloadComplete, nullptr, {});
      break;
    }
    case 0x8000: {
      if (text.size() < 8) break;
      uint32_t session;
      int32_t flags;
      std::memcpy(&session, text.data(), 4);
      std::memcpy(&flags, text.data() + 4, 4);
      if (TEnumConnection* conn = FindBySession(session)) {
        // Announced before the assignment, so observers can still read the old flags; a session
        // not held is ignored.
        Announce(ccPreUpdate, conn, {});
        conn->StatusFlags = static_cast<uint16_t>(flags);
        Announce(ccUpdate, conn, {});
      }
      break;
    }
    default:
      break;
  }
}

// ---- tasks -----------------------------------------------------------------

TEnumTasks2::TEnumTasks2(const TReplicaContext& env) : fLink(env, chTasks) { HookId = hidTasks; }

TEnumTasks2::~TEnumTasks2() { fLink.Stop(); }

// A positive user id reloads the list even when it is unchanged. While a project is bound, the new
// request still asks for the project's tasks.
void TEnumTasks2::SetUser(int32_t userId) {
  fUserId = userId;
  if (userId > 0) SetActive(true);
}

void TEnumTasks2::SetProject(int32_t projectId) {
  if (projectId == fProjectId) return;
  fProjectId = projectId;
  ProjectId = projectId;
  // Both project fields are set first because SetActive reads fProjectId to build the request. An
  // id of 0 or below stops the request and leaves the list empty.
  SetActive(projectId > 0);
}

void TEnumTasks2::SetActive(bool active) {
  fLink.Stop();
  Clear();
  if (!active) return;
  uint32_t id = fLink.StartPlain(this, &TEnumTasks2::ServerEvent);
  // A bound project takes precedence over the user.
  if (fLink.Env().Client) fLink.Client().TodoEnum(id, fProjectId > 0 ? fProjectId : fUserId);
}

bool TEnumTasks2::ListItemRead(TToDoListItem& task, bool loading) {
  // Keeps is asked only about tasks the base list has accepted; both must agree for a task to be
  // taken.
  return TToDoItemList::ListItemRead(task, loading) && Keeps(task);
}

void TEnumTasks2::Clear() {
  TToDoItemList::Clear();
  // Fired after the base has emptied the list, so handlers on the main hub find no tasks.
  // SetActive comes through here too, so each restart also sends this event.
  if (HookId != 0)
    if (THooks* hub = MainHub()) hub->Fire(static_cast<int32_t>(HookId) | ccClear, 0, {});
}

// Without a folder tree no project counts as live, so CountDue gives zeros and FindLatest gives
// null.
bool TEnumTasks2::ProjectLive(int32_t projectId) const {
  const TEnumFolders* folders = fLink.Env().Folders;
  if (!folders) return false;
  const TEnumFolder* node = folders->FindById(projectId);
  return node && !node->IsDeleted();
}

void TEnumTasks2::CountDue(int32_t userId, int& inCurrentProject, int& inOtherProjects) const {
  inCurrentProject = 0;
  inOtherProjects = 0;
  TToDoViewer viewer = CurrentToDoViewer();
  int32_t current = CurrentProjectOf(fLink.Env().Client);
  for (const auto& task : Items()) {
    // The user id selects whose tasks count, while the groups come from the current viewer.
    if (!ProjectLive(task->ProjectId) || !task->IsPendingFor(userId, viewer.Groups)) continue;
    if (!task->IsPending(viewer) && !task->IsOverdue(viewer)) continue;
    // For a client other than the client API the current project is 0, so tasks of real projects
    // count as other.
    if (task->ProjectId == current)
      ++inCurrentProject;
    else
      ++inOtherProjects;
  }
}

TToDoListItem* TEnumTasks2::FindLatest(int32_t userId) const {
  TToDoListItem* latest = nullptr;
  const TPermUserGroups* groups = CurrentToDoViewer().Groups;
  for (const auto& task : Items()) {
    if ((task->Flags & tfSticky) || !ProjectLive(task->ProjectId) || !task->IsPendingFor(userId, groups)) continue;
    // The strict comparison keeps the first of several tasks with equal creation times. The list
    // still owns the returned task.
    if (!latest || task->Created > latest->Created) latest = task.get();
  }
  return latest;
}

void TEnumTasks2::ServerEvent(int32_t code, intptr_t data, const std::string& text) {
  if (!fLink.Owns(data)) return;
  switch (code & 0xFF00) {
    case 0x0000:
    case 0x0100:
      if (auto task = EnvelopedRecord<TToDoListItem>(text, rtToDoItem)) {
        // An update that no longer fits must also remove the copy held under that id, or the old
        // version would stay listed.
        if (Keeps(*task))
          Merge(std::move(task));
        else
          DeleteId(task->Id);  // moved to another project
      }
      break;
    case 0x0200:
      DeleteIds(PackedIds(text));
      break;
    case 0x0300:
      Clear();
      break;
    case 0x0700:
    case 0x0900: {
      TMemoryStream s(text);
      MergeFromStream(s);
      if ((code & 0xFF00) == 0x0900) break;
      if (!fLink.NextChunk(code)) Announce(ccDownloadComplete, nullptr, {});
      break;
    }
    case 0x8100:
    case 0x8200:
      // The code is passed on without its low byte and chunk bit, and the text is not decoded
      // here.
      AnnounceChange(this, HookId, code & 0xFF00, data, text, data);
      break;
    default:
      break;
  }
}

// ---- backups ---------------------------------------------------------------

TServerBackups2::TServerBackups2(const TReplicaContext& env) : fLink(env, chBackups) { HookId = hidServerBackups; }

TServerBackups2::~TServerBackups2() { fLink.Stop(); }

void TServerBackups2::SetActive(bool active) {
  // Unlike the user list, repeating the current state does not restart the download.
  if (active == fActive) return;
  fActive = active;
  fLink.Stop();
  Clear();
  // The build is 0 without a client API, so this test also guarantees a client for the calls
  // below.
  if (!active || fLink.ServerBuild() < 10) return;
  uint32_t id = fLink.Start(this, &TServerBackups2::ServerEvent);
  fLink.Client().BackupEnum(id);
  fLink.AddTransfer(this, 12, "Downloading backup summaries", nullptr);
}

void TServerBackups2::ServerEvent(void*, int32_t code, intptr_t data, const std::string& text) {
  if (!fLink.Owns(data)) return;
  switch (code & 0xFF00) {
    case 0x0000:
    case 0x0100:
      if (auto backup = EnvelopedRecord<TServerBackup>(text, rtServerBackup)) Merge(std::move(backup));
      break;
    case 0x0200:
      DeleteIds(PackedIds(text));
      break;
    case 0x0300:
      Clear();
      break;
    case 0x0700: {
      TMemoryStream s(text);
      MergeFromStream(s);
      if (fLink.NextChunk(code)) {
        // The progress entry lives until the last chunk removes it, or until Stop does if the
        // download is cut short.
        fLink.Progress(Count(), MaxCount);
      } else {
        Announce(ccDownloadComplete, nullptr, {});
        fLink.RemoveTransfer();
      }
      break;
    }
    case 0x1500:
      DeleteIdRanges(PackedRanges(text));
      break;
    default:
      break;
  }
}
