/*
 * Expands the one operation list by macro, first into a compile-time check of its numbers and
 * slots, then, on first use, into a static table that the look-up by number scans.
 */
#include "rpc/RPCCatalogue.h"

#include <algorithm>
#include <string>

#include "rpc/BrowserClientIntf.h"

namespace {

#define CV_OP_NUMBER_SLOT(Number, Slot, Name, Form, ...) {Number, Slot},
constexpr std::pair<int, int> kNumberSlots[] = {CV_REMOTE_OPERATIONS(CV_OP_NUMBER_SLOT)};
#undef CV_OP_NUMBER_SLOT

// The list is ordered by number, and no two operations share a slot.
constexpr bool WellOrdered() {
  // Strictly ascending, so a repeated number fails too: 5, 7 passes, 7, 7 does not.
  for (size_t i = 1; i < std::size(kNumberSlots); ++i)
    if (kNumberSlots[i].first <= kNumberSlots[i - 1].first) return false;
  // Slot 0 may repeat; it means no slot.
  for (size_t i = 0; i < std::size(kNumberSlots); ++i)
    for (size_t j = i + 1; j < std::size(kNumberSlots); ++j)
      if (kNumberSlots[i].second != 0 && kNumberSlots[i].second == kNumberSlots[j].second) return false;
  return true;
}
static_assert(WellOrdered());

}  // namespace

const std::vector<TOperationInfo>& RemoteOperations() {
#define CV_OP_FIELD_NAMES(Number, Slot, Name, Form, ...) wire::FieldNames(TOperation<op##Name>::Fields{}),
  // Owns the texts that Fields points into, so it must be built before the table and never change.
  static const std::vector<std::string> fields = {CV_REMOTE_OPERATIONS(CV_OP_FIELD_NAMES)};
#undef CV_OP_FIELD_NAMES
  static const std::vector<TOperationInfo> all = [] {
#define CV_OP_INFO(Number, Slot, Name, Form, ...) {Number, Slot, #Name, nullptr},
    std::vector<TOperationInfo> ops = {CV_REMOTE_OPERATIONS(CV_OP_INFO)};
#undef CV_OP_INFO
    // Both vectors expand the same list, so index i is the same operation in each.
    for (size_t i = 0; i < ops.size(); ++i) ops[i].Fields = fields[i].c_str();
    return ops;
  }();
  return all;
}

const TOperationInfo* FindRemoteOperation(int number) {
  const auto& all = RemoteOperations();
  auto it = std::find_if(all.begin(), all.end(), [&](const TOperationInfo& op) { return op.Number == number; });
  return it == all.end() ? nullptr : &*it;
}
