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
// Start of TServerCore fails with this when another process holds the lock on "db.lck". Trouble
// opening the lock file itself has its own code, kLockFileError (7006), so an occupied database
// can be told from a lock file that cannot be used.
constexpr uint16_t kDatabaseLocked = 2120;
constexpr uint16_t kWindowException = 2122;
// In TServerCore::CallInThread 2145 stands for a called procedure that raised and 2146 for a
// server thread that does not run. A waiting caller finds them in its error record. One that does
// not wait gets 0 at once, so its result says nothing of a later 2145.
constexpr uint16_t kThreadCallException = 2145;  // texts in core/ThreadCall (ServerThreadCallCodes)
constexpr uint16_t kThreadCallNotProcessed = 2146;
constexpr uint16_t kThreadException = 2147;
constexpr uint16_t kLowDiskSpace = 2160;
constexpr uint16_t kTimeSyncRunning = 5080;

// The texts are marked inline because a constexpr variable at namespace scope otherwise has
// internal linkage, with a separate copy in each source file that includes this header. They are
// pointers, not arrays, so sizeof gives the size of a pointer and not the length of the text.
inline constexpr const char* kUserNameUsedText = "Cannot update user as user name %s is already used";
// A code carries no arguments with it. Whoever reports one has to format the matching text first,
// with as many values as it has specifiers and in their order; here that is the one name the user
// was looked up by.
inline constexpr const char* kUserNotFoundText = "User %s not found";
inline constexpr const char* kDatabaseLockedText = "Cannot start server - another server is using project database %s";
inline constexpr const char* kWindowExceptionText = "TBrowserServer.ThreadWndProc (%s)";
// Takes three integers and then a text. The values 16, 0 and 5 with "bad row" give
// "TBrowserServer.Thread msg=16 w0 l5 (bad row)"; the letters w and l stand directly before their
// numbers.
inline constexpr const char* kThreadExceptionText = "TBrowserServer.Thread msg=%d w%d l%d (%s)";
// The free space comes before the limit, and both are in megabytes: 150 and 200 read "free disk
// space 150 Mb is below alert limit of 200 Mb". Swapped numbers would still format without an
// error and turn the message round.
inline constexpr const char* kLowDiskSpaceText = "Server drive %s free disk space %d Mb is below alert limit of %d Mb";
inline constexpr const char* kTimeSyncRunningText = "Internet Time Sync already running";

// Our own range.
constexpr uint16_t kWaitOnOwnThread = 7001;
// The server thread is the one that runs the calls handed to CallInThread. If it waited there for
// a call of its own, the call could not start until the wait ended, and neither would ever happen;
// the call is refused with 7001 instead.
inline constexpr const char* kWaitOnOwnThreadText =
    "Internal error: the server tried to wait for a call on its own thread (%s)";
constexpr uint16_t kTooManyUsers = 7002;
// The limit, the largest value of 16 unsigned bits, is written out in the text and is not an
// argument. A change of the limit in the code that checks it must be made here as well.
inline constexpr const char* kTooManyUsersText =
    "The project database cannot hold more than 65535 user accounts";
constexpr uint16_t kTooManyFolders = 7003;
// Folders and projects count against one common limit: 60000 folders leave room for 5535 projects.
inline constexpr const char* kTooManyFoldersText =
    "The project database cannot hold more than 65535 folders and projects";
constexpr uint16_t kUserNameTooLong = 7004;
// The name comes first, then the limit. The limit counts bytes, not letters, so a name with
// letters that take more than one byte reaches it with fewer letters than the number suggests.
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
// Says that the table is still being used, a state that can pass. kFileDeleteFailed (7009) is for
// a deletion that the system refused, and it therefore has a second argument for the reason.
inline constexpr const char* kTableInUseText = "The table file %s is in use and cannot be deleted now";
constexpr uint16_t kFileDeleteFailed = 7009;
inline constexpr const char* kFileDeleteFailedText = "Cannot delete the file %s (%s)";
constexpr uint16_t kServerNotRunning = 7010;
inline constexpr const char* kServerNotRunningText = "The project server is not running";
constexpr uint16_t kUserIdTooLarge = 7011;
inline constexpr const char* kUserIdTooLargeText = "User id %d is too large to be used by clients";
constexpr uint16_t kFolderIdTooLarge = 7012;
inline constexpr const char* kFolderIdTooLargeText = "Folder id %d is too large to be used by clients";

// A full or failing disk (server/DiskGuard.h). The first two go to the
// client whose change they concern, with why (kDiskFullText or
// kDiskFailingText); the last two to the administrators.
constexpr uint16_t kChangeRefused = 7020;
// The reason must be formatted before it goes in here, since kDiskFullText and kDiskFailingText
// have a %s of their own. Inserted as they stand, they would show that %s to the user, because
// arguments are not searched for specifiers.
inline constexpr const char* kChangeRefusedText =
    "The change was refused: %s. The server takes changes again once its administrator has mended this";
constexpr uint16_t kChangesNotSaved = 7021;
// Differs from 7020 in what has happened to the change: there it was not made, here it was made
// and is held in memory until a later write succeeds. That is why the text warns that the changes
// last only as long as the server keeps running.
inline constexpr const char* kChangesNotSavedText =
    "Your last changes are not saved: %s. The server saves them once its administrator has mended this, "
    "unless it stops before";
inline constexpr const char* kDiskFullText = "the server's disk is full (%s)";
inline constexpr const char* kDiskFailingText = "the server cannot write its database (%s)";
// A fragment without a code, a capital or a full stop, made to stand inside another sentence. The
// free space comes first and the margin second: 40 and 100 give "40 MB free, the server keeps 100
// MB free".
inline constexpr const char* kDiskMarginText = "%d MB free, the server keeps %d MB free";
constexpr uint16_t kDiskBelowMargin = 7022;  // database folder, MB free, margin MB
inline constexpr const char* kDiskBelowMarginText =
    "The disk of the project database %s has %d MB free, less than the %d MB the server keeps free: "
    "it refuses changes until space is freed";
constexpr uint16_t kDatabaseNotWritten = 7023;  // database folder, the engine's error
inline constexpr const char* kDatabaseNotWrittenText =
    "The project database %s could not be written (%s): the server refuses changes until it can write "
    "the changes it holds";
// This text has no code of its own here. It takes just the database folder and announces the end
// of the state that kDatabaseNotWritten (7023) reported.
inline constexpr const char* kDatabaseWritableText = "The project database %s can be written again: the server takes changes again";

// Account and permission-list changes: 2323 and 2324 are codes clients know
// (target's full name); ours name the right, then what it is required for.
constexpr uint16_t kDeleteUserRefused = 2323;
// The right in square brackets is fixed in the text, and the argument is the target's name alone.
// The two "\r\n" pairs put the standing advice into a paragraph of its own; the other privilege
// refusals are built in the same way.
inline constexpr const char* kDeleteUserRefusedText =
    "Administrator [delete] privilege required for user '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kEnableUserRefused = 2324;
inline constexpr const char* kEnableUserRefusedText =
    "Administrator [modify] privilege required for user '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kAdministratorRequired = 7013;
// Unlike the two texts above, this one takes the right as an argument, without brackets, since the
// text supplies them. "modify" and "the permission list" give "Administrator [modify] privilege
// required for the permission list."
inline constexpr const char* kAdministratorRequiredText =
    "Administrator [%s] privilege required for %s.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kRequestCountMismatch = 7014;
// The noun is inserted as given, so the caller has to choose between singular and plural: 1 goes
// with "record", 2 with "records".
inline constexpr const char* kRequestCountMismatchText =
    "The request was refused: its data does not hold exactly %d %s";
