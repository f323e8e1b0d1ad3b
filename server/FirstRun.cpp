// TBrowserServer: the database start-up, run as the first message of the
// server thread's loop (hub code 0x8203): stored state, the workgroups and
// template rights the system relies on, the guest account, a new database's
// first folders and sample projects, the community project, the repairs of
// older data (only with the trace switch), the watched tasks and timer 1.
//
// Every step reports its own failures (status lines "Error %d: %s") and the
// sequence goes on with the next one.
#include <fmt/printf.h>

#include <map>

#include "core/TimeUtils.h"
#include "core/debug.h"
#include "platform/Paths.h"
#include "server/ProjectTree.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/ServerControl.h"
#include "server/UserStore.h"
#include "server/ServerCodes.h"
#include "server/ServerErrors.h"
#include "core/records/Permissions.h"
#include "core/records/EnumProject.h"

namespace {

// The interval of timer 1, one minute in milliseconds.
constexpr int kHousekeepingMs = 60000;
// The name RepairProjectFlags gives to scrapbook projects that carry another one.
constexpr const char* kScrapbookName = "My Scrapbook";

// Rights of a project for the template principal: the given access, all
// rights in the content categories (none for blocked URLs).
void AddProjectRights(std::vector<TPermissionRec>& entries, int32_t principal, int32_t object, uint8_t access) {
  // Appends six entries per call: one with the given access, then one with full rights for each of
  // the five content categories. Nothing is stored until the caller passes the list to
  // StorePermissions.
  entries.push_back({principal, object, pcProjectAccess, access});
  for (uint8_t c : {pcProjectProperties, pcBookmarks, pcResources, pcSnippets, pcExport})
    entries.push_back({principal, object, c, prAll});
}

}  // namespace

// The order matters: the lists are loaded before the steps that search them, groups exist before
// the first content is shared with them, and the warnings are gathered once accounts and tables
// have been touched. The lock is held from start to end, and fStartupDone is set last.
void TServerControl::StartHousekeeping() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // The baseline is cleared before the first logging and set afterwards from MemoryStats, so later
  // figures can be compared with the state at start-up.
  MemoryBaseline = TMemoryStats{};
  LogMemoryStatistics();
  MemoryBaseline = MemoryStats;
  LoadJournalState();
  // Must come before the group steps: EnsureDefaultGroups and EnsureGuestGroup search Workgroups
  // without testing it for null.
  LoadPermissions();
  EnsureDefaultGroups();
  EnsureGuestGroup();
  EnsureGuestUser();
  CreateFirstRunContent();
  UserStore().EnsureDefaultAccessTimes();
  if (TraceOn) {
    RepairProjectFlags();
    RepairUserGuids();
  }
  EnsureCommunity();
  LoadTasksIntoMonitor();
  NoteStartupWarnings();
  SetTimer(1, kHousekeepingMs);
  fStartupDone = true;
}

// Builds the list locally and swaps it in at the end, so an earlier list is replaced and not added
// to. Replaced tables come first, and lost accounts, if found, are last.
void TServerControl::NoteStartupWarnings() {
  std::vector<TDoErrorRec> warnings;
  // A server without accounts looks healthy until somebody tries to log on.
  const bool lost = GetAdministrators().empty() && DatabaseHadUsers();
  if (Tables)
    for (const std::string& report : Tables->Replacements()) warnings.push_back({srverr::kTableReplaced, 0, report});
  if (lost) {
    warnings.push_back({srverr::kAccountsLost, 0, srverr::kAccountsLostText});
    // back() is the entry pushed just above, so only the loss of accounts is reported here; the
    // table replacements are merely kept for StartupWarnings.
    ReportError(warnings.back());
  }
  fStartupWarnings = std::move(warnings);
}

// Returns a copy made under the lock, so the caller can go through it without holding the lock.
std::vector<TDoErrorRec> TServerCore::StartupWarnings() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return fStartupWarnings;
}

