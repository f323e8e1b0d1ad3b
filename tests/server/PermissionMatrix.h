// The permission matrix of the remote operations: the seeded database, one
// row per operation with what a caller without rights (and one with every
// right who is no administrator) hears, and the checks of a row. Shared by
// the matrix test and by the test that replays its refusals from a journal.
#pragma once

#include <fmt/format.h>

#include <set>
#include <sstream>

#include "SessionTestUtil.h"
#include "core/FileHeader.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/ToDoListItem.h"
#include "core/records/NoticeBoard.h"
#include "core/records/ProjectCategories.h"
#include "core/records/SearchBlob.h"
#include "core/records/SearchSettings.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "server/CanonicalDump.h"
#include "server/OAsync.h"
#include "server/RecordBlobs.h"
#include "server/ResourceFiles.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// The seeded database.
struct TSeed {
  // Every id starts at 0 and is filled by Seed. A user id still at 0 would make Run start a
  // session with nobody logged on. NoRights gets no permission entry at all, while FullRights gets
  // an entry for every category of the three seeded folders and projects but joins no group, so
  // administrator-only operations still refuse it.
  int32_t Admin = 0, Owner = 0, NoRights = 0, FullRights = 0;
  int32_t Shared = 0;       // a project under the root
  int32_t OwnerFolder = 0;  // the owner's personal folder
  int32_t Personal = 0;     // the owner's personal project in it
  int32_t Group = 0;        // a workgroup the owner belongs to
  // Taken from the stored account, so operations 52 and 62 send a record that names an existing
  // user.
  std::string OwnerRecord;  // the owner's account record
  std::string ConfigRecord; // the server configuration as a client sends it
};

// Readable requests, so that what is refused is the right and not the record.
std::string NewProjectRecord(int32_t parentId) {
  // The parent comes from the row: operation 31 passes 1, the same parent Seed uses for the shared
  // project.
  TEnumProject project;
  project.ParentId = parentId;
  project.Name = "Unwanted project";
  project.Kind = fkProject;
  return RecordText(project);
}
// The folder twin of NewProjectRecord. Kind is what tells the two records apart; operation 85
// sends this one.
std::string NewFolderRecord(int32_t parentId) {
  TEnumFolder folder;
  folder.ParentId = parentId;
  folder.Name = "Unwanted folder";
  folder.Kind = fkFolder;
  return RecordText(folder);
}
// The settings of a project search (operation 8).
std::string SearchRecord() {
  // SaveToStr writes into its argument instead of returning the text, hence the local string.
  TSearchBlob settings;
  settings.SearchText = "anything";
  std::string text;
  settings.SaveToStr(text);
  return text;
}
// A user's web-search engine table (operation 88).
std::string WebSearchTableRecord() {
  // LoadDefaults fills the table first, so the request carries a usable engine list and not an
  // empty record.
  TSearchSettings table;
  table.LoadDefaults();
  std::string text;
  table.SaveToStr(text);
  return text;
}
// Sent by operation 134, where the user without rights is expected to hear nothing and may change
// the tables of kOwnRows.
std::string TextPadRecord() {
  TUserTextPad pad;
  pad.PadText = "my notes";
  return RecordText(pad);
}
// Sent by operation 63. The project is a separate argument of the call, so the record itself names
// none.
std::string SnippetRecord() {
  TEnumSnippet snippet;
  snippet.Content = "a snippet";
  return RecordText(snippet);
}
// Sent by operation 37 with an empty text after it. The refusal has to come back on the
// operation's own channel, so the row uses SaidRefusal.
std::string ResourceRecord() {
  TEnumResource resource;
  resource.Description = "Uploaded";
  return RecordText(resource);
}
// The record leaves ProjectId at its default; operation 95 names the project in the call itself.
std::string TaskRecord() {
  TToDoListItem task;
  task.Description = "a task";
  return RecordText(task);
}
// Category records have their own writer, CategoryToStr, where the other helpers here use
// RecordText or SaveToStr.
std::string CategoryRecord() {
  TProjectCategoryRec category;
  category.Name = "Unwanted category";
  return CategoryToStr(category);
}

// What a caller hears.
struct TExpect {
  // Nothing demands silence. Error, EmptyChunk and Message need one matching message and let
  // others pass beside it. Anything checks no message, which leaves the comparison of the dumps in
  // Run as the test of such a row. The helpers below fill this struct by position, so a new field
  // belongs at the end.
  enum TKind { Anything, Nothing, Error, EmptyChunk, Message } Kind = Anything;
  int32_t Value = 0;  // the error code, the channel of the empty chunk, or the message code
  uint16_t Refusal = 0;  // Message: the error record the message carries (0: any text)
};
// The empty braces take the defaults above, so Kind is Anything.
TExpect Anything() { return {}; }
TExpect Nothing() { return {TExpect::Nothing, 0}; }
// The code is looked for in the value of a message on chError. A refusal that travels on the
// operation's own channel needs SaidRefusal instead.
TExpect Refused(int32_t code) { return {TExpect::Error, code}; }
// Takes the bare channel; Check adds the 0x0700 part of the message code itself.
TExpect EmptyChunk(int32_t channel) { return {TExpect::EmptyChunk, channel}; }
// Takes the complete message code, such as 0x800F, and leaves Refusal at 0, so the text of the
// message is not looked at.
TExpect Said(int32_t code) { return {TExpect::Message, code}; }
// A message whose text is an error record with this code (a refusal on the
// operation's own channel).
TExpect SaidRefusal(int32_t code, uint16_t refusal) { return {TExpect::Message, code, refusal}; }

using TCall = std::function<void(IBrowserClient&, const TSeed&)>;

