// TBrowserServer: user accounts (creation with their folders, rights and
// access times; updates; passwords), the default access-time row, and the
// statistics record of a user's session.
//
// Passwords arrive in clear and are stored only as Argon2id strings
// (server/ServerSettings.h); no clear password reaches a table, the trace or
// the status log. Creating an account stops at its first failed write and
// removes what it had made.
#include <fmt/printf.h>

#include "core/TimeUtils.h"
#include "core/debug.h"
#include "core/records/Permissions.h"
#include "core/records/UserAccessTimes.h"
#include "server/ProjectTree.h"
#include "server/RecordBlobs.h"
#include "server/ServerCodes.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"
#include "server/TimeZonesTz.h"
#include "server/UserStore.h"

namespace {

constexpr int32_t kUsersFolder = 2;          // the node above every user's home folder

// The folders of a new account, in the order they are made.
enum TAccountFolder { afHome, afSearch, afScrapbook, afBriefcase, afPersonal, afNews, afResearch, afInterests, afFirstProject, afCount };
// A row names its parent by an index into the ids already made, so it must stand below its parent:
// "News" is row 5 and points to afPersonal, row 4.
struct TFolderSpec {
  const char* Name;  // null: the user's full name
  int Parent;        // -1: the users folder, else an earlier TAccountFolder
  uint8_t Flags;
  uint8_t Kind;
};
// Rows are matched to TAccountFolder by position alone. StoreUserUnder uses one index for the row
// and for the id it yields, so a row moved without its enumerator would hand the account the wrong
// folder ids.
constexpr TFolderSpec kAccountFolders[afCount] = {
    {nullptr, -1, 0, fkUserHome},          {"Search Results", afHome, 0, fkSearchResults},
    {"My Scrapbook", afHome, 0, fkScrapbook}, {"Briefcase", afHome, 0, fkBriefcase},
    {"Personal", afHome, 4, fkPersonal},   {"News", afPersonal, 4, fkFolder},
    {"Research", afPersonal, 4, fkFolder}, {"Interests", afPersonal, 4, fkFolder},
    {"My First Project", afPersonal, 0x24, fkProject},
};

}  // namespace

// Moves the project to the front and keeps the others in their order: slots 7, 4, 9 become 9, 7, 4
// when 9 is used again. An id not yet listed shifts the whole list and pushes out the oldest
// entry.
void TUserStore::AddRecentProject(TEnumUser& user, int32_t projectId) {
  // An id below 1 takes no slot, so a welcome project id of 0 leaves the list as it was.
  if (projectId < 1) return;
  auto& slots = user.RecentProjects;
  int last = TEnumUser::kRecentProjects - 1;
  for (int i = 0; i < TEnumUser::kRecentProjects; ++i)
    if (slots[i] == projectId) {
      last = i;
      break;
    }
  // Runs from the back, so that each slot is copied before it is overwritten.
  for (int i = last; i > 0; --i) slots[i] = slots[i - 1];
  slots[0] = projectId;
}

// Hashes the clear password and passes only the hashed string on.
bool TUserStore::UpdateUser(TEnumUser& user, const std::string& password, const std::string& groups,
                            bool adminMarker) {
  std::string stored;
  // A new account is hashed even when the password is empty. For an existing one an empty password
  // skips the hashing, and the empty string then tells StoreUserUnder to keep the stored password.
  if ((user.Id == 0 || !password.empty()) && !HashPassword(password, Settings, stored)) return false;
  return UpdateUserStored(user, stored, groups, adminMarker);
}

bool TUserStore::UpdateUserStored(TEnumUser& user, const std::string& storedPassword, const std::string& groups,
                                  bool adminMarker) {
  return StoreUserUnder(user, storedPassword, groups, adminMarker, Config ? Config->ServerId : TGuid{});
}

