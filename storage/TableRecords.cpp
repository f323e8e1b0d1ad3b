// TDWTable: record chunks, blob and array pieces, the arrays' file form,
// field values and record comparison.
//
// A record is one chunk of recsize bytes (rounded up to 4, at least 4) in a
// block of the data chain. A blob value or an index array is a list of
// pieces {int32 next, u16 size, data} in blocks of the blob or index chain;
// its length is known from elsewhere (the record field, the header slot),
// and every walk along pieces is bounded by that length and checked against
// the file before a byte is trusted.
#include <fmt/printf.h>

#include <algorithm>
#include <cmath>

#include "core/ErrorRec.h"
#include "core/TextCase.h"
#include "core/debug.h"
#include "storage/odwtable.h"

using namespace table;

namespace {

int ChunkSize(int32_t recSize) { return RoundUp4(recSize < 4 ? 4 : recSize); }

// Header offset of the size of array `a`: 0 master, 1..10 i2m, 11..20 m2i.
int ArraySlot(int a) {
  if (a == 0) return hdr::MasterSize;
  if (a <= kMaxIndexes) return hdr::I2M + 8 * (a - 1);
  return hdr::M2I + 8 * (a - 1 - kMaxIndexes);
}

int Sign(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int CompareBytes(const uint8_t* a, size_t la, const uint8_t* b, size_t lb) {
  int c = std::memcmp(a, b, std::min(la, lb));
  if (c) return c;
  return la < lb ? -1 : la > lb ? 1 : 0;
}

// Case-insensitive text order: the upper-cased forms compared bytewise. The
// ASCII prefix is compared here; from the first non-ASCII byte on, the rest
// goes through the shared helper (a UTF-8 sequence starts there, so the
// rest upper-cases exactly as in the whole text).
int CompareTextNoCase(const uint8_t* a, size_t la, const uint8_t* b, size_t lb) {
  size_t n = std::min(la, lb);
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = a[i], y = b[i];
    if ((x | y) >= 0x80)
      return CompareText(std::string_view(reinterpret_cast<const char*>(a + i), la - i),
                         std::string_view(reinterpret_cast<const char*>(b + i), lb - i));
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x < y ? -1 : 1;
  }
  return la < lb ? -1 : la > lb ? 1 : 0;
}

template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace

// ---------------------------------------------------------------------------
// Records.

bool TDWTable::CheckRecordAddress(int32_t address) const {
  int32_t block;
  int offset;
  SplitAddress(address, block, offset);
  return address > 0 && block >= 1 && block < cache_.NumBlocks() && offset >= kBlockHeaderSize &&
         offset + ChunkSize(HGet(hdr::RecSize)) <= kBlockSize;
}

TCacheEntry* TDWTable::LockRecord(int32_t address, int& offset) {
  if (!CheckRecordAddress(address)) {
    Damaged(fmt::sprintf("record address %d", address));
    return nullptr;
  }
  int32_t block;
  SplitAddress(address, block, offset);
  return LockBlock(block);
}

bool TDWTable::WriteRecord(TRecordBuffer& buffer) {
  int size = ChunkSize(HGet(hdr::RecSize));
  TCacheEntry* e = nullptr;
  int offset = 0;
  TFreeListDamage damage;
  if (int32_t head = HGet(hdr::Data + hdr::ChainFirst); head != 0) {
    if (!(e = LockBlock(head))) return false;
    TWriteLog log(cache_, e);
    offset = AllocInBlock(e->Image, size, &damage, &log);
    TraceFreeListDamage(false, e->Block, damage);
  }
  // A block taken from the spare chain may still hold chunks that an
  // emptied table left behind; then the next one is taken. A new block
  // always has room, so the spare blocks and one more are enough.
  for (int32_t budget = HGet(hdr::Spare + hdr::ChainNum) + 1; offset == 0; --budget) {
    if (e) UnlockBlock(e);
    e = nullptr;
    if (budget <= 0) return Damaged("no block can hold a record");
    if (!(e = AllocChainBlock(hdr::Data))) return false;
    TWriteLog log(cache_, e);
    offset = AllocInBlock(e->Image, size, &damage, &log);
    TraceFreeListDamage(false, e->Block, damage);
  }
  cache_.TouchRange(e, offset, HGet(hdr::RecSize));
  std::memcpy(e->Image + offset, buffer.Data.data(), HGet(hdr::RecSize));
  buffer.Address = MakeAddress(e->Block, offset);
  bool ok = true;
  if (Ld16(e->Image + blk::FreeSpace) < size) ok = MoveBlockToTail(hdr::Data, e);
  UnlockBlock(e);
  return ok;
}

bool TDWTable::FreeRecord(int32_t address) {
  int offset;
  TCacheEntry* e = LockRecord(address, offset);
  if (!e) return false;
  TFreeListDamage damage;
  TWriteLog log(cache_, e);
  bool ok = FreeInBlock(e->Image, offset, ChunkSize(HGet(hdr::RecSize)), &damage, &log);
  TraceFreeListDamage(true, e->Block, damage);
  // A chunk the free list refuses stays allocated: a leak, never a double use.
  if (ok) ok = ReleaseChunkBlock(hdr::Data, e);
  else ok = true;
  UnlockBlock(e);
  return ok;
}

bool TDWTable::ReadRecord(int32_t address, TRecordBuffer& buffer) {
  buffer.HasBlob = 0;
  int offset;
  TCacheEntry* e = LockRecord(address, offset);
  if (!e) return false;
  std::memcpy(buffer.Data.data(), e->Image + offset, HGet(hdr::RecSize));
  UnlockBlock(e);
  buffer.Address = address;
  return true;
}

void TDWTable::ClearRecord(TRecordBuffer& buffer) {
  buffer.Data.assign(block0_ ? HGet(hdr::RecSize) : 0, 0);
  buffer.HasBlob = 0;
  buffer.Address = 0;
  buffer.Slot = kNoSlot;
}

// ---------------------------------------------------------------------------
// Pieces of blobs and arrays.

bool TDWTable::WriteBlob(int chain, const char* bytes, int32_t length, int32_t& address) {
  address = 0;
  int32_t previous = 0;  // address of the piece whose next is still to set
  for (int32_t done = 0; done < length;) {
    TCacheEntry* e = nullptr;
    int offset = 0, taken = 0;
    TFreeListDamage damage;
    if (int32_t head = HGet(chain + hdr::ChainFirst); head != 0) {
      if (!(e = LockBlock(head))) return false;
      TWriteLog log(cache_, e);
      offset = AllocPieceInBlock(e->Image, length - done, taken, &damage, &log);
      TraceFreeListDamage(false, e->Block, damage);
    }
    for (int32_t budget = HGet(hdr::Spare + hdr::ChainNum) + 1; offset == 0; --budget) {
      if (e) UnlockBlock(e);
      e = nullptr;
      if (budget <= 0) return Damaged("no block can hold a piece");
      if (!(e = AllocChainBlock(chain))) return false;
      TWriteLog log(cache_, e);
      offset = AllocPieceInBlock(e->Image, length - done, taken, &damage, &log);
      TraceFreeListDamage(false, e->Block, damage);
    }
    cache_.TouchRange(e, offset, taken);
    int32_t piece = MakeAddress(e->Block, offset);
    int32_t count = std::min<int32_t>(taken - kPieceHead, length - done);
    St32(e->Image + offset, 0);
    St16(e->Image + offset + 4, static_cast<uint16_t>(taken));
    std::memcpy(e->Image + offset + kPieceHead, bytes + done, count);
    done += count;
    bool ok = true;
    if (Ld16(e->Image + blk::FreeSpace) <= kSmallBlobFree) ok = MoveBlockToTail(chain, e);
    UnlockBlock(e);
    if (!ok) return false;
    if (previous == 0) {
      address = piece;
    } else {
      int32_t block;
      int at;
      SplitAddress(previous, block, at);
      if (!SetLink(block, at, piece)) return false;
    }
    previous = piece;
  }
  return true;
}

template <typename Visit>
bool TDWTable::WalkPieces(int32_t address, int32_t length, Visit visit) {
  for (int32_t done = 0; done < length;) {
    int32_t block;
    int offset;
    SplitAddress(address, block, offset);
    if (address <= 0 || block < 1 || offset < kBlockHeaderSize || offset > kBlockSize - kPieceHead - 1)
      return Damaged(fmt::sprintf("piece address %d", address));
    TCacheEntry* e = LockBlock(block);
    if (!e) return false;
    int32_t next = Ld32(e->Image + offset);
    int size = Ld16(e->Image + offset + 4);
    if (size <= kPieceHead || size > kBlockSize - offset) {
      UnlockBlock(e);
      return Damaged(fmt::sprintf("piece size %d at %d", size, address));
    }
    int32_t count = std::min<int32_t>(size - kPieceHead, length - done);
    visit(e, offset + kPieceHead, count, done);
    UnlockBlock(e);
    done += count;
    if (done < length && next == 0) return Damaged(fmt::sprintf("pieces end %d bytes short", length - done));
    address = next;
  }
  return true;
}

bool TDWTable::ReadBlob(int32_t address, int32_t length, std::string& out) {
  out.resize(length > 0 ? length : 0);
  return WalkPieces(address, length, [&](TCacheEntry* e, int at, int32_t count, int32_t done) {
    std::memcpy(out.data() + done, e->Image + at, count);
  });
}

bool TDWTable::OverwriteBlob(int32_t address, int32_t length, const uint8_t* bytes) {
  return WalkPieces(address, length, [&](TCacheEntry* e, int at, int32_t count, int32_t done) {
    // Only the stretch from the first to the last differing byte is touched.
    uint8_t* data = e->Image + at;
    const uint8_t* wanted = bytes + done;
    int32_t first = 0, last = count;
    // In steps of 64 bytes first: most of an array stays as it was.
    while (first + 64 <= count && std::memcmp(data + first, wanted + first, 64) == 0) first += 64;
    while (first < count && data[first] == wanted[first]) ++first;
    while (last - 64 >= first && std::memcmp(data + last - 64, wanted + last - 64, 64) == 0) last -= 64;
    while (last > first && data[last - 1] == wanted[last - 1]) --last;
    if (first == last) return;
    cache_.TouchRange(e, at + first, last - first);
    std::memcpy(data + first, wanted + first, static_cast<size_t>(last - first));
  });
}

bool TDWTable::FreeBlob(int chain, int32_t address, int32_t length, bool checkAddress) {
  // No value is longer than the file; a damaged length must not make the
  // walk along a damaged (perhaps circular) list go on and on.
  if (length > HGet(hdr::FileSize)) return Damaged(fmt::sprintf("blob length %d", length));
  for (int32_t done = 0; address != 0 && done < length;) {
    int32_t block;
    int offset;
    SplitAddress(address, block, offset);
    if (address <= kBlockSize || address >= HGet(hdr::FileSize) || offset < kBlockHeaderSize ||
        offset > kBlockSize - kPieceHead - 1) {
      if (checkAddress) DSA("Invalid blob pointer %s", fileName_);
      return Damaged(fmt::sprintf("piece address %d", address));
    }
    TCacheEntry* e = LockBlock(block);
    if (!e) return false;
    int32_t next = Ld32(e->Image + offset);
    int size = Ld16(e->Image + offset + 4);
    TFreeListDamage damage;
    TWriteLog log(cache_, e);
    bool freed = size > kPieceHead && FreeInBlock(e->Image, offset, size, &damage, &log);
    TraceFreeListDamage(true, block, damage);
    bool ok = !freed || ReleaseChunkBlock(chain, e);
    UnlockBlock(e);
    if (!ok) return false;
    if (!freed) return true;  // a damaged piece ends the walk; the rest stays allocated
    done += size - kPieceHead;
    address = next;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Blob fields of a record buffer.

bool TDWTable::LoadBlobField(int field, TRecordBuffer& buffer) {
  if (buffer.HasBlob & (1u << field)) return true;
  const TFieldDef* def = fieldDefs_.GetItem(field);
  const uint8_t* p = buffer.Data.data() + def->Offset;
  int32_t length = Ld32(p), address = Ld32(p + 4);
  std::string& side = buffer.Blobs[field];
  if (length > 0 && address != 0) {
    if (length > HGet(hdr::FileSize)) return Damaged(fmt::sprintf("blob length %d", length));
    if (!ReadBlob(address, length, side)) return false;
  } else {
    side.clear();
  }
  buffer.HasBlob |= 1u << field;
  return true;
}

bool TDWTable::WriteNewBlobs(TRecordBuffer& buffer) {
  for (int f = 0; f < fieldDefs_.Count(); ++f) {
    const TFieldDef* def = fieldDefs_.GetItem(f);
    if (!IsBlobType(def->DataType)) continue;
    uint8_t* p = buffer.Data.data() + def->Offset;
    if (Ld32(p) == 0 || Ld32(p + 4) != 0) continue;
    const std::string& side = buffer.Blobs[f];
    int32_t address = 0;
    if (!WriteBlob(hdr::Blob, side.data(), static_cast<int32_t>(side.size()), address)) return false;
    St32(p, static_cast<int32_t>(side.size()));
    St32(p + 4, address);
  }
  return true;
}

bool TDWTable::FreeRecordBlobs(const TRecordBuffer& buffer) {
  for (int f = 0; f < fieldDefs_.Count(); ++f) {
    const TFieldDef* def = fieldDefs_.GetItem(f);
    if (!IsBlobType(def->DataType)) continue;
    const uint8_t* p = buffer.Data.data() + def->Offset;
    if (Ld32(p + 4) != 0 && !FreeBlob(hdr::Blob, Ld32(p + 4), Ld32(p), true)) return false;
  }
  return true;
}

bool TDWTable::FreeReplacedBlobs() {
  for (int f = 0; f < fieldDefs_.Count(); ++f) {
    const TFieldDef* def = fieldDefs_.GetItem(f);
    if (!IsBlobType(def->DataType)) continue;
    const uint8_t* old = saved_.Data.data() + def->Offset;
    const uint8_t* now = cur_.Data.data() + def->Offset;
    if (Ld32(old + 4) != 0 && Ld32(old + 4) != Ld32(now + 4) && !FreeBlob(hdr::Blob, Ld32(old + 4), Ld32(old), true))
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Field values.

TVariant TDWTable::GetValue(int field, TRecordBuffer& buffer) {
  const TFieldDef* def = fieldDefs_.GetItem(field);
  if (!def) return TVariant();
  if (buffer.Data.size() < static_cast<size_t>(def->Offset + FieldBytes(def->DataType, def->Size)))
    return TVariant::Null();
  const uint8_t* p = buffer.Data.data() + def->Offset;
  switch (def->DataType) {
    case ftString: {
      int length = std::min<int>(p[0], def->Size);
      return TVariant(std::string(reinterpret_cast<const char*>(p + 1), length));
    }
    case ftSmallint: return TVariant(static_cast<int64_t>(Load<int16_t>(p)));
    case ftInteger: case ftAutoInc: return TVariant(static_cast<int64_t>(Load<int32_t>(p)));
    case ftWord: return TVariant(static_cast<int64_t>(Load<uint16_t>(p)));
    case ftBoolean: return TVariant(p[0] != 0);
    case ftFloat: return TVariant(Load<double>(p));
    case ftCurrency: return TVariant::Currency(Load<int64_t>(p));
    case ftDate: case ftTime: case ftDateTime: return TVariant::DateTime(Load<double>(p));
    case ftBytes: return TVariant(std::string(reinterpret_cast<const char*>(p), def->Size));
    case ftVarBytes: {
      int length = std::min<int>(Load<uint16_t>(p), def->Size);
      return TVariant(std::string(reinterpret_cast<const char*>(p + 2), length));
    }
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo:
      if (!LoadBlobField(field, buffer)) return TVariant::Null();
      return TVariant(buffer.Blobs[field]);
    case ftGuid: return TVariant(std::string(reinterpret_cast<const char*>(p), 16));
    default: return TVariant::Null();
  }
}

void TDWTable::SetValue(int field, const TVariant& value, TRecordBuffer& buffer) {
  const TFieldDef* def = fieldDefs_.GetItem(field);
  if (!def) return;
  int bytes = FieldBytes(def->DataType, def->Size);
  if (buffer.Data.size() < static_cast<size_t>(def->Offset + bytes)) return;
  uint8_t* p = buffer.Data.data() + def->Offset;
  auto copyText = [&](int at, size_t limit) {
    std::string text = value.AsString();
    size_t n = std::min(text.size(), limit);
    std::memset(p + at, 0, bytes - at);
    std::memcpy(p + at, text.data(), n);
    return n;
  };
  switch (def->DataType) {
    case ftString: {
      size_t limit = std::min<size_t>(255, def->Size);
      p[0] = static_cast<uint8_t>(copyText(1, limit));
      break;
    }
    case ftSmallint: Store<int16_t>(p, static_cast<int16_t>(value.AsInteger())); break;
    case ftInteger: case ftAutoInc: Store<int32_t>(p, static_cast<int32_t>(value.AsInteger())); break;
    case ftWord: Store<uint16_t>(p, static_cast<uint16_t>(value.AsInteger())); break;
    case ftBoolean: p[0] = value.AsBoolean() ? 1 : 0; break;
    case ftFloat: case ftDate: case ftTime: case ftDateTime: Store<double>(p, value.AsFloat()); break;
    case ftCurrency: Store<int64_t>(p, value.AsCurrency()); break;
    case ftBytes: copyText(0, def->Size); break;
    case ftVarBytes: Store<uint16_t>(p, static_cast<uint16_t>(copyText(2, def->Size))); break;
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: {
      buffer.Blobs[field] = value.AsString();
      buffer.HasBlob |= 1u << field;
      St32(p, static_cast<int32_t>(buffer.Blobs[field].size()));
      St32(p + 4, 0);
      break;
    }
    case ftGuid: copyText(0, 16); break;
    default: break;
  }
}

TVariant TDWTable::GetFieldValue(const std::string& name) {
  int field = fieldDefs_.IndexOf(name);
  return field < 0 ? TVariant() : GetValue(field, cur_);
}

TVariant TDWTable::GetFieldValueByIndex(int field) { return GetValue(field, cur_); }

void TDWTable::SetFieldValue(const std::string& name, const TVariant& value) {
  int field = fieldDefs_.IndexOf(name);
  if (field >= 0) SetValue(field, value, cur_);
}

void TDWTable::SetFieldValueByIndex(int field, const TVariant& value) { SetValue(field, value, cur_); }

// ---------------------------------------------------------------------------
// Comparison of records by the key fields of an index.

void TDWTable::BuildKeyPlans() {
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    const TIndexDef* index = indexDefs_.GetItem(i);
    for (int k = 0; k < index->KeyCount; ++k) {
      const TFieldDef* def = fieldDefs_.GetItem(index->KeyFields[k]);
      keyPlans_[i][k] = {def->Offset, def->Size, def->DataType, index->KeyFields[k]};
    }
  }
}

// A value whose order agrees with the order of the index's first key field:
// a < b whenever KeyPrefix(a) < KeyPrefix(b). Texts give their first 8 bytes
// (upper-cased for a case-insensitive index), integers their value; other
// types give 0 and are always compared in full.
uint64_t TDWTable::KeyPrefix(int index, const uint8_t* record) const {
  const TIndexDef* def = indexDefs_.GetItem(index);
  if (!def || def->KeyCount == 0) return 0;
  const TKeyField& key = keyPlans_[index][0];
  const uint8_t* p = record + key.Offset;
  switch (key.Type) {
    case ftString: {
      size_t length = std::min<int>(p[0], key.Size);
      uint8_t bytes[12] = {};
      size_t n = std::min<size_t>(length, sizeof bytes);
      std::memcpy(bytes, p + 1, n);
      if (def->Options & ixCaseInsensitive) {
        // Every UTF-8 sequence that starts in the first 8 bytes ends in
        // the first 12, so their upper case is that of the whole text.
        std::string up = UpperCase(std::string_view(reinterpret_cast<const char*>(bytes), n));
        std::memcpy(bytes, up.data(), n);
      }
      uint64_t v = 0;
      for (size_t i = 0; i < 8; ++i) v = (v << 8) | (i < length ? bytes[i] : 0);
      return v;
    }
    case ftInteger: case ftAutoInc: return uint64_t{static_cast<uint32_t>(Load<int32_t>(p)) ^ 0x80000000u} << 32;
    case ftSmallint: return uint64_t{static_cast<uint16_t>(Load<uint16_t>(p) ^ 0x8000u)} << 48;
    case ftWord: return uint64_t{Load<uint16_t>(p)} << 48;
    default: return 0;
  }
}

bool TDWTable::EnsurePrefixes(int index) {
  if (prefixesReady_[index]) return true;
  bool ok = true;
  index_[index].ForEach([&](uint32_t slot, uint64_t& prefix) {
    if (!ok) return;
    int32_t block;
    int offset;
    SplitAddress(address_[slot], block, offset);
    TCacheEntry* e = LockBlock(block);
    if (!e) {
      ok = false;
      return;
    }
    prefix = KeyPrefix(index, e->Image + offset);
    UnlockBlock(e);
  });
  prefixesReady_[index] = ok;
  return ok;
}

int TDWTable::CompareRecords(TRecordView a, TRecordView b, bool caseInsensitive, const TKeyField* keys, int keyCount,
                             bool& ok) {
  for (int k = 0; k < keyCount; ++k) {
    const TKeyField* def = &keys[k];
    const uint8_t* x = a.Data + def->Offset;
    const uint8_t* y = b.Data + def->Offset;
    int c = 0;
    switch (def->Type) {
      case ftString: {
        size_t lx = std::min<int>(x[0], def->Size), ly = std::min<int>(y[0], def->Size);
        c = caseInsensitive ? CompareTextNoCase(x + 1, lx, y + 1, ly) : CompareBytes(x + 1, lx, y + 1, ly);
        break;
      }
      case ftSmallint: c = Sign(Load<int16_t>(x) - Load<int16_t>(y)); break;
      case ftInteger: case ftAutoInc: c = Sign(int64_t{Load<int32_t>(x)} - Load<int32_t>(y)); break;
      case ftWord: c = Sign(int{Load<uint16_t>(x)} - Load<uint16_t>(y)); break;
      case ftBoolean: c = (x[0] != 0) == (y[0] != 0) ? 0 : x[0] != 0 ? -1 : 1; break;
      case ftFloat: case ftDate: case ftTime: case ftDateTime: {
        double u = Load<double>(x), v = Load<double>(y);
        c = u < v ? -1 : u > v ? 1 : 0;
        break;
      }
      case ftCurrency: {
        int64_t u = Load<int64_t>(x), v = Load<int64_t>(y);
        c = u < v ? -1 : u > v ? 1 : 0;
        break;
      }
      case ftBytes: c = CompareBytes(x, def->Size, y, def->Size); break;
      case ftVarBytes:
        c = CompareBytes(x + 2, std::min<int>(Load<uint16_t>(x), def->Size), y + 2,
                         std::min<int>(Load<uint16_t>(y), def->Size));
        break;
      case ftBlob: case ftMemo: {
        // Side buffers where the record has them, else the stored blob.
        std::string loaded[2];
        const std::string* text[2];
        TRecordView views[2] = {a, b};
        for (int i = 0; i < 2; ++i) {
          const TRecordBuffer* buffer = views[i].Buffer;
          if (buffer && (buffer->HasBlob & (1u << def->Field))) {
            text[i] = &buffer->Blobs[def->Field];
            continue;
          }
          const uint8_t* p = views[i].Data + def->Offset;
          int32_t length = Ld32(p), address = Ld32(p + 4);
          if (length > 0 && address != 0 &&
              (length > HGet(hdr::FileSize) || !ReadBlob(address, length, loaded[i]))) {
            if (length > HGet(hdr::FileSize)) Damaged(fmt::sprintf("blob length %d", length));
            ok = false;
            return 0;
          }
          text[i] = &loaded[i];
        }
        c = CompareBytes(reinterpret_cast<const uint8_t*>(text[0]->data()), text[0]->size(),
                         reinterpret_cast<const uint8_t*>(text[1]->data()), text[1]->size());
        break;
      }
      case ftGuid: c = std::memcmp(x, y, 16); break;
      default: break;
    }
    if (c != 0) return c;
  }
  return 0;
}

int TDWTable::CompareSlot(uint32_t slot, TRecordView key, int index, int keyCount, bool caseInsensitive, bool& ok) {
  int32_t block;
  int offset;
  int32_t address = address_[slot];
  SplitAddress(address, block, offset);
  TCacheEntry* e = LockBlock(block);
  if (!e) {
    ok = false;
    return 0;
  }
  int c = CompareRecords({e->Image + offset, nullptr}, key, caseInsensitive, keyPlans_[index].data(), keyCount, ok);
  UnlockBlock(e);
  return c;
}

// ---------------------------------------------------------------------------
// The arrays in the file: master (master position -> record address), and
// per index i2m (rank -> master position) and m2i (master position -> rank),
// each indexed from 1 and stored at its whole capacity.

std::vector<std::vector<int32_t>> TDWTable::ArrayImages() const {
  // Every array from one pass over the master order and one over each
  // index: a flush builds them all.
  std::vector<std::vector<int32_t>> images(kArrays);
  const size_t n = master_.Size();
  auto sized = [&](int a) -> std::vector<int32_t>& {
    images[a].assign(std::max(static_cast<size_t>(HGet(ArraySlot(a))) / 4, n + 1), 0);
    return images[a];
  };
  const std::vector<uint32_t> masterItems = master_.Items();
  std::vector<int32_t> position(address_.size(), 0);  // master position by slot
  std::vector<int32_t>& master = sized(0);
  for (size_t p = 0; p < n; ++p) {
    position[masterItems[p]] = static_cast<int32_t>(p + 1);
    master[p + 1] = address_[masterItems[p]];
  }
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    std::vector<int32_t>& i2m = sized(1 + i);
    std::vector<int32_t>& m2i = sized(1 + kMaxIndexes + i);
    const std::vector<uint32_t> indexItems = index_[i].Items();
    for (size_t k = 0; k < n; ++k) {
      const int32_t p = position[indexItems[k]];
      i2m[k + 1] = p;
      m2i[p] = static_cast<int32_t>(k + 1);
    }
  }
  return images;
}

bool TDWTable::WriteArrays() {
  int count = indexDefs_.Count();
  std::vector<std::vector<int32_t>> images = ArrayImages();
  for (int step = 0; step < 1 + 2 * count; ++step) {
    // The master array, then each index's i2m and m2i.
    int a = step == 0 ? 0 : (step % 2 == 1 ? 1 + (step - 1) / 2 : 1 + kMaxIndexes + (step - 2) / 2);
    int slot = ArraySlot(a);
    int32_t old = HGet(slot + 4);
    const std::vector<int32_t>& image = images[a];
    int32_t size = static_cast<int32_t>(image.size() * 4);
    if (master_.Size() == 0 && HGet(slot) == 0) size = 0;  // an empty table keeps empty slots
    // An array that keeps its capacity keeps its pieces: only the entries
    // that changed are written, so a flush after one change writes a few
    // blocks, not every array whole.
    if (old != 0 && size > 0 && storedSize_[a] == size) {
      if (!OverwriteBlob(old, size, reinterpret_cast<const uint8_t*>(image.data()))) return false;
      continue;
    }
    if (old != 0 && storedSize_[a] > 0 && !FreeBlob(hdr::Index, old, storedSize_[a], false)) return false;
    HSet(slot + 4, 0);
    storedSize_[a] = 0;
    int32_t address = 0;
    if (size > 0 && !WriteBlob(hdr::Index, reinterpret_cast<const char*>(image.data()), size, address)) return false;
    HSet(slot, size);
    HSet(slot + 4, address);
    storedSize_[a] = size;
  }
  return true;
}

bool TDWTable::LoadArrays() {
  int32_t n = HGet(hdr::NumRecords);
  int count = indexDefs_.Count();
  auto load = [&](int a, std::vector<int32_t>& out) {
    int slot = ArraySlot(a);
    int32_t size = HGet(slot), address = HGet(slot + 4);
    // 64-bit arithmetic: the record count comes from the file and may be anything.
    if (n > 0 && (size < (static_cast<int64_t>(n) + 1) * 4 || address == 0))
      return Damaged(fmt::sprintf("array of %d bytes for %d records", size, n));
    std::string bytes;
    if (address != 0 && size > 0 && !ReadBlob(address, size, bytes)) return false;
    out.assign(static_cast<size_t>(size) / 4, 0);
    if (!bytes.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
    storedSize_[a] = address != 0 ? size : 0;
    return true;
  };
  std::vector<int32_t> masterArray;
  if (!load(0, masterArray)) {
    LastErr().Text = fmt::sprintf("Cannot load master index - %s", LastErr().Text);
    return false;
  }
  address_.assign(n, 0);
  std::vector<uint32_t> items(n);
  for (int32_t p = 1; p <= n; ++p) {
    if (!CheckRecordAddress(masterArray[p])) {
      Damaged(fmt::sprintf("record address %d at master position %d", masterArray[p], p));
      LastErr().Text = fmt::sprintf("Cannot load master index - %s", LastErr().Text);
      return false;
    }
    address_[p - 1] = masterArray[p];
    items[p - 1] = static_cast<uint32_t>(p - 1);
  }
  master_.Assign(items);
  for (int i = 0; i < count; ++i) {
    std::vector<int32_t> i2m, m2i;
    if (!load(1 + i, i2m)) {
      LastErr().Text = fmt::sprintf("Cannot load i2m index %d - %s", i, LastErr().Text);
      return false;
    }
    if (!load(1 + kMaxIndexes + i, m2i)) {
      LastErr().Text = fmt::sprintf("Cannot load m2i index %d - %s", i, LastErr().Text);
      return false;
    }
    // i2m and m2i must be inverse permutations of 1..n.
    for (int32_t k = 1; k <= n; ++k) {
      int32_t p = i2m[k];
      if (p < 1 || p > n || m2i[p] != k) {
        Damaged(fmt::sprintf("index %d entry %d", i, k));
        LastErr().Text = fmt::sprintf("Cannot load i2m index %d - %s", i, LastErr().Text);
        return false;
      }
      items[k - 1] = static_cast<uint32_t>(p - 1);
    }
    index_[i].Assign(items);
  }
  arraysChanged_ = false;
  return true;
}