// One operation of the matrix. The rows are written by position, so the order of the fields is
// fixed: a row that names tables in MayChange has to spell out NoLogon before it, even when it is
// false.
struct TPermissionRow {
  int Op;
  // Run calls this without a test, and calling an empty std::function throws, so rows without a
  // call must be passed over before Run.
  TCall Call;          // empty: the operation has no session method (why: Note)
  // What this user must hear, judged by Check. Anything still leaves the demand that the database
  // stays as it was.
  TExpect NoRights;    // for the user without rights
  // Differs from Anything mainly where rights on a project are not enough: operation 14 refuses
  // this user with the same code as the one without rights, and operation 69 refuses it with
  // another code.
  TExpect NotAdmin;    // for the user with every right who is no administrator
  bool NoLogon = false;  // needs no logon (why: Note)
  // An empty set means the whole dump must stay the same. Operation 12 lists Config.dat because a
  // new folio code is stored there.
  std::set<std::string> MayChange;  // tables (dump line prefixes) the caller may change
  const char* Note = "";
};

// Packs the ids back to back, four bytes each in the machine's own byte order. Ids({1}) gives the
// bytes 01 00 00 00 on a little-endian machine, and an empty list gives an empty string.
std::string Ids(std::initializer_list<int32_t> ids) {
  std::string out;
  for (int32_t id : ids) out.append(reinterpret_cast<const char*>(&id), 4);
  return out;
}

// One entry in the binary form that PermissionsUpdate receives in operation 54.
std::string EntryText(const TPermissionRec& e) {
  TMemoryStream s;
  WritePermissionRec(s, e);
  return s.TakeData();
}

// Tables that hold what a user keeps about itself. A row with this set allows changes there, and
// DumpWithout then leaves these tables out of the comparison as a whole. It is copied into each
// row that uses it, so a row never depends on another one's set.
const std::set<std::string> kOwnRows = {"UserProjects.dat", "Users.dat", "UserGUI.dat", "UserSettings.dat"};