constexpr uint16_t kRequestRecordInvalid = 7015;
// The argument continues the sentence after the colon and no full stop follows it, so it should be
// a clause that says what is wrong with the record.
inline constexpr const char* kRequestRecordInvalidText = "The request was refused: %s";
// Administration must never lose its last enabled member, nor may anyone
// lock themselves out.
constexpr uint16_t kDisableSelfRefused = 7018;
inline constexpr const char* kDisableSelfRefusedText = "The request was refused: you cannot disable your own account";
// This looks at who would be left, while 7018 looks at who is asking. Taking the last enabled
// member out of the workgroup disables no account, so it is a case for this code and not for 7018.
constexpr uint16_t kLastAdministratorRefused = 7019;
inline constexpr const char* kLastAdministratorRefusedText =
    "The request was refused: the Administration workgroup must keep at least one enabled member";

// Result streams: 2102 and 2229 are codes clients know.
constexpr uint16_t kTempFileFailed = 2102;
// The path stands in quotes and the system's reason in brackets. Both arguments are strings, so a
// swapped pair goes unnoticed when the text is formatted. The number 2102 is also used by
// kImportTempFailed further down, with other words.
inline constexpr const char* kTempFileFailedText = "Server is unable to create temporary file \"%s\" (%s)";
constexpr uint16_t kExportFileOpenFailed = 2229;
inline constexpr const char* kExportFileOpenFailedText = "Server is unable to open export file %s (%s)";
constexpr uint16_t kStreamHandleInUse = 7016;
// The handle is printed with %u because it is unsigned. With %d a handle of 3000000000 would
// appear as -1294967296 and could not be matched with the one the client sent.
inline constexpr const char* kStreamHandleInUseText =
    "The request was refused: its handle %u already belongs to a running stream of this connection";
constexpr uint16_t kStreamFileFailed = 7017;
// The first argument is a bare verb that has to fit after "could not": "write", a path and a
// reason give "The server could not write the file", then the path, then the reason in brackets.
inline constexpr const char* kStreamFileFailedText = "The server could not %s the file %s (%s)";
// The transfers a session may have open at once (TransfersPerSession).
constexpr uint16_t kTransfersFull = 7119;
inline constexpr const char* kTransfersFullText =
    "Too many transfers open at once (at most %d): wait until one of them ends, then try again";

// Connect and logon: the 2100s are codes clients know; ours start at 7100.
constexpr uint16_t kForeignClient = 2103;  // client's product name, ours
inline constexpr const char* kForeignClientText = "%s client cannot connect to a %s server";
constexpr uint16_t kClientTooOld = 2104;  // client's product, its version, ours, our version
// All four arguments are strings, so nothing catches a wrong order. "Alpha", "1.2", "Beta" and
// "3.0" give "Older Alpha clients (1.2) cannot connect to this Beta server (3.0)".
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
// Serves both codes above, 2123 and 2124. The words do not say which kind of account was being
// made; just the code tells the administrator's case from the guest's.
inline constexpr const char* kUserExistsText = "User \"%s\" already exists";
constexpr uint16_t kGuestTemplateNamed = 2130;  // no text: a guest account may be created
constexpr uint16_t kGuestWrongPassword = 2131;
inline constexpr const char* kGuestWrongPasswordText = "Wrong password for guest account creation";
// Refuses guest logons as a whole, whereas 2140 is for a guest template account that is itself
// disabled. The two states are separate, and the remedies differ.
constexpr uint16_t kGuestsNotAllowed = 2139;
inline constexpr const char* kGuestsNotAllowedText =
    "Administrator has disabled the anonymous guest account login facility";
// Formatted with the text of kUserDisabled (2108), so it needs a user name as its argument. The
// code alone tells a client that the guest template, and not an ordinary account, is disabled.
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
// A refusal that passes by itself: the client may send the same logon again unchanged. With 7106
// or 7118 a session has to be closed before another attempt can succeed.
constexpr uint16_t kLogonBusy = 7103;
inline constexpr const char* kLogonBusyText = "The server is busy checking other logons: please try again in a moment";
// The account name and the sessions it holds, the most it may (SessionsPerAccount).
constexpr uint16_t kAccountSessionsFull = 7106;
// The name comes first, then the number of sessions. The count is per account, so sessions on
// other computers use it up too.
inline constexpr const char* kAccountSessionsFullText =
    "User \"%s\" is already logged on %d times, the most one account may be at once: log off one of those "
    "sessions or close its program, then log on again";
// Connections before logon (TServerSettings): the address, the most one
// address may hold; the most held in all; the seconds a logon may take.
constexpr uint16_t kAddressConnectionsFull = 7112;
// The number goes in before the address, because that is the order of the specifiers in the
// sentence.
inline constexpr const char* kAddressConnectionsFullText =
    "The server already holds %d connections from your computer (%s) that have not logged on, the most it takes "
    "from one computer: log on with one of them, or close them and try again";
// This limit is counted over the whole server and 7112 over one address, so a computer that holds
// no waiting connection at all can still be turned away with 7113.
constexpr uint16_t kServerConnectionsFull = 7113;
inline constexpr const char* kServerConnectionsFullText =
    "The server already holds %d connections that have not logged on, the most it takes at once: try again in a "
    "minute";
// The sessions one connection holds already, the most it may (SessionsPerConnection).
constexpr uint16_t kConnectionSessionsFull = 7118;
// Counts the sessions within one connection, where 7106 counts those of one account over every
// connection. That is why connecting again helps here, while it would not help with 7106.
inline constexpr const char* kConnectionSessionsFullText =
    "This connection already holds %d sessions, the most one connection may: close one of them, or connect "
    "again";
constexpr uint16_t kLogonTimeUp = 7114;
// The number is the time allowed in seconds, not the time that has passed: 60 reads "within 60
// seconds".
inline constexpr const char* kLogonTimeUpText =
    "The server closed the connection because it did not log on within %d seconds: connect again to log on";
// A database that once had accounts never offers the first-administrator set-up again.
constexpr uint16_t kAccountsLost = 7104;
// Takes no arguments; the command and the section name are fixed words of the text and must be
// kept in step with the program they describe. DatabaseHadUsers in TServerCore is what tells such
// a database from a new one. 7100 is the different case in which an administrator does exist.
inline constexpr const char* kAccountsLostText =
    "The project database has lost its user accounts or its administrators: a new administrator cannot be made "
    "from a client. Restore the latest backup of the project database, or stop the server and run the automatic set-up on "
    "the server computer (corvallumen -u=FILE, the file with an [admin] section) to make an administrator";
// A table file that could not be read was replaced by an empty one (file, kept copy).
constexpr uint16_t kTableReplaced = 7105;
// The damaged file's name comes first and the name of the kept copy second. Both are strings, and
// swapped they would send an administrator to the empty table instead of the copy with the old
// data.
inline constexpr const char* kTableReplacedText =
    "The table %s was damaged and has been replaced by an empty table; the damaged file was kept as %s. "
    "Restore the latest backup of the project database";
// A table a crash left in the middle of a flush could not be rolled back at
// start (file and reason); its first use sets it aside.
constexpr uint16_t kTableNotRolledBack = 7108;
// Here the table still has its file and its content, unlike 7105, where an empty table has already
// taken its place. The reason follows a hyphen and ends the text.
inline constexpr const char* kTableNotRolledBackText =
    "The table %s could not be taken back to its last flush after a crash - %s";

// Per-user rows (logged only; the exception or write failure in place of %s).
constexpr uint16_t kSaveGUIConfig = 2132;
// The seven codes 2132 to 2138 have texts of one pattern: the name of the operation, "error" and
// the reason. A line in the log can therefore be traced to its operation by the words as well as
// by the number.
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
// Differs from the text of 2135 just by the "Id" at the end of the operation's name, so a search
// of the log for "LoadAccessTimes" finds both.
inline constexpr const char* kLoadAccessTimesIdText = "LoadAccessTimesId error %s";
constexpr uint16_t kLoadUserProjectBlob = 2138;
inline constexpr const char* kLoadUserProjectBlobText = "LoadUserProjectBlob error %s";

