// The operation list (rpc/RemoteOperations.h) as data: number, interface
// slot, name and the field types in wire order, for what looks at
// operations by number or name at run time: tests, the fuzz target, the
// scripted client.
#pragma once

#include <vector>

struct TOperationInfo {
  int Number;          // the packet's function number
  int Slot;            // the interface slot; 0 when not a slot
  const char* Name;
  const char* Fields;  // "u32 i32 f64 ..." (empty: no fields)
};

// Ordered by number.
const std::vector<TOperationInfo>& RemoteOperations();
// Null for numbers without an operation (0, 21, 26, 27, 30, 68, 83, >139).
const TOperationInfo* FindRemoteOperation(int number);
