// The two chat rooms as the collaboration window sends them, between two
// sessions on real loopback connections to the in-process server: a line of
// the All Users room reaches the other session as a user command and is
// never kept, even when the command names a project; a line of the project
// room is kept in the project's chat and reaches the other session through
// its chat stream.
#include "RawFlood.h"
#include "SessionTestUtil.h"
#include "core/records/UserCommand.h"
#include "rpc/orpc.h"
#include "server/ServerTables.h"

using namespace servertest;

namespace {

// The room values of a chat line's kind, as the collaboration window sends them.
constexpr uint8_t kProjectRoom = 1, kAllUsersRoom = 2;
constexpr uint32_t kChatStream = 31;

class ChatRoomsLive : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    Port = ListenPort();
    Project = NewProjectOf(NewUser("ann", "pw"), "Rooms");
  }
  int StoredLines() {
    int rows = 0;
    OnServer([&] {
      TTableHold t = Server->Table(TServerTable::ProjectChats, Project);
      ASSERT_TRUE(t);
      for (t->First(); !t->Eof(); t->Next()) ++rows;
    });
    return rows;
  }
  int Port = 0;
  int32_t Project = 0;
};

bool SendChat(TRawClient& client, uint32_t sender, const std::vector<int32_t>& to, uint32_t project, uint8_t room,
              const std::string& text) {
  TUserChat line;
  line.ChatText = text;
  line.ChatKind = room;
  TUserCommandBlob command;
  command.Kind = 1;
  command.SenderSession = sender;
  command.SetRecipientList(to);
  command.ProjectId = project;
  command.Payload = RecordText(line);
  return client.Send(opUserCommandSend, sender, [&](TRPCData& p) {
    wire::PutFields(p, TOperation<opUserCommandSend>::Fields{}, RecordText(command));
  });
}

}  // namespace

TEST_F(ChatRoomsLive, AllUsersLinesArriveUnkeptAndProjectLinesAreKept) {
  TRawClient ann(Port), bob(Port);
  const uint32_t annHandle = SayHello(ann), bobHandle = SayHello(bob);
  ASSERT_TRUE(RawLogOn(ann, annHandle, "ann", "pw"));
  ASSERT_TRUE(RawLogOn(bob, bobHandle, "ann", "pw"));
  // Bob follows the project's chat as the window does once the project is open.
  ASSERT_TRUE(bob.Send(opChatEnum, bobHandle, [&](TRPCData& p) {
    wire::PutFields(p, TOperation<opChatEnum>::Fields{}, kChatStream, Project, 0.0);
  }));
  struct TCase {
    const char* what;
    uint8_t room;
    uint32_t project;
    int channel;     // where Bob hears of the line
    int keptAfter;   // lines the project's chat holds then
  };
  const TCase cases[] = {
      {"all users, no project", kAllUsersRoom, 0, chUserCommand, 0},
      {"all users, naming the project", kAllUsersRoom, static_cast<uint32_t>(Project), chUserCommand, 0},
      {"project room", kProjectRoom, static_cast<uint32_t>(Project), chChats, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = std::string("line: ") + c.what;
    ASSERT_TRUE(SendChat(ann, annHandle, {static_cast<int32_t>(bobHandle), static_cast<int32_t>(annHandle)}, c.project,
                         c.room, text));
    TRawPacket p;
    int heardOn = -1;
    while (heardOn < 0 && bob.NextMessage(p, 30000))
      if (p.Text.find(text) != std::string::npos) heardOn = p.Code & 0xFF;
    EXPECT_EQ(heardOn, c.channel);
    if (c.channel == chUserCommand) {
      TUserCommandBlob got;
      ASSERT_TRUE(LoadRecordText(p.Text, got));
      EXPECT_EQ(got.ProjectId, 0u) << "a line nobody keeps names no project";
    }
    EXPECT_EQ(StoredLines(), c.keptAfter);
  }
}
