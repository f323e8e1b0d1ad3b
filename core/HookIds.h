// Event numbers of the event hubs and the collection change
// codes, added to a collection's hook id.
//
// Main hub (numbers 1 to 225): 1..57 carry the project server's messages
// under the low byte of their code; 128 and above are local events.
// Server hub (numbers 1 to 3, on the server thread): an unrelated space.
#pragma once

#include <cstdint>

// Range of the main hub and of the server hub.
constexpr int32_t MainHubFirst = 1;
constexpr int32_t MainHubLast = 225;
constexpr int32_t ServerHubFirst = 1;
constexpr int32_t ServerHubLast = 3;

// Main hub: server messages.
constexpr int32_t chProjects = 1;
constexpr int32_t chBookmarks = 2;
constexpr int32_t chResources = 3;
constexpr int32_t chProjectSearch = 4;
constexpr int32_t chServerConfig = 5;
constexpr int32_t chURLs = 6;
constexpr int32_t chResourceDownload = 7;
constexpr int32_t chLogon = 8;
constexpr int32_t chFolderStatus = 11;
constexpr int32_t chPointer = 13;
constexpr int32_t chProjectOpen = 14;
constexpr int32_t chFolioBilling = 15;
constexpr int32_t chResourceUpload = 16;
constexpr int32_t chBannedURLs = 17;
constexpr int32_t chExportJob = 18;
constexpr int32_t chImportJob = 19;
constexpr int32_t chPermissions = 20;
constexpr int32_t chPermissionGroups = 21;
constexpr int32_t chUsers = 22;
constexpr int32_t chBookmarkProps = 23;
constexpr int32_t chUserGUI = 24;
constexpr int32_t chPermUserGroups = 25;
constexpr int32_t chSnippets = 26;
constexpr int32_t chConnections = 34;
constexpr int32_t chUserCommand = 35;
constexpr int32_t chServerStatus = 36;
constexpr int32_t chConnect = 37;
constexpr int32_t chSearchSettings = 39;
constexpr int32_t chFolders = 40;
constexpr int32_t chCategories = 41;
constexpr int32_t chProjectTemplate = 42;
constexpr int32_t chProjectLimits = 43;
constexpr int32_t chTasks = 44;
constexpr int32_t chTours = 45;
constexpr int32_t chAccessTimes = 46;
constexpr int32_t chTimeZones = 47;
constexpr int32_t chBriefcase = 48;
constexpr int32_t chError = 49;
constexpr int32_t chChats = 50;
constexpr int32_t chBackupConfig = 51;
constexpr int32_t chBackups = 52;
constexpr int32_t chNoticeboard = 53;
constexpr int32_t chDefaultCategories = 54;
constexpr int32_t chClipPad = 55;
constexpr int32_t chForumPosts = 56;
constexpr int32_t chSharedFiles = 57;

// Main hub: local events.
constexpr int32_t hkProjectKeywords = 128;
constexpr int32_t hkTaskOverdue = 129;
constexpr int32_t hkProjectChanged = 133;
constexpr int32_t hkEmailProject = 135;
constexpr int32_t hkImportFailed = 136;
constexpr int32_t hkResourceEdit = 137;
constexpr int32_t hkEncryptProgress = 139;
constexpr int32_t hkShowError = 157;
constexpr int32_t hkConnection = 159;
constexpr int32_t hkAppMinimize = 161;
constexpr int32_t hkLogonState = 162;
constexpr int32_t hkLinkCrawler = 164;
constexpr int32_t hkFeaturesChanged = 165;
constexpr int32_t hkDecryptPassword = 166;
constexpr int32_t hkKeywordStatus = 169;
constexpr int32_t hkServerConfigChanged = 171;
constexpr int32_t hkOpenURL = 174;
constexpr int32_t hkResourceJob = 175;
constexpr int32_t hkNetworkSearch = 176;
constexpr int32_t hkPermissionsLoad = 179;
constexpr int32_t hkModalState = 185;
constexpr int32_t hkTourSites = 187;
constexpr int32_t hkUserBusy = 189;
constexpr int32_t hkSnippetBox = 192;
constexpr int32_t hkActiveTab = 193;
constexpr int32_t hkTabCaption = 199;
constexpr int32_t hkResourceTabOpened = 200;
constexpr int32_t hkTabList = 201;
constexpr int32_t hkPageFrame = 202;
constexpr int32_t hkListEnd = 203;
constexpr int32_t hkAppActivate = 204;  // data 1: the application became active, 0: inactive
constexpr int32_t hkResearchStats = 205;
constexpr int32_t hkShowHistory = 206;
constexpr int32_t hkShowResource = 207;
constexpr int32_t hkCurrentUserChanged = 209;
constexpr int32_t hkSmtpProgress = 210;
constexpr int32_t hkBackupConfigChanged = 211;
constexpr int32_t hkMessageDlg = 214;
constexpr int32_t hkSnippetPage = 215;  // sub-code 0x80: the snippet pages' contents frame shows the text's page
constexpr int32_t hkBookmarkSelected = 216;
constexpr int32_t hkTipOfDay = 217;
constexpr int32_t hkServerInfo = 218;
constexpr int32_t hkSendEmail = 219;
constexpr int32_t hkViewerRefresh = 222;
constexpr int32_t hkDownloadBegin = 223;
constexpr int32_t hkSelectTask = 224;
constexpr int32_t hkSnippetSelected = 225;

