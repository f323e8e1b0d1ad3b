// The canonical dump: stable while nothing changes, different when a row does.
#include "ServerTestUtil.h"
#include "server/CanonicalDump.h"

using namespace servertest;

namespace {
// Dumps a running server's tables as text and to a file. Two dumps with nothing done in between
// must be equal, and a third after a new user must differ and hold that user's name.
class CanonicalDump : public ServerTest {};
}  // namespace

TEST_F(CanonicalDump, StableUntilARowChanges) {
  StartServer();
  std::string first, second, third;
  OnServer([&] { first = CanonicalDumpText(*Server); });
  OnServer([&] { second = CanonicalDumpText(*Server); });
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find("Config.dat|"), std::string::npos);

  OnServer([&] {
    TEnumUser user;
    user.UserName = "dumped";
    ASSERT_TRUE(Server->UpdateUser(user, "pw", {}, false));
    third = CanonicalDumpText(*Server);
  });
  EXPECT_NE(first, third);
  EXPECT_NE(third.find("Users.dat|"), std::string::npos);
  EXPECT_NE(third.find("dumped"), std::string::npos);

  const std::string path = JoinPath(Home, "dump.txt");
  ASSERT_TRUE(WriteCanonicalDump(*Server, path));
  EXPECT_TRUE(FileExists(path));
  // No file under the temporary name may remain beside the finished dump.
  EXPECT_FALSE(FileExists(path + ".part"));
}