// Builds the table anew on each call. There is one row for every operation number from 0 to 139,
// in order, so the position of a row equals its Op; a new operation should keep that. The lambdas
// capture nothing and get session and seed as arguments, so the rows can be kept and run against
// any seeded database.
std::vector<TPermissionRow> Rows() {
  // Shorthand for rows that give both users the same answer: even every right on the projects does
  // not replace being an administrator.
  const TExpect admin = Refused(srverr::kAdministratorRequired);
  return {
      {0, {}, Anything(), Anything(), true, {}, "no such operation: the stub table drops it"},
      {1, {}, Anything(), Anything(), true, {}, "the hello: handled by the server before any session exists"},
      {2, {}, Anything(), Anything(), true, {}, "CloseSession: ends the caller's own session"},
      // Logging on as someone else logs the caller off first, and a logoff
      // notes its time in the caller's own account row.
      {3, [](IBrowserClient& c, const TSeed&) { c.Logon("owner", "wrong", ""); }, Said(kLogonMayStart),
       Anything(), true, kOwnRows, "Logon: how one logs on"},
      {4, [](IBrowserClient& c, const TSeed&) { c.Logoff(); }, Said(kLoggedOff), Anything(), false, kOwnRows},
      // The open step runs the check again: a refusal writes no visit.
      {5, [](IBrowserClient& c, const TSeed& s) { c.OpenProject(s.Shared, 2); },
       SaidRefusal(0x0B0E, srverr::kOpenModifyRequired), Anything()},
      {6, {}, Anything(), Anything(), true, {}, "a server message: never sent by a client"},
      {7, [](IBrowserClient& c, const TSeed&) { c.PointerMove(3, 4); }, Said(chPointer), Anything(), false, {},
       "PointerMove: reaches every session, the sender's too; stores nothing"},
      {8, [](IBrowserClient& c, const TSeed& s) { c.Search(7, s.Shared, SearchRecord()); },
       Refused(srverr::kSearchNeedsOpenProject), Anything()},
      {9, [](IBrowserClient& c, const TSeed&) { c.AsyncStep(4711, 1); }, Nothing(), Nothing(), true, {},
       "AsyncStep: an unknown handle is ignored"},
      {10, [](IBrowserClient& c, const TSeed& s) { c.UrlEnum(7, s.Shared, 0, 0, 0, 0); }, Refused(srverr::kUrlsViewRefused), Anything()},
      {11, [](IBrowserClient& c, const TSeed& s) { c.AddUrls(s.Shared, ""); }, Refused(srverr::kUrlsNeedOpenProject), Anything()},
      // Folio and billing codes are shared by every user; a new one is announced to all.
      {12, [](IBrowserClient& c, const TSeed&) { c.AddFolio("F-1"); }, Said(0x800F), Anything(), false, {"Config.dat"}},
      {13, [](IBrowserClient& c, const TSeed&) { c.AddBilling("B-1"); }, Said(0x810F), Anything(), false, {"Config.dat"}},
      {14, [](IBrowserClient& c, const TSeed& s) { c.ServerConfigUpdate(s.ConfigRecord); }, admin, admin},
      {15, [](IBrowserClient& c, const TSeed&) { c.AsyncCancel(4711); }, Nothing(), Nothing(), true, {},
       "AsyncCancel: an unknown handle is ignored"},
      {16, [](IBrowserClient& c, const TSeed&) { c.AsyncData(4711, "x"); }, Nothing(), Nothing(), true, {},
       "AsyncData: an unknown handle is ignored"},
      {17, [](IBrowserClient& c, const TSeed& s) { c.BookmarkUpdate(s.Shared, 1, "d", "c", 0); }, Refused(srverr::kBookmarkUpdateRefused), Anything()},
      {18, [](IBrowserClient& c, const TSeed& s) { c.BookmarkProps(s.Shared, "", "cat", ""); }, Refused(srverr::kBookmarkNeedsOpenProject), Anything()},
      {19, [](IBrowserClient& c, const TSeed& s) { c.BookmarkAdd(s.Shared, ""); }, Refused(srverr::kBookmarkNeedsOpenProject), Anything()},
      {20, [](IBrowserClient& c, const TSeed& s) { c.BookmarkEnum(7, s.Shared, 0, 0, 0, 0); }, Refused(srverr::kBookmarkViewRefused), Anything()},
      {21, {}, Anything(), Anything(), true, {}, "no stub: dropped"},
      {22, [](IBrowserClient& c, const TSeed& s) { c.BookmarkDeletePend(s.Shared, Ids({1}), 2); }, Refused(srverr::kBookmarkDeleteRefused), Anything()},
      {23, [](IBrowserClient& c, const TSeed& s) { c.BookmarkAddBlock(s.Shared, "", "cat", 0); }, Refused(srverr::kBookmarkNeedsOpenProject), Anything()},
      {24, [](IBrowserClient& c, const TSeed& s) { c.BookmarkChangeCategory(s.Shared, 1, Ids({1}), ""); }, Refused(srverr::kBookmarkChangeCategoryRefused), Anything()},
      {25, [](IBrowserClient& c, const TSeed& s) { c.ProjectCategoriesUpdate(s.Shared, ""); }, Refused(srverr::kPropertiesModifyRequired), Anything()},
      {26, {}, Anything(), Anything(), true, {}, "no stub: dropped"},
      {27, {}, Anything(), Anything(), true, {}, "no stub: dropped"},
      {28, [](IBrowserClient& c, const TSeed& s) { c.ProjectUpdate(s.Shared, ""); }, Refused(srverr::kPropertiesModifyRequired), Anything()},
      // A project's record is read without a right (the folder tree names every project).
      {29, [](IBrowserClient& c, const TSeed& s) { c.ProjectEnum(7, s.Shared, 0); }, Said(scChanged | chProjects), Anything()},
      {30, {}, Anything(), Anything(), true, {}, "no stub: dropped"},
      {31, [](IBrowserClient& c, const TSeed&) { c.ProjectCreate(NewProjectRecord(1), "", "", "", "", 0, 0, ""); },
       Refused(srverr::kProjectAddRefused), Anything()},
      {32, [](IBrowserClient& c, const TSeed& s) { c.BanUrlUpdate(s.Shared, ""); }, Refused(srverr::kBannedUrlAddRefused), Anything()},
      // The blocked URLs are the server's: every user's browser applies them.
      {33, [](IBrowserClient& c, const TSeed& s) { c.BanUrlEnum(7, s.Shared, 0, 0, 0, 0); }, Said(0x8000 | chBannedURLs), Anything()},
      {34, [](IBrowserClient& c, const TSeed& s) { c.ResourceEnum(7, s.Shared, 0, 0, 0, 0); }, Refused(srverr::kResourceEnumViewRefused), Anything()},
      {35, [](IBrowserClient& c, const TSeed&) { c.Reserved35(1, "x"); }, Nothing(), Nothing()},
      {36, [](IBrowserClient& c, const TSeed& s) { c.ResourceGet(7, s.Shared, 1, 0); }, SaidRefusal(0x0B07, srverr::kResourceGetViewRefused), Anything()},
      {37, [](IBrowserClient& c, const TSeed& s) { c.ResourcePut(7, s.Shared, ResourceRecord(), "", 0); }, SaidRefusal(0x0B10, srverr::kResourcePutAddRefused), Anything()},
      {38, [](IBrowserClient& c, const TSeed& s) { c.ResourceLock(s.Shared, 1, 1); }, Refused(srverr::kResourceModifyRefused), Anything()},
      {39, [](IBrowserClient& c, const TSeed& s) { c.ResourceAddBlock(s.Shared, "", ""); }, Refused(srverr::kResourceBlockAddRefused), Anything()},
      {40, [](IBrowserClient& c, const TSeed& s) { c.ResourceChangeCategory(s.Shared, 1, Ids({1}), ""); }, Refused(srverr::kResourceModifyRefused), Anything()},
      {41, [](IBrowserClient& c, const TSeed& s) { c.ResourceDeletePend(s.Shared, Ids({1}), 2); }, Refused(srverr::kResourceDeleteRefused), Anything()},
      {42, [](IBrowserClient& c, const TSeed& s) { c.UserGUI(s.Shared, "layout"); }, Nothing(), Anything(), false, kOwnRows},
      {43, [](IBrowserClient& c, const TSeed&) { c.UserAlarmSettings(""); }, Anything(), Anything(), false, kOwnRows},
      {44, [](IBrowserClient& c, const TSeed& s) { c.ExportProject(7, s.Shared, 0, 0, "", "", "", ""); }, SaidRefusal(0x0B12, srverr::kExportRightMissing), Said(0x1312)},
      {45, [](IBrowserClient& c, const TSeed& s) { c.ImportProject(7, s.Shared, "", "", "t", "d", 0, "", ""); }, SaidRefusal(0x0B13, srverr::kProjectAddRefused), Said(0x8013)},
      {46, [](IBrowserClient& c, const TSeed& s) { c.FolderDelete(s.OwnerFolder, 2); }, Refused(srverr::kFolderDeleteRefused), Anything()},
      {47, [](IBrowserClient& c, const TSeed& s) { c.ChatSend(s.Owner, "hi"); }, Nothing(), Nothing()},
      {48, [](IBrowserClient& c, const TSeed&) { c.Reserved48(1); }, Nothing(), Nothing()},
      {49, [](IBrowserClient& c, const TSeed&) { c.PermissionsEnum(7); }, Anything(), Anything()},
      {50, [](IBrowserClient& c, const TSeed&) { c.GroupsEnum(7); }, Anything(), Anything()},
      {51, [](IBrowserClient& c, const TSeed& s) {
         // Names the seeded workgroup by its real id, so the request concerns an existing group,
         // and gives it another name and description than Seed stored.
         c.GroupsUpdate(1, GroupRecToStr({s.Group, "renamed", 0, "changed"}));
       }, admin, admin},
      {52, [](IBrowserClient& c, const TSeed& s) { c.UserUpdate(s.OwnerRecord, "new-pw", ""); }, admin, admin},
      {53, [](IBrowserClient& c, const TSeed& s) { c.UserDelete(s.Owner, 1); }, Refused(srverr::kDeleteUserRefused),
       Refused(srverr::kDeleteUserRefused)},
      // The rights new projects get: only administrators change them (a
      // project's own access list is also its owner's, ProjectAccessChangeTest).
      {54, [](IBrowserClient& c, const TSeed& s) {
         // The entry would give the user without rights the value 15 on the template project. Both
         // users send this same entry, so for the second one it concerns somebody else.
         c.PermissionsUpdate(1, EntryText({s.NoRights, kTemplateProject, pcProjectAccess, 15}));
       }, admin, admin},
      {55, [](IBrowserClient& c, const TSeed&) { c.UserEnum(7, 0, 0, 0, 0); }, Anything(), Anything()},
      {56, [](IBrowserClient& c, const TSeed& s) { c.BookmarkGetByUrl(7, s.Shared, "http://127.0.0.1/"); }, Refused(srverr::kBookmarkViewRefused), Anything()},
      {57, [](IBrowserClient& c, const TSeed& s) { c.UserChangePassword(s.Owner, "taken-over"); }, admin, admin},
      {58, [](IBrowserClient& c, const TSeed& s) { c.BookmarkVerify(s.Shared, 0, nullptr); }, Refused(srverr::kBookmarkFlagsRefused), Anything()},
      {59, [](IBrowserClient& c, const TSeed&) { c.UserGroupsEnum(7); }, Anything(), Anything()},
      {60, [](IBrowserClient& c, const TSeed& s) {
         // The membership starts without groups and gets only the administration group: the user
         // without rights asks to become an administrator. With the second user as caller it is an
         // attempt to promote somebody else.
         TPermUserGroupRec joined{s.NoRights, {}};
         joined.AddGroup(kAdministrationGroup);
         c.UserGroupsUpdate(1, PermUserGroupRecToStr(joined));
       }, admin, admin},
      {61, [](IBrowserClient& c, const TSeed& s) { c.BookmarkSetFlags(s.Shared, 0, nullptr); }, Refused(srverr::kBookmarkFlagsRefused), Anything()},
      {62, [](IBrowserClient& c, const TSeed& s) { c.LogonNewUser(s.OwnerRecord, "pw", 0); },
       Said(kNeedsFirstAdmin), Anything(), true, kOwnRows,
       "LogonNewUser: how the first administrator or a guest comes to be; a refusal logs the caller off"},
      {63, [](IBrowserClient& c, const TSeed& s) { c.SnippetUpdate(s.Shared, SnippetRecord(), ""); }, Refused(srverr::kSnippetAddRefused), Anything()},
      {64, [](IBrowserClient& c, const TSeed& s) { c.SnippetChangeCategory(s.Shared, 1, Ids({1}), ""); }, Refused(srverr::kSnippetCategoryRefused), Anything()},
      {65, [](IBrowserClient& c, const TSeed& s) { c.SnippetEnum(7, s.Shared, 0, 0, 0, 0); }, Refused(srverr::kSnippetViewRefused), Anything()},
      {66, [](IBrowserClient& c, const TSeed& s) { c.SnippetDelete(s.Shared, Ids({1}), 2); }, Refused(srverr::kSnippetDeleteRefused), Anything()},
      {67, [](IBrowserClient& c, const TSeed& s) { c.UserEnable(s.Owner); }, Refused(srverr::kEnableUserRefused),
       Refused(srverr::kEnableUserRefused)},
      {68, {}, Anything(), Anything(), true, {}, "no stub: dropped"},
      {69, [](IBrowserClient& c, const TSeed& s) { c.BanUrlDelete(s.Shared, 1, 2, Ids({1})); },
       Refused(srverr::kBannedUrlDeleteRefused), Refused(srverr::kBannedUrlPurgeRefused)},
      {70, [](IBrowserClient& c, const TSeed& s) { c.UserProjectSave(s.Shared, ""); }, Nothing(), Anything(), false, kOwnRows},
      {71, [](IBrowserClient& c, const TSeed& s) { c.UrlDeletePend(s.Shared, Ids({1}), 1); }, Refused(srverr::kVisitRequired), Anything()},
      {72, [](IBrowserClient& c, const TSeed& s) { c.ResourceUpdate(s.Shared, "", ""); }, Refused(srverr::kResourceUpdateRefused), Anything()},
      {73, [](IBrowserClient& c, const TSeed&) { c.UserSnippetSettings(""); }, Anything(), Anything(), false, kOwnRows},
      {74, [](IBrowserClient& c, const TSeed&) { c.UserCommandSend(""); }, Refused(srverr::kUserCommandInvalid), Anything()},
      {75, [](IBrowserClient& c, const TSeed& s) { c.ProjectPageCreate(s.Shared, 0); }, Refused(srverr::kDocumentAddRefused), Anything()},
      {76, [](IBrowserClient& c, const TSeed& s) { c.ProjectStatsGet(7, Ids({s.Shared})); }, Anything(), Anything()},
      {77, [](IBrowserClient& c, const TSeed& s) { c.ProjectUserStatsGet(7, Ids({s.Owner}), Ids({s.Shared})); }, Anything(), Anything()},
      {78, [](IBrowserClient& c, const TSeed& s) { c.UserStatsGet(7, Ids({s.Owner}), 0, 0, 0); }, Anything(), Anything()},
      {79, [](IBrowserClient& c, const TSeed& s) { c.SessionStatsGet(7, Ids({s.Owner}), 0, 0, 0); }, Anything(), Anything()},
      {80, [](IBrowserClient& c, const TSeed& s) { c.UserProjectStatsGet(Ids({s.Owner}), s.Shared, 7); }, Anything(), Anything()},
      {81, [](IBrowserClient& c, const TSeed& s) { c.UserPersonalTimeGet(Ids({s.Owner}), 7); }, Anything(), Anything()},
      {82, [](IBrowserClient& c, const TSeed& s) { c.UserActiveTimeUpdate(s.Owner, s.Shared, 0.5, 0.1); }, Refused(srverr::kActiveTimeOwnOnly), Anything()},
      {83, {}, Anything(), Anything(), true, {}, "no stub: dropped"},
      {84, [](IBrowserClient& c, const TSeed&) { c.ConnectionEnum(7, 0); }, Anything(), Anything()},
      {85, [](IBrowserClient& c, const TSeed&) { c.FolderUpdate(NewFolderRecord(1), 0, 7); },
       Refused(srverr::kFolderAddRefused), Anything()},
      {86, [](IBrowserClient& c, const TSeed& s) { c.ResourceClone(Ids({s.Shared}), Ids({s.Personal}), Ids({1}), "", "", 7); }, Refused(srverr::kRequestRecordInvalid), Anything()},
      {87, [](IBrowserClient& c, const TSeed& s) { c.ProjectLogBook(s.Shared, "log"); }, Refused(srverr::kPropertiesModifyRequired), Anything()},
      {88, [](IBrowserClient& c, const TSeed&) { c.UserSearchSettings(WebSearchTableRecord()); }, Nothing(), Anything(), false, kOwnRows},
      {89, [](IBrowserClient& c, const TSeed&) { c.FolderEnum(7, 0, 0, 0); }, Anything(), Anything()},
      // The three queries answer on their own channels for anyone logged on.
      {90, [](IBrowserClient& c, const TSeed& s) { c.ProjectGetStatus(7, s.Shared); }, Said(chFolderStatus), Anything()},
      {91, [](IBrowserClient& c, const TSeed& s) { c.CategoryEnum(7, s.Shared); }, Said(scAnswer | chCategories), Anything()},
      {92, [](IBrowserClient& c, const TSeed& s) { c.ProjectGetTemplate(7, s.Shared); }, Said(chProjectTemplate), Anything()},
      {93, [](IBrowserClient& c, const TSeed& s) { c.ProjectGetLimits(s.Shared, 7); }, Said(chProjectLimits), Anything()},
      {94, [](IBrowserClient& c, const TSeed& s) { c.TodoEnum(7, s.Owner); }, Anything(), Anything()},
      {95, [](IBrowserClient& c, const TSeed& s) { c.TodoUpdate(s.Shared, TaskRecord()); }, Refused(srverr::kTaskProjectRefused), Anything()},
      {96, [](IBrowserClient& c, const TSeed&) { c.TodoDelete(Ids({1}), 2); }, Refused(srverr::kTaskProjectRefused), Refused(srverr::kTaskChangeRefused)},
      {97, [](IBrowserClient& c, const TSeed& s) { c.CategoryUpdate(s.Shared, CategoryRecord()); }, Refused(srverr::kPropertiesModifyRequired), Anything()},
      {98, [](IBrowserClient& c, const TSeed& s) { c.ToursEnum(7, s.Shared, 0); }, Refused(srverr::kTourViewRefused), Anything()},
      {99, [](IBrowserClient& c, const TSeed& s) { c.ToursUpdate(s.Shared, "", ""); }, Refused(srverr::kTourModifyRefused), Anything()},
      {100, [](IBrowserClient& c, const TSeed& s) { c.ToursDelete(s.Shared, Ids({1}), 2); }, Refused(srverr::kTourModifyRefused), Anything()},
      {101, [](IBrowserClient& c, const TSeed& s) { c.ToursUpdateSite(s.Shared, 1, "", ""); }, Refused(srverr::kTourModifyRefused), Anything()},
      {102, [](IBrowserClient& c, const TSeed& s) { c.ToursDeleteSite(s.Shared, 1, "", ""); }, Refused(srverr::kTourModifyRefused), Anything()},
      {103, [](IBrowserClient& c, const TSeed& s) { c.ToursMoveSite(s.Shared, 1, "", "", 0); }, Refused(srverr::kTourModifyRefused), Anything()},
      {104, [](IBrowserClient& c, const TSeed&) { c.ServerStatusEnum(7, 0); }, EmptyChunk(chServerStatus), EmptyChunk(chServerStatus)},
      {105, [](IBrowserClient& c, const TSeed&) { c.ConnectionSetFlags(1, 1); }, Anything(), Anything()},
      {106, [](IBrowserClient& c, const TSeed& s) { c.SnippetAddBlock(s.Shared, "", ""); }, Refused(srverr::kSnippetAddBlockRefused), Anything()},
      {107, [](IBrowserClient& c, const TSeed& s) { c.UserGetAccessTimes(s.Owner, 0, 7, 0); }, admin, admin},
      {108, [](IBrowserClient& c, const TSeed& s) { c.UserAccessTimes(s.Owner, 0, ""); }, admin, admin},
      {109, [](IBrowserClient& c, const TSeed&) { c.TimeZoneEnum(7); }, Anything(), Anything()},
      {110, [](IBrowserClient& c, const TSeed&) { c.BriefcaseEnum(7, 0); }, Anything(), Anything()},
      // Only projects in the briefcase list are briefcase copies.
      {111, [](IBrowserClient& c, const TSeed& s) { c.BriefcaseDelete(s.Shared); }, Refused(srverr::kBriefcaseUnknown),
       Refused(srverr::kBriefcaseUnknown)},
      {112, [](IBrowserClient& c, const TSeed& s) { c.ProjectPageDelete(s.Shared, 1); }, Refused(srverr::kDocumentDeleteRefused), Anything()},
      {113, {}, Anything(), Anything(), true, {}, "the upload commit: dropped when it comes from the network"},
      {114, [](IBrowserClient& c, const TSeed&) { c.TodoLastView(1000.0); }, Anything(), Anything(), false, kOwnRows},
      {115, [](IBrowserClient& c, const TSeed& s) { c.DeleteUrls(s.Shared, 0, 0, Ids({1})); }, Refused(srverr::kUrlsDeleteRefused), Anything()},
      {116, [](IBrowserClient& c, const TSeed&) { c.BackupNow(); }, admin, admin},
      {117, [](IBrowserClient& c, const TSeed& s) { c.ProjectRecalcStats(s.Shared); }, Refused(srverr::kRecalcStatsRefused), Anything()},
      {118, [](IBrowserClient& c, const TSeed& s) { c.ChatEnum(7, s.Shared, 0); }, Refused(srverr::kChatViewRefused), Anything()},
      {119, [](IBrowserClient& c, const TSeed& s) { c.ChatClear(s.Shared, "", 4); }, Refused(srverr::kChatClearRefused), Anything()},
      {120, [](IBrowserClient& c, const TSeed&) { c.Echo(120, 1, "echo"); }, Anything(), Anything(), true, {},
       "Echo: answers only its own connection"},
      {121, [](IBrowserClient& c, const TSeed&) { c.BackupConfigUpdate(""); }, admin, admin},
      {122, [](IBrowserClient& c, const TSeed&) { c.BackupRestore(1); }, admin, admin},
      {123, [](IBrowserClient& c, const TSeed&) { c.BackupEnum(7); }, EmptyChunk(chBackups), EmptyChunk(chBackups)},
      {124, [](IBrowserClient& c, const TSeed&) { c.BackupDelete(1); }, admin, admin},
      {125, [](IBrowserClient& c, const TSeed& s) { c.ResourceTransfer(s.Shared, s.Personal, 2, "", Ids({1}), 1); }, Refused(srverr::kResourceMoveDeleteRefused), Anything()},
      {126, [](IBrowserClient& c, const TSeed& s) { c.SnippetTransfer(s.Shared, s.Personal, 2, "", Ids({1}), 1); }, Refused(srverr::kSnippetSourceRefused), Anything()},
      {127, [](IBrowserClient& c, const TSeed& s) { c.BookmarkTransfer(s.Shared, s.Personal, 2, "", Ids({1}), 1); }, Refused(srverr::kBookmarkNeedsOpenProject), Anything()},
      {128, [](IBrowserClient& c, const TSeed& s) { c.BanUrlAddBlock(s.Shared, ""); }, Refused(srverr::kBannedUrlAddRefused), Anything()},
      {129, [](IBrowserClient& c, const TSeed&) { c.TimeSync(); }, admin, admin},
      {130, [](IBrowserClient& c, const TSeed&) { c.NoticeBoardUpdate(""); }, Refused(srverr::kRequestRecordInvalid), Anything()},
      {131, [](IBrowserClient& c, const TSeed&) { c.DefCategoriesLoad(0); }, Said(chDefaultCategories), Anything()},
      {132, [](IBrowserClient& c, const TSeed&) { c.DefCategoriesSave("One\r\nTwo"); }, Nothing(), Anything(), false, kOwnRows},
      {133, [](IBrowserClient& c, const TSeed&) { c.ServerClose(); }, admin, admin},
      {134, [](IBrowserClient& c, const TSeed&) { c.UserTextPadSave(TextPadRecord()); }, Nothing(), Anything(), false, kOwnRows},
      {135, [](IBrowserClient& c, const TSeed& s) { c.BookmarkDeleteDateRange(s.Shared, 0, 100000); }, Refused(srverr::kDeleteDateRangeRefused), Anything()},
      {136, [](IBrowserClient& c, const TSeed& s) { c.ForumPostEnum(7, s.Shared, 0, 0, 0, 0); }, Refused(srverr::kForumViewRefused), Anything()},
      {137, [](IBrowserClient& c, const TSeed& s) { c.ForumPostUpdate(s.Shared, "", ""); }, Refused(srverr::kForumViewRefused), Anything()},
      {138, [](IBrowserClient& c, const TSeed& s) { c.ForumPostDelete(s.Shared, Ids({1}), 2); }, Refused(srverr::kForumViewRefused), Anything()},
      {139, [](IBrowserClient& c, const TSeed&) { c.SharedFileRequest(7, "../Config.dat", 0); }, SaidRefusal(0x0B39, srverr::kShareAccessRefused), Anything()},
  };
}