// Opening a project: the check's answers, in the order they are tried.
constexpr uint16_t kOpenNotAProject = 2210;
inline constexpr const char* kOpenNotAProjectText = "You cannot open a folder - select a project";
constexpr uint16_t kOpenWrongKind = 2211;
inline constexpr const char* kOpenWrongKindText = "You cannot open this project type - select another project";
// The declarations follow the order of the checks and not that of the numbers: 2230 stands before
// 2212. A deleted project that is opened outside the user's access time is therefore reported as
// deleted.
constexpr uint16_t kOpenDeleted = 2230;
inline constexpr const char* kOpenDeletedText = "Project %s has been deleted - select another project";
constexpr uint16_t kOpenOutsideAccessTime = 2212;
// The time is inserted as text, so the caller has to turn it into the form the user should read
// before formatting.
inline constexpr const char* kOpenOutsideAccessTimeText =
    "Current time \"%s\" is outside your Access Time range - see your Administrator to change";
constexpr uint16_t kOpenPersonalDisabled = 2213;
inline constexpr const char* kOpenPersonalDisabledText =
    "Access Rights to Personal projects is disabled - see your Administrator to change";
constexpr uint16_t kOpenModifyRequired = 2214;
inline constexpr const char* kOpenModifyRequiredText =
    "Project Access [modify] privilege required for '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kAccessTimesProjectOnly = 7230;
// Project id 0 stands here for every project, not for a missing one. The argument is the id that
// was sent: 12 gives "the project id must be 0 (not 12)".
inline constexpr const char* kAccessTimesProjectOnlyText =
    "Access times apply to every project: the project id must be 0 (not %d)";

// Project creation, folder filing, item deletion and resource files: the
// 2100s, 2200s and 2300s are codes clients know; ours start at 7300.
constexpr uint16_t kProjectParentNotFound = 2200;  // project name
constexpr uint16_t kFolderParentNotFound = 2201;   // folder name
// Shared by 2200 and 2201. The argument is the name of the project or folder being filed, not of
// the parent, which could not be found and so has no name to show.
inline constexpr const char* kParentNotFoundText = "Cannot locate parent folder for '%s'";
constexpr uint16_t kProjectAddRefused = 2301;  // parent folder name
constexpr uint16_t kFolderAddRefused = 2300;   // parent folder name
// Shared by 2301 and 2300. The argument is the parent's name, the opposite of the text above,
// because the parent was found and it is the parent that lacks the right.
inline constexpr const char* kParentAddRefusedText =
    "Project Access [add] privilege required for parent folder '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kDocumentAddRefused = 2320;  // project name
inline constexpr const char* kDocumentAddRefusedText =
    "Resources [add] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kDocumentDeleteRefused = 2317;  // project name
inline constexpr const char* kDocumentDeleteRefusedText =
    "Resources [delete] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kResourceFilesNotDeleted = 2158;  // comma list of names
// The names go in as one string inside a single pair of quotes, so the caller joins them with
// commas first. The text reads the same for one name as for several.
inline constexpr const char* kResourceFilesNotDeletedText = "Unable to delete server resource files for \"%s\"";
constexpr uint16_t kResourcesLocked = 2119;
inline constexpr const char* kResourceLockedText = "%s is locked - cannot be deleted";
// One code has two texts. The caller picks this one when its argument lists several names, and
// kResourceLockedText for a single name; the code alone does not tell them apart.
inline constexpr const char* kResourcesLockedText = "%s are locked - cannot be deleted";
constexpr uint16_t kCreatePathFailed = 2128;
inline constexpr const char* kCreatePathFailedText = "Unable to create path %s";
constexpr uint16_t kWriteFileFailed = 2141;
inline constexpr const char* kWriteFileFailedText = "Unable to write to file %s";
constexpr uint16_t kDocumentTemplateOpenFailed = 2209;  // path, system error text
inline constexpr const char* kDocumentTemplateOpenFailedText = "Cannot open default project document \"%s\" (%s)";
// With 2209 and 7300 this separates the steps of making a project document: opening the default
// document, creating the destination file, and writing it. The first two name a path, while 7300
// names the project.
constexpr uint16_t kDocumentCreateFailed = 2208;  // path, system error text
inline constexpr const char* kDocumentCreateFailedText = "Cannot create destination file \"%s\" for project document (%s)";
constexpr uint16_t kDocumentWriteFailed = 7300;  // project name, why
inline constexpr const char* kDocumentWriteFailedText = "Unable to create project document for project '%s' (%s)";
constexpr uint16_t kFolderModifyRefused = 7301;  // folder name
inline constexpr const char* kFolderModifyRefusedText =
    "Project Access [modify] privilege required for folder '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kFolderMoveOutRefused = 7302;  // old parent's name
// Moving a folder takes it away from its old parent, so [delete] is asked for on that parent. The
// right to change the folder itself is a separate condition, refused with 7301.
inline constexpr const char* kFolderMoveOutRefusedText =
    "Project Access [delete] privilege required for parent folder '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kFolderMoveLoop = 7303;  // folder name
// If folder A holds B and A were moved into B, each would have the other as an ancestor. Neither
// could then be reached from the top of the tree, and a walk up through the parents would not end.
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
// As with 7002 and 7003, the limit is written out in the text, and the argument is just the
// project's name. The count is per project here, not for the whole database.
inline constexpr const char* kTooManyCategoriesText = "The project '%s' cannot hold more than 65535 categories";
constexpr uint16_t kFolderStatusNotFound = 7402;
// This is a complete HTML page and not a plain message, so it takes the place of the page that was
// asked for. It must not be escaped or put inside another page.
inline constexpr const char* kFolderStatusNotFoundText =
    "<html><body>Error locating status for project/folder</body></html>";

// Project search: ours start at 7600.
constexpr uint16_t kSearchNeedsOpenProject = 7600;
inline constexpr const char* kSearchNeedsOpenProjectText = "Open a project before searching";
constexpr uint16_t kSearchResultsRefused = 7601;  // project name (or id)
// Both rights are named, [add] and [delete], for three kinds of content. The argument is a string,
// so when the project's name is not known its id has to be turned into text first.
inline constexpr const char* kSearchResultsRefusedText =
    "Search results can only be stored in a project in which you may add and delete bookmarks, snippets and "
    "resources: '%s' does not allow it.\r\n\r\nIf required, contact your Administrator with above details.";

// Navigation history: 2202, 2257, 2303 and 2332 are codes clients know
// (the limit, or the project name); ours start at 7700.
constexpr uint16_t kNavHistoryFull = 2202;
// The text ends in a question, so it is meant to be put to the user with a choice and is more than
// a notice. With a limit of 500 it begins "Navigation history exceeds limit setting (500)".
inline constexpr const char* kNavHistoryFullText =
    "Navigation history exceeds limit setting (%d)\r\n\r\nReview Navigation History now?";
constexpr uint16_t kLinkSummaryFull = 2257;
// The same pattern as 2202 for a different list. The question at the end names another list, so a
// client must go by the code to know which one to open.
inline constexpr const char* kLinkSummaryFullText =
    "Link summary navigation history exceeds limit setting (%d)\r\n\r\nReview Unbookmarked Navigation List now?";
constexpr uint16_t kUrlsModifyRefused = 2303;
inline constexpr const char* kUrlsModifyRefusedText =
    "Project Access [modify] privilege required for '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kUrlsDeleteRefused = 2332;
inline constexpr const char* kUrlsDeleteRefusedText =
    "Project Access [delete] privilege required for '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kUrlsViewRefused = 7700;
