// TBrowserServer: the checks behind a session's logon, and the two accounts
// a client may create for itself while logging on.
//
// Passwords are compared only through their stored Argon2id strings
// (CheckPassword: libsodium's constant-time verification) and never reach a
// trace or status line. A logon's comparison runs on a password worker
// (server/PasswordChecks.h) between its two steps on the server thread, so
// the finishing step looks the account up again and takes the verdict only
// for the stored string that was compared. Each step holds Users.dat (and
// so the server lock) from its look-up to its last write.
#include <fmt/printf.h>

#include "core/TextUtils.h"
#include "core/debug.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"
#include "server/UserStore.h"

namespace {

// Flags a client may not choose for an account it creates for itself.
constexpr uint16_t kFlagsNotRequestable = ufDisabled | ufDeleted | ufGuest;

}  // namespace

bool TUserStore::NeedsAdministrator() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return GetAdministrators().empty() && !DatabaseHadUsers();
}

void TUserStore::NoteLogoff(const TEnumUser& user) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (TraceOn) DSA("\"%s\" has logged off", user.UserName);
}

void TUserStore::StartLogon(const std::string& name, TLogonStart& start) {
  start = TLogonStart{};
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold users = Table(TServerTable::Users);
  if (!users) {
    start.Refusal = LastErr();
    return;
  }
  TEnumUser* found = nullptr;
  if (!FindUser(name, Config->ServerId, found)) {
    start.Refusal = {srverr::kUserNotKnown, 0, fmt::sprintf(srverr::kUserNotKnownText, name)};
    return;
  }
  start.Guest = (found->Flags & ufGuest) != 0;
  // The guest template is never logged on: it only opens guest account
  // creation, and its refusals need no password.
  if (start.Guest && (found->Flags & ufDisabled))
    start.Refusal = {srverr::kGuestTemplateDisabled, 0, fmt::sprintf(srverr::kUserDisabledText, name)};
  else if (start.Guest && !(Config->Flags & scfAllowGuests))
    start.Refusal = {srverr::kGuestsNotAllowed, 0, srverr::kGuestsNotAllowedText};
  else
    start.UserId = found->Id;
  start.Stored = found->Password;
  ReleaseUser(found);
}

bool TUserStore::FinishLogon(const std::string& name, const TLogonStart& start, const TPasswordVerdict& verdict,
                             TEnumUser*& user) {
  user = nullptr;
  if (start.UserId == 0) {
    LastErr() = start.Refusal;
    return false;
  }
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold users = Table(TServerTable::Users);
  if (!users) return false;
  TEnumUser* found = nullptr;
  if (!GetUser(start.UserId, found)) {
    SetLastErr(srverr::kUserNotKnown, 0, fmt::sprintf(srverr::kUserNotKnownText, name));
    return false;
  }
  auto refuse = [&](uint16_t code, std::string text) {
    ReleaseUser(found);
    SetLastErr(code, 0, std::move(text));
    return false;
  };
  // A password changed while the check ran was not the one compared.
  const bool matches = verdict.Matches && found->Password == start.Stored;
  if (start.Guest) {
    if (!start.Stored.empty() && !matches) return refuse(srverr::kGuestWrongPassword, srverr::kGuestWrongPasswordText);
    return refuse(srverr::kGuestTemplateNamed, {});
  }
  // The password first: a disabled account with a wrong password says only that.
  if (!matches) return refuse(srverr::kWrongPassword, fmt::sprintf(srverr::kWrongPasswordText, name));
  if ((found->Flags & ufDisabled) || KnownByNameOnly(*found))
    return refuse(srverr::kUserDisabled, fmt::sprintf(srverr::kUserDisabledText, name));
  if (verdict.Failure.Code != 0) return refuse(verdict.Failure.Code, verdict.Failure.Text);

  const std::string stored = found->Password;
  const bool newPassword = !verdict.NewStored.empty();
  if (newPassword) found->Password = verdict.NewStored;
  ++found->LogonCount;
  if (!SaveUser(*found, false) && newPassword) {
    // A new password that was not stored must not look accepted.
    TDoErrorRec failure = LastErr();
    --found->LogonCount;
    found->Password = stored;
    ReleaseUser(found);
    LastErr() = failure;
    return false;
  }
  if (TraceOn) DSA(!newPassword ? "Login ok: \"%s\"" : "Login ok: \"%s\" using a new password", name);
  user = found;
  return true;
}

TPasswordCheck TUserStore::LogonCheck(const TLogonStart& start, const std::string& password,
                                      const std::string& newPassword) {
  TPasswordCheck check;
  check.Compare = start.UserId != 0;
  if (!check.Compare) return check;
  check.Stored = start.Stored;
  check.Password = password;
  if (!start.Guest) check.NewPassword = newPassword;
  return check;
}

