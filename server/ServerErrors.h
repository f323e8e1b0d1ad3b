// Error codes of the project server, in one place.
//
// The 2100s, 2200s and 5080 are the codes clients already know (their texts
// are part of what a client shows). Everything the server refuses or fails
// beyond those takes a code from our own range 7000-7999, with a text a user
// can act on. Texts with "%s" / "%d" are fmt::sprintf formats.
#pragma once

#include <cstdint>

namespace srverr {

// Codes clients know.
constexpr uint16_t kUserNameUsed = 2116;  // "Cannot update user as user name %s is already used"
constexpr uint16_t kUserNotFound = 2117;  // "User %s not found"
constexpr uint16_t kDatabaseLocked = 2120;
constexpr uint16_t kWindowException = 2122;
constexpr uint16_t kThreadCallException = 2145;  // texts in core/ThreadCall (ServerThreadCallCodes)
constexpr uint16_t kThreadCallNotProcessed = 2146;
constexpr uint16_t kThreadException = 2147;
constexpr uint16_t kLowDiskSpace = 2160;
constexpr uint16_t kTimeSyncRunning = 5080;

inline constexpr const char* kUserNameUsedText = "Cannot update user as user name %s is already used";
inline constexpr const char* kUserNotFoundText = "User %s not found";
inline constexpr const char* kDatabaseLockedText = "Cannot start server - another server is using project database %s";
inline constexpr const char* kWindowExceptionText = "TBrowserServer.ThreadWndProc (%s)";
inline constexpr const char* kThreadExceptionText = "TBrowserServer.Thread msg=%d w%d l%d (%s)";
inline constexpr const char* kLowDiskSpaceText = "Server drive %s free disk space %d Mb is below alert limit of %d Mb";
inline constexpr const char* kTimeSyncRunningText = "Internet Time Sync already running";

// Our own range.
constexpr uint16_t kWaitOnOwnThread = 7001;
inline constexpr const char* kWaitOnOwnThreadText =
    "Internal error: the server tried to wait for a call on its own thread (%s)";
constexpr uint16_t kTooManyUsers = 7002;
inline constexpr const char* kTooManyUsersText =
    "The project database cannot hold more than 65535 user accounts";
constexpr uint16_t kTooManyFolders = 7003;
inline constexpr const char* kTooManyFoldersText =
    "The project database cannot hold more than 65535 folders and projects";
constexpr uint16_t kUserNameTooLong = 7004;
inline constexpr const char* kUserNameTooLongText =
    "The user name \"%s\" is too long: a user name may have at most %d bytes";
constexpr uint16_t kRemoteUsersUnknown = 7005;
inline constexpr const char* kRemoteUsersUnknownText =
    "The project server is busy; the users connected from other computers are not known yet";
constexpr uint16_t kLockFileError = 7006;
inline constexpr const char* kLockFileErrorText = "Cannot open the project database lock file %s (%s)";
constexpr uint16_t kPasswordHashFailed = 7007;
inline constexpr const char* kPasswordHashFailedText =
    "The password could not be stored (the server is short of memory)";
constexpr uint16_t kTableInUse = 7008;
inline constexpr const char* kTableInUseText = "The table file %s is in use and cannot be deleted now";
constexpr uint16_t kFileDeleteFailed = 7009;
inline constexpr const char* kFileDeleteFailedText = "Cannot delete the file %s (%s)";
constexpr uint16_t kServerNotRunning = 7010;
inline constexpr const char* kServerNotRunningText = "The project server is not running";
constexpr uint16_t kUserIdTooLarge = 7011;
inline constexpr const char* kUserIdTooLargeText = "User id %d is too large to be used by clients";
constexpr uint16_t kFolderIdTooLarge = 7012;
inline constexpr const char* kFolderIdTooLargeText = "Folder id %d is too large to be used by clients";

// Account and permission-list changes: 2323 and 2324 are codes clients know
// (target's full name); ours name the right, then what it is required for.
constexpr uint16_t kDeleteUserRefused = 2323;
inline constexpr const char* kDeleteUserRefusedText =
    "Administrator [delete] privilege required for user '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kEnableUserRefused = 2324;
inline constexpr const char* kEnableUserRefusedText =
    "Administrator [modify] privilege required for user '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kAdministratorRequired = 7013;
inline constexpr const char* kAdministratorRequiredText =
    "Administrator [%s] privilege required for %s.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kRequestCountMismatch = 7014;
inline constexpr const char* kRequestCountMismatchText =
    "The request was refused: its data does not hold exactly %d %s";
constexpr uint16_t kRequestRecordInvalid = 7015;
inline constexpr const char* kRequestRecordInvalidText = "The request was refused: %s";

// Result streams: 2102 and 2229 are codes clients know.
constexpr uint16_t kTempFileFailed = 2102;
inline constexpr const char* kTempFileFailedText = "Server is unable to create temporary file \"%s\" (%s)";
constexpr uint16_t kExportFileOpenFailed = 2229;
inline constexpr const char* kExportFileOpenFailedText = "Server is unable to open export file %s (%s)";
constexpr uint16_t kStreamHandleInUse = 7016;
inline constexpr const char* kStreamHandleInUseText =
    "The request was refused: its handle %u already belongs to a running stream of this connection";
constexpr uint16_t kStreamFileFailed = 7017;
inline constexpr const char* kStreamFileFailedText = "The server could not %s the file %s (%s)";

// Connect and logon: the 2100s are codes clients know; ours start at 7100.
constexpr uint16_t kForeignClient = 2103;  // client's product name, ours
inline constexpr const char* kForeignClientText = "%s client cannot connect to a %s server";
constexpr uint16_t kClientTooOld = 2104;  // client's product, its version, ours, our version
inline constexpr const char* kClientTooOldText =
    "Older %s clients (%s) cannot connect to this %s server (%s).  Download a newer client";
constexpr uint16_t kUserNotKnown = 2106;
inline constexpr const char* kUserNotKnownText = "User \"%s\" not known";
constexpr uint16_t kWrongPassword = 2107;
inline constexpr const char* kWrongPasswordText = "User \"%s\" using wrong password";
constexpr uint16_t kUserDisabled = 2108;
inline constexpr const char* kUserDisabledText = "Please contact your Administrator, user \"%s\" has been disabled";
constexpr uint16_t kAdminExists = 2123;
constexpr uint16_t kGuestExists = 2124;
inline constexpr const char* kUserExistsText = "User \"%s\" already exists";
constexpr uint16_t kGuestTemplateNamed = 2130;  // no text: a guest account may be created
constexpr uint16_t kGuestWrongPassword = 2131;
inline constexpr const char* kGuestWrongPasswordText = "Wrong password for guest account creation";
constexpr uint16_t kGuestsNotAllowed = 2139;
inline constexpr const char* kGuestsNotAllowedText =
    "Administrator has disabled the anonymous guest account login facility";
constexpr uint16_t kGuestTemplateDisabled = 2140;  // kUserDisabledText
constexpr uint16_t kConnectionLost = 2159;  // peer address, user's full name
inline constexpr const char* kConnectionLostText = "Connection from %s lost whilst %s logged on";
constexpr uint16_t kAdministratorExists = 7100;
inline constexpr const char* kAdministratorExistsText =
    "The project server already has an administrator: ask an administrator to create your account";
constexpr uint16_t kGuestNotOffered = 7101;
inline constexpr const char* kGuestNotOfferedText =
    "A guest account can be created only after logging on with the guest account's name";
constexpr uint16_t kNewAccountKindUnknown = 7102;
inline constexpr const char* kNewAccountKindUnknownText = "Unknown kind of new account (%d)";

}  // namespace srverr
