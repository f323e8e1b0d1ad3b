// TBrowserSClient: account operations - create or change an account, mark
// it deleted or enable it again, change a password.
//
// Who may do what: members of Administration manage every account. Anyone
// else may change their own password and the ordinary fields of their own
// account (names, description, e-mail, preferences), never its privileges:
// the privilege flag bits below, the billing charge, the Personal folder and
// the workgroup memberships. A refusal goes to the error channel and changes
// nothing. Passwords reach the server in clear and leave it nowhere: the
// trace shows "****", the table holds the Argon2id string, and the user
// record clients receive has no password.
#include <fmt/printf.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/debug.h"
#include "server/AdministrationGuard.h"
#include "server/OBrowserSClient.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"
#include "server/UserStore.h"

namespace {

constexpr uint16_t kMayBrowseShare = 0x8000;
// Flag bits that grant or withdraw something: only administrators set them.
constexpr uint16_t kPrivilegeFlags = ufDisabled | ufDeleted | ufGuest | kMayBrowseShare;

// Packed u32 workgroup ids as a sorted list, so that order does not count.
std::vector<uint32_t> SortedIds(const std::string& packed) {
  std::vector<uint32_t> ids(packed.size() / 4);
  for (size_t i = 0; i < ids.size(); ++i) std::memcpy(&ids[i], packed.data() + 4 * i, 4);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The name a refusal shows for an account: its full name, else its login
// name, else its id.
std::string AccountName(TServerCore& server, int32_t id, const TEnumUser* submitted = nullptr) {
  std::string name;
  if (submitted) name = !submitted->FullName.empty() ? submitted->FullName : submitted->UserName;
  if (name.empty() && id > 0) server.RecordRows().UserFullNameOf(id, name);
  return name.empty() ? std::to_string(id) : name;
}

void RefuseAccount(TBrowserSClient& session, const char* right, const std::string& name) {
  session.SendError(srverr::kAdministratorRequired, 0,
                    fmt::sprintf(srverr::kAdministratorRequiredText, right, "user '" + name + "'"));
}

// Whether the logged-on user may set the password of account `userId`;
// refuses on the error channel when not.
bool MayChangePassword(TBrowserSClient& session, int32_t userId) {
  TServerCore& server = session.Server();
  if (userId == session.User->Id || server.IsAdministrator(session.User->Id)) return true;
  RefuseAccount(session, "modify", AccountName(server, userId));
  return false;
}

// Whether the logged-on user may store `user` with these memberships;
// refuses on the error channel when not.
bool MayStoreAccount(TBrowserSClient& session, const TEnumUser& user, const std::string& groups) {
  TServerCore& server = session.Server();
  const TEnumUser& self = *session.User;
  if (server.IsAdministrator(self.Id)) return true;
  if (user.Id == 0) {
    RefuseAccount(session, "add", AccountName(server, 0, &user));
    return false;
  }
  if (user.Id != self.Id) {
    RefuseAccount(session, "modify", AccountName(server, user.Id));
    return false;
  }
  std::string current;
  if (server.Memberships)
    if (const TPermUserGroupRec* rec = server.Memberships->FindUser(self.Id)) current = rec->Groups;
  const bool privilegesKept = ((user.Flags ^ self.Flags) & kPrivilegeFlags) == 0 &&
                              user.BillingUnitCost == self.BillingUnitCost &&
                              user.PersonalFolderId == self.PersonalFolderId && SortedIds(groups) == SortedIds(current);
  if (!privilegesKept) RefuseAccount(session, "modify", AccountName(server, self.Id));
  return privilegesKept;
}

// Whether an administrator's change keeps every account manageable: no one
// disables their own account, and Administration keeps an enabled member.
// Refuses on the error channel when not.
bool KeepsAdministration(TBrowserSClient& session, const TAdministrationChange& change) {
  if (change.Disabled != 0 && change.Disabled == session.User->Id) {
    session.SendError(srverr::kDisableSelfRefused, 0, srverr::kDisableSelfRefusedText);
    return false;
  }
  if (!LeavesNoEnabledAdministrator(session.Server(), change)) return true;
  session.SendError(srverr::kLastAdministratorRefused, 0, srverr::kLastAdministratorRefusedText);
  return false;
}

// The change an account update makes to Administration: its memberships,
// and its disabled flag when it sets it.
TAdministrationChange AccountChange(TServerCore& server, const TEnumUser& user, const std::string& groups) {
  TAdministrationChange change;
  if (user.Id <= 0) return change;
  change.Groups[user.Id] = groups;
  TEnumUser* stored = nullptr;
  if ((user.Flags & (ufDisabled | ufDeleted)) && server.GetUser(user.Id, stored)) {
    if (!(stored->Flags & (ufDisabled | ufDeleted))) change.Disabled = user.Id;
    server.ReleaseUser(stored);
  }
  return change;
}

}  // namespace

void TBrowserSClient::UserUpdate(const std::string& userBlob, const std::string& password, const std::string& groups) {
  if (!User) return;
  if (TraceOn)
    DSA("TBrowserSClient.UserUpdate(userBlob=%s,password=****,groups=%s)", SizeText(userBlob), SizeText(groups));
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TEnumUser user;
  if (!LoadRecordText(userBlob, user)) {
    SendErrorRec(LastErr());
    return;
  }
  if (groups.size() % 4 != 0) {
    SendError(srverr::kRequestRecordInvalid, 0,
              fmt::sprintf(srverr::kRequestRecordInvalidText, "the workgroup list is not made of whole ids"));
    return;
  }
  if (!MayStoreAccount(*this, user, groups)) return;
  if (!KeepsAdministration(*this, AccountChange(fServer, user, groups))) return;
  if (password.empty()) {
    if (!fServer.UserStore().UpdateUserStored(user, {}, groups, true)) SendErrorRec(LastErr());
    return;
  }
  // The password (a new account's, or a changed one) is hashed by a
  // password worker; the rights are asked again once it is back.
  auto store = [user, groups](TBrowserSClient& session, const TPasswordVerdict& verdict) mutable {
    if (!session.User) return;
    std::lock_guard<std::recursive_mutex> guard(session.Server().ServerLock());
    if (verdict.NewStored.empty()) return session.SendErrorRec(UnhashedRefusal(verdict));
    if (!MayStoreAccount(session, user, groups)) return;
    if (!KeepsAdministration(session, AccountChange(session.Server(), user, groups))) return;
    if (!session.Server().UserStore().UpdateUserStored(user, verdict.NewStored, groups, true)) session.SendErrorRec(LastErr());
  };
  if (!CheckPasswordOffThread(TPasswordCheck::HashOf(password), store)) SendErrorRec(PasswordBusy());
}

void TBrowserSClient::UserDelete(int32_t id, uint8_t aDelete) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.UserDelete(id=%d,delete=%d)", id, aDelete);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TEnumUser* target = nullptr;
  if (id <= 0 || !fServer.GetUser(id, target)) return;  // an unknown account: nothing to do
  const std::string name = target->FullName;
  fServer.ReleaseUser(target);
  if (!fServer.IsAdministrator(User->Id)) {
    SendError(srverr::kDeleteUserRefused, 0, fmt::sprintf(srverr::kDeleteUserRefusedText, name));
    return;
  }
  if (aDelete != 0 && !KeepsAdministration(*this, {{}, id})) return;
  if (!fServer.UserStore().SetUserDeleted(id, aDelete != 0)) SendErrorRec(LastErr());
}

