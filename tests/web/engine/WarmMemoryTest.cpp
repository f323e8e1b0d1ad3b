// Memory touched ahead for a view's drawing buffer: the buffer allocated
// right after the block is handed over finds its pages mapped (writing it
// whole faults almost none in), and no single touch maps more than a slice.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

#include "web/engine/WarmMemory.h"

namespace {

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

constexpr long kPage = 4096;
// A tab of 800 x 546 drawn at one pixel a pixel.
constexpr std::size_t kBufferBytes = std::size_t(800) * 546 * 4;
// Calls enough for the allocator's every answer to be touched.
constexpr int kMaxCalls = 200;

TEST(WarmMemory, TheBufferAfterTheBlockFindsItsPagesMapped) {
  KeepDrawingBuffersInHeap();
  for (int round = 0; round < 3; ++round) {
    TWarmBlock block;
    int calls = 0;
    while (!block.Touch(kBufferBytes) && ++calls < kMaxCalls) {
    }
    ASSERT_LT(calls, kMaxCalls) << "round " << round;
    while (!block.Hand() && ++calls < kMaxCalls) {
    }
    ASSERT_LT(calls, kMaxCalls) << "round " << round;

    const long before = MinorFaults();
    auto* buffer = static_cast<char*>(std::malloc(kBufferBytes));
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer, 0x5a, kBufferBytes);
    const long faults = MinorFaults() - before;
    std::free(buffer);
    // A fresh buffer faults in every one of its 427 pages.
    EXPECT_LT(faults, 8) << "round " << round;
  }
}

TEST(WarmMemory, EachTouchMapsAtMostASlice) {
  KeepDrawingBuffersInHeap();
  TWarmBlock block;
  long most = 0;
  for (int calls = 0; calls < kMaxCalls; ++calls) {
    const long before = MinorFaults();
    const bool done = block.Touch(2 * kBufferBytes);
    most = std::max(most, MinorFaults() - before);
    if (done) break;
  }
  // The slice's pages, and a few for the allocator's own records.
  EXPECT_LE(most, long(TWarmBlock::kSliceBytes / kPage) + 4);
}

TEST(WarmMemory, SizesTheHeapDoesNotKeepAreLeftAlone) {
  KeepDrawingBuffersInHeap();
  const std::size_t cases[] = {0, kHeapBlockLimit, 4 * kHeapBlockLimit};
  for (std::size_t bytes : cases) {
    TWarmBlock block;
    const long before = MinorFaults();
    EXPECT_TRUE(block.Touch(bytes)) << bytes;
    EXPECT_TRUE(block.Hand()) << bytes;
    EXPECT_LT(MinorFaults() - before, 4) << bytes;
  }
}

}  // namespace
