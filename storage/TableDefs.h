// Field and index definitions of a table, and their two definition blobs.
//
// A record is its fields side by side in definition order without padding;
// each field's offset is kept in its definition. Limits: 20 fields, 10
// indexes, 20 key fields per index, names and field lists of at most 65535
// bytes. The blobs are versioned records of type 73 (fields) and 74
// (indexes); their strings are a u16 length and the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "storage/TableFormat.h"

// Data type codes of the fields.
enum TFieldType : uint8_t {
  ftUnknown = 0, ftString = 1, ftSmallint = 2, ftInteger = 3, ftWord = 4, ftBoolean = 5,
  ftFloat = 6, ftCurrency = 7, ftDate = 9, ftTime = 10, ftDateTime = 11, ftBytes = 12,
  ftVarBytes = 13, ftAutoInc = 14, ftBlob = 15, ftMemo = 16, ftGraphic = 17, ftFmtMemo = 18,
  ftGuid = 35,
};

constexpr uint16_t kFieldDefsTag = 73;
constexpr uint16_t kIndexDefsTag = 74;

// Index options: the primary index mark is only kept; 0x08 makes text
// comparisons of the index case-insensitive.
constexpr uint8_t ixPrimary = 0x01;
constexpr uint8_t ixCaseInsensitive = 0x08;

// Bytes a field of this type and declared size takes in a record; 0 for the
// types that store nothing.
int FieldBytes(uint8_t type, int32_t size);
bool IsBlobType(uint8_t type);

struct TFieldDef {
  std::string Name;
  uint8_t DataType = 0;
  uint8_t Flag = 0;   // the schema's own flag, kept and not interpreted
  int32_t Size = 0;   // declared size of string, bytes and varbytes fields
  int32_t Offset = 0; // position in the record
};

class TFieldDefs {
 public:
  // Appends an empty definition; null when all 20 are in use.
  TFieldDef* Add();
  TFieldDef* Add(const std::string& name, uint8_t type, int32_t size = 0, uint8_t flag = 0);
  TFieldDef* GetItem(int i);
  const TFieldDef* GetItem(int i) const;
  int Count() const { return count_; }
  // Field number of a name, compared case-insensitively; -1 when absent.
  int IndexOf(const std::string& name) const;
  void Clear();
  void Assign(const TFieldDefs& other) { *this = other; }

  int32_t SchemaVersion = 0;

  // Gives each field its offset and returns the record size.
  int32_t CalcRecordLayout();
  // The stored record size that the offsets imply (the largest field end).
  int32_t LayoutEnd() const;

  void Write(TStream& s) const;
  void Read(TStream& s);  // throws EStreamError on short or impossible data

 private:
  std::array<TFieldDef, table::kMaxFields> items_{};
  int count_ = 0;
};

struct TIndexDef {
  std::string Name;
  std::string Fields;  // field names separated by ";"
  uint8_t Options = 0;
  uint8_t KeyCount = 0;
  std::array<uint8_t, table::kMaxKeyFields> KeyFields{};
};

class TIndexDefs {
 public:
  TIndexDef* Add();
  TIndexDef* Add(const std::string& name, const std::string& fields, uint8_t options = 0);
  TIndexDef* GetItem(int i);
  const TIndexDef* GetItem(int i) const;
  int Count() const { return count_; }
  void Clear();
  void Assign(const TIndexDefs& other) { *this = other; }

  // Turns every index's field list into its key field numbers.
  void ResolveIndexFields(const TFieldDefs& fields);

  void Write(TStream& s) const;
  void Read(TStream& s, int fieldCount);  // throws EStreamError on bad data

 private:
  std::array<TIndexDef, table::kMaxIndexes> items_{};
  int count_ = 0;
};

// Field numbers of a ";"-separated list of names; unknown names are skipped,
// at most 20 are kept.
std::vector<int> ParseFieldList(const TFieldDefs& fields, const std::string& text);

void WriteStr16(TStream& s, const std::string& text);
std::string ReadStr16(TStream& s);

// The two definition blobs as versioned records.
bool SaveFieldDefs(const TFieldDefs& defs, std::string& blob);
bool SaveIndexDefs(const TIndexDefs& defs, std::string& blob);
bool LoadFieldDefs(const std::string& blob, TFieldDefs& defs);
bool LoadIndexDefs(const std::string& blob, int fieldCount, TIndexDefs& defs);
