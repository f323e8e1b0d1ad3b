// The operation list end to end without a network: what the client API
// writes, the server's stubs read back into the same call, field for field.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "CatalogueCalls.h"
#include "rpc/BrowserClient.h"
#include "rpc/RPCCatalogue.h"
#include "rpc/ServerStubs.h"
#include "rpc/orpc.h"
#include "rpc/PacketCapturingClient.h"

namespace {

// The one context the rig's Session service answers; requests under another context get a null
// session. The capturing client takes it as its SessionHandle so that its packets reach the
// recorder.
constexpr uint32_t kLiveSession = 77;

// The stub table with one live session (context 77) that records calls.
struct TStubRig {
  catalogue::TRecordingClient Session;
  std::vector<std::string> Hellos;
  std::vector<uint32_t> Closed;
  std::vector<TRPCHandler> Table;
  TRPC Connection;
  // The service functions capture this and the stubs in Table are made from them, so a rig must
  // not be copied or moved while its table is in use.
  TStubRig() {
    TStubServices services;
    services.Session = [this](TRPC&, uint32_t context) -> IBrowserClient* {
      return context == kLiveSession ? &Session : nullptr;
    };
    services.Connect = [this](TRPC&, const std::string& hello) { Hellos.push_back(hello); };
    services.CloseSession = [this](TRPC&, uint32_t context) { Closed.push_back(context); };
    Table = MakeServerStubs(services);
  }
  // False when no stub takes the function number.
  bool Dispatch(TRPCData& packet) {
    // The function number is the index into Table, so it is checked against the size first. True
    // means only that a stub was run: a stub that drops its request still gives true, and tests
    // must look at Session.Calls to tell the difference.
    const int function = packet.Function();
    if (function >= static_cast<int>(Table.size()) || !Table[function]) return false;
    Table[function](Connection, packet, nullptr);
    return true;
  }
};

std::unique_ptr<TRPCData> Request(uint16_t function, uint32_t context = kLiveSession) {
  // The packet kind and the function number share one value; Kind() and Function() take them apart
  // again.
  return TRPCData::Create(pkNotification | function, context);
}

}  // namespace

TEST(Catalogue, EveryOperationArrivesWithItsFieldsInOrder) {
  // The same calls are made twice: straight into a recorder, which gives the expected text, and
  // through the client, whose captured packets are replayed into the stubs. Both runs use the same
  // order, so entry i of one list belongs to entry i of the other.
  catalogue::TRecordingClient direct;
  catalogue::CallEveryOperation(direct);

  TPacketCapturingClient client;
  client.SessionHandle = kLiveSession;
  client.ServerInfo.Build = kClientBuild;  // no build gate holds a request back
  catalogue::CallEveryOperation(client);
  // This must stop the test on a mismatch, because one missing or extra packet would shift every
  // later pair.
  ASSERT_EQ(client.Sent.size(), direct.Calls.size());

  TStubRig rig;
  for (auto& packet : client.Sent) {
    EXPECT_EQ(packet->Kind(), pkNotification);
    EXPECT_EQ(packet->GetContext(), kLiveSession);
    EXPECT_TRUE(rig.Dispatch(*packet)) << "no stub for " << packet->Function();
  }
  ASSERT_EQ(rig.Session.Calls.size(), direct.Calls.size());
  for (size_t i = 0; i < direct.Calls.size(); ++i) EXPECT_EQ(rig.Session.Calls[i], direct.Calls[i]);
}