// The dump without the lines of the tables a row may change.
std::string DumpWithout(const std::string& dump, const std::set<std::string>& tables) {
  // With nothing to leave out the dump is returned untouched. Otherwise it is rebuilt line by
  // line; Run passes both dumps through with the same set, so they are always treated alike.
  if (tables.empty()) return dump;
  std::istringstream in(dump);
  std::string line, out;
  while (std::getline(in, line)) {
    // One matching table is enough to drop the line. The bar is part of the searched text and ends
    // the table name: "Users.dat|" does not match a table whose name merely begins with Users.dat.
    bool skip = false;
    for (const std::string& t : tables)
      if (line.find(t + "|") != std::string::npos) skip = true;
    // getline strips the line end, so it is put back here. A last line that had none gains one,
    // which happens in both dumps in the same way.
    if (!skip) out += line + "\n";
  }
  return out;
}

// The lines only one of two dumps has, shortened: what a failure shows.
std::string DumpDifference(const std::string& before, const std::string& after) {
  // The multiset sorts the lines and keeps repeated ones, so the position of a line in the dump
  // plays no part in this listing. Run compares the texts themselves, where order does count.
  auto lines = [](const std::string& text) {
    std::multiset<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.insert(line);
    return out;
  };
  const std::multiset<std::string> a = lines(before), b = lines(after);
  std::string out;
  // Lines gone after the call are marked with a minus, new ones with a plus below. A changed
  // record therefore shows up as one of each. The cut at 100 characters keeps a failure readable;
  // a shorter line is shown whole.
  for (const std::string& line : a)
    if (!b.count(line)) out += "\n  - " + line.substr(0, 100);
  for (const std::string& line : b)
    if (!a.count(line)) out += "\n  + " + line.substr(0, 100);
  return out;
}

