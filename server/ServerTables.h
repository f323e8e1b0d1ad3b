// The table set of the project database: the ten database tables and the
// eight tables every project keeps, each with its file name, schema version
// and schema (fields and indexes in their stored order).
//
// Paths: database tables are "<database folder>/<file name>"; a project
// table is "<database folder>/<project id><file name>" (so project 12's
// bookmarks are "12BM.dat"), and its resource files lie in
// "<database folder>/<project id>res/". The database folder is given with its
// trailing "/".
#pragma once

#include <cstdint>
#include <string>

class TFieldDefs;
class TIndexDefs;

enum class TServerTable : int {
  Config, ProjectUsers, AccessTimes, Users, Folders, Projects, UserSessions, UserTasks, Briefcase, ProjectItems,
  // Per project:
  Nav, Tours, Bookmarks, Resources, Snippets, BannedUrls, ProjectChats, Forums,
  Count
};

// Fills empty definition lists with the table's fields and indexes.
using TSchemaProc = void (*)(TFieldDefs& fields, TIndexDefs& indexes);

struct TTableSpec {
  const char* FileName;
  int32_t Version;
  bool PerProject;
  TSchemaProc Schema;
};

const TTableSpec& TableSpec(TServerTable table);
inline bool IsProjectTable(TServerTable table) { return TableSpec(table).PerProject; }

// "<folder><project id><file name>".
std::string ProjectFilePath(const std::string& databaseFolder, int32_t projectId, const std::string& fileName);
// "<folder><project id>res/<file name>".
std::string ResourceFilePath(const std::string& databaseFolder, int32_t projectId, const std::string& fileName);
// The file of a table; the project id is used by project tables only.
std::string TablePath(const std::string& databaseFolder, TServerTable table, int32_t projectId = 0);

// The width of the "UserName" column of Users.dat, in bytes.
constexpr int kUserNameColumnBytes = 20;
