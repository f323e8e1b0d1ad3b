// The one list of remote operations of the client/server protocol.
//
// Each line is one operation: the packet's function number, the interface
// slot (0: not a slot), the name, how the client sends it, then its fields
// in wire order as (wire type, name). Everything else follows from it: the
// TRemoteOp numbers and IBrowserClient's methods (rpc/BrowserClientIntf.h),
// the client's request writers (rpc/BrowserClientOps.cpp), the server's stub
// table (rpc/ServerStubs.cpp), the catalogue (rpc/RPCCatalogue.h), the
// session's declarations (server/OBrowserSClient.h) and the tests' recording
// session (tests/rpc/CatalogueCalls.h). Adding an operation is one line here,
// the session's method and its test. Numbers, slots, names and field orders
// are the protocol: they never change.
//
// How it is sent. The server's stub reads every field, drops a request that
// is shorter than its fields, then asks for the session the context names
// and calls its method of the same name; unless said otherwise:
//   quiet    the client's method writes the request
//   traced   the same, with entry and exit lines in the trace log
//   own      the client's method has steps of its own (rpc/BrowserClient.cpp)
//   message  SendMessage: the server's messages; the client's method takes
//            them in, and the server has no stub for them
//   local    ResourcePutCommit: the server builds it itself when an upload
//            completes and refuses it from the network; the client sends
//            nothing; the method returns the new resource id
//   hello    Connect: no interface method; the stub creates the session
//   close    CloseSession: no interface method; the stub frees the session
//            the context names without reading anything
//
// Wire types (rpc/WireFields.h): I32 U32 U16 U8 F64; Str, a u32 count and
// the bytes; Rec, a Str holding one versioned record; Ids, a Str of packed
// 32-bit ids; Secret, a Str that traces never show; Flag, a U8 traced as
// TRUE/FALSE; Time, an F64 date-time traced as hh:nn:ss; Span, an F64 of days
// traced in seconds; Raw17 and Raw5, the packed records (17 or 5 bytes each)
// counted by the i32 field before them; Stream, a u32 length and the bytes.
#pragma once

