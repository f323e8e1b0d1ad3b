// One account over many sessions, on the in-process server over real
// connections: ten sessions of one user store no more chat lines than one
// session may (counted against the times the server stamped on them), and
// an account holds no more sessions than the setting allows, the next
// logon told why.
#include <memory>
#include <vector>

#include "RawFlood.h"
#include "SessionTestUtil.h"
#include "core/ErrorRec.h"
#include "core/records/Permissions.h"
#include "core/records/UserCommandChats.h"
#include "server/Collaboration.h"

using namespace servertest;

namespace {

constexpr double kStampSecondsPerDay = 86400.0;

class AccountPace : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    std::string ports;
    OnServer([&] {
      ports = Server->Listener->Ports();
      Settings = Server->Settings;
    });
    Port = std::stoi(ports.substr(ports.rfind(':') + 1));
    Ann = NewUser("ann", "ann-pw");
    OnServer([&] {
      Project = Server->CreateFolder(kWorkFolder, Ann, 0, "Paced", fkProject);
      Server->StorePermissions({{Ann, Project, pcProjectAccess, prAll}});
    });
    ASSERT_NE(Project, 0);
  }

  // The project's stored chat lines, oldest first.
  std::vector<TUserCommandChat> StoredChats() {
    std::vector<TUserCommandChat> out;
    OnServer([&] {
      TTableHold t = Server->Table(TServerTable::ProjectChats, Project);
      ASSERT_TRUE(t);
      t->SetIndexFieldNames("Id");
      for (t->First(); !t->Eof(); t->Next()) {
        TUserCommandChat chat;
        ASSERT_TRUE(Server->ReadChatRow(t.Get(), chat));
        out.push_back(chat);
      }
    });
    return out;
  }
  int SessionsOf(int32_t userId) {
    int count = 0;
    OnServer([&] { count = Server->Collaboration().AccountSessionCount(userId); });
    return count;
  }

  int Port = 0;
  int32_t Ann = 0, Project = 0;
  TServerSettings Settings;
};

// A logon on an open raw connection: the server's answer on the logon channel.
TRawPacket AnswerToLogon(TRawClient& client, const std::string& name, const std::string& password) {
  TRawPacket p;
  const uint32_t handle = SayHello(client);
  if (handle == 0 || !SendLogon(client, handle, name, password)) return p;
  while (client.NextMessage(p, 60000))
    if ((p.Code & 0xFF) == chLogon) return p;
  return TRawPacket{};
}

}  // namespace

TEST_F(AccountPace, TenSessionsOfOneUserStoreNoMoreChatLinesThanOneMay) {
  constexpr int kSessions = 10;
  constexpr int kLinesEach = 30;  // all of them together, six bursts of one session's
  const int32_t project = Project;
  std::vector<std::unique_ptr<TRawPoster>> posters;
  for (int i = 0; i < kSessions; ++i)
    posters.push_back(std::make_unique<TRawPoster>(Port, "ann", "ann-pw", [i, project](TRawClient& c, uint32_t h, int n) {
      return SendChatLine(c, h, "session " + std::to_string(i) + " line " + std::to_string(n), project);
    }, kLinesEach));
  int sent = 0, refused = 0;
  for (auto& poster : posters) {
    ASSERT_TRUE(WaitFor([&] { return poster->Started(); }, kFloodPatienceMs));
    ASSERT_FALSE(poster->Failed()) << "a session did not log on";
    ASSERT_TRUE(WaitFor([&] { return poster->Sent() == kLinesEach; }, kFloodPatienceMs));
  }
  for (auto& poster : posters) {
    poster->Stop();
    ASSERT_TRUE(poster->Answered()) << "every line was handled";
    sent += poster->Sent();
    refused += poster->Refused();
  }

  const std::vector<TUserCommandChat> stored = StoredChats();
  ASSERT_FALSE(stored.empty());
  const double seconds = (stored.back().Time - stored.front().Time) * kStampSecondsPerDay;
  // One burst, then the pace for as long as the server stamped lines; the
  // stamps count whole milliseconds, so one line more may fit.
  const double allowed = Settings.PostBurst + Settings.PostsPerSecond * seconds + 1;
  EXPECT_LE(static_cast<double>(stored.size()), allowed)
      << stored.size() << " lines stored in " << seconds << " s by " << kSessions << " sessions of one user";
  EXPECT_GE(stored.size(), static_cast<size_t>(Settings.PostBurst)) << "the account's burst goes through";
  EXPECT_EQ(static_cast<int>(stored.size()) + refused, sent) << "each line was stored or refused, never both";
}

TEST_F(AccountPace, AnAccountHoldsAtMostItsSessionsAndTheNextLogonIsToldWhy) {
  OnServer([&] { Server->Settings.SessionsPerAccount = 3; });
  NewUser("bob", "bob-pw");
  std::vector<std::unique_ptr<TRawClient>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<TRawClient>(Port));
    ASSERT_EQ(AnswerToLogon(*held.back(), "ann", "ann-pw").Code, 0x8008) << i;
  }
  TRawClient fourth(Port);
  const TRawPacket refused = AnswerToLogon(fourth, "ann", "ann-pw");
  EXPECT_EQ(refused.Code, 0x8108) << "the client may log on again later";
  EXPECT_EQ(refused.Value, srverr::kAccountSessionsFull);
  TDoErrorRec why;
  ASSERT_TRUE(StrToErrorRec(refused.Text, why)) << refused.Text;
  EXPECT_NE(why.Text.find("\"ann\" is already logged on 3 times"), std::string::npos) << why.Text;
  EXPECT_EQ(SessionsOf(Ann), 3);
  // Only whoever knows the password learns of the sessions; other
  // accounts log on as before.
  TRawClient guesser(Port);
  EXPECT_EQ(AnswerToLogon(guesser, "ann", "not ann's").Value, srverr::kWrongPassword);
  TRawClient other(Port);
  EXPECT_EQ(AnswerToLogon(other, "bob", "bob-pw").Code, 0x8008);

  // A session that ends leaves room for another.
  held.front()->Close();
  ASSERT_TRUE(WaitFor([&] { return SessionsOf(Ann) == 2; }, 30000));
  TRawClient again(Port);
  EXPECT_EQ(AnswerToLogon(again, "ann", "ann-pw").Code, 0x8008);
}