bool TUserStore::Logon(const std::string& name, const std::string& password, TEnumUser*& user,
                       const std::string& newPassword) {
  TLogonStart start;
  StartLogon(name, start);
  TPasswordCheck check = LogonCheck(start, password, newPassword);
  TPasswordVerdict verdict;
  if (check.Compare) verdict = CheckAndWait(std::move(check));
  return FinishLogon(name, start, verdict, user);
}

TPasswordVerdict TUserStore::CheckAndWait(TPasswordCheck check) {
  return PasswordChecks ? PasswordChecks->RunAndWait(std::move(check)) : TPasswordChecks::Verdict(check, Settings);
}

namespace {

// The texts and codes of one kind of self-made account.
struct TNewAccount {
  uint16_t ExistsCode;
  const char* TraceText;
  const char* DoneLine;
  const char* FailedLine;
  bool DoneNamesStored;  // the done line names the stored account's full name
};

// The shared steps of both account creations (server lock held); `groups`
// are the packed ids the new account joins; `allowed` false: refused with
// the error the caller has set.
bool CreateAccount(TServerCore& server, const TNewAccount& kind, const TEnumUser& requested,
                   const std::string& storedPassword, const std::string& groups, bool allowed, TEnumUser*& user) {
  user = nullptr;
  bool ok = false;
  {
    TTableHold users = server.Table(TServerTable::Users);
    TEnumUser* existing = nullptr;
    if (!users || !allowed) {
      // The table layer or the caller has said why.
    } else if (server.FindUser(requested.UserName, server.Config->ServerId, existing)) {
      server.ReleaseUser(existing);
      SetLastErr(kind.ExistsCode, 0, fmt::sprintf(srverr::kUserExistsText, requested.UserName));
    } else {
      // Only who the user is and his own preferences come from the client;
      // ids, folders and recent projects are the server's to give.
      TEnumUser account;
      account.UserName = requested.UserName;
      account.FullName = requested.FullName;
      account.Description = requested.Description;
      account.Email = requested.Email;
      account.Flags = requested.Flags & static_cast<uint16_t>(~kFlagsNotRequestable);
      account.LogonCount = 1;
      ok = server.UserStore().UpdateUserStored(account, storedPassword, groups, false) &&
           server.GetUser(account.Id, user);
      if (ok && TraceOn) DSA(kind.TraceText, account.UserName);
    }
  }
  if (ok)
    server.StatusLog(skLogon, fmt::sprintf(kind.DoneLine, OneLine(kind.DoneNamesStored ? user->FullName : requested.FullName)));
  else
    server.StatusLog(skLogon, fmt::sprintf(kind.FailedLine, OneLine(requested.FullName), OneLine(LastErr().Text)));
  return ok;
}

}  // namespace

bool TUserStore::LogonNewAdmin(const TEnumUser& requested, const std::string& storedPassword, TEnumUser*& user) {
  static const TNewAccount kAdmin{srverr::kAdminExists, "Admin login ok: username \"%s\" added",
                                  "New administrator %s logged on", "New administrator %s login attempt failed (%s)",
                                  true};
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // Anyone may connect: only the very first administrator of a new database
  // is made this way, never one for a database that lost its accounts.
  const bool noAdministrator = GetAdministrators().empty();
  const bool allowed = noAdministrator && !DatabaseHadUsers();
  if (!noAdministrator) {
    SetLastErr(srverr::kAdministratorExists, 0, srverr::kAdministratorExistsText);
  } else if (!allowed) {
    SetLastErr(srverr::kAccountsLost, 0, srverr::kAccountsLostText);
    DSA("First administrator set-up refused: %s", srverr::kAccountsLostText);
  }
  return CreateAccount(*this, kAdmin, requested, storedPassword, IdText(kAdministrationGroup), allowed, user);
}

bool TUserStore::LogonNewGuest(const TEnumUser& requested, const std::string& storedPassword, TEnumUser*& user) {
  static const TNewAccount kGuest{srverr::kGuestExists, "Guest login ok: username \"%s\" added",
                                  "New guest user %s logged in", "New guest user %s login attempt failed (%s)", false};
  std::lock_guard<std::recursive_mutex> guard(fLock);
  const bool allowed = (Config->Flags & scfAllowGuests) != 0;
  if (!allowed) SetLastErr(srverr::kGuestsNotAllowed, 0, srverr::kGuestsNotAllowedText);
  const std::string groups = GuestGroupId != 0 ? IdText(GuestGroupId) : std::string();
  return CreateAccount(*this, kGuest, requested, storedPassword, groups, allowed, user);
}