void TBrowserSClient::UserEnable(int32_t id) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.UserEnable(id=%d)", id);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TEnumUser* target = nullptr;
  if (id <= 0 || !fServer.GetUser(id, target)) return;
  const std::string name = target->FullName;
  fServer.ReleaseUser(target);
  if (!fServer.IsAdministrator(User->Id)) {
    SendError(srverr::kEnableUserRefused, 0, fmt::sprintf(srverr::kEnableUserRefusedText, name));
    return;
  }
  if (!fServer.UserStore().SetUserDeleted(id, false)) SendErrorRec(LastErr());
}

void TBrowserSClient::UserChangePassword(int32_t userId, const std::string& password) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.UserChangePassword(userid=%d,password=****)", userId);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  if (!MayChangePassword(*this, userId)) return;
  // The new password is hashed by a password worker; the right is asked
  // again once it is back.
  const bool queued = CheckPasswordOffThread(
      TPasswordCheck::HashOf(password), [userId](TBrowserSClient& session, const TPasswordVerdict& verdict) {
        if (!session.User) return;
        TServerCore& server = session.Server();
        std::lock_guard<std::recursive_mutex> guard(server.ServerLock());
        if (verdict.NewStored.empty()) return session.SendErrorRec(UnhashedRefusal(verdict));
        if (!MayChangePassword(session, userId)) return;
        if (!server.UserStore().SetUserStoredPassword(userId, verdict.NewStored)) session.SendErrorRec(LastErr());
      });
  if (!queued) SendErrorRec(PasswordBusy());
}
