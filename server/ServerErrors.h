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

// Per-user rows (logged only; the exception or write failure in place of %s).
constexpr uint16_t kSaveGUIConfig = 2132;
inline constexpr const char* kSaveGUIConfigText = "SaveGUIConfig error %s";
constexpr uint16_t kLoadGUIConfig = 2133;
inline constexpr const char* kLoadGUIConfigText = "LoadGUIConfig error %s";
constexpr uint16_t kSaveUserProjectBlob = 2134;
inline constexpr const char* kSaveUserProjectBlobText = "SaveUserProjectBlob error %s";
constexpr uint16_t kLoadAccessTimes = 2135;
inline constexpr const char* kLoadAccessTimesText = "LoadAccessTimes error %s";
constexpr uint16_t kSaveAccessTimes = 2136;
inline constexpr const char* kSaveAccessTimesText = "SaveAccessTimes error %s";
constexpr uint16_t kLoadAccessTimesId = 2137;
inline constexpr const char* kLoadAccessTimesIdText = "LoadAccessTimesId error %s";
constexpr uint16_t kLoadUserProjectBlob = 2138;
inline constexpr const char* kLoadUserProjectBlobText = "LoadUserProjectBlob error %s";

// Opening a project: the check's answers, in the order they are tried.
constexpr uint16_t kOpenNotAProject = 2210;
inline constexpr const char* kOpenNotAProjectText = "You cannot open a folder - select a project";
constexpr uint16_t kOpenWrongKind = 2211;
inline constexpr const char* kOpenWrongKindText = "You cannot open this project type - select another project";
constexpr uint16_t kOpenDeleted = 2230;
inline constexpr const char* kOpenDeletedText = "Project %s has been deleted - select another project";
constexpr uint16_t kOpenOutsideAccessTime = 2212;
inline constexpr const char* kOpenOutsideAccessTimeText =
    "Current time \"%s\" is outside your Access Time range - see your Administrator to change";
constexpr uint16_t kOpenPersonalDisabled = 2213;
inline constexpr const char* kOpenPersonalDisabledText =
    "Access Rights to Personal projects is disabled - see your Administrator to change";
constexpr uint16_t kOpenModifyRequired = 2214;
inline constexpr const char* kOpenModifyRequiredText =
    "Project Access [modify] privilege required for '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kAccessTimesProjectOnly = 7230;
inline constexpr const char* kAccessTimesProjectOnlyText =
    "Access times apply to every project: the project id must be 0 (not %d)";

// Project creation, folder filing, item deletion and resource files: the
// 2100s, 2200s and 2300s are codes clients know; ours start at 7300.
constexpr uint16_t kProjectParentNotFound = 2200;  // project name
constexpr uint16_t kFolderParentNotFound = 2201;   // folder name
inline constexpr const char* kParentNotFoundText = "Cannot locate parent folder for '%s'";
constexpr uint16_t kProjectAddRefused = 2301;  // parent folder name
constexpr uint16_t kFolderAddRefused = 2300;   // parent folder name
inline constexpr const char* kParentAddRefusedText =
    "Project Access [add] privilege required for parent folder '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kDocumentAddRefused = 2320;  // project name
inline constexpr const char* kDocumentAddRefusedText =
    "Resources [add] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kDocumentDeleteRefused = 2317;  // project name
inline constexpr const char* kDocumentDeleteRefusedText =
    "Resources [delete] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kResourceFilesNotDeleted = 2158;  // comma list of names
inline constexpr const char* kResourceFilesNotDeletedText = "Unable to delete server resource files for \"%s\"";
constexpr uint16_t kResourcesLocked = 2119;
inline constexpr const char* kResourceLockedText = "%s is locked - cannot be deleted";
inline constexpr const char* kResourcesLockedText = "%s are locked - cannot be deleted";
constexpr uint16_t kCreatePathFailed = 2128;
inline constexpr const char* kCreatePathFailedText = "Unable to create path %s";
constexpr uint16_t kWriteFileFailed = 2141;
inline constexpr const char* kWriteFileFailedText = "Unable to write to file %s";
constexpr uint16_t kDocumentTemplateOpenFailed = 2209;  // path, system error text
inline constexpr const char* kDocumentTemplateOpenFailedText = "Cannot open default project document \"%s\" (%s)";
constexpr uint16_t kDocumentCreateFailed = 2208;  // path, system error text
inline constexpr const char* kDocumentCreateFailedText = "Cannot create destination file \"%s\" for project document (%s)";
constexpr uint16_t kDocumentWriteFailed = 7300;  // project name, why
inline constexpr const char* kDocumentWriteFailedText = "Unable to create project document for project '%s' (%s)";
constexpr uint16_t kFolderModifyRefused = 7301;  // folder name
inline constexpr const char* kFolderModifyRefusedText =
    "Project Access [modify] privilege required for folder '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kFolderMoveOutRefused = 7302;  // old parent's name