// The three refusals 2303, 2332 and 7700 have the same words except for the right in brackets:
// [modify], [delete] or [view]. The argument is the project's name in each of them.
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
// The number comes before the name: 17 and "Demo" give "Resource ID 17 not found in project
// 'Demo'". 2125 is the short form, for when neither is to be shown.
inline constexpr const char* kResourceIdNotFoundText = "Resource ID %d not found in project '%s'";
constexpr uint16_t kBannedUrlAddRefused = 2321;
// Takes no argument, because the sentence says "this project". The text of 2322 below is built the
// same way.
inline constexpr const char* kBannedUrlAddRefusedText =
    "Blocked URL [add] privilege required for this project.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kBannedUrlDeleteRefused = 2322;
inline constexpr const char* kBannedUrlDeleteRefusedText =
    "Blocked URL [delete] privilege required for this project.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kBannedUrlPurgeRefused = 2248;
// No right is named, since none is enough for this: permanent deletion depends on being an
// administrator. The [delete] right named in 2322 does not cover it.
inline constexpr const char* kBannedUrlPurgeRefusedText = "Only administrators can permanently delete banned urls";


// ---- Bookmark operations (ours: 7800-7819) ----
// 2237 to 2240 and the 2300s are codes clients know (project name where the
// text has %s).
constexpr uint16_t kBookmarkDescriptionLocked = 2237;  // BookmarkUpdate
// A refusal by the author lock is separate from the privilege refusals below, so a user may have
// the [modify] right and still be told this. The text takes no argument.
inline constexpr const char* kBookmarkDescriptionLockedText =
    "Project Author has enabled Author Lock to disable bookmark description editing";
constexpr uint16_t kBookmarkCommentsLocked = 2238;
inline constexpr const char* kBookmarkCommentsLockedText =
    "Author lock prevents you from changing some bookmark comments";
constexpr uint16_t kBookmarkPropsDescriptionLocked = 2239;  // BookmarkProps
constexpr uint16_t kBookmarkAddDescriptionLocked = 2240;    // BookmarkAdd
// Shared by 2239 and 2240. 2237 reports the same lock for BookmarkUpdate in other words, so code
// that looks for this kind of refusal should compare the numbers and not the texts.
inline constexpr const char* kBookmarkAuthorLockText =
    "Project author lock prevents you changing bookmark description";
constexpr uint16_t kBookmarkViewRefused = 2304;
inline constexpr const char* kBookmarkViewRefusedText =
    "Bookmark [view] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kBookmarkPropsModifyRefused = 2306;
constexpr uint16_t kBookmarkChangeCategoryRefused = 2310;
constexpr uint16_t kBookmarkUpdateRefused = 2311;
// Shared by 2306, 2310 and 2311. The user reads the same sentence for all three, and the code
// keeps the request apart: properties, change of category, or update.
inline constexpr const char* kBookmarkModifyRefusedText =
    "Bookmark [modify] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kBookmarkPropsAddRefused = 2336;
constexpr uint16_t kBookmarkAddRefused = 2307;
constexpr uint16_t kBookmarkAddBlockRefused = 2309;
constexpr uint16_t kBookmarkTransferAddRefused = 2342;  // destination
// Shared by 2336, 2307, 2309 and 2342. For 2342 the name must be that of the destination project,
// since that is where the bookmarks would be added.
inline constexpr const char* kBookmarkAddRefusedText =
    "Bookmark [add] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kBookmarkDeleteRefused = 2308;
constexpr uint16_t kBookmarkTransferDeleteRefused = 2341;  // source of a move
// Shared by 2308 and 2341. A move removes the bookmarks from their source, so there the name must
// be that of the source project.
inline constexpr const char* kBookmarkDeleteRefusedText =
    "Bookmark [delete] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kBookmarkPurgeRefused = 2343;
inline constexpr const char* kBookmarkPurgeRefusedText = "Only administrators can permanently delete bookmarks";
// Ours.
constexpr uint16_t kBookmarkNeedsOpenProject = 7800;
inline constexpr const char* kBookmarkNeedsOpenProjectText =
    "Bookmarks are added and edited only while a project is open: open a project first";
constexpr uint16_t kBookmarkIdInvalid = 7801;  // the id
inline constexpr const char* kBookmarkIdInvalidText = "The request was refused: %d is not a valid bookmark id";
constexpr uint16_t kBookmarkTransferViewRefused = 7802;  // source project name
// Viewing the source is asked for in a copy and in a move alike. A move adds the condition of
// 2341, deleting from the source, and 2342 is about adding to the destination.
inline constexpr const char* kBookmarkTransferViewRefusedText =
    "Bookmark [view] privilege required for project '%s' to copy or move its bookmarks.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kBookmarksDeleteAuthorLocked = 7803;  // count, "deleted" or "restored"
// One text serves both directions by taking the participle as an argument: 3 and "restored" give
// "3 bookmark(s) could not be restored due to author lock". The same pattern returns for resources
// (7822) and snippets (7846).
inline constexpr const char* kBookmarksDeleteAuthorLockedText = "%d bookmark(s) could not be %s due to author lock";

// ---- Resource operations (ours: 7820-7839) ----
// The 2200s and 2300s are codes clients know.
#define CV_RESOURCES_PRIVILEGE(right) \
  "Resources [" right "] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details."
// Differs from the macro above just in the singular "Resource". The right has to be a string
// literal, because the compiler joins adjacent literals: "add" gives "Resource [add] privilege
// required for project '%s'." and the rest. The %s stays in the result, so the project's name is
// still needed when the text is formatted.
#define CV_RESOURCE_PRIVILEGE(right) \
  "Resource [" right "] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details."
constexpr uint16_t kResourceLimitExceeded = 2203;  // limit in MB, then the advice
// Half of a message: it ends with an empty line, after which one of the two pieces of advice below
// is to be appended. Shown alone, it would end in blank space.
inline constexpr const char* kResourceLimitExceededText = "Resources exceed size limit setting (%d MB)\r\n\r\n";
// Chosen for a reader who can change the limits; kResourceLimitAdviceUser is for one who cannot.
// Neither has a specifier, so they can be appended before or after the first half is formatted.
inline constexpr const char* kResourceLimitAdviceAdmin = "Increase the project limits from the Configuration|Setup tab";
inline constexpr const char* kResourceLimitAdviceUser =
    "Delete obsolete resources, or contact your Administrator with above details";
constexpr uint16_t kResourceEditLocked = 2223;  // description, lock user's full name
inline constexpr const char* kResourceEditLockedText = "'%s' is locked by %s to disable editing";
constexpr uint16_t kResourceLockedByOther = 2224;  // description, lock user's full name
// The description comes first and the lock user's name second, as in 2223. The two differ in what
// the text says of the lock: 2223 adds that it is there to disable editing.
inline constexpr const char* kResourceLockedByOtherText = "'%s' is locked by %s";
constexpr uint16_t kResourceUnlockRefused = 2225;  // description
// Locking and unlocking follow different rules. By 2231 the author of a resource may lock it,
// while by this text the one who holds the lock has to unlock it, so the name to look at is the
// lock user's.
inline constexpr const char* kResourceUnlockRefusedText = "Must be lock user to unlock '%s'";
constexpr uint16_t kResourceLockAuthorOnly = 2231;  // description
inline constexpr const char* kResourceLockAuthorOnlyText = "You must be the author of '%s' to lock";
constexpr uint16_t kResourcePutAddRefused = 2232;  // project name
inline constexpr const char* kResourcePutAddRefusedText = CV_RESOURCES_PRIVILEGE("add");
constexpr uint16_t kResourceUploadFileFailed = 2233;  // file name, system error text
inline constexpr const char* kResourceUploadFileFailedText =
    "Server is unable to create temporary resource upload file %s (%s)";
