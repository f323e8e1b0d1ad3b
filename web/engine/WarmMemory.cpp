#include "web/engine/WarmMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Writing one byte a page maps the page; smaller strides add nothing.
constexpr std::size_t kPageStride = 4096;

// Where the first page of `bytes` at `block` that is not mapped starts, from
// the block's start; `bytes` when all are mapped or it cannot be told.
std::size_t FirstColdByte(const char* block, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
  const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(block) + bytes;
  std::vector<unsigned char> mapped((to - from + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(from), to - from, mapped.data()) != 0) return bytes;
  for (std::size_t i = 0; i < mapped.size(); ++i) {
    if (mapped[i] & 1) continue;
    const std::uintptr_t at = from + i * page;
    return at > reinterpret_cast<std::uintptr_t>(block) ? at - reinterpret_cast<std::uintptr_t>(block) : 0;
  }
  return bytes;
}

}  // namespace

void KeepDrawingBuffersInHeap() {
  static const bool set = [] {
    // Setting either fixes both for good: glibc no longer raises them by
    // itself as mapped blocks are freed.
    mallopt(M_MMAP_THRESHOLD, int(kHeapBlockLimit));
    mallopt(M_TRIM_THRESHOLD, int(2 * kHeapBlockLimit));
    return true;
  }();
  (void)set;
}

bool TWarmBlock::Touch(std::size_t bytes) {
  if (bytes != fAsked) {
    Release();
    fAsked = bytes;
    if (bytes == 0 || bytes + kSlackBytes >= kHeapBlockLimit) return true;
    fBytes = bytes + kSlackBytes;
    fBlock = static_cast<char*>(std::malloc(fBytes));
    // Memory the heap had mapped already needs no touch.
    if (fBlock) fTouched = FirstColdByte(fBlock, fBytes);
  }
  if (!fBlock || fTouched == fBytes) return true;
  const std::size_t end = std::min(fBytes, fTouched + kSliceBytes);
  // Through a volatile pointer: stores into memory that is only freed
  // after are otherwise dropped by the compiler.
  volatile char* block = fBlock;
  for (std::size_t at = fTouched; at < end; at += kPageStride) block[at] = 0;
  block[end - 1] = 0;  // the block need not start on a page
  fSpent += end - fTouched;
  fTouched = end;
  if (fTouched < fBytes) return false;
  return AskAgain();
}

bool TWarmBlock::AskAgain() {
  // The allocator picks the smallest free block that fits, and may join the
  // one freed to a free neighbour that was never written. Asked again for
  // the same size, it answers as it will answer the buffer: the block it
  // then gives is the one to have touched.
  std::free(fBlock);
  fBlock = static_cast<char*>(std::malloc(fBytes));
  if (!fBlock) return true;
  fTouched = FirstColdByte(fBlock, fBytes);
  // Bounded: a heap that keeps answering with cold blocks is left as it is.
  if (fSpent >= kMaxRounds * fBytes) fTouched = fBytes;
  return fTouched == fBytes;
}

bool TWarmBlock::Hand() {
  if (!fBlock) return true;
  if (!AskAgain()) return false;
  Release();
  return true;
}

void TWarmBlock::Release() {
  std::free(fBlock);
  fBlock = nullptr;
  fAsked = 0;
  fBytes = 0;
  fTouched = 0;
  fSpent = 0;
}