// Server hub.
constexpr int32_t shTaskMonitor = 1;
constexpr int32_t shListener = 2;
constexpr int32_t shServer = 3;

// Hook ids of the collections: each announces its changes under
// its id OR a change code below.
constexpr int32_t hidBriefcase = 190;
constexpr int32_t hidSnippets = 132;
constexpr int32_t hidFolders = 142;  // folders and projects tree
constexpr int32_t hidUsers = 143;
constexpr int32_t hidProjects = 144;
constexpr int32_t hidURLs = 145;  // navigation history
constexpr int32_t hidCategories = 146;
constexpr int32_t hidResources = 147;
constexpr int32_t hidBookmarks = 148;
constexpr int32_t hidConnections = 167;
constexpr int32_t hidServerStatus = 168;
constexpr int32_t hidTransfers = 172;
constexpr int32_t hidBannedURLs = 173;
constexpr int32_t hidPermissions = 178;
constexpr int32_t hidWorkgroups = 180;
constexpr int32_t hidTasks = 182;
constexpr int32_t hidTours = 186;
constexpr int32_t hidTourSites = 187;  // every tour-site event
constexpr int32_t hidMemberships = 130;
constexpr int32_t hidChats = 208;
constexpr int32_t hidServerBackups = 212;
constexpr int32_t hidForumPosts = 220;

// Collection change codes (code & 0xFF00 and the bits above).
constexpr int32_t ccAdd = 0x000;
constexpr int32_t ccUpdate = 0x100;
constexpr int32_t ccDelete = 0x200;
constexpr int32_t ccClear = 0x300;
constexpr int32_t ccBeginUpdate = 0x400;
constexpr int32_t ccEndUpdate = 0x500;
constexpr int32_t ccLoaded = 0x600;
constexpr int32_t ccBlockAdded = 0x900;       // server broadcast: a block of records added
constexpr int32_t ccDownloadComplete = 0x0F00;  // client replica: download and cache load complete
constexpr int32_t ccPreUpdate = 0x1000;
constexpr int32_t ccPreClear = 0x1100;
constexpr int32_t ccAfterDelete = 0x1200;
constexpr int32_t ccPurged = 0x1600;     // client replica: records outside the id window purged
constexpr int32_t ccUndeleted = 0x1700;  // client replica: a snippet's deletion mark removed
constexpr int32_t ccCategoryNameChanged = 0x8000;

// The client's session, announced by the client itself under the hook id of
// its connection list (hidConnections), with that list as sender, data 0 and
// no text. Every window that holds something of the client's lists follows
// these two codes, and only these, to let go and to fill again:
// - ccSessionEnd (0x81A7): the logged-on session is over: the server has
//   logged the user off (before the log-off message itself is heard), or the
//   client leaves its connection (a lost connection, a connection to another
//   server, the program's end). Fired before the client empties or frees any
//   list. After it a window keeps no pointer into a list of the client (the
//   per-project lists it acquired, the records of the replicas), gives back
//   what it acquired and acquires nothing until ccSessionBegin
//   (TBrowserClient::SessionOpen() tells).
// - ccSessionBegin (0x82A7): a user is logged on again and the logon answer
//   has been handled: windows that stayed open acquire and fill again.
constexpr int32_t ccSessionEnd = 0x8100;
constexpr int32_t ccSessionBegin = 0x8200;
constexpr int32_t ccKindSpecific1 = 0x8100;
constexpr int32_t ccKindSpecific2 = 0x8200;

// The event number of a code, and its change part.
constexpr int32_t HookNumber(int32_t code) { return code & 0xFF; }
constexpr int32_t HookChange(int32_t code) { return code & ~0xFF; }
