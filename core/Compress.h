// Compressed streams and the file archive TCompressFiles.
//
// Compressed stream, written at the destination's position:
//   u8     method   0 stored, 2 implode (binary literals, 1024-byte dictionary)
//   int32  length   bytes that follow
//   bytes  data     the source bytes, or the imploded bytes
// The uncompressed size is not stored.
//
// Archive: from its start to the stream's end, entries one after another;
// each entry is a versioned record (type 515, payload TCompressedFileEntry)
// followed directly by one compressed stream holding the file's bytes.
// Entry names are relative to the archive's base folder and separate their
// folders with "\" in the file; on disk they become "/" paths, and a name
// that would leave the base folder is refused. All offsets and lengths are
// 32-bit fields: anything larger fails rather than writing a corrupt archive.
//
// Errors (thread's last error, result false): 2001 unable to expand all,
// 2002 invalid compression type, 2003 unable to compress all, 2004/2005
// implode/explode failed (codec number), 2006 invalid type when expanding,
// 2007 an archive entry whose data lies outside the archive, 2008 file not
// opened, 2009 a size past the 32-bit fields, 2010 file not created, 2011
// folder not created.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/PKWare.h"
#include "core/Streams.h"

constexpr uint8_t kCompressStored = 0;
constexpr uint8_t kCompressImplode = 2;

// Writes a compressed stream of the source's bytes from its position to its end.
bool CompressStream(uint8_t method, TStream& source, TStream& destination, void* sender = nullptr,
                    const TCompressProgress& progress = {});
// Reads one compressed stream at the source's position into the destination,
// writing at most `maxOutput` bytes; the source is left after the record.
bool ExpandStream(TStream& source, TStream& destination, void* sender = nullptr,
                  const TCompressProgress& progress = {}, uint64_t maxOutput = UINT64_MAX);

// Windows file attribute bits kept in entries.
constexpr int32_t kFileAttrReadOnly = 0x01;
constexpr int32_t kFileAttrArchive = 0x20;

struct TCompressedFileEntry {
  static constexpr uint16_t kRecordType = 515;

  int32_t CompressedSize = 0;  // from DataOffset to the end of the compressed stream
  int32_t DataOffset = 0;      // stream position of the compressed stream
  std::string Name;            // relative, folders separated by "\"
  int32_t Attributes = 0;
  uint64_t CreationTime = 0;   // 100 ns units since 1 January 1601
  uint64_t LastAccessTime = 0;
  uint64_t LastWriteTime = 0;
  int64_t Size = 0;            // the file's size in bytes

  // The payload alone; throw EStreamError when short (the record routines
  // catch it).
  void SaveToStream(TStream& s) const;
  void LoadFromStream(TStream& s);
};

class TCompressFiles {
 public:
  TCompressFiles() = default;
  ~TCompressFiles() { Close(); }
  TCompressFiles(const TCompressFiles&) = delete;
  TCompressFiles& operator=(const TCompressFiles&) = delete;

  // Closes, takes the stream (not owned) and reads the directory from its
  // position to its end. A record that does not load ends the directory; an
  // entry whose data lies outside the archive ends it with error 2007 and a
  // false result (the entries before it stay).
  bool Open(TStream& stream);
  void Close();

  int Count() const { return static_cast<int>(entries_.size()); }
  const TCompressedFileEntry* Items(int index) const;

  // Appends the file BaseFolder/name (imploded or stored); on failure the
  // archive is cut back to its size before the call.
  bool AddFile(const std::string& name, bool compress);
  // Writes the entry to BaseFolder + its name; `displayName` names it in errors.
  bool ExtractFile(int index, const std::string& displayName);

  std::string BaseFolder;

 private:
  bool AddFileTo(const std::string& name, bool compress, int64_t start);

  TStream* stream_ = nullptr;
  std::vector<std::unique_ptr<TCompressedFileEntry>> entries_;
};

// The "/" path of an entry name below `base`; false when the name is empty,
// absolute, drive-like or climbs out with "..".
bool EntryNameToPath(const std::string& base, const std::string& name, std::string& path);