TEST(Catalogue, EachRequestEndsAtItsLastField) {
  // Each operation's packet, read with the list's field types, must end
  // exactly at its last byte: a field left out or added shows here.
  TPacketCapturingClient client;
  client.ServerInfo.Build = kClientBuild;
  catalogue::CallEveryOperation(client);
  for (auto& packet : client.Sent) {
    const TOperationInfo* op = FindRemoteOperation(packet->Function());
    ASSERT_NE(op, nullptr) << packet->Function();
    std::string fields = op->Fields;
    std::istringstream types(fields);
    std::string type;
    // Packed records carry no length of their own; their count is the last i32 read before them.
    // For BookmarkVerify(-58071, 2, link), 2 replaces -58071 here, and raw17 then reads 2 * 17 =
    // 34 bytes.
    int32_t lastCount = 0;
    while (types >> type) {
      if (type == "i32") lastCount = packet->GetI32();
      else if (type == "u32") packet->GetU32();
      else if (type == "u16") packet->GetU16();
      else if (type == "u8") packet->GetU8();
      else if (type == "f64") packet->GetF64();
      else if (type == "str" || type == "rec" || type == "ids") packet->GetStr();
      else if (type == "raw17" || type == "raw5") {
        std::string raw(static_cast<size_t>(lastCount) * (type == "raw17" ? 17 : 5), '\0');
        packet->GetData(raw.data(), static_cast<uint32_t>(raw.size()));
      }
    }
    EXPECT_FALSE(packet->Short()) << op->Name;
    EXPECT_EQ(packet->Remaining(), 0u) << op->Name;
  }
  // The wire orders the tests of the list call out.
  EXPECT_STREQ(FindRemoteOperation(opBookmarkUpdate)->Fields, "i32 i32 str rec i32");  // description first
  EXPECT_STREQ(FindRemoteOperation(opImportProject)->Fields, "u32 i32 ids str str str u16 str str");
  EXPECT_STREQ(FindRemoteOperation(opProjectGetLimits)->Fields, "i32 u32");
  EXPECT_STREQ(FindRemoteOperation(opProjectGetTemplate)->Fields, "u32 i32");
}

TEST(Catalogue, NumbersWithoutAnOperationHaveNoStub) {
  TStubRig rig;
  ASSERT_EQ(rig.Table.size(), static_cast<size_t>(kServerStubCount));
  const std::set<int> empty = {0, 6, 21, 26, 27, 30, 68, 83};
  for (int n = 0; n < kServerStubCount; ++n) {
    // Checked in both directions: a number in the set must have no stub, and any other number
    // below kServerStubCount must have one.
    EXPECT_EQ(static_cast<bool>(rig.Table[n]), !empty.count(n)) << n;
    if (!empty.count(n) && n != opSendMessage) EXPECT_NE(FindRemoteOperation(n), nullptr) << n;
  }
  EXPECT_EQ(FindRemoteOperation(21), nullptr);
  EXPECT_EQ(FindRemoteOperation(140), nullptr);
}

TEST(Catalogue, RequestsTheStubsDrop) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TRPCData>()> Make;
  };
  const TCase cases[] = {
      {"context 0 (read whole, no session)", [] {
         // All fields are present, so only the context can be the reason for the drop.
         auto p = Request(opBookmarkEnum, 0);
         p->PutU32(1), p->PutI32(2), p->PutF64(0), p->PutU8(0), p->PutI32(0), p->PutI32(0);
         return p;
       }},
      {"a handle that is no live session", [] {
         auto p = Request(opEcho, 4242);
         p->PutI32(1), p->PutI32(2), p->PutString("x");
         return p;
       }},
      {"ChatSend without its text", [] {
         auto p = Request(opChatSend);
         p->PutI32(5);
         return p;
       }},
      {"BookmarkEnum cut inside a field", [] {
         // After the u32 and the i32 an f64 is due, which needs 8 bytes, but only the 2 of this
         // u16 are left.
         auto p = Request(opBookmarkEnum);
         p->PutU32(1), p->PutI32(2), p->PutU16(0);
         return p;
       }},
      {"BookmarkVerify: 2 records, 20 bytes", [] {
         // Two records need 2 * 17 = 34 bytes, 14 more than the packet holds.
         auto p = Request(opBookmarkVerify);
         p->PutI32(1), p->PutI32(2), p->PutData(std::string(20, 'x').data(), 20);
         return p;
       }},
      {"BookmarkVerify: a negative count", [] {
         // Multiplied by the record size, -1 gives -17, which as an unsigned 32-bit length would
         // be 4294967279.
         auto p = Request(opBookmarkVerify);
         p->PutI32(1), p->PutI32(-1);
         return p;
       }},
      {"BookmarkSetFlags: a count far beyond the packet", [] {
         // The data is exactly one record of 5 bytes, while the count asks for 2147483647 * 5
         // bytes, a product that does not fit in 32 bits.
         auto p = Request(opBookmarkSetFlags);
         p->PutI32(1), p->PutI32(0x7FFFFFFF), p->PutData("12345", 5);
         return p;
       }},
  };
  TStubRig rig;
  for (const TCase& c : cases) {
    auto p = c.Make();
    // A stub must exist and run in each case; the drop happens inside it, before the session is
    // called.
    EXPECT_TRUE(rig.Dispatch(*p)) << c.Name;
    EXPECT_TRUE(rig.Session.Calls.empty()) << c.Name;
    // Emptied so that one failing case does not make the following ones fail too.
    rig.Session.Calls.clear();
  }
}

