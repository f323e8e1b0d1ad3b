/*
 * Holds a table's field and index definitions in fixed arrays and moves them to and from streams
 * and the two definition blobs. Field offsets come either from CalcRecordLayout, once the fields
 * are added, or from stored data through Read. Indexes name their fields as text, and
 * ResolveIndexFields looks those names up in a TFieldDefs, so the fields must be complete first.
 * It must also run before TIndexDefs::Write, which stores the resolved key numbers. Loading goes
 * in the same order, because index data is checked against the field count.
 */
#include "storage/TableDefs.h"

#include "core/TextCase.h"
#include "core/VersionedRecord.h"

// Strings and varbytes take two bytes more than declared: an ftString of size 10 takes 12, an
// ftBytes of size 10 takes 10. The size argument is ignored for the other types.
int FieldBytes(uint8_t type, int32_t size) {
  switch (type) {
    case ftString: return size + 2;
    case ftSmallint: case ftWord: return 2;
    case ftInteger: case ftAutoInc: return 4;
    case ftBoolean: return 1;
    case ftFloat: case ftCurrency: case ftDate: case ftTime: case ftDateTime: return 8;
    case ftBytes: return size;
    case ftVarBytes: return size + 2;
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: return 8;
    case ftGuid: return 16;
    default: return 0;
  }
}

// Relies on the blob codes being contiguous, 15 to 18; a new type code in that range would count
// as a blob.
bool IsBlobType(uint8_t type) { return type >= ftBlob && type <= ftFmtMemo; }

TFieldDef* TFieldDefs::Add() {
  if (count_ >= table::kMaxFields) return nullptr;
  // Clear only resets the count, so the slot may still hold an old definition and is emptied
  // before reuse.
  items_[count_] = TFieldDef{};
  return &items_[count_++];
}

TFieldDef* TFieldDefs::Add(const std::string& name, uint8_t type, int32_t size, uint8_t flag) {
  TFieldDef* def = Add();
  if (def) {
    def->Name = name;
    def->DataType = type;
    def->Size = size;
    def->Flag = flag;
  }
  return def;
}

TFieldDef* TFieldDefs::GetItem(int i) { return i >= 0 && i < count_ ? &items_[i] : nullptr; }
const TFieldDef* TFieldDefs::GetItem(int i) const { return i >= 0 && i < count_ ? &items_[i] : nullptr; }

// With duplicate names the lowest field number wins, since Add does not check for duplicates.
int TFieldDefs::IndexOf(const std::string& name) const {
  for (int i = 0; i < count_; ++i)
    if (SameText(items_[i].Name, name)) return i;
  return -1;
}

void TFieldDefs::Clear() {
  count_ = 0;
  SchemaVersion = 0;
}

// Each field starts where the one before it ends. An ftInteger, an ftString of size 10 and an
// ftBoolean get offsets 0, 4 and 16, and the result is 17.
int32_t TFieldDefs::CalcRecordLayout() {
  int32_t offset = 0;
  for (int i = 0; i < count_; ++i) {
    items_[i].Offset = offset;
    offset += FieldBytes(items_[i].DataType, items_[i].Size);
  }
  return offset;
}

// Works from the stored offsets instead of recomputing them, so it also covers layouts with gaps
// or another order; without fields it is 0.
int32_t TFieldDefs::LayoutEnd() const {
  int32_t end = 0;
  for (int i = 0; i < count_; ++i)
    end = std::max(end, items_[i].Offset + FieldBytes(items_[i].DataType, items_[i].Size));
  return end;
}

// The order and widths written here must match Read exactly, as nothing in the stream marks where
// a field begins.
void TFieldDefs::Write(TStream& s) const {
  WriteU32(s, static_cast<uint32_t>(count_));
  for (int i = 0; i < count_; ++i) {
    const TFieldDef& f = items_[i];
    WriteStr16(s, f.Name);
    WriteU8(s, f.DataType);
    WriteU8(s, f.Flag);
    WriteI32(s, f.Size);
    WriteI32(s, f.Offset);
  }
  WriteI32(s, SchemaVersion);
}

void TFieldDefs::Read(TStream& s) {
  Clear();
  uint32_t count = ReadU32(s);
  // Bounding the count first guarantees that Add below has a free slot and does not return null.
  if (count > static_cast<uint32_t>(table::kMaxFields)) throw EStreamError("Too many fields");
  for (uint32_t i = 0; i < count; ++i) {
    TFieldDef* f = Add();
    f->Name = ReadStr16(s);
    f->DataType = ReadU8(s);
    f->Flag = ReadU8(s);
    f->Size = ReadI32(s);
    f->Offset = ReadI32(s);
    // A size or offset beyond one block cannot describe a record field.
    if (f->Size < 0 || f->Size > table::kBlockPayload || f->Offset < 0 || f->Offset > table::kBlockPayload)
      throw EStreamError("Invalid field definition");
  }
  // The version comes last and is optional: data that ends after the fields loads with version 0.
  SchemaVersion = s.Remaining() >= 4 ? ReadI32(s) : 0;
}

TIndexDef* TIndexDefs::Add() {
  if (count_ >= table::kMaxIndexes) return nullptr;
  items_[count_] = TIndexDef{};
  return &items_[count_++];
}