// Lists the messages in the order they were heard, for the trace that Check attaches to its
// failures.
std::string Describe(const std::vector<TMessage>& messages) {
  std::string out;
  for (const TMessage& m : messages) {
    // A new record for every message, so no refusal code is carried over from the one before.
    TDoErrorRec refusal;
    // Only the codes 0x0B00 to 0x0BFF are tried as error records: 0x0B12 masked with 0xFF00 gives
    // 0x0B00, while 0x8013 gives 0x8000 and is printed without a refusal. The test of the code
    // comes first, so other texts are never parsed.
    const bool carries = (m.Code & 0xFF00) == 0x0B00 && StrToErrorRec(m.Text, refusal);
    // A refusal prints its code beside the message value, which shows at once whether the right
    // message came with the wrong reason.
    out += carries ? fmt::format(" [0x{:04X} {} refusal {}]", m.Code, m.Value, refusal.Code)
                   : fmt::format(" [0x{:04X} {}]", m.Code, m.Value);
  }
  // Each entry begins with a space and so does this word, because the trace puts the result
  // directly after "heard".
  return out.empty() ? " none" : out;
}

// Judges only the messages; whether the database stayed the same is settled in Run. The failures
// are non-fatal, so a test that goes through the whole table goes on to the next row after a wrong
// answer.
void Check(const TExpect& expect, const std::vector<TMessage>& heard, int op, const char* who) {
  // Adds operation, user and everything heard to each failure reported until this function
  // returns. Without it a failure in a loop over the rows would not tell which row it belongs to.
  SCOPED_TRACE(fmt::format("operation {} as {}: heard{}", op, who, Describe(heard)));
  switch (expect.Kind) {
    case TExpect::Anything:
      break;
    // The strictest case: a single message of any kind fails the row.
    case TExpect::Nothing:
      EXPECT_TRUE(heard.empty());
      break;
    // Needs the error channel and the exact code in the same message. The message may stand
    // anywhere among those heard, and found stays true once it is set.
    case TExpect::Error: {
      bool found = false;
      for (const TMessage& m : heard) found = found || (m.Code == chError && m.Value == expect.Value);
      EXPECT_TRUE(found) << "expected error " << expect.Value;
      break;
    }
    // Compares the full message code and, if the row asks for it, the reason in the text.
    case TExpect::Message: {
      bool found = false;
      for (const TMessage& m : heard) {
        TDoErrorRec refusal;
        // With Refusal at 0 the text is not parsed at all, so any text will do, as for the 0x1312
        // of operation 44. Otherwise the text must be readable as an error record and hold this
        // very code; an unreadable text counts as no match.
        const bool carries = expect.Refusal == 0 || (StrToErrorRec(m.Text, refusal) && refusal.Code == expect.Refusal);
        // Code and refusal have to meet in one message: the right code in one and the right
        // refusal in another do not add up to a match.
        found = found || (m.Code == expect.Value && carries);
      }
      EXPECT_TRUE(found) << "expected message " << expect.Value << " (refusal " << expect.Refusal << ")";
      break;
    }
    // An empty list is a real answer here, and differs from hearing nothing: a message has to
    // arrive, and its text has to be empty.
    case TExpect::EmptyChunk: {
      bool found = false;
      // The channel is merged into 0x0700, so channel 0x10 would be expected as 0x0710. The
      // parentheses are needed because == binds more tightly than | in C++.
      for (const TMessage& m : heard) found = found || (m.Code == (0x0700 | expect.Value) && m.Text.empty());
      EXPECT_TRUE(found) << "expected the empty final chunk of channel " << expect.Value;
      break;
    }
  }
}