constexpr uint16_t kResourceStoreAddRefused = 2234;  // project name
// The same words as for 2232. The number shows whether the right was missing when the resource was
// put or when it was stored.
inline constexpr const char* kResourceStoreAddRefusedText = CV_RESOURCES_PRIVILEGE("add");
constexpr uint16_t kResourceStoreModifyRefused = 2235;  // project name
inline constexpr const char* kResourceStoreModifyRefusedText = CV_RESOURCES_PRIVILEGE("modify");
// Has no text of its own: it is formatted with kResourceLimitExceededText followed by one of the
// two pieces of advice.
constexpr uint16_t kResourceStoreLimitExceeded = 2236;  // as 2203
constexpr uint16_t kDocumentAuthorLocked = 2242;  // project name
inline constexpr const char* kDocumentAuthorLockedText =
    "Author lock prevents you from changing the project document for project '%s'";
constexpr uint16_t kResourceBlockAuthorLocked = 2251;  // project name
constexpr uint16_t kResourceBlockTooLarge = 2252;  // count, bytes in use in MB, then the advice
// The figure in brackets is the space in use and not the limit, unlike in 2203. 2 and 48 give
// "Unable to add 2 resource(s) - size limit setting exceeded (48 MB)", and the advice is appended
// after it.
inline constexpr const char* kResourceBlockTooLargeText =
    "Unable to add %d resource(s) - size limit setting exceeded (%d MB)\r\n\r\n";
constexpr uint16_t kResourcePutNoProject = 2254;  // project id
// Names the project by its id, because a project that was not found has no name to show.
inline constexpr const char* kResourcePutNoProjectText =
    "Unable to locate project ID %d.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kResourceGetNoProject = 2255;  // project id
inline constexpr const char* kResourceGetNoProjectText =
    "Could not access project (ID=%d) to load resource.\r\n\r\nIf required, contact your Administrator with above details.";
// Stands without a code of its own beside it, so whoever uses it has to supply one. The argument
// is the reason.
inline constexpr const char* kResourceDownloadErrorText = "Download resource error - %s";
constexpr uint16_t kResourceGetModifyRefused = 2312;  // project name
inline constexpr const char* kResourceGetModifyRefusedText = CV_RESOURCES_PRIVILEGE("modify");
constexpr uint16_t kResourceGetViewRefused = 2313;  // project name
inline constexpr const char* kResourceGetViewRefusedText = CV_RESOURCES_PRIVILEGE("view");
constexpr uint16_t kResourceEnumViewRefused = 2314;  // project name
inline constexpr const char* kResourceEnumViewRefusedText = CV_RESOURCES_PRIVILEGE("view");
constexpr uint16_t kResourcePutModifyRefused = 2315;  // project name
inline constexpr const char* kResourcePutModifyRefusedText = CV_RESOURCES_PRIVILEGE("modify");
constexpr uint16_t kResourceBlockAddRefused = 2316;  // project name
inline constexpr const char* kResourceBlockAddRefusedText = CV_RESOURCES_PRIVILEGE("add");
// The same number as kDocumentDeleteRefused and, once the macro is expanded, the same text. A
// switch over the codes cannot list both names, since two equal case labels do not compile.
constexpr uint16_t kResourceDeleteRefused = 2317;  // project name
inline constexpr const char* kResourceDeleteRefusedText = CV_RESOURCES_PRIVILEGE("delete");
constexpr uint16_t kResourceUpdateRefused = 2318;  // project name
inline constexpr const char* kResourceUpdateRefusedText = CV_RESOURCES_PRIVILEGE("modify");
// A copy needs [view] on the source project, and 2337 adds [delete] on the source for a move. 2338
// asks for [add] on the destination, so which project's name to insert depends on the code.
constexpr uint16_t kResourceCopyViewRefused = 2335;  // source project name
inline constexpr const char* kResourceCopyViewRefusedText = CV_RESOURCES_PRIVILEGE("view");
constexpr uint16_t kResourceMoveDeleteRefused = 2337;  // source project name
inline constexpr const char* kResourceMoveDeleteRefusedText = CV_RESOURCE_PRIVILEGE("delete");
constexpr uint16_t kResourceTransferAddRefused = 2338;  // destination project name
inline constexpr const char* kResourceTransferAddRefusedText = CV_RESOURCE_PRIVILEGE("add");
#undef CV_RESOURCES_PRIVILEGE
#undef CV_RESOURCE_PRIVILEGE
// Ours.
constexpr uint16_t kResourceNeedsUser = 7820;
inline constexpr const char* kResourceNeedsUserText = "The resource was not stored: nobody is logged on";
constexpr uint16_t kResourceModifyRefused = 7821;  // project name
// Written out in full because the two macros are undefined just above. The words equal
// CV_RESOURCES_PRIVILEGE("modify"), so a change to that wording has to be repeated here.
inline constexpr const char* kResourceModifyRefusedText =
    "Resources [modify] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kResourcesDeleteAuthorLocked = 7822;  // count, "deleted" or "restored"
inline constexpr const char* kResourcesDeleteAuthorLockedText = "%d resource(s) could not be %s due to author lock";
// The right this refusal names is [view] on the project, not [delete], although it concerns a
// deletion.
constexpr uint16_t kQuickShareDeleteRefused = 7823;  // project name
inline constexpr const char* kQuickShareDeleteRefusedText =
    "Project Access [view] privilege required for '%s'.\r\n\r\nIf required, contact your Administrator with above details.";

// ---- Snippets, tours, category changes and transfers (ours: 7840-7859) ----
// 2155-2157, 2207, 2244, 2245, 2249, 2253 and 2325-2340 are codes clients know.
constexpr uint16_t kSnippetsAuthorLocked = 2155;  // count
inline constexpr const char* kSnippetsAuthorLockedText = "%d snippet(s) could not be moved due to author lock";
constexpr uint16_t kResourcesNotMoved = 2156;  // count
// Code 2156 has three texts, and the caller picks one by the causes it met: applied locks, the
// author lock, or both. The count is a single number, so with both causes the user is not told how
// many fell to each.
inline constexpr const char* kResourcesLockBlockedText = "%d resource(s) could not be moved due to applied locks";
inline constexpr const char* kResourcesBothBlockedText =
    "%d resource(s) could not be moved due to author lock and applied locks";
inline constexpr const char* kResourcesAuthorLockedText = "%d resource(s) could not be moved due to author lock";
constexpr uint16_t kBookmarksAuthorLocked = 2157;  // count
inline constexpr const char* kBookmarksAuthorLockedText = "%d bookmark(s) could not be moved due to author lock";
constexpr uint16_t kResourcesOverLimit = 2244;  // limit in MB, then a hint
// The same words as kResourceLimitExceededText, also ending in an empty line for a hint to follow.
// A change of wording has to be made in both.
inline constexpr const char* kResourcesOverLimitText = "Resources exceed size limit setting (%d MB)\r\n\r\n";
constexpr uint16_t kSnippetsOverLimit = 2245;  // limit in MB, then a hint
constexpr uint16_t kSnippetOverLimit = 2207;   // SnippetUpdate: limit in MB, then a hint
// Shared by 2245 and 2207. Like the resource text it is a first half, to be completed with
// kLimitAdminHint or kLimitUserHint.
inline constexpr const char* kSnippetsOverLimitText = "Snippets exceed size limit setting (%d MB)\r\n\r\n";
constexpr uint16_t kSnippetsNotAdded = 2253;  // number not stored, stored bytes in MB, then a hint
// The first number counts the snippets left out, and the second is the space already used in
// megabytes, not the limit. A hint is to be appended after the empty line.
inline constexpr const char* kSnippetsNotAddedText =
    "Unable to add %d snippet(s) - size limit setting exceeded (%d MB)\r\n\r\n";
