// Memory for a web view's drawing buffer, brought in ahead of the view.
// A view drawn in software keeps its page in an image of width x height x 4
// bytes (1.8 MB for a tab of 800 x 560), touched whole the first time it is
// drawn. On a virtual machine every page of fresh memory costs a fault of
// 20 to 50 us, so a fresh buffer holds the GUI thread 10 to 25 ms in one
// turn. A block of the buffer's size is touched in slices across idle turns
// and freed just before the view makes its buffer: the allocator hands the
// buffer the block's pages, already mapped.
//
// That works only while the allocator keeps such blocks in its heap and
// keeps freed memory mapped; KeepDrawingBuffersInHeap sets that up.
#pragma once

#include <cstddef>

// Sets glibc's thresholds once for the process: blocks up to
// kHeapBlockLimit come from the main heap (not each from a mapping of its
// own, unmapped again when freed), and free memory at the heap's end is
// given back only past twice that, as glibc itself settles on after freeing
// one mapped block of that size. Later calls change nothing.
void KeepDrawingBuffersInHeap();

// 8 MiB: a full HD view's buffer.
constexpr std::size_t kHeapBlockLimit = std::size_t(8) << 20;

// A block touched a slice at a time. Not thread-safe: the GUI thread's, so
// that the block and the buffer after it come from one heap.
class TWarmBlock {
 public:
  TWarmBlock() = default;
  ~TWarmBlock() { Release(); }
  TWarmBlock(const TWarmBlock&) = delete;
  TWarmBlock& operator=(const TWarmBlock&) = delete;

  // Bytes touched per call: 32 pages, 1 to 2 ms of faults on a virtual
  // machine (several on a busy one).
  static constexpr std::size_t kSliceBytes = std::size_t(128) << 10;

  // Touches the next slice of a block of `bytes` (a block of another size
  // is started anew); true once all of it is mapped and it is the block
  // the allocator gives for that size. A block the heap would not keep
  // (past kHeapBlockLimit) or could not give is never touched and reads as
  // done at once.
  bool Touch(std::size_t bytes);
  // Frees a touched block for the allocation of its size that follows at
  // once, when the allocator, asked again, gives a block all mapped; false
  // (nothing freed) when it gives one still to be touched.
  bool Hand();
  // Frees the block.
  void Release();

 private:
  bool AskAgain();

  // Room for the small blocks that the allocator may cut from the block
  // before the buffer comes: where nothing smaller is free it cuts them
  // from the smallest block that fits.
  static constexpr std::size_t kSlackBytes = std::size_t(64) << 10;

  char* fBlock = nullptr;
  std::size_t fAsked = 0;    // 0 while none is wanted
  std::size_t fBytes = 0;    // of the block: asked and slack
  std::size_t fTouched = 0;  // from the block's start
  std::size_t fSpent = 0;    // bytes touched for this size, all blocks
  // Blocks' worth touched before the heap is taken as it is.
  static constexpr std::size_t kMaxRounds = 4;
};