TEST(Catalogue, SpecialEntries) {
  TStubRig rig;
  // The hello is served with context 0, before any session exists.
  auto hello = Request(opConnect, 0);
  hello->PutString("hello bytes");
  rig.Dispatch(*hello);
  EXPECT_EQ(rig.Hellos, std::vector<std::string>{"hello bytes"});

  // Context 99 has no live session here, yet the close must still reach CloseSession with the
  // number unchanged.
  auto close = Request(opCloseSession, 99);
  rig.Dispatch(*close);
  EXPECT_EQ(rig.Closed, std::vector<uint32_t>{99});

  // A verification of no records carries only the project and the count.
  auto none = Request(opBookmarkVerify);
  none->PutI32(3), none->PutI32(0);
  rig.Dispatch(*none);
  EXPECT_EQ(rig.Session.Calls, std::vector<std::string>{"BookmarkVerify(3,0,\"\")"});

  // Extra bytes after the last field are ignored.
  rig.Session.Calls.clear();
  auto echo = Request(opEcho);
  // 0x0117 is 279 in decimal, as the recorded text shows it; the last u32 is the surplus.
  echo->PutI32(0x0117), echo->PutI32(5), echo->PutString("t"), echo->PutU32(1);
  rig.Dispatch(*echo);
  EXPECT_EQ(rig.Session.Calls, std::vector<std::string>{"Echo(279,5,\"t\")"});
}

TEST(Catalogue, ClientSendsNothingWhereItMustNot) {
  TPacketCapturingClient client;
  // Sent is not cleared between the steps, so the final count of 3 covers the whole test.
  // UserTextPadSave is held back at build 18 and sent at 19; the other two are only shown to be
  // held at a low build and sent at 19.
  client.ServerInfo.Build = 3;
  client.Reserved35(1, "x");
  client.UserSearchSettings("s");
  EXPECT_TRUE(client.Sent.empty());
  client.ServerInfo.Build = 5;
  client.UserGetAccessTimes(1, 2, 3, 1);
  client.UserAccessTimes(1, 2, "r");
  EXPECT_TRUE(client.Sent.empty());
  client.ServerInfo.Build = 18;
  client.UserTextPadSave("pad");
  EXPECT_TRUE(client.Sent.empty());
  client.ServerInfo.Build = 19;
  client.UserTextPadSave("pad");
  client.UserGetAccessTimes(1, 2, 3, 1);
  client.UserSearchSettings("s");
  EXPECT_EQ(client.Sent.size(), 3u);
}

TEST(Catalogue, OpenProjectFlagsAndCurrentProject) {
  TPacketCapturingClient client;
  client.CurrentProjectId = 4;
  client.OpenProject(9, 0x0001);
  EXPECT_EQ(client.CurrentProjectId, 4);
  // The two calls differ only in bit 0x0002, and only the call with that bit makes project 9 the
  // current one.
  client.OpenProject(9, 0x0003);
  EXPECT_EQ(client.CurrentProjectId, 9);
}

TEST(Catalogue, CacheFileNames) {
  TBrowserClient client;
  client.ServerInfo.ComputerName = "SRV";
  client.ServerConfig.ServerId = TGuid{1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  const std::string folder = client.GetCacheFolder();
  // A project id above 0 stands between the server id and the kind of cache; for 0 or a negative
  // id it is left out, so those share one file.
  EXPECT_EQ(client.GetCacheFileName(12, "bmark"), folder + "/SRV93{00000001-0000-0000-0000-000000000000}12bmark.dat");
  EXPECT_EQ(client.GetCacheFileName(0, "folders"), folder + "/SRV93{00000001-0000-0000-0000-000000000000}folders.dat");
  EXPECT_EQ(client.GetCacheFileName(-5, "folders"), client.GetCacheFileName(0, "folders"));
  // A peer's name never leaves the cache folder.
  for (const char* name : {"../../etc", "a/b", "", "..", "x y"}) {
    client.ServerInfo.ComputerName = name;
    const std::string file = client.GetCacheFileName(1, "bmark");
    // The last slash must be the one right after the folder, which proves that the file name
    // itself contains none, whatever the computer name was.
    EXPECT_EQ(file.rfind('/'), folder.size()) << name;
    EXPECT_EQ(file.find(".."), std::string::npos) << name;
  }
}
