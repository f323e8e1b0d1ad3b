/*
 * Allocates and frees chunks inside one block image, and formats and checks such images. Both
 * allocators share Allocate, which walks the free list through ReadChunk, picks a chunk and has
 * TakeFront cut it; FreeInBlock walks the same list to find the neighbours to merge with.
 * Allocating and freeing adjust the block's freespace along with the list, and CheckFreeList
 * verifies that the two agree. A TBlockWrite, when given, hears of each range before these changes
 * touch it. The remaining functions make table identities and read the header's signature.
 */
#include "storage/TableFormat.h"

#include <fmt/format.h>

#include <random>

namespace table {

const char kSignature[39] = {38, 'H', 'a', 'l', 'v', 'o', 'r', 'q', 'u', 'i', 'n', 't', ' ',
                             'V', 'e', 'n', 'd', 'i', 'm', 'a', 'r', ' ', 'P', 'r', 'o', 'j',
                             'e', 'c', 't', ' ', 'D', 'a', 't', 'a', 'B', 'a', 's', 'e', 0x1A};

// Two 32-bit draws fill the high and low halves. Zero is drawn again, because it means that a
// table has no identity yet.
uint64_t NewTableId() {
  std::random_device random;
  uint64_t id = 0;
  while (id == 0) id = (static_cast<uint64_t>(random()) << 32) ^ random();
  return id;
}

namespace {

// One step of a free-list walk: the chunk at `pos` and whether it is sound.
// A chunk is sound when it lies inside the chunk area, its size is a nonzero
// multiple of 4, and its successor (if any) starts after its end.
struct TChunk {
  int Pos, Size, Next;
};

bool ReadChunk(const uint8_t* block, int pos, TChunk& c, TFreeListDamage* damage) {
  auto fail = [&](int kind, int value) {
    if (damage) *damage = {kind, pos, value};
    return false;
  };
  // The upper bound keeps the chunk's 4-byte head inside the image before it is read.
  if (pos < kBlockHeaderSize || pos > kBlockSize - 4 || (pos & 3)) return fail(TFreeListDamage::kNextInvalid, pos);
  c.Pos = pos;
  c.Next = Ld16(block + pos);
  c.Size = Ld16(block + pos + 2);
  // A chunk may reach the block's end but not pass it: at offset 4000 the size can be at most 96.
  if (c.Size < 4 || (c.Size & 3) || c.Size > kBlockSize - pos) return fail(TFreeListDamage::kSizeExceeds, c.Size);
  // Forces positions to rise strictly, so a walk ends even when a damaged list points backwards or
  // at itself.
  if (c.Next != 0 && c.Next < pos + c.Size) return fail(TFreeListDamage::kNextInvalid, c.Next);
  return true;
}

// Unlinks or shrinks the chosen chunk. `link` is the offset of the u16 that
// points to it (the block's freelist field for the first chunk).
void TakeFront(uint8_t* block, int link, const TChunk& c, int size, TBlockWrite* write) {
  int taken = size >= c.Size ? c.Size : size;
  if (write) {
    write->Before(link, 2);
    write->Before(blk::FreeSpace, 2);
    // A split also writes the 4-byte head of the remainder right behind the taken bytes, hence the
    // extra 4.
    write->Before(c.Pos, size >= c.Size ? taken : taken + 4);
  }
  if (size >= c.Size) {
    St16(block + link, static_cast<uint16_t>(c.Next));
  } else {
    // The remainder takes the chunk's place in the list, which keeps the ascending order. Taking
    // 40 bytes from a chunk of 100 at offset 32 leaves a free chunk of 60 at 72. Sizes are
    // multiples of 4, so there is room for its head.
    int rest = c.Pos + size;
    St16(block + rest, static_cast<uint16_t>(c.Next));
    St16(block + rest + 2, static_cast<uint16_t>(c.Size - size));
    St16(block + link, static_cast<uint16_t>(rest));
  }
  St16(block + blk::FreeSpace, static_cast<uint16_t>(Ld16(block + blk::FreeSpace) - taken));
  std::memset(block + c.Pos, 0, taken);  // no stale bytes in a fresh chunk
}

// The shared walk of both allocators. `smallerAbove` > 0 also looks for the
// largest chunk below the request and above that size.
int Allocate(uint8_t* block, int request, int smallerAbove, int& taken, TFreeListDamage* damage,
             TBlockWrite* write) {
  // One walk collects the candidates together with the offset of the u16 pointing to each, which
  // TakeFront must patch to unlink or shrink the chunk.
  TChunk exact{}, larger{}, smaller{};
  int exactLink = -1, largerLink = -1, smallerLink = -1;
  int link = blk::FreeList;
  for (int pos = Ld16(block + blk::FreeList); pos != 0;) {
    TChunk c;
    // Damage ends the walk, but candidates found before it still count, so an allocation can
    // succeed and report damage as well.
    if (!ReadChunk(block, pos, c, damage)) break;
    if (c.Size == request) {
      if (exactLink < 0) exact = c, exactLink = link;
    } else if (c.Size > request) {
      if (largerLink < 0 || c.Size > larger.Size) larger = c, largerLink = link;
    } else if (smallerAbove > 0 && c.Size > smallerAbove) {
      if (smallerLink < 0 || c.Size > smaller.Size) smaller = c, smallerLink = link;
    }
    // A free chunk's first u16 is its successor, so its own offset serves as the next link, just
    // like the header's freelist field.
    link = pos;
    pos = c.Next;
  }
  if (exactLink >= 0) {
    TakeFront(block, exactLink, exact, request, write);
    taken = request;
    return exact.Pos;
  }
  if (largerLink >= 0) {
    TakeFront(block, largerLink, larger, request, write);
    taken = request;
    return larger.Pos;
  }
  // The fallback takes the chunk whole, and taken then tells the caller that it got less than it
  // asked for.
  if (smallerLink >= 0) {
    TakeFront(block, smallerLink, smaller, smaller.Size, write);
    taken = smaller.Size;
    return smaller.Pos;
  }
  taken = 0;
  // Chunks start at offset 32 or later, so 0 cannot be mistaken for one.
  return 0;
}

}  // namespace

void FormatFreshBlock(uint8_t* block, int32_t bn) {
  std::memset(block, 0, kBlockSize);
  St32(block + blk::Bn, bn);
  St16(block + blk::FreeList, kBlockHeaderSize);
  St16(block + blk::FreeSpace, kBlockPayload);
  St16(block + kBlockHeaderSize, 0);
  St16(block + kBlockHeaderSize + 2, kBlockPayload);
}

int AllocInBlock(uint8_t* block, int size, TFreeListDamage* damage, TBlockWrite* write) {
  int taken = 0;
  // Four bytes is the least a chunk can have, since it must hold the free-list head once freed. A
  // size of 10 becomes 12.
  int request = RoundUp4(size < 4 ? 4 : size);
  if (request > kBlockPayload) return 0;
  // Passing 0 turns off the smaller-chunk fallback: the caller gets the full size or nothing.
  return Allocate(block, request, 0, taken, damage, write);
}

int AllocPieceInBlock(uint8_t* block, int bytesLeft, int& taken, TFreeListDamage* damage, TBlockWrite* write) {
  int request = bytesLeft + kPieceHead;
  if (request < kMinPiece) request = kMinPiece;
  // With 100 bytes left the request is 106, rounded to 108; with 10 left it is raised from 16 to
  // 38 and rounded to 40; with 5000 left it is capped at 4064.
  request = RoundUp4(request > kBlockPayload ? kBlockPayload : request);
  return Allocate(block, request, kMinPiece, taken, damage, write);
}

bool FreeInBlock(uint8_t* block, int offset, int size, TFreeListDamage* damage, TBlockWrite* write) {
  // The same rounding as in AllocInBlock, so a caller can pass the size it first asked for.
  size = RoundUp4(size < 4 ? 4 : size);
  if (offset < kBlockHeaderSize || (offset & 3) || offset + size > kBlockSize) {
    if (damage) *damage = {TFreeListDamage::kSizeExceeds, offset, size};
    return false;
  }
  int link = blk::FreeList;
  TChunk prev{0, 0, 0};
  bool havePrev = false;
  int pos = Ld16(block + blk::FreeList);
  TChunk next{};
  bool haveNext = false;
  while (pos != 0) {
    TChunk c;
    if (!ReadChunk(block, pos, c, damage)) return false;
    // The list is ascending, so this chunk and the one before it are the only possible neighbours;
    // the rest of the list is not examined.
    if (c.Pos >= offset) {
      next = c;
      haveNext = true;
      break;
    }
    prev = c;
    havePrev = true;
    link = pos;
    pos = c.Next;
  }
  // Freeing space that is already free would hand it out twice later.
  if ((havePrev && prev.Pos + prev.Size > offset) || (haveNext && offset + size > next.Pos)) {
    if (damage) *damage = {TFreeListDamage::kNextInvalid, offset, size};
    return false;
  }
  // All refusals happen above this point, so a false result leaves the image unchanged.
  if (write) {
    write->Before(link, 2);
    write->Before(offset, 4);
    if (havePrev) write->Before(prev.Pos, 4);
    write->Before(blk::FreeSpace, 2);
  }
  int chunk, chunkSize;
  // An adjacent predecessor is already linked and simply grows. Freeing 28 bytes at 72, between
  // free chunks of 40 at 32 and 60 at 100, leaves one chunk of 128 at 32.
  if (havePrev && prev.Pos + prev.Size == offset) {
    chunk = prev.Pos;
    chunkSize = prev.Size + size;
  } else {
    chunk = offset;
    chunkSize = size;
    St16(block + link, static_cast<uint16_t>(offset));
  }
  int successor = haveNext ? next.Pos : 0;
  if (haveNext && chunk + chunkSize == next.Pos) {
    chunkSize += next.Size;
    successor = next.Next;
  }
  St16(block + chunk, static_cast<uint16_t>(successor));
  St16(block + chunk + 2, static_cast<uint16_t>(chunkSize));
  // Only the freed bytes are added, as merged neighbours were already counted.
  St16(block + blk::FreeSpace, static_cast<uint16_t>(Ld16(block + blk::FreeSpace) + size));
  return true;
}

bool CheckFreeList(const uint8_t* block, std::string* why) {
  int sum = 0;
  for (int pos = Ld16(block + blk::FreeList); pos != 0;) {
    TChunk c;
    TFreeListDamage d;
    if (!ReadChunk(block, pos, c, &d)) {
      if (why) *why = fmt::format("free chunk at {} damaged (kind {}, value {})", d.Pos, d.Kind, d.Value);
      return false;
    }
    sum += c.Size;
    pos = c.Next;
  }
  if (sum != Ld16(block + blk::FreeSpace)) {
    if (why) *why = fmt::format("free chunks hold {} bytes, freespace says {}", sum, Ld16(block + blk::FreeSpace));
    return false;
  }
  return true;
}

bool SignatureMatches(const uint8_t* header) {
  return std::memcmp(header + hdr::Signature, kSignature, sizeof kSignature) == 0;
}

std::string SignatureText(const uint8_t* header) {
  int length = header[hdr::Signature];
  // A damaged length byte must not carry the read past the signature field.
  if (length > 38) length = 38;
  return std::string(reinterpret_cast<const char*>(header + hdr::Signature + 1), length);
}

}  // namespace table
