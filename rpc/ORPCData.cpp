#include "rpc/ORPCData.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr uint64_t kMaxBlock = 0xFFFFFFE0u;  // the largest Length a u32 field can hold after rounding

uint32_t LoadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void StoreU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Blocks of this size or more are mapped from the system each on its own
// and go back to it the moment they are freed. The C library's heap keeps
// a freed block for later instead, and once it has freed one large mapped
// block it serves the next ones of that size from its heap as well (from
// the start in a program that raised that size itself, as the browser does
// for its drawing buffers): a burst of large packets - a server's queues
// for peers that read nothing - would leave the process that much larger
// for good, once in the heap of each thread that made or freed them.
constexpr uint32_t kMappedBlock = 128 * 1024;

bool IsMapped(uint64_t capacity) { return capacity >= kMappedBlock; }

uint64_t PageRounded(uint64_t n) {
  static const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

// `block` of `from` bytes made `to` bytes, its content kept up to the
// smaller of both. `fresh` becomes the offset from which the new block is
// known to hold zeros (pages the system has just given), else `to`.
uint8_t* ResizeBlock(uint8_t* block, uint32_t from, uint32_t to, uint64_t& fresh) {
  fresh = to;
  if (!IsMapped(from) && !IsMapped(to)) {
    auto* resized = static_cast<uint8_t*>(std::realloc(block, to));
    if (!resized) throw std::bad_alloc();
    return resized;
  }
  if (IsMapped(from) && IsMapped(to)) {
    fresh = PageRounded(from);
    if (PageRounded(from) == PageRounded(to)) return block;
    void* resized = mremap(block, PageRounded(from), PageRounded(to), MREMAP_MAYMOVE);
    if (resized == MAP_FAILED) throw std::bad_alloc();
    return static_cast<uint8_t*>(resized);
  }
  uint8_t* moved;
  if (IsMapped(to)) {
    void* mapped = mmap(nullptr, PageRounded(to), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    moved = static_cast<uint8_t*>(mapped);
    fresh = from;
  } else {
    moved = static_cast<uint8_t*>(std::malloc(to));
    if (!moved) throw std::bad_alloc();
  }
  if (block) std::memcpy(moved, block, std::min(from, to));
  if (IsMapped(from))
    munmap(block, PageRounded(from));
  else
    std::free(block);
  return moved;
}

}  // namespace

TRPCData::TRPCData(uint32_t capacity, uint32_t length) {
  Reallocate(capacity);
  SetLength(length);
}

TRPCData::~TRPCData() {
  if (IsMapped(fCapacity))
    munmap(fBlock, PageRounded(fCapacity));
  else
    std::free(fBlock);
}

std::unique_ptr<TRPCData> TRPCData::Create(uint16_t tag, uint32_t context) {
  std::unique_ptr<TRPCData> p(new TRPCData(32, kRPCHeaderSize));
  p->SetTag(tag);
  p->SetContext(context);
  return p;
}

std::unique_ptr<TRPCData> TRPCData::CreateSized(uint32_t n) {
  if (n < kRPCHeaderSize) n = kRPCHeaderSize;
  return std::unique_ptr<TRPCData>(new TRPCData(n, n));
}

std::unique_ptr<TRPCData> TRPCData::CreateFromStream(TStream& stream, uint32_t context, uint32_t maxLength) {
  uint8_t lengthBytes[4];
  if (stream.Read(lengthBytes, 4) != 4) {
    stream.MarkFailed();
    return nullptr;
  }
  const uint32_t length = LoadU32(lengthBytes);
  if (length < kRPCHeaderSize || length > maxLength || static_cast<int64_t>(length - 4) > stream.Remaining()) {
    stream.MarkFailed();
    return nullptr;
  }
  auto p = CreateSized(length);
  if (stream.Read(p->fBlock + 4, length - 4) != length - 4) {
    stream.MarkFailed();
    return nullptr;
  }
  p->SetLength(length);
  p->SetContext(context);
  return p;
}

void TRPCData::SaveToStream(TStream& stream) const { WriteBuffer(stream, fBlock, Length()); }

uint32_t TRPCData::Length() const { return LoadU32(fBlock); }
void TRPCData::SetLength(uint32_t length) { StoreU32(fBlock, length); }

uint16_t TRPCData::Tag() const {
  uint16_t v;
  std::memcpy(&v, fBlock + 4, 2);
  return v;
}

void TRPCData::SetTag(uint16_t tag) { std::memcpy(fBlock + 4, &tag, 2); }
uint32_t TRPCData::GetContext() const { return LoadU32(fBlock + 6); }
void TRPCData::SetContext(uint32_t context) { StoreU32(fBlock + 6, context); }

void TRPCData::Reallocate(uint32_t capacity, bool zero) {
  if (capacity < kRPCHeaderSize) capacity = kRPCHeaderSize;
  uint64_t fresh = capacity;
  uint8_t* block = ResizeBlock(fBlock, fCapacity, capacity, fresh);
  // New pages from the system are zero already (and stay untouched).
  const uint64_t dirtyEnd = std::min<uint64_t>(capacity, fresh);
  if (zero && dirtyEnd > fCapacity) std::memset(block + fCapacity, 0, dirtyEnd - fCapacity);
  fBlock = block;
  fCapacity = capacity;
}

void TRPCData::Grow(uint32_t n) {
  if (fCapacity + uint64_t{n} > kMaxBlock) throw std::bad_alloc();
  Reallocate(fCapacity + n);
}

void TRPCData::SetSize(uint32_t n) {
  if (n < kRPCHeaderSize) n = kRPCHeaderSize;
  const uint32_t old = Length() < fCapacity ? Length() : fCapacity;
  Reallocate(n);
  if (n > old) std::memset(fBlock + old, 0, n - old);
  SetLength(n);
}

void TRPCData::Extend(uint32_t n) {
  const uint64_t length = uint64_t{Length()} + n;
  if (length > kMaxBlock) throw std::bad_alloc();
  const uint64_t needed = (length | 31) + 1;
  if (fCapacity < needed) Reallocate(static_cast<uint32_t>(needed));
  SetLength(static_cast<uint32_t>(length));
}

uint32_t TRPCData::PadLength() {
  const uint32_t length = Length();
  if (length % 8 == 0) return length;
  const uint32_t padded = (length | 7) + 1;
  if (fCapacity < padded) Reallocate(padded);
  std::memset(fBlock + length, 0, padded - length);
  SetLength(padded);
  return padded;
}

void TRPCData::PutData(const void* bytes, int64_t n) {
  if (n <= 0) return;
  if (static_cast<uint64_t>(n) > kMaxBlock) throw std::bad_alloc();
  const uint32_t count = static_cast<uint32_t>(n);
  // Appends land at the write position, which is the end of the values
  // written so far; Extend makes the room.
  Extend(count);
  const uint64_t end = uint64_t{kRPCHeaderSize} + fWritePos + count;
  if (end > fCapacity) Reallocate(static_cast<uint32_t>(end));  // only after SetSize cut the block
  std::memcpy(fBlock + kRPCHeaderSize + fWritePos, bytes, count);
  fWritePos += count;
}

void TRPCData::PutString(std::string_view s) {
  PutU32(static_cast<uint32_t>(s.size()));
  PutData(s.data(), static_cast<int64_t>(s.size()));
}

void TRPCData::PutStream(TStream& stream) {
  const int64_t start = stream.Position();
  const int64_t count = stream.Remaining();
  if (static_cast<uint64_t>(count) > kMaxBlock) throw std::bad_alloc();
  PutU32(static_cast<uint32_t>(count));
  Extend(static_cast<uint32_t>(count));
  const uint64_t end = uint64_t{kRPCHeaderSize} + fWritePos + count;
  if (end > fCapacity) Reallocate(static_cast<uint32_t>(end));
  const size_t got = stream.Read(fBlock + kRPCHeaderSize + fWritePos, static_cast<size_t>(count));
  fWritePos += static_cast<uint32_t>(count);
  stream.SetPosition(start);
  if (got != static_cast<size_t>(count)) throw EStreamError("stream shorter than its size");
}

uint32_t TRPCData::Remaining() const {
  const uint64_t used = uint64_t{kRPCHeaderSize} + fReadPos;
  return used < Length() ? static_cast<uint32_t>(Length() - used) : 0;
}

bool TRPCData::GetData(void* bytes, uint32_t n) {
  const bool inside = n <= Remaining();
  if (inside)
    std::memcpy(bytes, fBlock + kRPCHeaderSize + fReadPos, n);
  else
    std::memset(bytes, 0, n);
  // The position moves on either way, so every later value is short too.
  fReadPos = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{fReadPos} + n, kMaxBlock));
  if (!inside) fShort = true;
  return inside;
}

bool TRPCData::GetString(std::string& s) {
  s.clear();
  uint32_t count = 0;
  if (!GetData(&count, 4)) return false;
  if (count > Remaining()) {
    fShort = true;
    fReadPos = Length() - kRPCHeaderSize;
    return false;
  }
  s.assign(reinterpret_cast<const char*>(fBlock + kRPCHeaderSize + fReadPos), count);
  fReadPos += count;
  return true;
}

std::unique_ptr<TMemoryStream> TRPCData::GetStream() {
  std::string bytes;
  GetString(bytes);
  return std::make_unique<TMemoryStream>(std::move(bytes));
}

std::string TRPCData::GetStr() {
  std::string s;
  GetString(s);
  return s;
}

std::unique_ptr<TRPCDataKey> TRPCDataKey::Create(std::string_view keyText) {
  std::unique_ptr<TRPCDataKey> p(new TRPCDataKey());
  p->SetTag(pkKey);
  p->SetContext(0);
  p->PutString(keyText);
  p->fKeyText.assign(keyText);
  return p;
}