// clang-format off
#define CV_REMOTE_OPERATIONS(OP) \
  OP(  1,   0, Connect,                 hello,   (Str, hello)) \
  OP(  2,   0, CloseSession,            close) \
  OP(  3,   3, Logon,                   traced,  (Str, username), (Secret, password), (Secret, newpassword)) \
  OP(  4,   5, Logoff,                  traced) \
  OP(  5,  10, OpenProject,             own,     (I32, projectid), (U16, flags)) \
  OP(  6, 129, SendMessage,             message, (I32, code), (I32, value), (Str, text)) \
  OP(  7,  12, PointerMove,             quiet,   (I32, x), (I32, y)) \
  OP(  8,  11, Search,                  own,     (U32, data), (I32, destProjectId), (Rec, searchBlob)) \
  OP(  9,   7, AsyncStep,               quiet,   (U32, requestId), (U8, aContinue)) \
  OP( 10,   6, UrlEnum,                 quiet,   (U32, requestId), (I32, projectId), (F64, lastModified), \
                                                 (U8, flags), (I32, firstId), (I32, lastId)) \
  OP( 11,  14, AddUrls,                 quiet,   (I32, projectId), (Rec, urls)) \
  OP( 12,  15, AddFolio,                traced,  (Str, s)) \
  OP( 13,  16, AddBilling,              quiet,   (Str, s)) \
  OP( 14,  17, ServerConfigUpdate,      quiet,   (Rec, config)) \
  OP( 15,   8, AsyncCancel,             own,     (U32, requestId)) \
  OP( 16,   9, AsyncData,               quiet,   (U32, requestId), (Str, data)) \
  OP( 17,  18, BookmarkUpdate,          quiet,   (I32, projectId), (I32, bookmarkId), (Str, description), \
                                                 (Rec, comments), (I32, flags)) \
  OP( 18,  19, BookmarkProps,           traced,  (I32, projectid), (Rec, blob), (Str, category), (Str, addkeywords)) \
  OP( 19,  20, BookmarkAdd,             traced,  (I32, projectid), (Rec, blob)) \
  OP( 20,  23, BookmarkEnum,            quiet,   (U32, requestId), (I32, projectId), (F64, lastModified), \
                                                 (U8, deleted), (I32, firstId), (I32, lastId)) \
  OP( 22,  21, BookmarkDeletePend,      traced,  (I32, projectid), (Ids, bookmarkIds), (U8, flags)) \
  OP( 23,  22, BookmarkAddBlock,        quiet,   (I32, projectId), (Rec, bookmarks), (Str, category), (I32, flags)) \
  OP( 24,  24, BookmarkChangeCategory,  traced,  (I32, projectid), (I32, catId), (Ids, bookmarkIds), (Str, category)) \
  OP( 25,  32, ProjectCategoriesUpdate, quiet,   (I32, projectId), (Rec, categories)) \
  OP( 28,  33, ProjectUpdate,           quiet,   (I32, projectId), (Rec, project)) \
  OP( 29,  34, ProjectEnum,             quiet,   (U32, requestId), (I32, projectId), (F64, lastModified)) \
  OP( 31,  35, ProjectCreate,           traced,  (Rec, projectBlob), (Rec, bookmarksBlob), (Rec, snippetsBlob), \
                                                 (Rec, resourcesBlob), (Ids, groupIds), (I32, templateProjectId), \
                                                 (I32, flags), (Rec, categoriesblob)) \
  OP( 32,  40, BanUrlUpdate,            traced,  (I32, projectId), (Rec, blob)) \
  OP( 33,  42, BanUrlEnum,              quiet,   (U32, requestId), (I32, projectId), (F64, lastModified), \
                                                 (U8, deleted), (I32, firstId), (I32, lastId)) \
  OP( 34,  51, ResourceEnum,            quiet,   (U32, requestId), (I32, projectId), (F64, lastModified), \
                                                 (U8, deleted), (I32, firstId), (I32, lastId)) \
  OP( 35,  44, Reserved35,              own,     (I32, value), (Str, text)) \
  OP( 36,  45, ResourceGet,             quiet,   (U32, requestId), (I32, projectId), (I32, resourceId), (U8, flags)) \
  OP( 37,  46, ResourcePut,             traced,  (U32, data), (I32, projectid), (Rec, resource), (Str, category), \
                                                 (I32, flags)) \
  OP( 38,  47, ResourceLock,            quiet,   (I32, projectId), (I32, resourceId), (U8, lock)) \
  OP( 39,  48, ResourceAddBlock,        quiet,   (I32, projectId), (Rec, resources), (Str, category)) \
  OP( 40,  49, ResourceChangeCategory,  traced,  (I32, projectid), (I32, catId), (Ids, resourceIds), (Str, category)) \
  OP( 41,  52, ResourceDeletePend,      traced,  (I32, projectid), (Ids, ids), (U8, flags)) \
  OP( 42,  62, UserGUI,                 traced,  (I32, projectId), (Str, config)) \
  OP( 43,  55, UserAlarmSettings,       traced,  (Rec, blob)) \
  OP( 44,  71, ExportProject,           traced,  (U32, data), (I32, projectid), (F64, lastModified), (U16, flags), \
                                                 (Str, authblob), (Secret, encryptpassword), (Str, importusername), \
                                                 (Secret, importpassword)) \
  OP( 45,  72, ImportProject,           traced,  (U32, data), (I32, parentProjectid), (Ids, groups), \
                                                 (Secret, password), (Str, title), (Str, desc), (U16, flags), \
                                                 (Str, importusername), (Secret, importpassword)) \
  OP( 46,  36, FolderDelete,            traced,  (I32, folderId), (U8, flag)) \
  OP( 47,  73, ChatSend,                traced,  (I32, destUserId), (Str, s)) \
  OP( 48,  74, Reserved48,              quiet,   (I32, value)) \
  OP( 49,  76, PermissionsEnum,         quiet,   (U32, requestId)) \
  OP( 50,  78, GroupsEnum,              quiet,   (U32, requestId)) \
  OP( 51,  79, GroupsUpdate,            traced,  (I32, count), (Str, recs)) \
  OP( 52,  58, UserUpdate,              traced,  (Rec, userBlob), (Secret, password), (Ids, groups)) \
  OP( 53,  59, UserDelete,              traced,  (I32, id), (Flag, aDelete)) \
  OP( 54,  77, PermissionsUpdate,       traced,  (I32, count), (Str, recs)) \
  OP( 55,  60, UserEnum,                quiet,   (U32, requestId), (F64, lastModified), (U8, flags), (I32, firstId), \
                                                 (I32, lastId)) \
  OP( 56,  26, BookmarkGetByUrl,        quiet,   (U32, requestId), (I32, projectId), (Str, url)) \
  OP( 57,  61, UserChangePassword,      traced,  (I32, userId), (Secret, password)) \
  OP( 58,  27, BookmarkVerify,          traced,  (I32, projectId), (I32, count), (Raw17, records)) \
  OP( 59,  80, UserGroupsEnum,          quiet,   (U32, requestId)) \
  OP( 60,  81, UserGroupsUpdate,        traced,  (I32, count), (Str, recs)) \
  OP( 61,  28, BookmarkSetFlags,        quiet,   (I32, projectId), (I32, count), (Raw5, records)) \
  OP( 62,   4, LogonNewUser,            traced,  (Rec, userBlob), (Secret, password), (U16, aFlags)) \
  OP( 63,  82, SnippetUpdate,           traced,  (I32, projectId), (Rec, blob), (Str, category)) \
  OP( 64,  83, SnippetChangeCategory,   traced,  (I32, projectId), (I32, catId), (Ids, snippetIds), (Str, category)) \
  OP( 65,  85, SnippetEnum,             quiet,   (U32, requestId), (I32, projectId), (F64, lastModified), \
                                                 (I32, flags), (I32, firstId), (I32, lastId)) \
  OP( 66,  86, SnippetDelete,           traced,  (I32, projectId), (Ids, snippetIds), (U8, flags)) \
  OP( 67,  63, UserEnable,              traced,  (I32, id)) \
  OP( 69,  41, BanUrlDelete,            traced,  (I32, projectId), (I32, banURLId), (U8, flags), (Ids, ids)) \
  OP( 70,  64, UserProjectSave,         quiet,   (I32, projectId), (Str, blob)) \
  OP( 71,  88, UrlDeletePend,           quiet,   (I32, projectId), (Ids, ids), (U8, permanent)) \
  OP( 72,  53, ResourceUpdate,          quiet,   (I32, projectId), (Rec, resource), (Str, category)) \
  OP( 73,  56, UserSnippetSettings,     traced,  (Rec, blob)) \
  OP( 74,  57, UserCommandSend,         quiet,   (Rec, command)) \
  OP( 75,  31, ProjectPageCreate,       quiet,   (I32, projectId), (U32, caller)) \
  OP( 76,  92, ProjectStatsGet,         quiet,   (U32, requestId), (Ids, projectIds)) \
  OP( 77,  94, ProjectUserStatsGet,     quiet,   (U32, requestId), (Ids, userIds), (Ids, projectIds)) \
  OP( 78,  93, UserStatsGet,            quiet,   (U32, requestId), (Ids, userIds), (F64, start), (F64, end), \
                                                 (F64, localOffset)) \
  OP( 79,  95, SessionStatsGet,         quiet,   (U32, requestId), (Ids, userIds), (F64, start), (F64, end), \
                                                 (F64, localOffset)) \
  OP( 80,  65, UserProjectStatsGet,     quiet,   (Ids, userIds), (I32, projectId), (U32, requestId)) \
  OP( 81,  66, UserPersonalTimeGet,     quiet,   (Ids, userIds), (U32, requestId)) \
  OP( 82,  67, UserActiveTimeUpdate,    traced,  (I32, userId), (I32, projectId), (Span, activeTime), \
                                                 (Span, pauseTime)) \
  OP( 84,  96, ConnectionEnum,          quiet,   (U32, requestId), (I32, flag)) \
  OP( 85,  39, FolderUpdate,            quiet,   (Rec, folder), (I32, reserved), (U32, requestId)) \
  OP( 86,  54, ResourceClone,           quiet,   (Ids, sourceProjectIds), (Ids, destProjectIds), \
                                                 (Ids, sourceResourceIds), (Rec, resources), (Str, category), \
                                                 (U32, requestId)) \
  OP( 87,  37, ProjectLogBook,          traced,  (I32, projectid), (Str, blob)) \
  OP( 88,  68, UserSearchSettings,      own,     (Rec, blob)) \
  OP( 89,  98, FolderEnum,              quiet,   (U32, requestId), (F64, lastModified), (I32, firstId), (I32, lastId)) \
  OP( 90,  38, ProjectGetStatus,        traced,  (U32, data), (I32, projectid)) \
  OP( 91,  99, CategoryEnum,            quiet,   (U32, requestId), (I32, projectId)) \
  OP( 92, 101, ProjectGetTemplate,      quiet,   (U32, requestId), (I32, projectId)) \
  OP( 93,  29, ProjectGetLimits,        quiet,   (I32, projectId), (U32, requestId)) \
  OP( 94, 102, TodoEnum,                quiet,   (U32, requestId), (I32, userId)) \
  OP( 95, 103, TodoUpdate,              traced,  (I32, projectId), (Rec, blob)) \
  OP( 96, 104, TodoDelete,              traced,  (Ids, ids), (U8, flags)) \
  OP( 97, 100, CategoryUpdate,          traced,  (I32, projectId), (Str, blob)) \
  OP( 98, 106, ToursEnum,               quiet,   (U32, requestId), (I32, projectId), (I32, flags)) \
  OP( 99, 107, ToursUpdate,             traced,  (I32, projectId), (Rec, blob), (Rec, newsites)) \
  OP(100, 108, ToursDelete,             traced,  (I32, projectId), (Ids, ids), (U8, flags)) \
  OP(101, 109, ToursUpdateSite,         traced,  (I32, projectId), (I32, tourId), (Rec, sites), (Str, indexes)) \
  OP(102, 110, ToursDeleteSite,         traced,  (I32, projectId), (I32, tourId), (Ids, ids), (Str, indexes)) \
  OP(103, 111, ToursMoveSite,           traced,  (I32, projectId), (I32, tourId), (Ids, ids), (Str, indexes), \
                                                 (I32, pos)) \
  OP(104, 112, ServerStatusEnum,        quiet,   (U32, requestId), (F64, since)) \
  OP(105,  97, ConnectionSetFlags,      quiet,   (U32, session), (I32, flags)) \
  OP(106,  87, SnippetAddBlock,         traced,  (I32, projectId), (Rec, blob), (Str, category)) \
  OP(107,  69, UserGetAccessTimes,      own,     (I32, userId), (I32, projectId), (U32, data), (Flag, async)) \
  OP(108,  70, UserAccessTimes,         own,     (I32, userId), (I32, projectId), (Rec, s)) \
  OP(109,   0, TimeZoneEnum,            quiet,   (U32, requestId)) \
  OP(110, 113, BriefcaseEnum,           quiet,   (U32, requestId), (F64, since)) \
  OP(111, 114, BriefcaseDelete,         traced,  (I32, id)) \
  OP(112,  30, ProjectPageDelete,       quiet,   (I32, projectId), (I32, resourceId)) \
  OP(113,   0, ResourcePutCommit,       local,   (U32, requestId), (I32, projectId), (Rec, resource), \
                                                 (Str, category), (I32, flags), (Stream, file)) \
  OP(114, 105, TodoLastView,            traced,  (Time, dt)) \
  OP(115,  13, DeleteUrls,              traced,  (I32, projectId), (Time, dt), (Span, uctdiff), (Ids, ids)) \
  OP(116,  75, BackupNow,               quiet) \
  OP(117,  91, ProjectRecalcStats,      quiet,   (I32, projectId)) \
  OP(118,  89, ChatEnum,                quiet,   (U32, requestId), (I32, projectId), (F64, highestId)) \
  OP(119,  90, ChatClear,               quiet,   (I32, projectId), (Ids, ids), (I32, flags)) \
  OP(120, 122, Echo,                    quiet,   (I32, code), (I32, value), (Str, text)) \
  OP(121, 115, BackupConfigUpdate,      quiet,   (Rec, config)) \
  OP(122, 119, BackupRestore,           quiet,   (I32, backupId)) \
  OP(123, 120, BackupEnum,              quiet,   (U32, requestId)) \
  OP(124, 121, BackupDelete,            quiet,   (I32, backupId)) \
  OP(125,  50, ResourceTransfer,        quiet,   (I32, sourceProjectId), (I32, destProjectId), (I32, mode), \
                                                 (Str, category), (Ids, ids), (I32, categoryId)) \
  OP(126,  84, SnippetTransfer,         quiet,   (I32, sourceProjectId), (I32, destProjectId), (I32, mode), \
                                                 (Str, category), (Ids, ids), (I32, categoryId)) \
  OP(127,  25, BookmarkTransfer,        quiet,   (I32, sourceProjectId), (I32, destProjectId), (I32, mode), \
                                                 (Str, category), (Ids, ids), (I32, categoryId)) \
  OP(128,  43, BanUrlAddBlock,          traced,  (I32, projectId), (Rec, blob)) \
  OP(129, 123, TimeSync,                quiet) \
  OP(130, 124, NoticeBoardUpdate,       quiet,   (Rec, board)) \
  OP(131, 125, DefCategoriesLoad,       quiet,   (I32, unused)) \
  OP(132, 126, DefCategoriesSave,       quiet,   (Str, text)) \
  OP(133, 127, ServerClose,             quiet) \
  OP(134,   0, UserTextPadSave,         own,     (Rec, blob)) \
  OP(135, 128, BookmarkDeleteDateRange, quiet,   (I32, projectId), (F64, from), (F64, to)) \
  OP(136, 116, ForumPostEnum,           traced,  (U32, requestId), (I32, projectId), (F64, lastModified), \
                                                 (I32, flags), (I32, firstId), (I32, lastId)) \
  OP(137, 117, ForumPostUpdate,         traced,  (I32, projectId), (Rec, blob), (Str, mesgtext)) \
  OP(138, 118, ForumPostDelete,         traced,  (I32, projectId), (Ids, ids), (I32, flags)) \
  OP(139,   0, SharedFileRequest,       quiet,   (U32, requestId), (Str, path), (I32, flags))

