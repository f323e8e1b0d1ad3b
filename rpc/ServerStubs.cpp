// The stub table follows from the operation list (rpc/RemoteOperations.h):
// one generic stub per operation with a session method, and the two that
// have none (the hello and CloseSession) written out below.
#include "rpc/ServerStubs.h"

#include <memory>
#include <tuple>
#include <vector>

#include "core/debug.h"
#include "rpc/BrowserClientIntf.h"

namespace {

// A request shorter than its fields is refused whole, never performed with
// zeros for what is missing.
bool Refused(const TRPCData& p) {
  if (!p.Short()) return false;
  DSA("Request %d refused: shorter than its fields", static_cast<int>(p.Function()));
  return true;
}

enum TOrigin { kAnyConnection, kBuiltByTheServer };

// Every field read first, so that a request is always consumed whole; then
// the refusals; then the session the context names, if it is one of this
// connection's, and its method.
template <TRemoteOp Op, class Method>
TRPCHandler SessionStub(const TStubServices& svc, Method method, TOrigin origin = kAnyConnection) {
  return [svc, method, origin](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    wire::TReader reader{p};
    const auto values = wire::GetFields(reader, typename TOperation<Op>::Fields{});
    if (Refused(p) || reader.Refused) return;
    // The server builds such a request itself (an upload's commit); from the
    // network it would store a file without the upload's checks.
    if (origin == kBuiltByTheServer && c.Listener()) {
      DSA("Request %d refused: not taken from the network", static_cast<int>(Op));
      return;
    }
    if (IBrowserClient* target = svc.Session(c, context))
      wire::CallWith(*target, method, typename TOperation<Op>::Fields{}, values);
  };
}

}  // namespace

std::vector<TRPCHandler> MakeServerStubs(const TStubServices& svc) {
  std::vector<TRPCHandler> table(kServerStubCount);
#define CV_STUB_quiet(Name) table[op##Name] = SessionStub<op##Name>(svc, &IBrowserClient::Name);
#define CV_STUB_traced CV_STUB_quiet
#define CV_STUB_own CV_STUB_quiet
#define CV_STUB_local(Name) table[op##Name] = SessionStub<op##Name>(svc, &IBrowserClient::Name, kBuiltByTheServer);
#define CV_STUB_message(Name)  // only the server sends these
#define CV_STUB_hello(Name)    // below
#define CV_STUB_close(Name)    // below
#define CV_STUB(Number, Slot, Name, Form, ...) \
  static_assert(Number < kServerStubCount);    \
  CV_STUB_##Form(Name)
  CV_REMOTE_OPERATIONS(CV_STUB)

  // The hello creates a session, so it has none to look up.
  table[opConnect] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    wire::TReader reader{p};
    const auto [hello] = wire::GetFields(reader, TOperation<opConnect>::Fields{});
    if (Refused(p) || !svc.Connect) return;
    svc.Connect(c, hello);
  };
  table[opCloseSession] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    if (svc.CloseSession) svc.CloseSession(c, p.GetContext());
  };
  return table;
}

std::unique_ptr<TRPCData> ServerMessagePacket(int32_t code, int32_t value, const std::string& text) {
  std::unique_ptr<TRPCData> packet = TRPCData::Create(pkNotification | kServerMessageFunction, 0);
  packet->PutI32(code);
  packet->PutI32(value);
  packet->PutString(text);
  return packet;
}

TRPCHandler MakeServerMessageStub(std::function<void(int32_t, int32_t, const std::string&)> deliver) {
  return [deliver = std::move(deliver)](TRPC&, TRPCData& p, TRPCData*) {
    wire::TReader reader{p};
    const auto values = wire::GetFields(reader, TOperation<opSendMessage>::Fields{});
    if (Refused(p)) return;
    std::apply(deliver, values);
  };
}
