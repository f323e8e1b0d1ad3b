// The listing of a folder that the server shares, and the properties of one
// file being fetched from it.
//
// TServerSharedEntry (record type 519): Name, FindData (52 bytes: u32
// attributes (0x10 = folder), creation, last-access and last-write times as
// three 8-byte file times (100 ns units since 1601, UTC), 4 zero bytes, u32
// size high part, u32 size low part, 12 zero bytes), LargeIcon, SmallIcon
// (image data; empty when not asked for), EntryText3, EntryText4 (stored and
// streamed unchanged), TypeName.
//
// TServerSharedEntries (list type 520): u32 count, entries (type 519), then
// FolderPath. AddSorted keeps the entries in the order of SortMode (1 name,
// 2 size, 3 type name, 4 newest first): folders before files, ".." after
// everything, a new entry before the first equal one. It announces nothing.
//
// TSharedFileProps (record type 521): FilePath, FileSize u32, RequestId u32.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

constexpr uint32_t kFileAttributeFolder = 0x10;
enum : uint8_t { smName = 1, smSize = 2, smTypeName = 3, smDate = 4 };

using TFindData = std::array<uint8_t, 52>;

// A file time (UTC) as a local date-time.
double FileTimeToLocalDateTime(uint64_t fileTime);
// A UTC date-time as a file time.
uint64_t DateTimeToFileTime(double utc);

class TServerSharedEntry {
 public:
  static constexpr uint16_t Tag = rtSharedEntry;

  std::string Name;
  TFindData FindData{};
  std::string LargeIcon, SmallIcon;
  std::string EntryText3, EntryText4;
  std::string TypeName;

  uint32_t Attributes() const;
  bool IsFolder() const { return Attributes() & kFileAttributeFolder; }
  uint64_t Size() const;  // high and low parts
  uint64_t LastWriteTime() const;
  // Fills FindData from its parts (the zero bytes stay zero).
  void SetFindData(uint32_t attributes, uint64_t created, uint64_t accessed, uint64_t written, uint64_t size);

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TServerSharedEntry& other) { *this = other; }
  friend bool operator==(const TServerSharedEntry&, const TServerSharedEntry&) = default;
};

struct TSharedEntryKeys {
  using Key = std::string;  // the name
  static constexpr bool Sorted = false;
  static const Key& KeyOf(const TServerSharedEntry& entry) { return entry.Name; }
  static int Compare(const TServerSharedEntry& entry, const Key& name) { return entry.Name == name ? 0 : 1; }
  static bool Valid(const TServerSharedEntry&) { return true; }
};

class TServerSharedEntries : public TRecordCollection<TServerSharedEntry, TSharedEntryKeys> {
 public:
  TServerSharedEntries() : TRecordCollection(rtSharedListing, rtSharedEntry) {}

  uint8_t SortMode = smName;
  std::string FolderPath;

  TServerSharedEntry* AddSorted(std::unique_ptr<TServerSharedEntry> entry);

 protected:
  void WriteListHead(TStream&, uint16_t) const override {}
  void ReadListHead(TStream&, uint16_t) override {}
  void WriteListTail(TStream& s, uint16_t) const override { WriteStr(s, FolderPath); }
  void ReadListTail(TStream& s, uint16_t) override { ReadStr(s, FolderPath); }
  void ResetCounters() override {
    TRecordCollection::ResetCounters();
    FolderPath.clear();
  }

 private:
  int CompareListed(const TServerSharedEntry& listed, const TServerSharedEntry& added) const;
};

struct TSharedFileProps {
  static constexpr uint16_t Tag = rtSharedFileProps;
  std::string FilePath;
  uint32_t FileSize = 0;
  uint32_t RequestId = 0;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TSharedFileProps& other) { *this = other; }
  bool operator==(const TSharedFileProps&) const = default;
};