// This hint and the next repeat the advice texts of the resource operations word for word. Users
// see the same advice in both places only as long as the two pairs are changed together.
inline constexpr const char* kLimitAdminHint = "Increase the project limits from the Configuration|Setup tab";
inline constexpr const char* kLimitUserHint =
    "Delete obsolete resources, or contact your Administrator with above details";
constexpr uint16_t kSnippetPurgeRefused = 2249;
inline constexpr const char* kSnippetPurgeRefusedText = "Only administrators can permanently delete snippets";
// Rights on snippets (project name).
constexpr uint16_t kSnippetModifyRefused = 2325;
constexpr uint16_t kSnippetCategoryRefused = 2327;
// Shared by 2325 and 2327: changing a snippet and changing its category ask for the same right,
// and just the code shows which was refused.
inline constexpr const char* kSnippetModifyRefusedText =
    "Snippets [modify] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kSnippetAddRefused = 2326;
constexpr uint16_t kSnippetAddBlockRefused = 2330;
// Shared by 2326, for a single snippet, and 2330, for a block of them.
inline constexpr const char* kSnippetAddRefusedText =
    "Snippets [add] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kSnippetViewRefused = 2328;
inline constexpr const char* kSnippetViewRefusedText =
    "Snippets [view] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kSnippetDeleteRefused = 2329;
inline constexpr const char* kSnippetDeleteRefusedText =
    "Snippets [delete] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kSnippetMoveRefused = 2339;
// Begins with the singular "Snippet", while the text of 2329 for an ordinary deletion has
// "Snippets". The rest is the same, so the words alone hardly tell a refused move from a refused
// deletion.
inline constexpr const char* kSnippetMoveRefusedText =
    "Snippet [delete] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kSnippetCopyRefused = 2340;
inline constexpr const char* kSnippetCopyRefusedText =
    "Snippet [add] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
// Ours.
constexpr uint16_t kTourViewRefused = 7840;  // project name
// Tours have no right of their own: seeing them needs [view] of Project Access, and changing them
// needs [modify] (7841).
inline constexpr const char* kTourViewRefusedText =
    "Project Access [view] privilege required to see the tours of project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kTourModifyRefused = 7841;  // project name
inline constexpr const char* kTourModifyRefusedText =
    "Project Access [modify] privilege required to change the tours of project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kSnippetSourceRefused = 7842;  // source project name
// The name has to be that of the project the snippets come from. The target's right to add is a
// separate matter, refused with 2340.
inline constexpr const char* kSnippetSourceRefusedText =
    "Snippets [view] privilege required for source project '%s' to copy its snippets.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kSnippetNeedsOpenProject = 7843;
inline constexpr const char* kSnippetNeedsOpenProjectText = "Snippets are stored only while a project is open: open a project first";
constexpr uint16_t kTransferTargetNotFound = 7844;  // target project id
// The target and the source each have their own code, 7844 and 7845, so a transfer with one bad id
// shows which of the two was wrong.
inline constexpr const char* kTransferTargetNotFoundText = "The target project (id %d) does not exist";
constexpr uint16_t kTransferSourceNotFound = 7845;  // source project id
inline constexpr const char* kTransferSourceNotFoundText = "The source project (id %d) does not exist";
constexpr uint16_t kSnippetsDeleteAuthorLocked = 7846;  // count, "deleted" or "restored"
inline constexpr const char* kSnippetsDeleteAuthorLockedText = "%d snippet(s) could not be %s due to author lock";

// ---- Tasks, bookmark flags, statistics and billing (ours: 7860-7879) ----
// 2215, 2331, 2333 and 2344 are codes clients know (2331 and 2344 name the
// project, 2333 too).
constexpr uint16_t kPersonalTimeUserUnknown = 2215;
inline constexpr const char* kPersonalTimeUserUnknownText = "Error locating user";
constexpr uint16_t kUrlsDeletePendRefused = 2331;
inline constexpr const char* kUrlsDeletePendRefusedText =
    "Bookmarks [delete] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kRecalcStatsRefused = 2333;
// Recalculating statistics is treated as a change of the project, so [modify] is asked for and
// [view] is not enough.
inline constexpr const char* kRecalcStatsRefusedText =
    "Project Access [modify] privilege required for '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kDeleteDateRangeRefused = 2344;
inline constexpr const char* kDeleteDateRangeRefusedText =
    "Bookmark [delete] privilege required for '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kVisitRequired = 7860;
inline constexpr const char* kVisitRequiredText =
    "This request works on the project you have open: open a project first";
constexpr uint16_t kTaskChangeRefused = 7861;  // task description
// Any one of the four roles is enough. The argument is the task's description, which the user can
// recognise, and not its id.
inline constexpr const char* kTaskChangeRefusedText =
    "The to-do task '%s' can be changed only by its creator, its assignor, its assignee or an administrator";
constexpr uint16_t kTaskProjectRefused = 7862;  // project name (or id)
// The argument is a string: the project's name or, where there is none to show, its id already
// turned into text.
inline constexpr const char* kTaskProjectRefusedText =
    "Project Access [view] privilege required for '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kBookmarkFlagsRefused = 7863;  // project name
inline constexpr const char* kBookmarkFlagsRefusedText =
    "Bookmarks [modify] privilege required for project '%s'.\r\n\r\nIf required, contact your Administrator with above details.";
constexpr uint16_t kActiveTimeOwnOnly = 7864;
inline constexpr const char* kActiveTimeOwnOnlyText = "Active time can be reported only for your own account";
constexpr uint16_t kBillingFileFailed = 7865;  // path, why
inline constexpr const char* kBillingFileFailedText = "The billing file %s could not be written (%s)";

// ---- Shared folder (ours: 7880-7899) ----
// 2167 to 2171 are codes clients know.
constexpr uint16_t kShareFileOpenFailed = 2167;  // request path
inline constexpr const char* kShareFileOpenFailedText = "Cannot open file \"%s\"";
constexpr uint16_t kShareListFailed = 2168;  // request path with "/"
// The path is passed with its closing "/", so the user sees that a folder was meant and not a file
// of the same name.
inline constexpr const char* kShareListFailedText = "Cannot list files in folder \"%s\"";
constexpr uint16_t kShareAccessRefused = 2169;
inline constexpr const char* kShareAccessRefusedText = "No shared file access";
constexpr uint16_t kShareParentRefused = 2170;
inline constexpr const char* kShareParentRefusedText = "Cannot go to this parent folder";
constexpr uint16_t kShareNotFound = 2171;  // request path
inline constexpr const char* kShareNotFoundText = "File or Folder \"%s\" not found";
constexpr uint16_t kSharePathInvalid = 7880;
// Takes no argument and does not repeat the path. 7881 is for a path whose characters are
// acceptable but which leads out of the shared folder, and it does show the path.
inline constexpr const char* kSharePathInvalidText =
    "The shared-folder path contains a character that no file name may hold";
constexpr uint16_t kSharePathOutside = 7881;  // request path
inline constexpr const char* kSharePathOutsideText = "\"%s\" leads outside the shared folder and is not served";

// ---- Collaboration (ours: 7900-7919) ----
constexpr uint16_t kFolderAlreadyMarked = 2206;  // folder path
// This belongs to marking a folder for deletion, the first of two stages. The codes 2143, 2144 and
// 2142 below speak of the second, in which the folder or project is really removed.
inline constexpr const char* kFolderAlreadyMarkedText = "Folder '%s' already marked for deletion";
constexpr uint16_t kFolderNotDeletable = 2205;  // folder path
inline constexpr const char* kFolderNotDeletableText = "Cannot delete this project folder '%s'";
constexpr uint16_t kFolderDeleteRefused = 2302;  // folder path
inline constexpr const char* kFolderDeleteRefusedText =
    "Project Access [delete] privilege required for '%s'.\r\n\r\nIf required, contact your Administrator with above "
    "details.";
