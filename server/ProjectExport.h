// Project export files ("kwx"): the container around a project body.
//
// Container, in file order:
//   1. the common 107-byte file header (core/FileHeader.h), version 120,
//      file type kFileTypeExport (kFileTypeJournal for a journal export);
//   2. the description: one string holding a versioned record of type 27
//      (TExportProjectInfo);
//   3. enciphered files only (description flag 0x01): two 24-byte check
//      blocks with the same plain content {u32 payload length, the 8-byte
//      check tag, u16 4, 10 zero bytes}, the first Blowfish-ECB under the
//      export key, the second under the password key;
//   4. the payload: a compressed stream (method 2) of the body; enciphered
//      files encipher it in place with Blowfish CBC under the export key,
//      the last chunk rounded up to 8 bytes.
//
// Body: a 38-byte section table {u16 38, nine int32 offsets: project,
// bookmarks, navigation entries, blocked URLs, snippets, resources, users,
// tours, forum posts; 0 = not written}, then the sections.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/ExportHead.h"
#include "core/Guid.h"
#include "core/Streams.h"
#include "core/records/ProjectRecords.h"

constexpr uint16_t kExportFormatVersion = 120;
constexpr uint16_t kExportSectionTableSize = 38;

// Request flags.
constexpr uint16_t efAllResources = 0x01;
constexpr uint16_t efDocumentResources = 0x02;
constexpr uint16_t efSnippets = 0x04;
constexpr uint16_t efEncipher = 0x08;
constexpr uint16_t efLoginInDescription = 0x10;
constexpr uint16_t efJournal = 0x20;
constexpr uint16_t efNoReExport = 0x40;
constexpr uint16_t efJournalMark = 0x80;

// Description flags: core/ExportHead.h.

// Project flag marking a copy that may not be exported again.
constexpr uint8_t pfNoExport = 0x40;

// The sections in table order.
enum TExportSection : int {
  esProject, esBookmarks, esNavigation, esBlockedUrls, esSnippets, esResources, esUsers, esTours, esForumPosts,
  esCount
};
using TExportOffsets = std::array<int32_t, esCount>;

struct TExportRequest {
  int32_t ProjectId = 0;
  double LastModified = 0;  // sections take rows changed at or after it (UTC)
  uint16_t Flags = 0;
  std::string AuthText;         // goes into the exported project record
  std::string Password;         // enciphering password
  std::string ImportUserName;   // journal exports only
  std::string ImportPassword;   // never written: no file carries a password
  int32_t UserId = 0;           // the exporting user
};

// The check block: core/ExportHead.h.
// Writes the table at the stream's position.
void WriteExportSectionTable(TStream& s, const TExportOffsets& offsets);
// Writes the container into `out` from its position: header stamped
// `created` (local days), the description, then `body` (from its start)
// compressed and, when info.ExportFlags has edEnciphered, enciphered. False
// with the thread's last error (an enciphered export with an empty password
// gives 7940).
bool WriteExportContainer(TStream& out, double created, const TExportProjectInfo& info, TStream& body,
                          const std::string& exportKey, const std::string& password);
