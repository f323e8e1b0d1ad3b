/*
 * Describes each database table as data: a schema function lists its fields and indexes, and one
 * row of a constant array ties that function to a file name, a schema version and a per-project
 * mark. The enum value of a table is its row number in that array, so lookups need no search. A
 * caller fetches the row, runs its schema function on empty definition lists, and gets the file's
 * path from the path functions, which join their parts without adding a separator after the
 * folder.
 */
#include "server/ServerTables.h"

#include <fmt/printf.h>

#include <initializer_list>

#include "storage/TableDefs.h"

namespace {

// Size and Flag have defaults, so most fields are written as just a name and a type.
struct TFieldSpec {
  const char* Name;
  uint8_t Type;
  int32_t Size = 0;
  uint8_t Flag = 0;
};
// Fields holds one or more field names separated by semicolons, in key order.
struct TIndexSpec {
  const char* Name;
  const char* Fields;
  uint8_t Options;
};

// Appends in list order and clears nothing, so the caller must pass empty lists or the old entries
// stay in front.
void Fill(TFieldDefs& fields, TIndexDefs& indexes, std::initializer_list<TFieldSpec> fieldList,
          std::initializer_list<TIndexSpec> indexList) {
  for (const TFieldSpec& f : fieldList) fields.Add(f.Name, f.Type, f.Size, f.Flag);
  for (const TIndexSpec& i : indexList) indexes.Add(i.Name, i.Fields, i.Options);
}

// Most tables: an id, when they changed, and the record itself.
void IdTimeBlob(TFieldDefs& f, TIndexDefs& i, const char* idName, uint8_t idType, const char* indexFields) {
  // The index takes its own spelling of the id field because the two can differ in case, as with
  // "BlobID" and "BlobId" in the Config table.
  Fill(f, i, {{idName, idType}, {"LastModified", ftDateTime}, {"Blob", ftBlob}}, {{"Primary", indexFields, ixPrimary}});
}

void ConfigSchema(TFieldDefs& f, TIndexDefs& i) { IdTimeBlob(f, i, "BlobID", ftInteger, "BlobId"); }

void ProjectUsersSchema(TFieldDefs& f, TIndexDefs& i) {
  Fill(f, i,
       {{"ProjectID", ftInteger}, {"UserID", ftInteger}, {"LastModified", ftDateTime}, {"GUI", ftBlob},
        {"Blob", ftBlob}, {"Stats", ftBlob}, {"Briefcase", ftBlob}},
       {{"Primary", "ProjectId;UserId", ixPrimary}});
}

void AccessTimesSchema(TFieldDefs& f, TIndexDefs& i) {
  // Id is numbered automatically but is not the key: rows are keyed by project and user together.
  Fill(f, i,
       {{"Id", ftAutoInc}, {"ProjectID", ftInteger}, {"UserID", ftInteger}, {"LastModified", ftDateTime},
        {"Blob", ftBlob}},
       {{"Primary", "ProjectId;UserId", ixPrimary}});
}

void UsersSchema(TFieldDefs& f, TIndexDefs& i) {
  // UserName is the one field with an explicit size. The "Names" index pairs it with ServerGUID,
  // so equal names with different server GUIDs have different keys.
  Fill(f, i,
       {{"UserID", ftAutoInc}, {"UserName", ftString, kUserNameColumnBytes}, {"ServerGUID", ftGuid},
        {"UserGUID", ftGuid}, {"Blob", ftBlob}, {"Stats", ftBlob}, {"Search", ftBlob}, {"LastModified", ftDateTime},
        {"DefCategories", ftBlob}, {"TextPad", ftBlob}},
       {{"Primary", "UserId", ixPrimary}, {"Names", "UserName;ServerGUID", ixCaseInsensitive},
        {"UserGUID", "UserGUID", 0}});
}

void FoldersSchema(TFieldDefs& f, TIndexDefs& i) { IdTimeBlob(f, i, "FolderID", ftAutoInc, "FolderID"); }

void ProjectsSchema(TFieldDefs& f, TIndexDefs& i) {
  Fill(f, i,
       {{"ProjectID", ftInteger}, {"LastModified", ftDateTime}, {"Blob", ftBlob}, {"Stats", ftBlob},
        {"Chats", ftBlob}},
       {{"Primary", "ProjectId", ixPrimary}});
}

void UserSessionsSchema(TFieldDefs& f, TIndexDefs& i) {
  Fill(f, i, {{"UserId", ftWord}, {"SessionId", ftInteger}, {"Blob", ftBlob}},
       {{"Primary", "UserId;SessionId", ixPrimary}});
}

void UserTasksSchema(TFieldDefs& f, TIndexDefs& i) { IdTimeBlob(f, i, "TaskId", ftAutoInc, "TaskId"); }

void BriefcaseSchema(TFieldDefs& f, TIndexDefs& i) {
  Fill(f, i, {{"FileGuid", ftGuid}, {"Blob", ftBlob}}, {{"Primary", "FileGuid", ixPrimary}});
}

void ProjectItemsSchema(TFieldDefs& f, TIndexDefs& i) {
  Fill(f, i, {{"ProjectId", ftInteger}, {"CategoryId", ftWord}, {"ItemType", ftSmallint}, {"Blob", ftBlob}},
       {{"Primary", "ProjectId;CategoryId;ItemType", ixPrimary}});
}

void NavSchema(TFieldDefs& f, TIndexDefs& i) {
  // Keyed by its own Id, so several rows can carry the same UserId and SessionId, unlike the
  // UserSessions table, which is keyed by that pair.
  Fill(f, i, {{"Id", ftAutoInc}, {"UserId", ftWord}, {"SessionId", ftInteger}, {"Blob", ftBlob}},
       {{"Primary", "Id", ixPrimary}});
}

void ToursSchema(TFieldDefs& f, TIndexDefs& i) { IdTimeBlob(f, i, "TourId", ftAutoInc, "TourId"); }

void BookmarksSchema(TFieldDefs& f, TIndexDefs& i) {
  Fill(f, i, {{"BookmarkId", ftAutoInc}, {"LastModified", ftDateTime}, {"URL", ftBlob}, {"Blob", ftBlob}},
       {{"Primary", "BookmarkId", ixPrimary}, {"URL", "URL", 0}});
}

void ResourcesSchema(TFieldDefs& f, TIndexDefs& i) { IdTimeBlob(f, i, "ResourceId", ftAutoInc, "ResourceId"); }
void SnippetsSchema(TFieldDefs& f, TIndexDefs& i) { IdTimeBlob(f, i, "SnippetId", ftAutoInc, "SnippetId"); }

void BannedUrlsSchema(TFieldDefs& f, TIndexDefs& i) {
  Fill(f, i, {{"Id", ftAutoInc}, {"URL", ftBlob}, {"LastModified", ftDateTime}, {"Blob", ftBlob}},
       {{"Primary", "Id", ixPrimary}, {"URL", "URL", 0}});
}

void ProjectChatsSchema(TFieldDefs& f, TIndexDefs& i) {
  // The 0 is the default size, written out only to reach the fourth member, Flag, which is set to
  // 1 here.
  Fill(f, i, {{"Id", ftAutoInc, 0, 1}, {"Blob", ftBlob}}, {{"Primary", "Id", ixPrimary}});
}

void ForumsSchema(TFieldDefs& f, TIndexDefs& i) {
  Fill(f, i, {{"Id", ftAutoInc, 0, 1}, {"LastModified", ftDateTime}, {"Blob", ftBlob}},
       {{"Primary", "Id", ixPrimary}});
}

// Rows must stand in the order of TServerTable: Nav has the value 10 and so must be row 10,
// counted from 0. Two swapped rows would still compile and give each table the other's file and
// schema.
const TTableSpec kSpecs[] = {
    {"Config.dat", 6, false, ConfigSchema},
    {"ProjectUsers.dat", 6, false, ProjectUsersSchema},
    {"AccessTimes.dat", 6, false, AccessTimesSchema},
    {"Users.dat", 8, false, UsersSchema},
    {"Folders.dat", 6, false, FoldersSchema},
    {"Projects.dat", 6, false, ProjectsSchema},
    {"UserSessions.dat", 6, false, UserSessionsSchema},
    {"UserTasks.dat", 6, false, UserTasksSchema},
    {"Briefcase.dat", 6, false, BriefcaseSchema},
    {"ProjectItems.dat", 1, false, ProjectItemsSchema},
    {"Nav.dat", 6, true, NavSchema},
    {"Tours.dat", 6, true, ToursSchema},
    {"BM.dat", 6, true, BookmarksSchema},
    {"RES.dat", 6, true, ResourcesSchema},
    {"snippets.dat", 6, true, SnippetsSchema},
    {"BU.dat", 6, true, BannedUrlsSchema},
    {"ProjectChats.dat", 6, true, ProjectChatsSchema},
    {"Forums.dat", 1, true, ForumsSchema},
};
// Catches a table added to only one of the enum and the array, but not a wrong order.
static_assert(std::size(kSpecs) == static_cast<size_t>(TServerTable::Count));

}  // namespace

// The index is not range-checked, so Count must not be passed. The reference stays valid for the
// whole run, as the array is static.
const TTableSpec& TableSpec(TServerTable table) { return kSpecs[static_cast<int>(table)]; }

std::string ProjectFilePath(const std::string& databaseFolder, int32_t projectId, const std::string& fileName) {
  return fmt::sprintf("%s%d%s", databaseFolder, projectId, fileName);
}

std::string ResourceFilePath(const std::string& databaseFolder, int32_t projectId, const std::string& fileName) {
  // With folder "/db/", project 12 and file "a.png" this gives "/db/12res/a.png".
  return fmt::sprintf("%s%dres/%s", databaseFolder, projectId, fileName);
}

std::string TablePath(const std::string& databaseFolder, TServerTable table, int32_t projectId) {
  const TTableSpec& layout = TableSpec(table);
  // For a project table the default id 0 is used like any other and gives names such as "0BM.dat",
  // so callers must pass the real id.
  return layout.PerProject ? ProjectFilePath(databaseFolder, projectId, layout.FileName) : databaseFolder + layout.FileName;
}
