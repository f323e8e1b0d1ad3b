// One client floods the server program with chat lines or forum posts, back
// to back on a connection of its own: another user's logon and saves go
// through meanwhile, and the flooder is refused past its burst with an error
// that says why. (How fast they go is the benchmarks' business.)
#include <gtest/gtest.h>


#include "RawFlood.h"
#include "ServerTestUtil.h"
#include "core/ErrorRec.h"
#include "testsupport/LiveClient.h"

#ifdef CV_SERVER_PATH

using namespace servertest;

namespace {

constexpr int kPostsBeforeOthers = 60;  // posts sent before the other client starts
constexpr int kFloodPosts = 150;       // past its burst the server handles a flooder's posts slowly
constexpr int kDefaultPostBurst = 50;  // the server's default

class PostFlood : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Start()) << Server.Err();
    ASSERT_TRUE(Admin.ConnectAndCreateAdministrator(Server.Address(), "admin", "secret"));
    ASSERT_TRUE(Admin.NewAccount("ann", "ann-pw"));
    Project = Admin.NewProject("Flooded");
    ASSERT_NE(Project, 0);
  }

  // While `flooder` floods: ann logs on, on a client of her own, is given
  // the rights to the project and saves bookmarks in it. Then the flood
  // ends and every post of it has been handled.
  void AnotherUserWorksDuringTheFlood(TRawPoster& flooder) {
    ASSERT_TRUE(WaitFor([&] { return flooder.Started(); }, kFloodPatienceMs));
    ASSERT_FALSE(flooder.Failed()) << "the flooder did not log on";
    ASSERT_TRUE(WaitFor([&] { return flooder.Sent() >= kPostsBeforeOthers; }, kFloodPatienceMs));
    {
      testsupport::TLiveClient ann;
      ASSERT_TRUE(ann.ConnectAndLogon(Server.Address(), "ann", "ann-pw"));
      ASSERT_TRUE(Admin.Grant(ann.UserId, Project, pcProjectAccess, prAll));
      ASSERT_TRUE(Admin.Grant(ann.UserId, Project, pcBookmarks, prAll));
      const int32_t project = Project;
      std::vector<TEnumBookmark> saves(20);
      for (size_t i = 0; i < saves.size(); ++i) {
        saves[i].Url = "http://127.0.0.1/saved" + std::to_string(i);
        saves[i].Description = "saved during the flood";
      }
      EXPECT_TRUE(ann.AddBookmarks(project, saves, 5));
    }
    flooder.Stop();
    ASSERT_TRUE(flooder.Answered());
  }

  // Past its burst the flooder is refused, each refusal saying why.
  static void ExpectRefusedPastTheBurst(const TRawPoster& flooder) {
    EXPECT_GT(flooder.Refused(), 0) << flooder.Sent() << " posts, none refused";
    EXPECT_LE(flooder.Refused(), flooder.Sent() - kDefaultPostBurst) << "the burst goes through";
    TDoErrorRec refusal;
    ASSERT_TRUE(StrToErrorRec(flooder.Refusal(), refusal));
    EXPECT_EQ(refusal.Code, srverr::kPostsTooFast);
    EXPECT_NE(refusal.Text.find("too fast"), std::string::npos) << refusal.Text;
    EXPECT_NE(refusal.Text.find("10 chat lines"), std::string::npos) << refusal.Text;
  }

  testsupport::TServerProcess Server{
      JoinPath(DataDir(), std::string("post-flood-") + ::testing::UnitTest::GetInstance()->current_test_info()->name())};
  testsupport::TLiveClient Admin;
  int32_t Project = 0;
};

}  // namespace

TEST_F(PostFlood, AChatFloodIsRefusedPastItsBurstWhileAnotherUserLogsOnAndSaves) {
  TRawPoster flooder(Server.Port(), "admin", "secret", [](TRawClient& client, uint32_t handle, int n) {
    return SendChatLine(client, handle, "flood line " + std::to_string(n));
  }, kFloodPosts);
  AnotherUserWorksDuringTheFlood(flooder);
  ExpectRefusedPastTheBurst(flooder);
  // The lines that went through reached the others, the administrator's
  // own client among them; the refused ones did not.
  ASSERT_TRUE(Admin.Sync());
  int received = 0;
  for (const testsupport::TLiveMsg& m : Admin.Api.Messages) received += m.Code == chUserCommand ? 1 : 0;
  EXPECT_GE(received, kDefaultPostBurst);
  EXPECT_LE(received, flooder.Sent() - flooder.Refused());
}

TEST_F(PostFlood, AForumFloodIsRefusedPastItsBurstWhileAnotherUserLogsOnAndSaves) {
  const int32_t project = Project;
  TRawPoster flooder(Server.Port(), "admin", "secret", [project](TRawClient& client, uint32_t handle, int n) {
    return SendForumTopic(client, handle, project, "flood topic " + std::to_string(n));
  }, kFloodPosts);
  AnotherUserWorksDuringTheFlood(flooder);
  ExpectRefusedPastTheBurst(flooder);
}

#endif