TIndexDef* TIndexDefs::Add(const std::string& name, const std::string& fields, uint8_t options) {
  TIndexDef* def = Add();
  if (def) {
    def->Name = name;
    def->Fields = fields;
    def->Options = options;
  }
  return def;
}

TIndexDef* TIndexDefs::GetItem(int i) { return i >= 0 && i < count_ ? &items_[i] : nullptr; }
const TIndexDef* TIndexDefs::GetItem(int i) const { return i >= 0 && i < count_ ? &items_[i] : nullptr; }

void TIndexDefs::Clear() { count_ = 0; }

// Run this again after the fields change, as the key numbers are positions in that list. With
// fields ID, Name, City, the list "City;ID" gives KeyCount 2 and key fields 2, 0. Unknown names
// are dropped, so KeyCount can be lower than the number of names.
void TIndexDefs::ResolveIndexFields(const TFieldDefs& fields) {
  for (int i = 0; i < count_; ++i) {
    std::vector<int> numbers = ParseFieldList(fields, items_[i].Fields);
    items_[i].KeyCount = static_cast<uint8_t>(numbers.size());
    // Clears numbers left by an earlier resolve that had more keys.
    items_[i].KeyFields.fill(0);
    for (size_t k = 0; k < numbers.size(); ++k) items_[i].KeyFields[k] = static_cast<uint8_t>(numbers[k]);
  }
}

void TIndexDefs::Write(TStream& s) const {
  WriteU32(s, static_cast<uint32_t>(count_));
  for (int i = 0; i < count_; ++i) {
    const TIndexDef& x = items_[i];
    WriteStr16(s, x.Name);
    WriteStr16(s, x.Fields);
    WriteU8(s, x.Options);
    WriteU8(s, x.KeyCount);
    for (int k = 0; k < x.KeyCount; ++k) WriteU8(s, x.KeyFields[k]);
  }
}

void TIndexDefs::Read(TStream& s, int fieldCount) {
  Clear();
  uint32_t count = ReadU32(s);
  if (count > static_cast<uint32_t>(table::kMaxIndexes)) throw EStreamError("Too many indexes");
  for (uint32_t i = 0; i < count; ++i) {
    TIndexDef* x = Add();
    x->Name = ReadStr16(s);
    x->Fields = ReadStr16(s);
    x->Options = ReadU8(s);
    x->KeyCount = ReadU8(s);
    // Must precede the loop, because KeyFields has room for just kMaxKeyFields numbers.
    if (x->KeyCount > table::kMaxKeyFields) throw EStreamError("Too many key fields");
    for (int k = 0; k < x->KeyCount; ++k) {
      x->KeyFields[k] = ReadU8(s);
      if (x->KeyFields[k] >= fieldCount) throw EStreamError("Invalid key field");
    }
  }
}

std::vector<int> ParseFieldList(const TFieldDefs& fields, const std::string& text) {
  std::vector<int> numbers;
  size_t start = 0;
  // The "<=" admits one last empty segment after a trailing ";", which adds nothing. Then start
  // passes the end of the text and the loop stops.
  while (start <= text.size() && numbers.size() < static_cast<size_t>(table::kMaxKeyFields)) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    size_t b = start, e = end;
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    // Blanks around a name are trimmed and empty segments skipped, so " ID ; ;Name" looks up "ID"
    // and "Name". Repeated names are kept as repeated numbers.
    if (e > b) {
      int n = fields.IndexOf(text.substr(b, e - b));
      if (n >= 0) numbers.push_back(n);
    }
    start = end + 1;
  }
  return numbers;
}

void WriteStr16(TStream& s, const std::string& text) {
  // Longer text is cut to 65535 bytes without an error, so that the length fits its u16.
  size_t n = std::min<size_t>(text.size(), 0xFFFF);
  WriteU16(s, static_cast<uint16_t>(n));
  WriteBuffer(s, text.data(), n);
}

std::string ReadStr16(TStream& s) {
  uint16_t n = ReadU16(s);
  // Checked before the string is allocated and filled.
  if (n > s.Remaining()) throw EStreamError("String longer than the data");
  std::string text(n, '\0');
  ReadBuffer(s, text.data(), n);
  return text;
}

bool SaveFieldDefs(const TFieldDefs& defs, std::string& blob) {
  return SaveBlockToStr(kRecordVersion, kFieldDefsTag, [&](TStream& s, uint16_t) { defs.Write(s); }, blob);
}

bool SaveIndexDefs(const TIndexDefs& defs, std::string& blob) {
  return SaveBlockToStr(kRecordVersion, kIndexDefsTag, [&](TStream& s, uint16_t) { defs.Write(s); }, blob);
}

// Read clears defs and fills it in place, so a load that fails partway can leave it with some of
// the fields.
bool LoadFieldDefs(const std::string& blob, TFieldDefs& defs) {
  return LoadBlockFromStr(blob, kFieldDefsTag, [&](TStream& s, uint16_t) { defs.Read(s); });
}

// fieldCount is the number of fields the key numbers may refer to, so the field definitions are
// loaded first.
bool LoadIndexDefs(const std::string& blob, int fieldCount, TIndexDefs& defs) {
  return LoadBlockFromStr(blob, kIndexDefsTag, [&](TStream& s, uint16_t) { defs.Read(s, fieldCount); });
}
