// TAutoSetup: processing the entries in order (workgroups, users, work
// folders) and, in the real pass, creating what they describe through the
// server routines the remote operations use. Runs on the server thread.
//
// Every entry is independent: a failing one adds its error line and the next
// is processed. The real pass reports, and does not undo, what it could not
// create.
#include <algorithm>
#include <fmt/printf.h>

#include "core/PortList.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "server/IniFile.h"
#include "server/OAutoSetup.h"
#include "server/OBrowserServer.h"
#include "server/ServerCodes.h"
#include "core/records/Permissions.h"

namespace {


// Appends the id as four bytes, lowest first: 258 (0x0102) becomes 02 01 00 00. The list has no
// separators or count, so every id must take exactly four bytes.
void AppendGroupId(std::string& packed, int32_t id) {
  uint32_t v = static_cast<uint32_t>(id);
  for (int shift = 0; shift < 32; shift += 8) packed += static_cast<char>((v >> shift) & 0xFF);
}

}  // namespace

// Returns how many entries passed; in the check pass that is how many would be created.
// ProcessUsers has to run later, because AddUser looks the names up among the stored workgroups.
int TAutoSetup::ProcessWorkgroups() {
  int done = 0;
  for (const std::string& section : fWorkgroupSections) {
    std::string name, description;
    if (!ReadWorkgroup(section, name, description) || !ValidateWorkgroup(name, description, "[" + section + "]")) {
      AddLastError();
      continue;
    }
    bool exists;
    {
      std::lock_guard<std::recursive_mutex> guard(fServer->ServerLock());
      exists = fServer->Workgroups && fServer->Workgroups->IndexOfName(name) >= 0;
    }
    if (exists) {
      AddError(fmt::sprintf(autosetup::kGroupExists, 51, section, name));
      continue;
    }
    if (!fCheckOnly) {
      // The record goes in with id 0 and StoreGroups writes the new id back into the vector, so a
      // 0 left afterwards means that nothing was created.
      std::vector<TGroupRec> groups{TGroupRec{0, name, 0, description}};
      fServer->StoreGroups(groups);
      if (groups[0].Id == 0) {  // the workgroup ids are used up
        AddError(fmt::sprintf(autosetup::kGroupNotCreated, section));
        continue;
      }
    }
    ++done;
  }
  return done;
}

int TAutoSetup::ProcessUsers() {
  int done = 0;
  for (const std::string& section : fUserSections) {
    TSetupUser user;
    if (!ReadUser(section, false, user) || !ValidateUser(user, "[" + section + "]") ||
        !ValidateWorkgroupNames(user.Workgroups, section)) {
      AddLastError();
      continue;
    }
    // FindUserId gives -1 for an unknown name, so any other result means the name is taken.
    if (FindUserId(user.Record.UserName) >= 0) {
      AddError(fmt::sprintf(autosetup::kUserExists, 50, section, user.Record.UserName));
      continue;
    }
    if (!AddUser(user)) {
      AddLastError();
      continue;
    }
    ++done;
  }
  // A new database gets its administrator after the file's users.
  if (!fCheckOnly && fAdmin.Record.Id == 0 && !CreateAdministrator()) {
    AddLastError();
    fAdminFailed = true;
  }
  return done;
}

// Runs after ProcessUsers in the real pass: CreateFolder passes fAdmin.Record.Id, which on a new
// database stays 0 until CreateAdministrator has succeeded.
int TAutoSetup::ProcessFolders() {
  int done = 0;
  for (const std::string& section : fFolderSections) {
    TFolderConfig folder;
    // The order counts: CreateFolderPath relies on ValidateFolder having checked the base element
    // and the names. It does nothing in the check pass, so a valid entry is counted there too.
    if (!ReadFolder(section, folder) || !ValidateFolder(folder, section) || !CreateFolderPath(folder, section)) {
      AddLastError();
      continue;
    }
    ++done;
  }
  return done;
}

// Turns the workgroup names into the packed id list that UpdateUser takes. All names are resolved
// first, so one missing workgroup leaves the user uncreated rather than stored with part of its
// memberships.
bool TAutoSetup::AddUser(TSetupUser& user) {
  if (fCheckOnly) return true;
  std::string packed;
  std::vector<int32_t> ids;
  for (const std::string& name : user.Workgroups) {
    int32_t id = 0;
    {
      std::lock_guard<std::recursive_mutex> guard(fServer->ServerLock());
      int index = fServer->Workgroups ? fServer->Workgroups->IndexOfName(name) : -1;
      if (index >= 0) id = fServer->Workgroups->GetItem(index)->Id;
    }
    if (id == 0) return Fail(110, fmt::sprintf(autosetup::kUserGroupMissing, user.Record.UserName, name));
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;  // named twice: one membership
    ids.push_back(id);
    AppendGroupId(packed, id);
  }
  user.Record.Id = 0;
  return fServer->UpdateUser(user.Record, user.Password, packed, true);
}

