#include "rpc/ReplicatedCollection.h"

namespace {
uint32_t gLastRequestId = 0;  // GUI thread only
}  // namespace

uint32_t NextRequestId() { return ++gLastRequestId; }
