// The common header at the start of every data file the program writes for
// itself or another copy of itself (backups, project exports, briefcase
// change files, resource files, client cache files). 107 bytes, little-endian:
//
//   0   16  magic GUID {F25FFA20-449E-4958-827F-42792C1864BA}
//   16  16  file-type GUID, given by the writer
//   32  16  product GUID (kProductGuid)
//   48  16  second identifier (kProductSecondId), never examined on reading
//   64  20  product name: length byte, then up to 19 bytes (written 19, full)
//   84  11  reserved, zero
//   95   2  u16 format version (readers refuse above 300)
//   97   1  reserved, zero
//   98   1  u8 flags
//   99   8  creation time, local: f64 days since 30 December 1899
//
// The file's data follows at byte 107. Older files begin with a signature
// text instead (no length prefix) and 12 bytes: u16 version, one ignored byte,
// u8 flags, f64 creation time; the check still recognises them.
//
// Errors (thread's last error): 2040 other product, 2041 later version,
// 2042 wrong file type, 2043 not written by this program.
#pragma once

#include <cstdint>
#include <string>

#include "core/Guid.h"
#include "core/Streams.h"

constexpr size_t kFileHeaderSize = 107;
constexpr uint16_t kMaxFileHeaderVersion = 300;
constexpr size_t kFileHeaderNameMax = 19;
constexpr size_t kLegacyHeaderTail = 12;

// Options of CheckFileHeader.
constexpr uint8_t fhoAnyProduct = 1;  // accept files written by another product

inline constexpr TGuid kFileHeaderMagic{0xF25FFA20, 0x449E, 0x4958, {0x82, 0x7F, 0x42, 0x79, 0x2C, 0x18, 0x64, 0xBA}};

// File types and the signatures of their older headers (each ends in 0x1A).
inline constexpr TGuid kFileTypeExport{0x3B3E63F9, 0x54BE, 0x4079, {0x8F, 0x3E, 0x4E, 0xE6, 0xE9, 0x98, 0xA6, 0x0E}};
inline constexpr TGuid kFileTypeJournal{0xE826E274, 0x16AF, 0x4DC7, {0xA2, 0x3A, 0x5A, 0xB9, 0xD5, 0x4F, 0x76, 0xA7}};
inline constexpr TGuid kFileTypeBackup{0xA4876902, 0xF14D, 0x412B, {0xBC, 0x2D, 0x34, 0x37, 0xD0, 0x83, 0x88, 0x5D}};
inline constexpr TGuid kFileTypeResource{0x7673C488, 0xFCE5, 0x4E60, {0x8F, 0x2F, 0xFA, 0x8E, 0x17, 0xDB, 0xD4, 0x1E}};
inline constexpr TGuid kFileTypeEncryptedResource{0x9DDCF882, 0x9CDA, 0x4ADA, {0x9B, 0xFC, 0x05, 0x40, 0x12, 0x98, 0xDC, 0x42}};

inline constexpr char kExportSignature[] = "Halvorquint Vendimar Export File\x1A";
inline constexpr char kJournalSignature[] = "Halvorquint Vendimar Journal File\x1A";
inline constexpr char kResourceSignature[] = "Halvorquint Vendimar Resource File\x1A";

struct TFileHeader {
  TGuid Magic;
  TGuid FileType;
  TGuid Product;
  TGuid SecondId;
  std::string ProductName;  // at most 19 bytes
  uint16_t Version = 0;
  uint8_t Flags = 0;
  double Created = 0;  // local time, days since 30 December 1899
};

// Writes the 107 bytes in one write at the stream's position, stamped with
// the current local time. A stream that takes fewer bytes throws EStreamError.
void WriteFileHeader(TStream& s, const TGuid& fileType, uint16_t version, uint8_t flags);
// The same with an explicit creation time.
void WriteFileHeaderAt(TStream& s, const TGuid& fileType, uint16_t version, uint8_t flags,
                       double created);

// True when the stream holds an acceptable header; `header` then holds it (an
// older header synthesised in the new layout) and the stream stands after it.
// False sets the thread's last error; the stream's position is then undefined.
// Reads never go past the bytes that remain: a stream shorter than 107 bytes
// is treated as a possible older header.
bool CheckFileHeader(TStream& s, const std::string& legacySignature, const TGuid& expectedType,
                     uint16_t highestLegacyVersion, TFileHeader& header, uint8_t options = 0);

// The 107 bytes of a header record (reserved bytes zero).
std::string FileHeaderToBytes(const TFileHeader& header);