// Works on a copy of the record, and takes the new id over only on success; after a failure
// fAdmin.Record.Id is still 0.
bool TAutoSetup::CreateAdministrator() {
  TEnumUser record = fAdmin.Record;
  record.Id = 0;
  std::string packed;
  AppendGroupId(packed, kAdministrationGroup);
  if (!fServer->UpdateUser(record, fAdmin.Password, packed, true)) return false;
  fAdmin.Record.Id = record.Id;
  return true;
}

// Walks the path down from the work folder and creates what is missing. For "Work\A\B" with A
// present, A's id becomes the parent and only B is created; the entry's rights go to created
// folders, and A keeps the rights it had.
bool TAutoSetup::CreateFolderPath(const TFolderConfig& folder, const std::string& section) {
  if (fCheckOnly) return true;
  std::vector<std::string> elements;
  if (!SplitPath(folder.Path, section, elements)) return false;
  int32_t parent = kWorkFolder;
  std::string shown = "Work";
  // Starts at 1 because element 0 is the base "Work", which ValidatePath has checked and
  // kWorkFolder stands for.
  for (size_t i = 1; i < elements.size(); ++i) {
    int32_t child = FindChild(parent, elements[i]);
    if (child < 0) return Fail(152, fmt::sprintf(autosetup::kPathThroughProject, elements[i], shown));
    if (child == 0) child = CreateFolder(elements[i], parent, folder);
    // CreateFolder has already set the error through Fail. Folders made for earlier elements stay.
    if (child == 0) return false;
    parent = child;
    shown += "\\" + elements[i];
  }
  return true;
}

// Creates one folder, copies the parent's permissions to it, then adds rights for the entry's
// workgroups and users. Returns the new id, or 0 with the error set.
int32_t TAutoSetup::CreateFolder(const std::string& name, int32_t parentId, const TFolderConfig& folder) {
  const int32_t id = fServer->CreateFolder(parentId, fAdmin.Record.Id, 0, name, fkFolder);
  if (id == 0) {
    Fail(170, fmt::sprintf(autosetup::kFolderNotCreated, name));
    return 0;
  }
  {
    // A new shared folder starts with the rights its parent grants.
    std::lock_guard<std::recursive_mutex> guard(fServer->ServerLock());
    if (fServer->Permissions)
      fServer->Broadcast(bkPermissions, 0, fServer->Permissions->Copy(0, parentId, 0, id), ccNote2);
  }
  for (const std::string& groupName : folder.Workgroups) {
    int32_t groupId = 0;
    {
      std::lock_guard<std::recursive_mutex> guard(fServer->ServerLock());
      int index = fServer->Workgroups ? fServer->Workgroups->IndexOfName(groupName) : -1;
      if (index >= 0) groupId = fServer->Workgroups->GetItem(index)->Id;
    }
    // A name that no longer resolves is passed over: the folder exists by now, and the names were
    // checked before creation began.
    if (groupId != 0) SetFolderRights(groupId, id);
  }
  for (const std::string& userName : folder.Users) {
    int32_t userId = FindUserId(Trim(userName));
    if (userId > 0) SetFolderRights(userId, id);
  }
  return id;
}

// Gives the principal the entries it holds on kTemplateProject, re-aimed at this folder. Other
// principals' entries are not touched here.
void TAutoSetup::SetFolderRights(int32_t principal, int32_t folderId) {
  std::vector<TPermissionRec> entries;
  {
    std::lock_guard<std::recursive_mutex> guard(fServer->ServerLock());
    if (!fServer->Permissions) return;
    for (int i = 0; i < fServer->Permissions->Count(); ++i) {
      // A copy, so that changing Object below leaves the template's own entry as it is.
      TPermissionRec entry = *fServer->Permissions->GetItem(i);
      if (entry.Principal != principal || entry.Object != kTemplateProject) continue;
      entry.Object = folderId;
      entries.push_back(entry);
    }
  }
  // What a new project would grant, and the right to add projects here.
  for (TPermissionRec& entry : entries)
    if (entry.Category == pcProjectAccess) {
      entry.Rights |= prAdd;
      break;
    }
  // A principal with no template entries gets prAll in each category from 0 to pcCategoryCount -
  // 1.
  if (entries.empty())
    for (uint8_t category = 0; category < pcCategoryCount; ++category)
      entries.push_back({principal, folderId, category, prAll});
  // Stored only after the walk over Permissions has ended and its lock guard is gone.
  fServer->StorePermissions(entries);
}

// Edits a copy of the server configuration and hands it back whole. An empty field in the file
// means "leave the setting as it is", and with nothing to change UpdateServerConfig is not called.
void TAutoSetup::ApplyConfig() {
  TServerConfig config;
  {
    std::lock_guard<std::recursive_mutex> guard(fServer->ServerLock());
    if (!fServer->Config) return;
    config = *fServer->Config;
  }
  bool changed = false;
  std::string packed;
  if (!fConfig.ServerPorts.empty() && ParsePortNumbers(fConfig.ServerPorts, packed)) {
    // The legacy list for older clients, and the text the server listens by.
    config.PortList = packed;
    config.ServerPorts = PortNumbersToStr(packed);
    changed = true;
  }
  if (!fConfig.SmtpServer.empty()) {
    config.SmtpServer = fConfig.SmtpServer;
    changed = true;
  }
  if (changed) fServer->UpdateServerConfig(config);
}
