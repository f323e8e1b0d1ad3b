// Reading project export files ("kwx") and journal export files ("kwz"):
// the container (header, description, check blocks, enciphered and
// compressed payload) and the import request that carries one in.
//
// The container reader works on any stream and needs no server, so that the
// import, the tests and the fuzzers share it. The body of a project file
// becomes a new project through TBrowserServer::ReadProjectBody
// (ImportSections.cpp); a journal file goes to the briefcase journal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/FileHeader.h"
#include "core/Streams.h"
#include "core/records/ProjectRecords.h"
#include "server/ProjectExport.h"

// Request flags of an import.
constexpr uint16_t ifBriefcase = 0x01;         // into the importing user's briefcase
constexpr uint16_t ifJournal = 0x02;           // the file is a journal export
constexpr uint16_t ifLoginFromRequest = 0x04;  // the journal's login comes from the request
constexpr uint16_t ifExternalUser = 0x08;      // replay as an external user (administrators only)

// Body versions that gate sections.
constexpr uint16_t kImportUsersSinceVersion = 26;     // 25 and below: no users section
constexpr uint16_t kImportTableSinceVersion = 36;     // the full section table
constexpr uint16_t kImportSnippetsAboveVersion = 24;  // 24 and below: no snippets
constexpr uint16_t kImportToursAboveVersion = 61;
constexpr uint16_t kImportForumAboveVersion = 114;
constexpr uint16_t kImportDescriptionAboveVersion = kExportDescriptionAboveVersion;

struct TImportProjectRequest {
  int32_t FolderId = 0;  // the target folder
  int32_t UserId = 0;    // the importing user (0: none, as at first run)
  std::string Title, Description;  // replace the file's when not empty
  std::vector<int32_t> Groups;     // workgroups that receive the template rights
  std::string Password;            // the enciphering password
  uint16_t Flags = 0;              // if*
  // Journal files: the login the replay acts as. Protected project files
  // (description flag 0x02): the exporting user's name and password.
  std::string ImportUserName, ImportPassword;
  std::string FileName;
};

// What the container held.
struct TImportContainer {
  TFileHeader Header;
  TExportProjectInfo Info;  // empty for files of version 48 and below
  int64_t CompressedSize = 0;
};

// Reads the container at the stream's position and expands its payload into
// `body` (from its position). `scratch` takes the deciphered payload of an
// enciphered file (the source is never written). At most `maxBody` bytes
// are expanded. False with the thread's last error: the header reader's
// errors, 2101 for a wrong password or damaged check blocks, 7960 for a
// damaged file.
bool ReadExportContainer(TStream& in, bool journal, const std::string& exportKey, const std::string& password,
                         TStream& scratch, TStream& body, TImportContainer& container,
                         uint64_t maxBody = UINT64_MAX);

// The section offsets of a body by its version (the users offset and the
// project's position for older bodies). False when the table is short.
struct TImportSections {
  TExportOffsets Offsets{};
  int64_t ProjectAt = 0;  // where the project record begins
};
bool ReadImportSections(TStream& body, uint16_t version, TImportSections& sections);

// A group list of the request (int32 ids, 4 bytes each).
std::vector<int32_t> UnpackGroupIds(const std::string& bytes);

// Sets the thread's error to "import file damaged" naming `what`; false.
bool ImportFileDamaged(const std::string& what);
