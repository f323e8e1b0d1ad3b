// IBrowserClient: the remote operations of the client/server protocol, as
// the operation list (rpc/RemoteOperations.h) declares them. The client API
// (rpc/BrowserClient.h) implements each method by sending one request
// packet; the server's session implements it by doing the work. The server's
// dispatch stubs (rpc/ServerStubs.h) read a request's fields in the list's
// order and call the method of the same name.
//
// Every request is a one-way notification: whatever the server has to say
// comes back later as server messages {code, value, text} (SendMessage),
// which the client fires on its event hub under the code's low byte.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "core/Streams.h"
#include "rpc/RemoteOperations.h"
#include "rpc/WireFields.h"

// Function numbers of the requests: opConnect = 1, opLogon = 3, ...
#define CV_OP_NUMBER(Number, Slot, Name, Form, ...) op##Name = Number,
enum TRemoteOp : uint16_t { CV_REMOTE_OPERATIONS(CV_OP_NUMBER) };
#undef CV_OP_NUMBER

// Message code bits (the low byte is the channel).
constexpr int32_t mcFirstChunk = 0x10000;
constexpr int32_t mcMoreChunks = 0x20000;
// Common sub-codes of the channels that carry records.
constexpr int32_t scAdded = 0x0000, scChanged = 0x0100, scDeleted = 0x0200, scCleared = 0x0300,
                  scBeginUpdate = 0x0400, scEndUpdate = 0x0500, scChunk = 0x0700, scFailed = 0x0B00;

// The function number of a server message; clients accept no other.
constexpr uint16_t kServerMessageFunction = 6;
// Sizes of the packed records of BookmarkVerify and BookmarkSetFlags.
constexpr int32_t kLinkCheckRecordSize = 17;
constexpr int32_t kBookmarkFlagsRecordSize = 5;
static_assert(std::is_base_of_v<wire::TRaw<kLinkCheckRecordSize>, wire::Raw17> &&
              std::is_base_of_v<wire::TRaw<kBookmarkFlagsRecordSize>, wire::Raw5>);

class IBrowserClient {
 public:
  virtual ~IBrowserClient() = default;

#define CV_PURE_METHOD(Number, Slot, Name, Form, ...) \
  CV_OP_HAS_METHOD_##Form(virtual CV_OP_RESULT_##Form Name(CV_MAP(CV_FIELD_PARAM, __VA_ARGS__)) = 0;)
  CV_REMOTE_OPERATIONS(CV_PURE_METHOD)
#undef CV_PURE_METHOD
};

// The declarations of every operation in a class that implements them.
#define CV_OVERRIDE_METHOD(Number, Slot, Name, Form, ...) \
  CV_OP_HAS_METHOD_##Form(CV_OP_RESULT_##Form Name(CV_MAP(CV_FIELD_PARAM, __VA_ARGS__)) override;)
#define CV_REMOTE_OPERATION_OVERRIDES CV_REMOTE_OPERATIONS(CV_OVERRIDE_METHOD)

// An operation's entry of the list as types: TOperation<opLogon>::Fields.
template <TRemoteOp Op>
struct TOperation;
#define CV_OP_TRAITS(Number, Slot_, Name_, Form, ...)                                       \
  template <>                                                                               \
  struct TOperation<op##Name_> {                                                            \
    static constexpr int Slot = Slot_;                                                      \
    static constexpr const char* Name = #Name_;                                             \
    using Fields = wire::TList<CV_MAP(CV_FIELD_TYPE, __VA_ARGS__)>;                         \
    static constexpr const char* Labels[] = {CV_MAP(CV_FIELD_LABEL, __VA_ARGS__) __VA_OPT__(, ) nullptr}; \
  };
CV_REMOTE_OPERATIONS(CV_OP_TRAITS)
#undef CV_OP_TRAITS