inline constexpr const char* kFolderMoveOutRefusedText =
    "Project Access [delete] privilege required for parent folder '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kFolderMoveLoop = 7303;  // folder name
inline constexpr const char* kFolderMoveLoopText =
    "The folder '%s' cannot be moved into itself or into one of its own folders";
constexpr uint16_t kTemplateViewRefused = 7304;  // template project name
inline constexpr const char* kTemplateViewRefusedText =
    "Project Access [view] privilege required for template project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";

// Project properties, limits, template, status and categories: 2216 and 2220
// are codes clients know; ours start at 7400.
constexpr uint16_t kLimitStatusNotFound = 2216;
inline constexpr const char* kLimitStatusNotFoundText = "Error locating limit status for project";
constexpr uint16_t kTemplateProjectNotFound = 2220;
inline constexpr const char* kTemplateProjectNotFoundText = "Could not locate project";
constexpr uint16_t kPropertiesModifyRequired = 7400;  // project name
inline constexpr const char* kPropertiesModifyRequiredText =
    "Project Properties [modify] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kTooManyCategories = 7401;  // project name
inline constexpr const char* kTooManyCategoriesText = "The project '%s' cannot hold more than 65535 categories";
constexpr uint16_t kFolderStatusNotFound = 7402;
inline constexpr const char* kFolderStatusNotFoundText =
    "<html><body>Error locating status for project/folder</body></html>";

// Project search: ours start at 7600.
constexpr uint16_t kSearchNeedsOpenProject = 7600;
inline constexpr const char* kSearchNeedsOpenProjectText = "Open a project before searching";
constexpr uint16_t kSearchResultsRefused = 7601;  // project name (or id)
inline constexpr const char* kSearchResultsRefusedText =
    "Search results can only be stored in a project in which you may add and delete bookmarks, snippets and "
    "resources: '%s' does not allow it.\r\n\r\nIf required, contact your Administrator with above details.";

// Navigation history: 2202, 2257, 2303 and 2332 are codes clients know
// (the limit, or the project name); ours start at 7700.
constexpr uint16_t kNavHistoryFull = 2202;
inline constexpr const char* kNavHistoryFullText =
    "Navigation history exceeds limit setting (%d)\r\n\r\nReview Navigation History now?";
constexpr uint16_t kLinkSummaryFull = 2257;
inline constexpr const char* kLinkSummaryFullText =
    "Link summary navigation history exceeds limit setting (%d)\r\n\r\nReview Unbookmarked Navigation List now?";
constexpr uint16_t kUrlsModifyRefused = 2303;
inline constexpr const char* kUrlsModifyRefusedText =
    "Project Access [modify] privilege required for '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kUrlsDeleteRefused = 2332;
inline constexpr const char* kUrlsDeleteRefusedText =
    "Project Access [delete] privilege required for '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kUrlsViewRefused = 7700;
inline constexpr const char* kUrlsViewRefusedText =
    "Project Access [view] privilege required for '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kUrlsNeedOpenProject = 7701;
inline constexpr const char* kUrlsNeedOpenProjectText =
    "Visited pages are recorded only while a project is open: open a project first";

// Project content and blocked URLs: 2125 to 2127, 2248, 2321 and 2322 are
// codes clients know.
constexpr uint16_t kResourceNotFound = 2125;
inline constexpr const char* kResourceNotFoundText = "Resource not found";
constexpr uint16_t kResourceFileOpenFailed = 2126;  // path, system error text
inline constexpr const char* kResourceFileOpenFailedText = "Cannot open resource file '%s' (%s)";
constexpr uint16_t kResourceIdNotFound = 2127;  // resource id, project name
inline constexpr const char* kResourceIdNotFoundText = "Resource ID %d not found in project '%s'";
constexpr uint16_t kBannedUrlAddRefused = 2321;
inline constexpr const char* kBannedUrlAddRefusedText =
    "Blocked URL [add] privilege required for this project.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kBannedUrlDeleteRefused = 2322;
inline constexpr const char* kBannedUrlDeleteRefusedText =
    "Blocked URL [delete] privilege required for this project.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kBannedUrlPurgeRefused = 2248;
inline constexpr const char* kBannedUrlPurgeRefusedText = "Only administrators can permanently delete banned urls";


// ---- Bookmark operations (ours: 7800-7819) ----

// ---- Resource operations (ours: 7820-7839) ----

// ---- Snippets, tours, category changes and transfers (ours: 7840-7859) ----

// ---- Tasks, bookmark flags, statistics and billing (ours: 7860-7879) ----

// ---- Shared folder (ours: 7880-7899) ----

}  // namespace srverr