// clang-format on

// Helpers for expanding a line's fields: CV_MAP(f, (T, n), ...) gives
// f(T, n) for each field, separated by commas.
#define CV_MAP(f, ...) __VA_OPT__(CV_MAP_EXPAND(CV_MAP_STEP(f, __VA_ARGS__)))
#define CV_MAP_STEP(f, field, ...) f field __VA_OPT__(, CV_MAP_AGAIN CV_MAP_PARENS(f, __VA_ARGS__))
#define CV_MAP_AGAIN() CV_MAP_STEP
#define CV_MAP_PARENS ()
// Rescans enough for 16 fields.
#define CV_MAP_EXPAND(...) CV_MAP_EXPAND4(CV_MAP_EXPAND4(CV_MAP_EXPAND4(CV_MAP_EXPAND4(__VA_ARGS__))))
#define CV_MAP_EXPAND4(...) CV_MAP_EXPAND1(CV_MAP_EXPAND1(CV_MAP_EXPAND1(CV_MAP_EXPAND1(__VA_ARGS__))))
#define CV_MAP_EXPAND1(...) __VA_ARGS__

// A field as a parameter, as an argument, as its wire type, as its name.
#define CV_FIELD_PARAM(T, n) wire::T::Arg n
#define CV_FIELD_ARG(T, n) n
#define CV_FIELD_TYPE(T, n) wire::T
#define CV_FIELD_LABEL(T, n) #n

// The interface method of an operation of each form: CV_OP_HAS_METHOD_<form>
// keeps its argument only for the forms that have a method, and
// CV_OP_RESULT_<form> is the method's result.
#define CV_OP_HAS_METHOD_quiet(...) __VA_ARGS__
#define CV_OP_HAS_METHOD_traced(...) __VA_ARGS__
#define CV_OP_HAS_METHOD_own(...) __VA_ARGS__
#define CV_OP_HAS_METHOD_message(...) __VA_ARGS__
#define CV_OP_HAS_METHOD_local(...) __VA_ARGS__
#define CV_OP_HAS_METHOD_hello(...)
#define CV_OP_HAS_METHOD_close(...)
#define CV_OP_RESULT_quiet void
#define CV_OP_RESULT_traced void
#define CV_OP_RESULT_own void
#define CV_OP_RESULT_message void
#define CV_OP_RESULT_local int32_t
