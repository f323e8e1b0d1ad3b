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

}  // namespace srverr
