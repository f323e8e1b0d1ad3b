#include "rpc/ReplicatedCollection.h"

#include <atomic>

namespace {
// Clients may be made and bound on any thread (tests run several), and every
// stream id of every client must come from here: the server refuses a
// second stream under an id still in use.
std::atomic<uint32_t> gLastRequestId{0};
}  // namespace

uint32_t NextRequestId() { return gLastRequestId.fetch_add(1, std::memory_order_relaxed) + 1; }
