// The server's dispatch stubs: one routine per function number, installed on
// every connection the server accepts (and on the journal replay's).
//
// A stub reads every field of its request first, so a request is always
// consumed whole; a request shorter than its fields is then dropped, as is
// one whose packed-record count does not fit the bytes received. Only then
// does it ask whether the context names a live session of the connection
// and, when it does, calls the session's method of the same name. Nothing
// is ever answered by the stub itself; an exception of the session method
// passes to the connection's dispatcher, which reports it and serves on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rpc/orpc.h"

class IBrowserClient;

// Entries 0 to 139; function numbers without an operation stay empty.
constexpr int kServerStubCount = 140;

struct TStubServices {
  // The live session `context` names on this connection, or null.
  std::function<IBrowserClient*(TRPC& connection, uint32_t context)> Session;
  // The hello (function 1): creates a session, so it has none to check.
  std::function<void(TRPC& connection, const std::string& hello)> Connect;
  // Function 2: frees the live object `context` names on this connection.
  std::function<void(TRPC& connection, uint32_t context)> CloseSession;
};

std::vector<TRPCHandler> MakeServerStubs(const TStubServices& services);

// A server message (function 6) as the server sends it: code, value and
// text, a notification.
std::unique_ptr<TRPCData> ServerMessagePacket(int32_t code, int32_t value, const std::string& text);

// The client's one stub, for server messages (function 6): reads code, value
// and text and hands them on.
TRPCHandler MakeServerMessageStub(std::function<void(int32_t code, int32_t value, const std::string& text)> deliver);
