// The table file format: blocks, chunks and their free lists, the table
// header in block 0.
//
// Units and invariants:
// - The file is a whole number of 4096-byte blocks; block n starts at byte
//   n * 4096. An address is block * 4096 + offset (offset 0..4095) held in an
//   int32, so a file never grows past kMaxBlocks blocks; address 0 is "none".
// - Every block starts with a 32-byte header {bn, next, prev, freelist,
//   freespace, 16 zero bytes}; the 4064 bytes after it are chunks. Chunk
//   sizes are multiples of 4. A free chunk starts with {u16 next free chunk,
//   u16 size}; the free chunks of a block form one list in strictly ascending
//   offset order, none reaching past byte 4095, and freespace is their sum.
// - Block 0 holds the 309-byte table header at offset 32 (so its fields sit
//   at file offset 32 + n), then the two definition blobs.
// - The table's identity, a random nonzero u64, sits in bytes 39..46 of the
//   header (left zero by older writers): made with the file, kept for its
//   whole life, copied with it by any copy. The rollback journal and the undo
//   log name it, so that they are matched to their table by what a copy of
//   the folder keeps rather than by the file's inode. A table of an older
//   writer gets one at its first flush that writes anything; a rebuilt file
//   is a new table and gets a new one.
// - All integers are little-endian.
//
// The routines here work on one block image in memory and never touch a
// file; a damaged free list is never followed past the damage, and the
// damage is described to the caller, which traces it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace table {

constexpr int kBlockSize = 4096;
constexpr int kBlockHeaderSize = 32;
constexpr int kBlockPayload = kBlockSize - kBlockHeaderSize;  // 4064
constexpr int kHeaderSize = 309;
constexpr int kHeaderOffset = kBlockHeaderSize;  // the header's offset in block 0
// Once a table exists, block 0 changes only in front of this offset (its
// block header and the table header; the definitions after it are fixed).
constexpr int kHeaderEnd = kHeaderOffset + (kHeaderSize + 3) / 4 * 4;
constexpr int kMaxFields = 20;
constexpr int kMaxIndexes = 10;
constexpr int kMaxKeyFields = 20;
constexpr int kPieceHead = 6;    // {int32 next, u16 size}
constexpr int kMinPiece = 38;    // smallest piece a request asks for
constexpr int kSmallBlobFree = 37;  // a blob block with this much free or less goes to the tail
constexpr uint16_t kFormatVersion = 3;
// The largest block count whose byte size still fits a positive int32.
constexpr int32_t kMaxBlocks = 0x7FFFFFFF / kBlockSize;  // 524287
constexpr int64_t kMaxTableBytes = int64_t{kMaxBlocks} * kBlockSize;

// A length a table file may have: at least its first block, whole blocks,
// at most kMaxBlocks of them.
inline bool IsTableLength(int64_t bytes) {
  return bytes >= kBlockSize && bytes <= kMaxTableBytes && bytes % kBlockSize == 0;
}
// The most a file kept beside a table of `tableBytes` bytes (its rollback
// journal, its undo log) can hold: its head, and per block of the table at
// most one image with `perBlock` bytes around it. Anything longer was not
// written for that table, and is not read into memory.
inline int64_t BesideFileLimit(int64_t tableBytes, int64_t head, int64_t perBlock) {
  const int64_t blocks = (tableBytes < kMaxTableBytes ? tableBytes : kMaxTableBytes) / kBlockSize;
  return head + blocks * (kBlockSize + perBlock);
}

// Length byte 38, the 37 characters of the title and 0x1A.
extern const char kSignature[39];

// Offsets of the block header's fields.
namespace blk {
constexpr int Bn = 0, Next = 4, Prev = 8, FreeList = 12, FreeSpace = 14;
}

// Offsets of the table header's fields, from the header's start.
namespace hdr {
constexpr int Signature = 0, TableId = 39, Ver = 51, FieldDefsLen = 57, FieldDefsAddr = 61, IndexDefsLen = 65,
              IndexDefsAddr = 69, NumRecords = 73, AutoInc = 77, RecSize = 81, NumBlocks = 85,
              FileSize = 89, Data = 93, Blob = 105, Index = 117, Spare = 129, MasterSize = 141,
              MasterAddr = 145, I2M = 149, M2I = 229;
// A chain is {first, last, num}.
constexpr int ChainFirst = 0, ChainLast = 4, ChainNum = 8;
}  // namespace hdr

inline int32_t Ld32(const uint8_t* p) { int32_t v; std::memcpy(&v, p, 4); return v; }
inline uint16_t Ld16(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
inline void St32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
inline void St16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

inline int32_t MakeAddress(int32_t block, int offset) { return block * kBlockSize + offset; }
inline void SplitAddress(int32_t address, int32_t& block, int& offset) {
  block = static_cast<int32_t>(static_cast<uint32_t>(address) >> 12);
  offset = address & (kBlockSize - 1);
}
inline int RoundUp4(int size) { return (size + 3) & ~3; }

// Told about every change a routine below is about to make to a block
// image (so that the change can be undone).
class TBlockWrite {
 public:
  virtual void Before(int offset, int length) = 0;

 protected:
  ~TBlockWrite() = default;
};

// Zeroes the image and makes it a fresh block: one free chunk {0, 4064} at 32.
void FormatFreshBlock(uint8_t* block, int32_t bn);

// What a walk of a free list found wrong; empty when nothing.
struct TFreeListDamage {
  int Kind = 0;  // 0 none, else one of the kinds below
  int Pos = 0;   // offset of the chunk where the walk stopped
  int Value = 0; // its size or its successor, as the kind says
  enum { kNone = 0, kSizeExceeds = 1, kNextInvalid = 2 };
};

// Allocates `size` bytes (rounded up to 4) as one chunk: the chunk of exactly
// that size first met, else the front of the largest larger chunk. Returns
// the chunk's offset, or 0 when the block cannot hold it.
int AllocInBlock(uint8_t* block, int size, TFreeListDamage* damage, TBlockWrite* write = nullptr);

// Allocates a piece for `bytesLeft` bytes of data: the request is bytesLeft
// + 6, at least 38, rounded up to 4; when no chunk is that large, the largest
// chunk that is smaller but above 38 bytes is taken whole. Returns the offset
// (0 when nothing fits) and in `taken` the piece's size.
int AllocPieceInBlock(uint8_t* block, int bytesLeft, int& taken, TFreeListDamage* damage,
                      TBlockWrite* write = nullptr);

// Gives the chunk at `offset` of `size` bytes (rounded up to 4) back to the
// free list, merging it with free neighbours. A chunk that does not lie
// wholly inside the block's chunk area or overlaps a free chunk, and a
// damaged list met on the way, leave the chunk allocated: false.
bool FreeInBlock(uint8_t* block, int offset, int size, TFreeListDamage* damage, TBlockWrite* write = nullptr);

// Checks the whole free list: ascending, inside the chunk area, sizes
// multiples of 4, no overlaps, and the sum equal to freespace. The text says
// what is wrong.
bool CheckFreeList(const uint8_t* block, std::string* why);

// The header's signature bytes equal the title, length byte included.
bool SignatureMatches(const uint8_t* header);
// The signature as text: the characters its length byte covers (at most 38).
std::string SignatureText(const uint8_t* header);

// The table's identity in a header (0: none yet), and a fresh random one.
inline uint64_t TableIdOf(const uint8_t* header) {
  uint64_t id;
  std::memcpy(&id, header + hdr::TableId, sizeof id);
  return id;
}
uint64_t NewTableId();

}  // namespace table