// Id 0 forces the creating branch. The name is checked under the user's own home server, so the
// same user name can exist once for each server.
bool TUserStore::AddForeignUserStored(TEnumUser& user, const std::string& storedPassword) {
  user.Id = 0;
  return StoreUserUnder(user, storedPassword, {}, false, user.HomeServerId);
}

bool TUserStore::StoreUserUnder(TEnumUser& user, const std::string& storedPassword, const std::string& groups,
                                bool adminMarker, const TGuid& home) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (TraceOn) DSA("TBrowserServer.UpdateUser(username=%s,password=****)", user.UserName);
  // The limit counts bytes, so a name with multi-byte characters reaches it with fewer characters.
  if (user.UserName.size() > static_cast<size_t>(kUserNameColumnBytes)) {
    SetLastErr(srverr::kUserNameTooLong, 0, fmt::sprintf(srverr::kUserNameTooLongText, user.UserName, kUserNameColumnBytes));
    return false;
  }
  {
    // The hold on the table ends with this block, before any of the writes below.
    TTableHold t = Table(TServerTable::Users);
    if (!t) return false;
    std::vector<TVariant> key{user.UserName, GuidToBytes(home)};
    // A row found under the same name and server is a conflict for any new account. For an
    // existing account it is one only when the row has another id, so saving a user without
    // renaming it passes.
    if (t->Locate("UserName;ServerGUID", TVariant(key), 1) &&
        (user.Id == 0 || t->GetFieldValue("UserId").AsInteger() != user.Id)) {
      SetLastErr(srverr::kUserNameUsed, 0, fmt::sprintf(srverr::kUserNameUsedText, user.UserName));
      return false;
    }
  }

  if (user.Id == 0) {
    user.SnippetConfig.AnnotatePrompt = 1;
    user.UserGuid = MakeGuid();
    user.HomeServerId = home;
    // This replaces all flags the caller set, so it must come before ufNewAccount is added.
    if (adminMarker) user.Flags = ufResumeProject;
    user.Flags |= ufNewAccount;
    user.OpeningTab = 5;
    user.TabFontSize = 2;
    user.CrawlDepth = 6;
    user.Password = storedPassword;
    // The account row is written first because the folders, rights and access times below all need
    // user.Id. Nothing else exists yet, so a failure here needs no undo.
    if (!SaveUser(user, false)) return false;

    // `ids` finds a folder by its enumerator; `made` keeps the order of creation for the undo.
    int32_t ids[afCount] = {};
    std::vector<int32_t> made;
    // Takes back a half-made account. It returns false, so a failed step can end with it directly.
    auto undo = [&] {
      // The clean-up calls can set the thread's error themselves, so the first failure is saved
      // here and put back at the end.
      TDoErrorRec failure = LastErr();
      // Backwards, so that subfolders go before the folder that holds them.
      for (auto it = made.rbegin(); it != made.rend(); ++it) ProjectTree().DeleteFolder(*it);
      Permissions->DeletePrincipal(user.Id);
      Broadcast(bkPermissions, 0, IdText(user.Id), ccNote0);
      if (TTableHold t = Table(TServerTable::AccessTimes)) {
        t->SetIndexFieldNames("ProjectId;UserId");
        if (t->FindKey({0, user.Id})) t->Delete();
      }
      if (TTableHold t = Table(TServerTable::Users)) {
        t->SetIndexFieldNames("UserId");
        if (t->FindKey({user.Id})) t->Delete();
      }
      // With the id back at 0 the caller's record counts as a new account again, and a later call
      // would create it afresh.
      user.Id = 0;
      LastErr() = failure;
      return false;
    };

    for (int f = 0; f < afCount; ++f) {
      const TFolderSpec& plan = kAccountFolders[f];
      // The home folder has parent -1 and goes under node 2; "My First Project" has parent
      // afPersonal and gets ids[4], set four rounds earlier.
      int32_t parent = plan.Parent < 0 ? kUsersFolder : ids[plan.Parent];
      ids[f] = ProjectTree().CreateFolder(parent, user.Id, plan.Flags, plan.Name ? plan.Name : user.FullName, plan.Kind);
      // An id of 0 means the folder was not made; it is not in `made`, so the undo passes it by.
      if (ids[f] == 0) return undo();
      made.push_back(ids[f]);
    }
    user.HomeFolderId = ids[afHome];
    user.SearchFolderId = ids[afSearch];
    user.ScrapbookFolderId = ids[afScrapbook];
    user.BriefcaseFolderId = ids[afBriefcase];
    user.PersonalFolderId = ids[afPersonal];
    // The project added last stands first, so the welcome project ends up ahead of the user's own
    // first project.
    AddRecentProject(user, ids[afFirstProject]);
    AddRecentProject(user, static_cast<int32_t>(Config->WelcomeProjectId));

    // One access entry and five full ones for the template project, then six for each of seven
    // folders: 1 + 5 + 42 = 48 entries. The home folder and the briefcase get none here.
    std::vector<TPermissionRec> entries;
    entries.push_back({user.Id, kTemplateProject, pcProjectAccess, prView | prModify});
    for (uint8_t c : {pcProjectProperties, pcBookmarks, pcResources, pcSnippets, pcExport})
      entries.push_back({user.Id, kTemplateProject, c, prAll});
    for (int f : {afSearch, afScrapbook, afPersonal, afNews, afResearch, afInterests, afFirstProject})
      for (uint8_t c : {pcProjectAccess, pcProjectProperties, pcBookmarks, pcResources, pcSnippets, pcExport})
        entries.push_back({user.Id, ids[f], c, prAll});
    StorePermissions(entries);

    {
      TTableHold t = Table(TServerTable::AccessTimes);
      if (!t) return undo();
      t->SetIndexFieldNames("ProjectId;UserId");
      // The new row starts as a copy of the template's rules. Without a template the blob stays
      // empty, which LoadAccessTimes takes as no rules.
      std::string blob;
      if (t->FindKey({0, kAccessTimesTemplate})) blob = t->GetFieldValue("Blob").AsString();
      t->Append();
      t->SetFieldValue("ProjectID", 0);
      t->SetFieldValue("UserID", user.Id);
      t->SetFieldValue("LastModified", TVariant::DateTime(Clock.Utc()));
      t->SetFieldValue("Blob", blob);
      if (!PostRecord(t.Get())) return undo();
    }
    // The second save stores the folder ids and recent projects, which were not known at the
    // first.
    if (!SaveUser(user, true)) return undo();
  } else {
    // An update copies chosen fields into the stored account. What is not copied, such as the
    // GUID, the recent projects and the home folder id, stays as stored whatever the caller's
    // record holds.
    TEnumUser* stored = nullptr;
    if (!GetUser(user.Id, stored)) {
      SetLastErr(srverr::kUserNotFound, 0, fmt::sprintf(srverr::kUserNotFoundText, user.UserName));
      return false;
    }
    std::string oldFullName = stored->FullName;
    stored->UserName = user.UserName;
    stored->FullName = user.FullName;
    stored->Description = user.Description;
    stored->Email = user.Email;
    stored->Flags = user.Flags;
    stored->PersonalFolderId = user.PersonalFolderId;
    stored->BillingUnitCost = user.BillingUnitCost;
    stored->IdleMinutes = user.IdleMinutes;
    stored->SignatureFile = user.SignatureFile;
    stored->OpeningTab = user.OpeningTab;
    stored->CrawlDepth = user.CrawlDepth;
    stored->TabFontSize = user.TabFontSize;
    stored->ChatFontSize = user.ChatFontSize;
    stored->Options = user.Options;
    if (!storedPassword.empty()) stored->Password = storedPassword;
    bool saved = SaveUser(*stored, true);
    // Taken out before ReleaseUser, since `stored` must not be used after it.
    int32_t home = stored->HomeFolderId;
    std::string fullName = stored->FullName;
    ReleaseUser(stored);
    if (!saved) return false;
    TEnumFolder* folder = nullptr;
    // The home folder was named after the full name when the account was made, so it follows a
    // change of that name.
    if (fullName != oldFullName && home > 0 && GetFolder(home, folder)) {
      folder->Name = fullName;
      SaveFolder(*folder, true);
      ReleaseFolder(folder);
    }
  }
  // Both branches come here; a new account has its id by now.
  TPermUserGroupRec membership;
  membership.UserId = user.Id;
  membership.Groups = groups;
  StoreMemberships({membership});
  return true;
}

