// The list of remote operations as data: number, interface slot, name and
// the field types in wire order. The code that writes and reads requests
// (rpc/BrowserClientOps.cpp, rpc/ServerStubs.cpp) is written out per
// operation; this list serves what looks at operations generically: tests,
// the fuzz target and traces.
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
