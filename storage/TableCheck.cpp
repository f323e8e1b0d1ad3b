// TDWTable::CheckIntegrity: every structure of an open table checked
// against every other. Used by the tests after each flush and by the fuzz
// target; it reads blocks through the cache and changes nothing.
//
// Checked: each chain is a proper doubly linked list matching its header
// entry, and every block but block 0 is in exactly one chain; every free
// list is sound; every allocated chunk belongs to something (block 0's
// header and definitions, a record, a blob piece, an array piece) in a
// block of the right chain, no two overlap, and allocated plus free space
// is the whole block; the arrays in the file equal the in-memory ones; each
// index is in key order.
#include <fmt/format.h>

#include <algorithm>

#include "storage/odwtable.h"

using namespace table;

namespace {

// Values of the per-block owner map. The chains take 1 to 4, their place in kChains plus one, so
// the literals 1, 2 and 3 passed to the claims below mean data, blob and index.
enum TOwner : int8_t { kFree = 0, kHeaderBlock = 5 };
const int kChains[] = {hdr::Data, hdr::Blob, hdr::Index, hdr::Spare};
const char* const kChainNames[] = {"data", "blob", "index", "spare"};

// A chunk's bytes inside one block. The order is by offset alone, which is what the overlap test
// needs after sorting.
struct TSpan {
  int Offset, Size;
  bool operator<(const TSpan& o) const { return Offset < o.Offset; }
};

}  // namespace

