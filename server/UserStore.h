// TUserStore: accounts, logons, workgroups, memberships and permissions.
#pragma once

#include <string>
#include <vector>

#include "server/ServerCore.h"

class TUserStore : public virtual TServerCore {
 public:
  // ---- PermissionStore.cpp: permissions, workgroups, memberships --------
  int StorePermissions(const std::vector<TPermissionRec>& entries);
  void StoreGroups(std::vector<TGroupRec>& groups);
  void StoreMemberships(const std::vector<TPermUserGroupRec>& records);
  // Rights 15 in every category but blocked URLs, whose entry is removed;
  // also the personal rights of a project's owner.
  int GrantOwnerRights(int32_t principal, int32_t object);
  int GrantFolderAccess(int32_t principal, int32_t object);

  // ---- UserAccounts.cpp: accounts, access times, user sessions ----------
  // Creates (id 0) or updates an account; `password` is the clear text
  // (stored hashed; empty keeps the stored one of an existing account).
  bool UpdateUser(TEnumUser& user, const std::string& password, const std::string& groups, bool adminMarker);
  bool SetUserPassword(int32_t userId, const std::string& password);
  // The same with the password already in its stored form, hashed by a
  // password worker (server/PasswordChecks.h) so that the server thread
  // never hashes; an empty one keeps an existing account's password.
  bool UpdateUserStored(TEnumUser& user, const std::string& storedPassword, const std::string& groups,
                        bool adminMarker);
  // Creates the account of a user of another server (a journal's external
  // author) under its `HomeServerId`: its login name need only be unique
  // among that server's accounts, so it never clashes with a local one.
  bool AddForeignUserStored(TEnumUser& user, const std::string& storedPassword);
  // A password set on an account known by name only (an import's) makes
  // it an ordinary account: its mark 0x0004 goes and clients hear of it.
  bool SetUserStoredPassword(int32_t userId, const std::string& storedPassword);
  static void AddRecentProject(TEnumUser& user, int32_t projectId);
  bool EnsureDefaultAccessTimes();
  TUserSession* OpenUserSession(int32_t userId, int32_t projectId);
  void CloseUserSession(TUserSession*& session);

  // ---- AccountChanges.cpp: account changes ----
  // Sets or clears an account's deleted mark (user flag 0x0002) and the
  // deleted mark (0x02) of its own projects, announced as flag records:
  // users 0x8000 {u32 id, u16 flags}, projects 0x8100 {u32 id, u8 flags}
  // one after another.
  // Nothing, and no notice, for an unknown account or an unchanged mark;
  // false (error record set) only when the account could not be written.
  bool SetUserDeleted(int32_t userId, bool deleted);

  // ---- ServerLogon.cpp: logon ----
  // A logon in three steps, so that the password is compared off the server
  // thread: StartLogon looks the name up (server thread), LogonCheck is
  // what a password worker compares, FinishLogon applies its verdict
  // (server thread) with the same outcomes and errors as Logon.
  struct TLogonStart {
    int32_t UserId = 0;  // 0: refused without a comparison, for Refusal's reason
    TDoErrorRec Refusal;
    bool Guest = false;  // the guest template
    std::string Stored;  // the stored form compared with
  };
  void StartLogon(const std::string& name, TLogonStart& start);
  // An account known by name only (mark 0x0004: an import's, or a journal's
  // external author): nobody logs on as it, whatever the password, until an
  // administrator sets its password (SetUserStoredPassword).
  static bool KnownByNameOnly(const TEnumUser& user) { return (user.Flags & ufDeleted) != 0; }
  static TPasswordCheck LogonCheck(const TLogonStart& start, const std::string& password, const std::string& newPassword);
  bool FinishLogon(const std::string& name, const TLogonStart& start, const TPasswordVerdict& verdict, TEnumUser*& user);
  // Checks a login name and password in constant time; a non-empty new
  // password is stored (hashed); the comparison runs on a password worker
  // and is waited for: only for the operations a replay session runs one
  // after another (the replay's own logon stops for the workers instead,
  // server/ReplayPassword.h). On success `user` is the cached record with
  // one reference for the caller; else null and the last error says why
  // (2106, 2107, 2108; 2130, 2131, 2139, 2140 for the guest template).
  bool Logon(const std::string& name, const std::string& password, TEnumUser*& user, const std::string& newPassword);
  // A check run by a password worker and waited for (the replay session's own operations).
  TPasswordVerdict CheckAndWait(TPasswordCheck check);
  // Create an account from a client's record and hand it back referenced:
  // the first administrator (only while NeedsAdministrator) or a guest
  // account (only while guest logins are allowed). Each writes its status line.
  // The password comes in its stored form (hashed by a password worker); a
  // refusal never looks at it.
  bool LogonNewAdmin(const TEnumUser& requested, const std::string& storedPassword, TEnumUser*& user);
  bool LogonNewGuest(const TEnumUser& requested, const std::string& storedPassword, TEnumUser*& user);
  // True only for a new database: Administration has no member and no
  // table refers to an account (see DatabaseHadUsers).
  bool NeedsAdministrator();
  void NoteLogoff(const TEnumUser& user);

  // ---- EnumFillers.cpp: enumeration fill routines ----
  // One step of a stream (server/AsyncStreams.h) each: under the server
  // lock, records from the stream's cursor into its batch list within its
  // budget. False (thread's error set) when the source cannot be read.
  bool FillPermissions(class TAsyncEnumPermissions& stream);
  bool FillGroups(class TAsyncEnumGroups& stream);
  bool FillUserGroups(class TAsyncEnumUserGroups& stream);
  bool FillProjects(class TAsyncEnumProjects& stream);
  bool FillFolders(class TAsyncEnumFolders& stream);  // id-range walk with gaps
  bool FillUsers(class TAsyncEnumUsers& stream);      // 20 a step


 private:
  void StoreGroupsLocked(std::vector<TGroupRec>& groups);
  // UpdateUserStored for accounts whose home is the server `home`.
  bool StoreUserUnder(TEnumUser& user, const std::string& storedPassword, const std::string& groups,
                      bool adminMarker, const TGuid& home);
};