// The template rights are stored at each start, but the groups only while the administration group
// is missing. A "My Workgroup" that was renamed or removed later is therefore not made again.
void TServerControl::EnsureDefaultGroups() {
  std::vector<TPermissionRec> entries;
  AddProjectRights(entries, kTemplateGroup, kTemplateProject, prView | prModify);
  UserStore().StorePermissions(entries);
  if (Workgroups->FindGroup(kAdministrationGroup)) return;
  std::vector<TGroupRec> admin{{kAdministrationGroup, "Administration", 0, "Corehall Administration"}};
  UserStore().StoreGroups(admin);
  // Id 0 asks for a new group, whose id StoreGroups picks; the administration group above is
  // stored under its fixed id instead.
  std::vector<TGroupRec> first{{0, "My Workgroup", 0, "Rename as required"}};
  UserStore().StoreGroups(first);
}

// Finds the group by its name, so a renamed group no longer counts. An existing group is noted in
// GuestGroupId even when guests are not allowed; creating one needs the scfAllowGuests flag.
void TServerControl::EnsureGuestGroup() {
  GuestGroupId = 0;
  int at = Workgroups->IndexOfName("Guests");
  if (at >= 0) GuestGroupId = Workgroups->GetItem(at)->Id;
  if (!(Config->Flags & scfAllowGuests) || GuestGroupId != 0) return;
  std::vector<TGroupRec> guests{{0, "Guests", 0, "Guest group (reserved for auto guest accounts)"}};
  UserStore().StoreGroups(guests);
  // StoreGroups has written the new id into the entry by now; before the call it was 0.
  GuestGroupId = guests[0].Id;
}

// An account named "guest" that already exists keeps its other fields and only gains the guest
// flag if it lacks it. A missing one is created through UpdateUser, which also takes the
// configured guest password. Failure to create it is reported and start-up goes on.
void TServerControl::EnsureGuestUser() {
  if (!(Config->Flags & scfAllowGuests)) return;
  TEnumUser* found = nullptr;
  if (FindUser("guest", Config->ServerId, found)) {
    if (!(found->Flags & ufGuest)) {
      found->Flags |= ufGuest;
      SaveUser(*found, true);
    }
    ReleaseUser(found);
    return;
  }
  TEnumUser guest;
  guest.UserName = "guest";
  guest.FullName = "guest";
  guest.Description = "Guest user account (for auto guest accounts)";
  guest.Flags = ufGuest;
  if (!UserStore().UpdateUser(guest, Settings.GuestPassword, {}, false)) ReportError(LastErr());
}

// Runs only on an empty folder table, so one existing folder is enough to skip all of it. It
// creates the folders and projects first, then gives the template group rights on them, and
// finally copies those rights to the workgroups.
void TServerControl::CreateFirstRunContent() {
  {
    // The inner block gives the table hold back before CreateFolder starts to work on the same
    // table.
    TTableHold folders = Table(TServerTable::Folders);
    if (!folders || folders->RecordCount() > 0) return;
  }
  int32_t work = ProjectTree().CreateFolder(0, 0, 0, "Work", fkTop0);
  ProjectTree().CreateFolder(0, 0, 0, "Users", fkTop1);
  int32_t samples = ProjectTree().CreateFolder(work, 0, 0, "Sample Projects", fkFolder);
  int32_t sample = ProjectTree().CreateFolder(samples, 0, 32, "Sample", fkProject);
  int32_t welcome = 0;
  const std::string welcomeFile = JoinPath(ProgramDir(), "welcome.kwx");
  // The welcome project is optional: without the file or an importer, or when the import fails,
  // its id is not stored in the configuration.
  if (FileExists(welcomeFile) && Importer && Importer->ImportProject(samples, welcomeFile, welcome) && welcome > 0) {
    Config->WelcomeProjectId = static_cast<uint32_t>(welcome);
    Config->Changed = 1;
    SaveConfig();
  }
  std::vector<int32_t> objects;
  std::vector<TPermissionRec> entries;
  if (samples) {
    entries.push_back({kTemplateGroup, samples, pcProjectAccess, prView | prAdd | prModify});
    objects.push_back(samples);
  }
  // Ids of 0 belong to projects that could not be made, and they get no rights.
  for (int32_t project : {sample, welcome}) {
    if (project <= 0) continue;
    AddProjectRights(entries, kTemplateGroup, project, prView | prAdd | prModify);
    objects.push_back(project);
  }
  // Must precede the loop below, which copies from the template group's entries.
  UserStore().StorePermissions(entries);
  for (int i = 0; i < Workgroups->Count(); ++i) {
    int32_t group = Workgroups->GetItem(i)->Id;
    if (group == kAdministrationGroup) continue;
    // Gives the group the template's rights on the same object. With three objects and two groups
    // besides administration, this makes six copies.
    for (int32_t object : objects) Permissions->Copy(kTemplateGroup, object, group, object);
  }
}

