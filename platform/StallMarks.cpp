/*
 * Keeps a small stack of marks that one thread writes and another can read without a lock. Push
 * fills the slot at the current depth and then raises the depth with a release store, which pairs
 * with the acquire load in StallMarksText. Slots hold only pointers and a number, so the text is
 * put together on the reading side and a push stays cheap.
 */
#include "platform/StallMarks.h"

#include <QEvent>
#include <QMetaEnum>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace {

struct TSlot {
  std::atomic<const char*> Kind{nullptr};
  std::atomic<const char*> Name{nullptr};
  std::atomic<int64_t> Number{0};
};

TSlot gSlots[kStallMarkDepth];
std::atomic<int> gDepth{0};

// An event's type by its name in QEvent ("Timer", "MetaCall"); the number
// for the program's own types.
std::string EventTypeText(int64_t type) {
  static const QMetaEnum names = QMetaEnum::fromType<QEvent::Type>();
  if (const char* name = names.valueToKey(static_cast<int>(type))) return name;
  return std::to_string(type);
}

std::string MarkText(const char* kind, const char* name, int64_t number) {
  std::string text = kind ? kind : "?";
  if (kind && std::strcmp(kind, "event") == 0) {
    text += ' ' + EventTypeText(number);
    if (name) text += std::string(" to ") + name;
    return text;
  }
  char hex[24];
  // The " $", up to 16 digits and the final zero take 19 characters, so 24 hold any 64-bit number.
  std::snprintf(hex, sizeof hex, " $%llX", static_cast<unsigned long long>(number));
  text += hex;
  if (name && *name) text += std::string(" ") + name;
  return text;
}

}  // namespace

namespace stallmarks_detail {

void Push(const char* kind, const char* name, int64_t number) {
  const int depth = gDepth.load(std::memory_order_relaxed);
  if (depth >= 0 && depth < kStallMarkDepth) {
    TSlot& slot = gSlots[depth];
    slot.Kind.store(kind, std::memory_order_relaxed);
    slot.Name.store(name, std::memory_order_relaxed);
    slot.Number.store(number, std::memory_order_relaxed);
  }
  // Raised even when no slot was filled: at ten marks deep the first eight are kept, and two pops
  // bring the depth back to them.
  gDepth.store(depth + 1, std::memory_order_release);
}

void Pop() {
  const int depth = gDepth.load(std::memory_order_relaxed);
  // Held at zero, since WatchStallMarks may reset the depth while marks are still held and their
  // destructors pop later.
  gDepth.store(depth > 0 ? depth - 1 : 0, std::memory_order_release);
}

}  // namespace stallmarks_detail

void WatchStallMarks(bool on) {
  stallmarks_detail::tWatched = on;
  gDepth.store(0, std::memory_order_release);
}

std::string StallMarksText() {
  const int depth = std::min(gDepth.load(std::memory_order_acquire), kStallMarkDepth);
  std::string text;
  for (int i = 0; i < depth; ++i) {
    const TSlot& slot = gSlots[i];
    if (!text.empty()) text += " > ";
    text += MarkText(slot.Kind.load(std::memory_order_relaxed), slot.Name.load(std::memory_order_relaxed),
                     slot.Number.load(std::memory_order_relaxed));
  }
  return text;
}

const char* LastingName(const std::string& name) {
  static std::mutex lock;
  static std::set<std::string>* names = new std::set<std::string>;  // never freed: marks may name it to the end
  std::lock_guard<std::mutex> guard(lock);
  // Set nodes do not move on later inserts, so the pointer stays valid.
  return names->insert(name).first->c_str();
}