// Works in passes that depend on their order: the chain walk fills `owner`, the claims check
// against it and fill `used`, and the space pass sets `used` against each block's free list. With
// strictSpace, bytes that are neither claimed nor free are an error too. Returns true only when
// nothing was reported.
bool TDWTable::CheckIntegrity(std::string& report, bool strictSpace) {
  report.clear();
  auto bad = [&](const std::string& what) {
    // The limit stops the text growing on a badly damaged table; checking goes on, and the result
    // stays false because the report is no longer empty.
    if (report.size() < 4000) report += what + "\n";
  };
  if (!block0_) {
    report = "not open";
    return false;
  }
  const int32_t numBlocks = HGet(hdr::NumBlocks);
  std::vector<int8_t> owner(numBlocks, kFree);
  if (numBlocks > 0) owner[0] = kHeaderBlock;

  // Chains.
  for (int c = 0; c < 4; ++c) {
    int32_t n = HGet(kChains[c] + hdr::ChainFirst), prev = 0, count = 0;
    while (n != 0 && count <= numBlocks) {
      // A block that already has an owner ends the walk, which catches both a block shared by two
      // chains and a chain that loops back on itself.
      if (n < 1 || n >= numBlocks || owner[n] != kFree) {
        bad(fmt::format("{} chain: block {} out of range or in two chains", kChainNames[c], n));
        break;
      }
      owner[n] = static_cast<int8_t>(c + 1);
      TCacheEntry* e = LockBlock(n);
      if (!e) {
        bad(fmt::format("{} chain: block {} unreadable", kChainNames[c], n));
        break;
      }
      if (Ld32(e->Image + blk::Bn) != n) bad(fmt::format("block {} says it is {}", n, Ld32(e->Image + blk::Bn)));
      if (Ld32(e->Image + blk::Prev) != prev) bad(fmt::format("block {} prev {} not {}", n, Ld32(e->Image + blk::Prev), prev));
      prev = n;
      // The link is read before the unlock, while the image is still held.
      n = Ld32(e->Image + blk::Next);
      UnlockBlock(e);
      ++count;
    }
    if (prev != HGet(kChains[c] + hdr::ChainLast)) bad(fmt::format("{} chain ends in {}, header says {}", kChainNames[c], prev, HGet(kChains[c] + hdr::ChainLast)));
    if (count != HGet(kChains[c] + hdr::ChainNum)) bad(fmt::format("{} chain has {} blocks, header says {}", kChainNames[c], count, HGet(kChains[c] + hdr::ChainNum)));
  }
  for (int32_t n = 1; n < numBlocks; ++n)
    if (owner[n] == kFree) bad(fmt::format("block {} is in no chain", n));

  // Allocated chunks, by block.
  std::vector<std::vector<TSpan>> used(numBlocks);
  // Notes a chunk as owned. A chunk in a block of another chain is reported and not recorded, so
  // its bytes are missing from that block's sum in the space pass.
  auto claim = [&](int32_t address, int size, int8_t expected, const char* what) {
    int32_t block;
    int offset;
    SplitAddress(address, block, offset);
    if (block < 0 || block >= numBlocks || owner[block] != expected) {
      bad(fmt::format("{} at {} lies in a block of the wrong chain", what, address));
      return;
    }
    used[block].push_back({offset, size});
  };
  claim(kHeaderOffset, RoundUp4(kHeaderSize), kHeaderBlock, "header");
  claim(HGet(hdr::FieldDefsAddr), RoundUp4(HGet(hdr::FieldDefsLen)), kHeaderBlock, "field definitions");
  claim(HGet(hdr::IndexDefsAddr), RoundUp4(HGet(hdr::IndexDefsLen)), kHeaderBlock, "index definitions");
  // Follows a linked list of pieces, each starting with the address of the next and a 16-bit size
  // that includes the head. Only the bytes after the head count towards the length.
  auto claimPieces = [&](int32_t address, int32_t length, int8_t expected, const char* what) {
    if (length > HGet(hdr::FileSize)) {
      bad(fmt::format("{} of {} bytes is longer than the file", what, length));
      return;
    }
    for (int32_t done = 0; address != 0 && done < length;) {
      int32_t block;
      int offset;
      SplitAddress(address, block, offset);
      // The upper bound leaves room for the head and at least one byte of content, so the head can
      // be read without leaving the block.
      if (block < 1 || block >= numBlocks || offset < kBlockHeaderSize || offset > kBlockSize - kPieceHead - 1) {
        bad(fmt::format("{} piece address {} invalid", what, address));
        return;
      }
      TCacheEntry* e = LockBlock(block);
      if (!e) return;
      int size = Ld16(e->Image + offset + 4);
      int32_t next = Ld32(e->Image + offset);
      UnlockBlock(e);
      // A size above the head's makes `done` grow with every piece, so even a list that loops ends
      // once the length is reached.
      if (size <= kPieceHead || size > kBlockSize - offset || size % 4) {
        bad(fmt::format("{} piece at {} has size {}", what, address, size));
        return;
      }
      claim(address, size, expected, what);
      done += size - kPieceHead;
      address = next;
      if (done >= length && next != 0) bad(fmt::format("{} pieces go on past the length", what));
    }
  };
  int32_t n = HGet(hdr::NumRecords);
  if (static_cast<size_t>(n) != master_.Size()) bad(fmt::format("{} records, master holds {}", n, master_.Size()));
  std::vector<uint32_t> masterItems = master_.Items();
  TRecordBuffer record;
  ClearRecord(record);
  for (uint32_t slot : masterItems) {
    // A record takes at least 4 bytes, so a record size of 1 is claimed as 4.
    claim(address_[slot], RoundUp4(std::max(4, HGet(hdr::RecSize))), 1, "record");
    if (!ReadRecord(address_[slot], record)) {
      bad(fmt::format("record at {} unreadable", address_[slot]));
      continue;
    }
    for (int f = 0; f < fieldDefs_.Count(); ++f) {
      const TFieldDef* def = fieldDefs_.GetItem(f);
      if (!IsBlobType(def->DataType)) continue;
      // A blob field holds the length in its first four bytes and the address of the first piece
      // in the next four; an empty blob has 0 in both.
      const uint8_t* p = record.Data.data() + def->Offset;
      if (Ld32(p + 4) != 0) claimPieces(Ld32(p + 4), Ld32(p), 2, "blob");
      else if (Ld32(p) != 0) bad(fmt::format("record at {} has a blob of {} bytes without pieces", address_[slot], Ld32(p)));
    }
  }
  // The pieces of the arrays as last written; their contents must match
  // the records unless the arrays have changed since.
  const std::vector<std::vector<int32_t>> images = ArrayImages();
  for (int a = 0; a < 1 + 2 * kMaxIndexes; ++a) {
    // Array 0 is the master, the next kMaxIndexes are the I2M arrays and the rest the M2I arrays.
    // So a = 1 and a = kMaxIndexes + 1 both belong to index 0.
    int index = a == 0 ? -1 : a <= kMaxIndexes ? a - 1 : a - 1 - kMaxIndexes;
    if (index >= indexDefs_.Count()) continue;
    int slot = a == 0 ? hdr::MasterSize : a <= kMaxIndexes ? hdr::I2M + 8 * index : hdr::M2I + 8 * index;
    // The length comes from storedSize_, not the header: Post raises the header's size in
    // GrowArrays before the arrays are written again, and the pieces in the file still have the
    // old length.
    int32_t size = storedSize_[a], address = HGet(slot + 4);
    if (address == 0) {
      if (n > 0 && !arraysChanged_) bad(fmt::format("array {} missing", a));
      continue;
    }
    claimPieces(address, size, 3, "array");
    // The old pieces still occupy space and had to be claimed, but their contents are behind the
    // records until the next write.
    if (arraysChanged_) continue;
    if (size != HGet(slot)) bad(fmt::format("array {} stored with {} bytes, header says {}", a, size, HGet(slot)));
    std::string bytes;
    const std::vector<int32_t>& expected = images[a];
    if (!ReadBlob(address, size, bytes)) {
      bad(fmt::format("array {} unreadable", a));
      continue;
    }
    // Entries are 32-bit and count from 1, so entry 0 is not compared. With three records the last
    // entry covers bytes 12 to 15 and the array needs at least 16; the size test comes first to
    // keep the load within the bytes read.
    for (int32_t k = 1; k <= n; ++k)
      if (static_cast<size_t>(k) * 4 + 4 > bytes.size() ||
          Ld32(reinterpret_cast<const uint8_t*>(bytes.data()) + 4 * k) != expected[k]) {
        bad(fmt::format("array {} entry {} differs from the records", a, k));
        break;
      }
  }

  // Space: chunks and free chunks tile each block.
  for (int32_t b = 0; b < numBlocks; ++b) {
    TCacheEntry* e = LockBlock(b);
    if (!e) {
      bad(fmt::format("block {} unreadable", b));
      continue;
    }
    std::string why;
    if (!CheckFreeList(e->Image, &why)) bad(fmt::format("block {}: {}", b, why));
    std::vector<TSpan> spans = used[b];
    int usedBytes = 0;
    for (const TSpan& s : spans) usedBytes += s.Size;
    // Free chunks are linked by 16-bit offsets, with the size two bytes further on. The list is
    // walked only if CheckFreeList found no fault, and the guard bounds the walk.
    for (int pos = Ld16(e->Image + blk::FreeList), guard = 0; pos != 0 && guard < 1024 && why.empty(); ++guard) {
      spans.push_back({pos, Ld16(e->Image + pos + 2)});
      pos = Ld16(e->Image + pos);
    }
    int freeSpace = Ld16(e->Image + blk::FreeSpace);
    UnlockBlock(e);
    // Once sorted, comparing neighbours is enough: a chunk that reaches into a later one also
    // reaches into the next. A chunk at 40 of 12 bytes ends at 52 and overlaps one at 48.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
      if (spans[i - 1].Offset + spans[i - 1].Size > spans[i].Offset)
        bad(fmt::format("block {}: chunks at {} and {} overlap", b, spans[i - 1].Offset, spans[i].Offset));
    // More than the payload is an error in either mode. Less is accepted unless strictSpace is
    // set, since EmptyTable moves blocks to the spare chain with their chunks still allocated and
    // no owner left to claim them.
    if (usedBytes + freeSpace > kBlockPayload || (strictSpace && usedBytes + freeSpace != kBlockPayload))
      bad(fmt::format("block {}: {} bytes owned + {} free of {}", b, usedBytes, freeSpace, kBlockPayload));
  }

  // Index order.
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    const TIndexDef* def = indexDefs_.GetItem(i);
    const TRankSeq& seq = index_[i];
    // An index of the wrong size is reported once and its order is not examined.
    if (seq.Size() != master_.Size()) {
      bad(fmt::format("index {} holds {} records of {}", i, seq.Size(), master_.Size()));
      continue;
    }
    std::vector<uint32_t> items = seq.Items();
    for (size_t k = 1; k < items.size(); ++k) {
      if (!ReadRecord(address_[items[k]], record)) break;
      bool ok = true;
      // Compares the previous record with the one just read. Equal keys may stand side by side;
      // only a previous record that orders after this one is an error, and the first such rank
      // ends the check of this index.
      int c = CompareSlot(items[k - 1], {record.Data.data(), nullptr}, i, def->KeyCount, def->Options & ixCaseInsensitive, ok);
      if (!ok || c > 0) {
        bad(fmt::format("index {} out of order at rank {}", i, k));
        break;
      }
    }
  }
  return report.empty();
}