// The hashing is done before the server lock is taken, and a failed hash leaves the account
// untouched.
bool TUserStore::SetUserPassword(int32_t userId, const std::string& password) {
  std::string hashed;
  return HashPassword(password, Settings, hashed) && SetUserStoredPassword(userId, hashed);
}

bool TUserStore::SetUserStoredPassword(int32_t userId, const std::string& storedPassword) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TEnumUser* user = nullptr;
  if (!GetUser(userId, user)) {
    SetLastErr(srverr::kUserNotFound, 0, fmt::sprintf(srverr::kUserNotFoundText, std::to_string(userId)));
    return false;
  }
  const uint16_t flags = user->Flags;
  // A non-empty password brings a deleted account back into use; an empty one leaves the deleted
  // mark in place.
  const bool takenIn = !storedPassword.empty() && (flags & ufDeleted);
  user->Password = storedPassword;
  if (takenIn) user->Flags &= static_cast<uint16_t>(~ufDeleted);
  // The record clients get never carries the password: only a changed mark
  // is worth telling them.
  const bool ok = SaveUser(*user, takenIn);
  if (!ok) user->Flags = flags;  // the cached account stays what the table holds
  ReleaseUser(user);
  return ok;
}

// Makes the row that new accounts copy and that LoadAccessTimes falls back to. An existing row is
// left as it is, so repeated calls change nothing.
bool TUserStore::EnsureDefaultAccessTimes() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::AccessTimes);
  if (!t) return false;
  t->SetIndexFieldNames("ProjectId;UserId");
  if (t->FindKey({0, kAccessTimesTemplate})) return true;
  TUserAccessTimes times;
  times.UserId = kAccessTimesTemplate;
  times.ProjectId = 0;
  times.WorkTimes.fill(0xFF);
  times.PersonalTimes.fill(0xFF);
  TEnumTimeZone zone = LocalTimeZone();
  times.TimeZone = zone.ZoneInfo;
  times.TimeZoneName = zone.StandardName;
  t->Append();
  t->SetFieldValue("ProjectID", 0);
  t->SetFieldValue("UserID", kAccessTimesTemplate);
  t->SetFieldValue("LastModified", TVariant::DateTime(Clock.Utc()));
  t->SetFieldValue("Blob", TableBlobOf(times));
  return PostRecord(t.Get());
}

// Counts the logon and returns the session record, or null when the id is not positive or names no
// user. The caller ends it with CloseUserSession.
TUserSession* TUserStore::OpenUserSession(int32_t userId, int32_t projectId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TEnumUser* user = nullptr;
  if (userId <= 0 || !GetUser(userId, user)) return nullptr;
  // Raised before the session is fetched, because the count is part of its key: a user with 4
  // logons gets session 5.
  ++user->LogonCount;
  SaveUser(*user, false);
  TUserSession* session = GetUserSession(userId, user->LogonCount);
  ReleaseUser(user);
  session->StartTime = Clock.Utc();
  session->ProjectId = static_cast<uint16_t>(projectId);
  session->SessionFlags |= 0x01;
  return session;
}

// A null session is ignored. The end time is set before the save so that the stored row has it,
// and the record is released last.
void TUserStore::CloseUserSession(TUserSession*& session) {
  if (!session) return;
  std::lock_guard<std::recursive_mutex> guard(fLock);
  session->EndTime = Clock.Utc();
  SaveUserSession(*session);
  ReleaseUserSession(session);
}