constexpr uint16_t kFolderChildrenUnmarked = 2243;  // folder path, count
// Counts just the children that are not marked yet: of 3 children with 2 marked, the number is 1.
// Once the last of them is marked, this refusal no longer applies.
inline constexpr const char* kFolderChildrenUnmarkedText =
    "Cannot delete folder \"%s\" as it has %d child folders/projects which are not marked for deletion";
constexpr uint16_t kFolderDeleteAdminOnly = 2143;
inline constexpr const char* kFolderDeleteAdminOnlyText = "Only administrators can permanently delete this folder/project";
constexpr uint16_t kFolderHasChildren = 2144;  // folder path, count
// Here a child counts whether marked or not, so the 3 children of that example give 3. The
// children have to be gone before their folder can be.
inline constexpr const char* kFolderHasChildrenText = "Cannot delete folder \"%s\" as it has %d child folders/projects";
constexpr uint16_t kProjectStillOpen = 2142;  // folder path, count
// Takes the project's path and then the number of users who have it open. The refusal ends by
// itself when they close the project, whereas 2143 depends on who is asking.
inline constexpr const char* kProjectStillOpenText = "Cannot delete project \"%s\" as it is currently open by %d user(s)";
constexpr uint16_t kChatClearRefused = 2334;  // project name
inline constexpr const char* kChatClearRefusedText =
    "Project Access [modify] privilege required for '%s'.\r\n\r\nIf required, contact your Administrator with above "
    "details.";
constexpr uint16_t kChatViewRefused = 7900;  // project name
inline constexpr const char* kChatViewRefusedText = "Project Access [view] privilege required to read the chat of '%s'";
constexpr uint16_t kChatStoreRefused = 7901;  // project name
// Writing in a chat asks for [view] and not [modify], the same right as reading it (7900).
// Clearing the chat is what needs [modify], by 2334.
inline constexpr const char* kChatStoreRefusedText = "Project Access [view] privilege required to chat in '%s'";
constexpr uint16_t kDisconnectAdminOnly = 7902;
inline constexpr const char* kDisconnectAdminOnlyText = "Only administrators can disconnect other users";
constexpr uint16_t kForumViewRefused = 7903;  // project name
inline constexpr const char* kForumViewRefusedText = "Project Access [view] privilege required for the forum of '%s'";
constexpr uint16_t kForumOthersPost = 7904;
inline constexpr const char* kForumOthersPostText = "Only administrators can change or delete another user's forum post";
constexpr uint16_t kUserCommandInvalid = 7905;
inline constexpr const char* kUserCommandInvalidText = "The user command cannot be read";
constexpr uint16_t kFolderUnknown = 7906;  // folder id
inline constexpr const char* kFolderUnknownText = "Folder %d does not exist";
constexpr uint16_t kChatClearFailed = 7907;  // table file
inline constexpr const char* kChatClearFailedText = "Unable to empty the chat table %s";
constexpr uint16_t kPostsTooFast = 7908;  // posts a second, posts at once
// The first number is the steady rate and the second the burst: 5 and 20 read "at most 5 chat
// lines" a second and "20 at once". TServerCore keeps the pace by user id in AccountPosts, over
// all sessions of the account, so opening more connections does not raise it.
inline constexpr const char* kPostsTooFastText =
    "You are sending too fast: the server takes at most %d chat lines, alerts, forum posts and QuickShare pastes "
    "a second from one user, however many connections (%d at once). This one was not sent - wait a moment and send "
    "it again.";

// ---- Backups and restore (ours: 7920-7939) ----
// Codes clients know (2149-2154), then ours.
constexpr uint16_t kBackupFolderNotCreated = 2149;
// The reason follows a single "\r", not the "\r\n" of the privilege texts. Code that splits such
// messages into lines has to accept both.
inline constexpr const char* kBackupFolderNotCreatedText = "Could not create backup folder \"%s\"\r%s";
constexpr uint16_t kBackupFileNotCreated = 2150;
inline constexpr const char* kBackupFileNotCreatedText = "Could not create backup file \"%s\"\r%s";
constexpr uint16_t kBackupUnknown = 2151;
inline constexpr const char* kBackupUnknownText = "This backup does not exist";
constexpr uint16_t kBackupFileNotOpened = 2152;
inline constexpr const char* kBackupFileNotOpenedText = "Could not open backup file \"%s\"\r%s";
constexpr uint16_t kBackupNoFileName = 2153;
inline constexpr const char* kBackupNoFileNameText = "Cannot find a suitable filename for database backup today";
constexpr uint16_t kBackupDeleteUnknown = 2154;
// The same words as for 2151, so just the code shows that the unknown backup was to be deleted.
inline constexpr const char* kBackupDeleteUnknownText = "This backup does not exist";
constexpr uint16_t kBackupTooLarge = 7920;
// The argument is the subject of "passes", so it has to name what grew too large. The limit is
// part of the text because it belongs to the format and is not a setting.
inline constexpr const char* kBackupTooLargeText =
    "The database is too large for one backup file (%s passes the 4 GB limit of the backup format)";
constexpr uint16_t kBackupNotCompleted = 7921;  // file, system message
// For a backup file that was created but could not be finished, whereas 2150 is for one that could
// not be created at all. An unfinished file may therefore exist when this is reported.
inline constexpr const char* kBackupNotCompletedText = "Could not complete backup file \"%s\"\r%s";
constexpr uint16_t kBackupInvalid = 7922;  // file, what is wrong
inline constexpr const char* kBackupInvalidText = "Backup file \"%s\" is invalid - %s";
constexpr uint16_t kBackupEntryUnsafe = 7923;  // file, entry name
// An entry name such as "../x" would be written beside the database folder instead of in it. The
// entry is reported with the file it was found in: the backup file first, then the entry.
inline constexpr const char* kBackupEntryUnsafeText =
    "Backup file \"%s\" holds the entry \"%s\", whose name leads outside the database folder";
constexpr uint16_t kBackupTableUnreadable = 7924;  // backup file name, table file, the check's report
// Three strings in this order: the backup file, the table, and what the check reported. One
// unreadable table fails the backup as a whole, according to the text.
inline constexpr const char* kBackupTableUnreadableText =
    "Database backup to %s failed: the table \"%s\" cannot be read - %s";
constexpr uint16_t kRestoreStaging = 7925;  // staging folder, what failed
// A restored database is prepared in a staging folder of its own, not directly in the database
// folder. 7925 is about that preparation, 7926 about a damaged table in it, and 7927 about putting
// it in place.
inline constexpr const char* kRestoreStagingText = "Could not prepare the restored database in \"%s\"\r%s";
constexpr uint16_t kRestoreTableDamaged = 7926;  // table file, the check's report
inline constexpr const char* kRestoreTableDamagedText = "The restored table \"%s\" is damaged - %s";
constexpr uint16_t kRestoreSwap = 7927;  // database folder, system message
inline constexpr const char* kRestoreSwapText = "Could not put the restored database in place of \"%s\"\r%s";

// ---- Export (ours: 7940-7959) ----
constexpr uint16_t kExportNotAllowed = 2256;  // project name
inline constexpr const char* kExportNotAllowedText = "Project '%s' is not allowed to be exported";
constexpr uint16_t kExportRightMissing = 2217;
inline constexpr const char* kExportRightMissingText =
    "Export [modify] privilege required for this project.\r\n\r\nIf required, contact your Administrator with above details.";
