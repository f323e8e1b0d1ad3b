// The head of a project export file ("kwx") or a briefcase change file
// ("kwz"): the common file header, the description record and, in
// enciphered files, the two check blocks that prove a password. The import
// wizard reads only this; the server's import reads it first and then the
// payload that follows (server/ProjectImport.h). Both go through this one
// reader, so a file the wizard accepts is read the same way by the server.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/FileHeader.h"
#include "core/Streams.h"
#include "core/records/ProjectRecords.h"

// The built-in key of enciphered export files, encrypted pages and
// encrypted resources. The machine setting "ExportKeyText" replaces it for
// server and client alike; copies that exchange such files need the same.
inline constexpr char kDefaultExportKeyText[] = "Duvedivadu Dizav Irizozedever, copr 1994";
// The machine setting, or the default when it is missing or no valid key
// (Blowfish takes 8 to 65 bytes).
std::string ReadExportKeyText();

constexpr size_t kExportCheckBlockSize = 24;
// Proves that a check block was deciphered with the right key.
inline constexpr char kExportCheckTag[] = "CvXchkOK";
// Check blocks of export files and encrypted resources are always of the
// password mode.
constexpr uint16_t kCheckBlockPasswordMode = 4;

// The 24 plain bytes of a check block: u32 length (little-endian), the
// tag, u16 key mode, ten zero bytes.
std::string ExportCheckBlock(uint32_t length, uint16_t keyMode = kCheckBlockPasswordMode);

// The highest version an older (signature) header may carry.
constexpr uint16_t kExportHeaderHighestLegacy = 120;
// Files of this header version and below carry no description.
constexpr uint16_t kExportDescriptionAboveVersion = 48;

// Description flags (TExportProjectInfo::ExportFlags).
constexpr uint32_t edEnciphered = 0x01;  // check blocks follow the description
constexpr uint32_t edLogin = 0x02;       // protected by the exporting user's name and password
constexpr uint32_t edJournal = 0x04;     // a change file
constexpr uint32_t edNoReExport = 0x08;  // may only go into a briefcase
constexpr uint32_t edJournalMark = 0x10; // change files: do not act as the named import user

// Errors of the head (thread's last error). The file header's own are
// 2040-2043 (core/FileHeader.h).
constexpr uint16_t kExportHeadDamaged = 7960;  // what is wrong
inline constexpr const char* kExportHeadDamagedText = "The export file is damaged (%s)";
constexpr uint16_t kExportHeadBadPassword = 2101;
inline constexpr const char* kExportHeadBadPasswordText = "Invalid password.  See the person who exported this project";

enum class TExportKind { Export, Journal, Either };

struct TExportHead {
  TFileHeader Header;
  bool Journal = false;         // the header names a change file
  bool HasDescription = false;  // header version above 48
  TExportProjectInfo Info;      // empty without a description
  std::array<std::string, 2> CheckBlocks;  // enciphered files only, 24 bytes each
};

// Reads the head at the stream's position; the stream then stands at the
// payload. `kind` Either tries an export header first, then a change file's.
// False with the thread's last error; never reads past the stream's end.
bool ReadExportHead(TStream& in, TExportKind kind, TExportHead& head);

// The password repeated until longer than 7 characters, cut to 65; empty
// for an empty password (which makes no valid key).
std::string ExportPasswordKey(const std::string& password);

// True when `password` deciphers the head's check blocks (an enciphered
// file's); `payloadLength` then holds the enciphered payload's length.
// False with 2101 otherwise.
bool CheckExportPassword(const TExportHead& head, const std::string& exportKey, const std::string& password,
                         uint32_t* payloadLength = nullptr);

// The head of the file at `path` (either kind), for a reader that shows it:
// any failure, from opening to a damaged description, is 5112 "Unable to
// open file '%s' (%s)" with the path and the reason.
constexpr uint16_t kExportHeadUnreadable = 5112;
inline constexpr const char* kExportHeadUnreadableText = "Unable to open file '%s' (%s)";
bool ReadExportHeadFile(const std::string& path, TExportHead& head);
