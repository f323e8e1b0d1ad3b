// Record types: the tag in the envelope of every stored or sent record
// (core/VersionedRecord.h). A tag names the kind of payload; the payload of
// each is laid out by its record class. Values are part of every file and
// packet format: never renumber.
#pragma once

#include <cstdint>

enum TRecordTag : uint16_t {
  rtCache = 0,               // whole-file cache: one record of this type after the file header
  rtConnections = 1,         // TEnumConnections
  rtConnection = 2,          // TEnumConnection
  rtBookmark = 3,            // TEnumBookmark
  rtUrl = 4,                 // TEnumUrl (navigation entry)
  rtServerStatus = 5,        // TServerStatus
  rtPermUserGroups = 6,      // TPermUserGroups
  rtPermissions = 7,         // TPermissions
  rtPermissionGroups = 8,    // TPermissionGroups
  rtUserProject = 9,         // TUserProjectBlob
  rtBookmarks = 10,          // TEnumBookmarks
  rtUrls = 11,               // TEnumURLs
  rtUser = 12,               // TEnumUser
  rtFolder = 13,             // TEnumFolder
  rtToDoItem = 14,           // TToDoListItem
  rtProject = 15,            // TEnumProject
  rtResource = 16,           // TEnumResource
  rtSnippet = 17,            // TEnumSnippet
  rtSnippets = 18,           // TEnumSnippets
  rtTours = 19,              // TEnumTours
  rtTourSite = 20,           // TEnumTourSite
  rtResources = 21,          // TEnumResources
  rtBannedUrl = 22,          // TBannedURL
  rtFolioBill = 23,          // TFolioBillRead
  rtExportUsers = 24,        // TExportUsers
  rtBannedUrls = 25,         // TBannedUrls
  rtBriefcaseItem = 26,      // TBriefcaseItem
  rtExportProjectInfo = 27,  // TExportProjectInfo
  rtChatLine = 28,
  rtAccessTimes = 29,        // TUserAccessTimes
  rtUserCommand = 30,
  rtServerConfig = 31,       // TServerConfig
  rtServerBackup = 32,       // TServerBackup
  rtBackupConfig = 33,       // TServerBackupConfig
  rtProjectCategories = 34,  // TProjectCategories
  rtAlarmSettings = 35,      // TAlarmSettingsDB
  rtNoticeBoard = 36,
  rtProjectStatus = 37,      // TEnumProjectStatus
  rtProjectKeywords = 38,    // TProjectKeywords
  rtSnippetConfig = 39,      // TSnippetConfig
  rtTimeZones = 40,          // TEnumTimeZones
  rtServerInfo = 41,         // TRPCServerInfo
  rtPersonalTime = 42,
  rtSessionStats = 43,
  rtProjectStats = 44,       // TProjectStats
  rtUserStats = 45,          // TUserStats
  rtResourceClone = 46,      // TResourceClone
  rtProjectTemplate = 47,    // TEnumProjectTemplate
  rtUserProjectStats = 48,   // TUserProjectStatsBlob
  rtProjectLimits = 49,      // TProjectLimitsStatus
  rtTour = 50,               // TEnumTour with its sites
  rtSearchBlob = 51,         // TSearchBlob
  rtFolders = 52,            // TEnumFolders
  rtProjects = 53,           // TEnumProjects
  rtServerBackups = 54,      // TServerBackups
  rtChats = 55,              // TUserCommandChats
  rtUsers = 56,              // TEnumUsers
  rtToDoList = 58,           // TToDoItemList
  rtExportAuth = 59,         // TExportProjectAuth
  rtProjectCategory = 60,    // TProjectCategoryRec
  rtChatPayload = 61,
  rtBriefcaseList = 62,      // TBriefcaseList
  rtUrlSnapshots = 63,       // TUrlSnapshots
  rtResumeUrls = 64,
  rtColumnListProps = 65,    // TColumnListProps
  rtUserGUI = 66,            // TUserGUI
  rtSearchSettings = 67,     // TSearchSettings
  rtAlertPayload = 68,
  rtUserProjectStatsEx = 69,
  rtSecuritySettings = 70,   // TSecurityManager
  rtUrlSnapshot = 71,        // TUrlSnapshot
  rtTimeZone = 72,           // TEnumTimeZone
  rtFieldDefs = 73,          // TFieldDefs
  rtIndexDefs = 74,          // TIndexDefs
  rtJournalState = 75,       // TBriefcaseJournal
  rtUserSession = 76,        // TUserSession
  rtJournalEntry = 77,       // TBriefcaseJournal
  rtStatusLine = 78,
  rtBookmarkComment = 79,    // TBookmarkCommentRec
  rtTextPad = 80,
  rtForumPost = 81,          // TForumPost
  rtForumPosts = 82,         // TForumPosts
  rtChangeFile = 257,        // TBriefcaseJournal
  rtTourHeader = 258,        // TEnumTour without its sites
  rtTourSites = 259,         // the sites of one TEnumTour
  rtCacheBookmarks = 260,
  rtCacheUrls = 261,
  rtCacheResources = 262,
  rtCacheSnippets = 263,
  rtCacheFolders = 264,
  rtCacheForumPosts = 265,
  rtArchiveEntry = 515,      // TCompressFiles
  rtSharedEntry = 519,       // TServerSharedEntries
  rtSharedListing = 520,     // TServerSharedEntries
  rtSharedFileProps = 521,
};
