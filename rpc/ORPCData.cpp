#include "rpc/ORPCData.h"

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

}  // namespace

TRPCData::TRPCData(uint32_t capacity, uint32_t length) {
  Reallocate(capacity);
  SetLength(length);
}

TRPCData::~TRPCData() { std::free(fBlock); }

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
  auto* block = static_cast<uint8_t*>(std::realloc(fBlock, capacity));
  if (!block) throw std::bad_alloc();
  if (zero && capacity > fCapacity) std::memset(block + fCapacity, 0, capacity - fCapacity);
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