// Seeds the database and plays single rows against it. Seed has to come first, since its ids go
// into every call; Run then returns what a session heard, which is meant for Check. Every direct
// use of Server in this class is wrapped in OnServer, so that it happens on the server thread.
class PermissionMatrix : public SessionTest {
 protected:
  // Users come first because their ids own the folders and fill the entries stored after them.
  // Rows rely on what is stored here, including the fixed ids 1 of the resource and the task, so a
  // change to the order or number of these records can change what a row tests.
  TSeed Seed() {
    TSeed s;
    s.Admin = NewUser("admin", "pw", true);
    s.Owner = NewUser("owner");
    s.NoRights = NewUser("norights");
    s.FullRights = NewUser("fullrights");
    // An ASSERT in this lambda leaves only the lambda, not Seed: the steps after it are skipped
    // and a partly filled seed is returned. The test is marked as failed all the same.
    OnServer([&] {
      s.Shared = Server->CreateFolder(1, s.Admin, 0, "Shared Study", fkProject);
      s.OwnerFolder = Server->CreateFolder(1, s.Owner, 0x04, "Owner's Folder", fkFolder);
      // Comes after the owner's folder, whose id it needs as its parent. Both personal objects are
      // created with 0x04, the shared project with 0.
      s.Personal = Server->CreateFolder(s.OwnerFolder, s.Owner, 0x04, "Owner's Study", fkProject);
      // The group goes in with id 0, and its real id is read back from the same vector after the
      // call. That is why the vector is a named variable and the membership is stored afterwards.
      std::vector<TGroupRec> groups{{0, "Examiners", 0, "a workgroup"}};
      Server->StoreGroups(groups);
      s.Group = groups[0].Id;
      TPermUserGroupRec member{s.Owner, {}};
      member.AddGroup(s.Group);
      Server->StoreMemberships({member});
      // One entry per category for each of the three objects, all with the value 15. Nothing is
      // stored for the template project, and no group is given, which leaves this user without an
      // administrator's standing.
      std::vector<TPermissionRec> entries;
      for (int32_t object : {s.Shared, s.Personal, s.OwnerFolder})
        for (uint8_t category = 0; category < pcCategoryCount; ++category)
          entries.push_back({s.FullRights, object, category, 15});
      Server->StorePermissions(entries);
      // A resource with its file for the rows that name resource 1.
      TEnumResource resource;
      // This description belongs to the stored resource; the one in ResourceRecord differs, so the
      // two can be told apart.
      resource.Description = "Claims draft";
      // The content is built in memory as header first, then the seven bytes of text.
      TMemoryStream content;
      WriteFileHeader(content, kFileTypeResource, kResourceFileVersion, 0);
      WriteBuffer(content, "claim 1", 7);
      // Writing leaves the position behind the last byte. Without going back to the start, the
      // store step would find nothing left to read.
      content.SetPosition(0);
      TEnumProject* project = nullptr;
      ASSERT_TRUE(Server->GetProject(s.Shared, project));
      // The result is kept and tested only after ReleaseProject. An ASSERT around this call would
      // leave the lambda on failure and skip the release.
      const bool stored = Server->StoreResourceFile(*project, s.Admin, content, 0, "", resource);
      Server->ReleaseProject(project);
      ASSERT_TRUE(stored);
      // Operations 36, 38, 40 and others name resource 1 as a plain number, so a different id
      // would make them ask for something that does not exist.
      ASSERT_EQ(resource.Id, 1);
      // The administrator's own task 1 for the rows that name task 1.
      TToDoListItem task;
      // The task belongs to the shared project.
      task.ProjectId = s.Shared;
      // Giver and receiver are both the administrator, so neither tested user has a part in the
      // task. Operation 96 therefore refuses both, the first for the project and the second for
      // the task itself.
      task.Assignor = task.Assignee = s.Admin;
      task.Description = "Check the claims";
      ASSERT_TRUE(Server->StoreTask(s.Admin, task));
      // Operation 96 deletes task 1 by its number, so the id is pinned here.
      ASSERT_EQ(task.Id, 1);
      TEnumUser* owner = nullptr;
      ASSERT_TRUE(Server->GetUser(s.Owner, owner));
      // The record is turned into text while the user is still held; after ReleaseUser the pointer
      // is no longer used.
      s.OwnerRecord = RecordText(*owner);
      Server->ReleaseUser(owner);
      s.ConfigRecord = RecordText(*Server->Config);
    });
    // These run even when the lambda above stopped early, and then show which ids were never set.
    // They are EXPECTs because an ASSERT cannot be used directly in a function that returns a
    // value.
    EXPECT_NE(s.Shared, 0);
    EXPECT_NE(s.Personal, 0);
    EXPECT_NE(s.Group, 0);
    return s;
  }