// The folder is created once and remembered by id in the configuration, but its rights for
// everyone are stored at each start.
void TServerControl::EnsureCommunity() {
  if (Config->CommunityFolderId == 0) {
    int32_t community = ProjectTree().CreateFolder(1, 0, 0, "Community", fkCommunity);
    // The configured id stays 0 here, so the next start tries again.
    if (community == 0) return;
    Config->CommunityFolderId = static_cast<uint32_t>(community);
    Config->Changed = 1;
  }
  auto object = static_cast<int32_t>(Config->CommunityFolderId);
  UserStore().StorePermissions({{kEveryone, object, pcResources, prAll}, {kEveryone, object, pcProjectAccess, prView}});
}

// Goes through the projects by row and brings names and personal flags in line with the place of
// each project in the tree. A project and its tree node share one id, which is how the node is
// found; a project without a node is left alone.
void TServerControl::RepairProjectFlags() {
  TTableHold t = Table(TServerTable::Projects);
  if (!t) return;
  t->SetIndexFieldNames("ProjectId");
  for (int32_t row = 1; row <= t->RecordCount(); ++row) {
    if (!t->SetRecNo(row)) break;
    TEnumProject* project = ReadProjectRow(t.Get());
    TEnumFolder* node = nullptr;
    if (!project || !GetFolder(project->Id, node)) {
      ReleaseProject(project);
      continue;
    }
    bool projectChanged = false, nodeChanged = false;
    if (project->Kind == fkScrapbook && project->Name != kScrapbookName) {
      project->Name = kScrapbookName;
      projectChanged = true;
      StatusLog(skInfo, fmt::sprintf("Changing project name to %s", project->Name));
      if (node->Kind == fkScrapbook && node->Name != kScrapbookName) {
        node->Name = kScrapbookName;
        nodeChanged = true;
        StatusLog(skInfo, fmt::sprintf("Changing folder name to %s", node->Name));
      }
    }
    bool personal = false;
    int32_t owner = 0;
    // Walks from the project's node towards the root and stops at the user's home folder. A
    // project below an fkPersonal folder, itself below a home owned by user 7, ends with personal
    // true and owner 7. The depth limit ends the walk if parents form a loop.
    int32_t walk = node->Id;
    for (int depth = 0; walk != 0 && depth < kMaxFolderDepth; ++depth) {
      TEnumFolder* step = nullptr;
      if (!GetFolder(walk, step)) break;
      if (step->Kind == fkPersonal) personal = true;
      bool home = step->Kind == fkUserHome;
      if (home) owner = step->OwnerId;
      // The parent id, like the kind and owner above, is read before the release, after which step
      // must not be used.
      walk = step->ParentId;
      ReleaseFolder(step);
      if (home) break;
    }
    if (personal) {
      if (!(project->Flags & pfPersonal)) {
        project->Flags |= pfPersonal;
        projectChanged = true;
        StatusLog(skInfo, fmt::sprintf("Changing project %s flag to personal", project->Name));
      }
      if (!(node->Flags & pfPersonal)) {
        node->Flags |= pfPersonal;
        nodeChanged = true;
        StatusLog(skInfo, fmt::sprintf("Changing folder %s flag to personal", project->Name));
      }
      // A second walk marks the folders between the project and the fkPersonal folder, that one
      // included, and saves each changed one at once. Folders above it, such as the home, are not
      // touched.
      int32_t up = node->ParentId;
      for (int depth = 0; up != 0 && depth < kMaxFolderDepth; ++depth) {
        TEnumFolder* ancestor = nullptr;
        if (!GetFolder(up, ancestor)) break;
        if (!(ancestor->Flags & pfPersonal)) {
          ancestor->Flags |= pfPersonal;
          SaveFolder(*ancestor, false);
          StatusLog(skInfo, fmt::sprintf("Changing folder %s flag to personal", ancestor->Name));
        }
        bool last = ancestor->Kind == fkPersonal;
        up = ancestor->ParentId;
        ReleaseFolder(ancestor);
        if (last) break;
      }
      if (UserStore().GrantOwnerRights(owner, project->Id) > 0)
        StatusLog(skInfo, fmt::sprintf("Added personal permissions to project %s", project->Name));
    }
    // Saving waits until here so that a new name and a new flag on the same record cost one save.
    if (projectChanged) SaveProject(*project, false);
    if (nodeChanged) SaveFolder(*node, false);
    ReleaseFolder(node);
    ReleaseProject(project);
  }
}