// Has no code of its own beside it. It wraps a reason that is already formatted: "Demo" and "disk
// error" give "Unable to export project Demo (disk error)".
inline constexpr const char* kExportFailedText = "Unable to export project %s (%s)";  // project name, reason
constexpr uint16_t kExportRequestException = 2219;
inline constexpr const char* kExportRequestExceptionText = "Error exporting project (%s)";
constexpr uint16_t kExportBodyCreateFailed = 2110;  // file name, system error text
constexpr uint16_t kExportFileCreateFailed = 2112;
// Shared by 2110 and 2112. The file name in the text shows which file was meant, and the code
// shows whether it was the body or the export file.
inline constexpr const char* kExportCreateFailedText = "Export Project unable to create file %s (%s)";
constexpr uint16_t kExportBodyException = 2113;
inline constexpr const char* kExportBodyExceptionText = "Export Project Exception %s";
// The same number as kExportRequestException but with another text, so 2219 alone does not say
// which of the two was reported. A switch cannot list both names.
constexpr uint16_t kExportContainerException = 2219;
inline constexpr const char* kExportContainerExceptionText = "Export Project Exception %s";
constexpr uint16_t kExportPasswordMissing = 7940;
inline constexpr const char* kExportPasswordMissingText = "An enciphered export needs a password";
constexpr uint16_t kExportResourceUnreadable = 7941;  // resource file name, reason
inline constexpr const char* kExportResourceUnreadableText = "Unable to read the resource file \"%s\" for the export (%s)";
constexpr uint16_t kExportJournalUnavailable = 7942;
inline constexpr const char* kExportJournalUnavailableText = "This server cannot export change journals";

// ---- Import (ours: 7960-7979) ----
constexpr uint16_t kImportOpenFailed = 2100;  // file name, reason
// Like the other import reasons it is put after kImportFailedPrefix, which gives "Server unable to
// import project - Import unable to open file" and so on. The prefix ends in a blank, so nothing
// is needed between the two.
inline constexpr const char* kImportOpenFailedText = "Import unable to open file %s (%s)";
constexpr uint16_t kImportBadPassword = 2101;
inline constexpr const char* kImportBadPasswordText = "Invalid password.  See the person who exported this project";
// The same number as kTempFileFailed with other words. The two names cannot both be case labels of
// one switch, and a log that keeps just the number does not tell them apart.
constexpr uint16_t kImportTempFailed = 2102;  // file name, reason
inline constexpr const char* kImportTempFailedText = "Unable to create file \"%s\" (%s)";
constexpr uint16_t kImportException = 2111;  // reason
inline constexpr const char* kImportExceptionText = "Exception importing project %s";
constexpr uint16_t kImportBodyException = 2115;  // reason
// Very short on its own, as it is meant to follow kImportFailedPrefix: the reason "bad block" then
// reads "Server unable to import project - Exception bad block".
inline constexpr const char* kImportBodyExceptionText = "Exception %s";
constexpr uint16_t kImportResourceFileFailed = 2118;  // file name, reason
inline constexpr const char* kImportResourceFileFailedText = "Unable to create file %s (%s)";
constexpr uint16_t kImportBriefcaseInUse = 2222;
inline constexpr const char* kImportBriefcaseInUseText = "This briefcase project is currently being used";
// Put before the reason of every failed project import.
inline constexpr const char* kImportFailedPrefix = "Server unable to import project - ";
constexpr uint16_t kImportFileDamaged = 7960;  // what is wrong
inline constexpr const char* kImportFileDamagedText = "The export file is damaged (%s)";
constexpr uint16_t kImportUserUnknown = 7961;
inline constexpr const char* kImportUserUnknownText = "The importing user does not exist";
constexpr uint16_t kImportJournalUnavailable = 7962;
inline constexpr const char* kImportJournalUnavailableText = "This server cannot replay change journals";
constexpr uint16_t kImportExternalRefused = 7963;
// The same rule as 7981 in the journal section, here met during a project import. A change of the
// rule concerns both codes.
inline constexpr const char* kImportExternalRefusedText = "Only administrators may replay a journal as an external user";
constexpr uint16_t kImportFolderUnknown = 7964;  // folder id
inline constexpr const char* kImportFolderUnknownText = "The import's target folder %d does not exist";
constexpr uint16_t kImportProtected = 7965;
inline constexpr const char* kImportProtectedText = "This project is protected by a different username or password";

// ---- Briefcase journal (ours: 7980-7999) ----
constexpr uint16_t kJournalOtherServer = 2400;
inline constexpr const char* kJournalOtherServerText = "Project changes are for a project on a different server";
constexpr uint16_t kJournalException = 2401;
inline constexpr const char* kJournalExceptionText = "Exception importing project change file (%s)";
constexpr uint16_t kJournalOpenFailed = 2402;
inline constexpr const char* kJournalOpenFailedText = "Cannot open journal file \"%s\" (%s)";
constexpr uint16_t kJournalNotFound = 2403;
inline constexpr const char* kJournalNotFoundText = "Cannot find journal file for project";
constexpr uint16_t kJournalErrors = 2404;
// The argument is a text that may hold several errors, unlike the single reasons above. It starts
// after an empty line, so the caller joins the errors with line breaks of its own.
inline constexpr const char* kJournalErrorsText = "Errors occurred whilst importing project change file:\r\n\r\n%s";
constexpr uint16_t kJournalAlreadyImported = 2405;
inline constexpr const char* kJournalAlreadyImportedText = "This project change file has already been imported";
constexpr uint16_t kJournalEmpty = 2406;
inline constexpr const char* kJournalEmptyText = "No changes have been recorded into the journal file for this project";
constexpr uint16_t kJournalExternalUserFailed = 2407;
// The names of 2407, 2408 and 2409 all go into quotes supplied by the text, so they are passed
// without any. This one concerns an account that had to be made, while the other two concern an
// account that was expected to exist.
inline constexpr const char* kJournalExternalUserFailedText =
    "Error importing project change file - unable to create new external user \"%s\"";
constexpr uint16_t kJournalUserUnknown = 2408;
inline constexpr const char* kJournalUserUnknownText = "Error importing project change file - user \"%s\" not known";
constexpr uint16_t kJournalWrongPassword = 2409;
inline constexpr const char* kJournalWrongPasswordText =
    "Error importing project change file - user \"%s\" using wrong password";
constexpr uint16_t kBriefcaseInUse = 2221;
// Refuses the deletion of a briefcase project that is open somewhere. 2222 in the import section
// reports the same state for an import, and neither takes an argument.
inline constexpr const char* kBriefcaseInUseText = "Cannot delete project as it is being used by you or another user.";
// A change file may only carry the operations a briefcase journal records.
constexpr uint16_t kJournalOperationRefused = 7980;  // function number
// The argument is the number of the operation as it stands in the change file. A refused operation
// is not replayed, so a file cannot carry out requests that a journal would not have recorded.
inline constexpr const char* kJournalOperationRefusedText =
    "Operation %d is not a recorded project change and was not replayed";
// Replaying as an external user creates an account and grants it every right.
constexpr uint16_t kJournalExternalNeedsAdmin = 7981;
inline constexpr const char* kJournalExternalNeedsAdminText =
    "Only an administrator may import project changes as an external user";
constexpr uint16_t kJournalDamaged = 7982;  // entry number
// The number is the entry at which reading stopped making sense, which helps to find the damage in
// the file: 4 gives "damaged at entry 4".
inline constexpr const char* kJournalDamagedText = "The project change file is damaged at entry %d";
constexpr uint16_t kBriefcaseNotOwn = 7983;
inline constexpr const char* kBriefcaseNotOwnText = "Only the owner of a briefcase project or an administrator may delete it";
constexpr uint16_t kBriefcaseUnknown = 7984;  // project id
// Reported for an id whose project is not a briefcase project, so the id is all the text shows.
// 7983 is the other case, where the project is one but belongs to someone else.
inline constexpr const char* kBriefcaseUnknownText = "Project %d is not a briefcase project";

}  // namespace srverr