  std::string Dump() {
    std::string text;
    // The text is filled through a reference and returned right after, so OnServer has to finish
    // the work before it comes back.
    OnServer([&] { text = CanonicalDumpText(*Server); });
    return text;
  }

  // Runs a row on a fresh session of `userId` (0: nobody logged on) and
  // returns what the session heard; the dump must stay as it was.
  std::vector<TMessage> Run(const TPermissionRow& row, const TSeed& seed, int32_t userId, const char* who) {
    // The log is shared with the session, so it can be held here independently of the session's
    // life.
    std::shared_ptr<TMessageLog> log;
    // A plain pointer: the session is given up through FreeSession at the end and not deleted
    // here.
    TRecordedSession* session = NewSession(&log);
    if (userId != 0) SetSessionUser(session, userId);
    // Taken after the session has its user, so whatever that setup stores does not count as a
    // change made by the operation. Because each run takes its own first dump, changes left by
    // earlier rows do not count either.
    const std::string before = Dump();
    // Runs on the server thread like the other work on the server. The row must have a call.
    OnServer([&] { row.Call(*session, seed); });
    OnServer([] {});  // whatever the call queued on the server thread has run
    const std::string after = Dump();
    // Both dumps are filtered by the same set, so a table the row may change cannot cause a
    // difference.
    const std::string kept = DumpWithout(before, row.MayChange), now = DumpWithout(after, row.MayChange);
    // Compared as a plain truth value, since EXPECT_EQ would print both dumps in full. The
    // difference is worked out only when the comparison fails.
    EXPECT_TRUE(kept == now) << "operation " << row.Op << " as " << who << " changed the database:"
                             << DumpDifference(kept, now);
    // Read before the session is freed, so that nothing sent while it closes is taken for an
    // answer to the operation.
    std::vector<TMessage> heard = log->All();
    // Frees the session after every row, so that sessions of earlier rows do not pile up and
    // receive what later rows send to everyone.
    OnServer([&] { Server->FreeSession(session->Handle()); });
    return heard;
  }
};

}  // namespace