// Works in three passes: read the users into memory, repair or delete them one by one, then log
// them grouped by home server. Each record read is released once, either when its user is deleted
// or at the end.
void TServerControl::RepairUserGuids() {
  std::vector<TEnumUser*> users;
  {
    TTableHold t = Table(TServerTable::Users);
    if (!t) return;
    t->SetIndexFieldNames("UserName;ServerGUID");
    // Reading ends before any change is made, because deleting or saving rows during a walk by row
    // number could shift the rows still to come.
    for (int32_t row = 1; row <= t->RecordCount(); ++row)
      if (t->SetRecNo(row))
        if (TEnumUser* user = ReadUserRow(t.Get())) users.push_back(user);
  }
  std::vector<TEnumUser*> kept;
  for (TEnumUser* user : users) {
    // Users with no name or just "_" are deleted from the table and not kept, so they do not
    // appear in the listing.
    if (user->UserName.empty() || user->UserName == "_") {
      if (TTableHold t = Table(TServerTable::Users)) {
        t->SetIndexFieldNames("UserId");
        if (t->FindKey({user->Id})) t->Delete();
      }
      ReleaseUser(user);
      continue;
    }
    bool changed = false;
    if (user->OpeningTab == 0) {
      user->OpeningTab = 5;
      changed = true;
    }
    if (user->UserGuid == TGuid{}) {
      user->UserGuid = MakeGuid();
      changed = true;
      StatusLog(skInfo, fmt::sprintf("Creating userguid for user %s", user->UserName));
    }
    // Done before the listing, which sorts users by this field: a user without a home server is
    // counted among this server's own.
    if (user->HomeServerId == TGuid{}) {
      user->HomeServerId = Config->ServerId;
      changed = true;
      StatusLog(skInfo, fmt::sprintf("Resetting serverguid for user %s", user->UserName));
    }
    if (changed) SaveUser(*user, false);
    // Kept unreleased because the listing below holds plain pointers to these records.
    kept.push_back(user);
  }
  std::map<std::string, std::vector<const TEnumUser*>> others;
  auto line = [](const TEnumUser* u) {
    DSA("userguid=%s username=%s lastmod=%s", GuidToString(u->UserGuid), u->UserName,
        FormatStatusDate(UTCToLocal(u->LastModified)));
  };
  DSA("Users who can log onto this server %s", GuidToString(Config->ServerId));
  for (const TEnumUser* user : kept) {
    // Users of this server are logged straight away; the rest are gathered by server GUID, so each
    // foreign server gets one heading with its users under it.
    if (user->HomeServerId == Config->ServerId)
      line(user);
    else
      others[GuidToString(user->HomeServerId)].push_back(user);
  }
  for (const auto& [server, list] : others) {
    DSA("Users found whilst importing projects from server %s", server);
    for (const TEnumUser* user : list) line(user);
  }
  for (TEnumUser* user : kept) ReleaseUser(user);
}

// Hands the stored tasks to the monitor, leaving out those whose project folder cannot be found or
// is deleted.
void TServerControl::LoadTasksIntoMonitor() {
  {
    TTableHold t = Table(TServerTable::UserTasks);
    if (!t) return;
    t->SetIndexFieldNames("");
    for (int32_t row = 1; row <= t->RecordCount(); ++row) {
      if (!t->SetRecNo(row)) break;
      std::unique_ptr<TToDoListItem> task = RecordRows().ReadTaskRow(t.Get());
      TEnumFolder* folder = nullptr;
      if (!GetFolder(task->ProjectId, folder)) continue;
      bool deleted = folder->IsDeleted();
      ReleaseFolder(folder);
      if (!deleted && ToDoMonitor) ToDoMonitor->Watch(*task);
    }
  }
  // Comes after the loop because the interval depends on the tasks now being watched. Without a
  // positive interval no timer is armed.
  if (ToDoMonitor && ToDoMonitor->NextInterval() > 0) ArmToDoTimer();
}
