// The low-disk alert: one mail to every administrator each time the free
// space of the database's file system drops below the limit.
#include "ServerTestUtil.h"

using namespace servertest;

namespace {

struct TDiskAlertMail {
  std::string To, Subject, Body;
};
struct TDiskAlertQueue : TMailQueue {
  explicit TDiskAlertQueue(std::vector<TDiskAlertMail>* out) : Out(out) {}
  void AddMailItem(const std::string& to, const std::string& subject, const std::string& body) override {
    Out->push_back({to, subject, body});
  }
  std::vector<TDiskAlertMail>* Out;
};

class DiskAlert : public ServerTest {};

TEST_F(DiskAlert, OneMailPerDropBelowTheLimitAndNoneOnRecovery) {
  SetMachineInt("ServerLowDiskAlert", 5);
  std::vector<TDiskAlertMail> mails;
  StartServer([&](TBrowserServer& s) {
    EXPECT_EQ(s.Settings.LowDiskAlertMB, 5);  // read from the settings
    s.MakeMailQueue = [&] { return std::make_unique<TDiskAlertQueue>(&mails); };
  });
  OnServer([&] {
    TEnumUser admin, plain;
    admin.UserName = "root";
    admin.FullName = "Root Admin";
    admin.Email = "root@example.test";
    ASSERT_TRUE(Server->UpdateUser(admin, "x", std::string("\x01\x00\x00\x10", 4), true));
    plain.UserName = "plain";
    plain.Email = "plain@example.test";
    ASSERT_TRUE(Server->UpdateUser(plain, "x", {}, true));
  });
  const int32_t huge = 2147483647;  // more than any disk has free
  struct Step {
    int32_t Limit;
    size_t Mails;
  };
  const Step steps[] = {{huge, 1}, {huge, 1}, {1, 1}, {0, 1}, {huge, 2}};
  for (const Step& s : steps) {
    OnServer([&] {
      Server->Settings.LowDiskAlertMB = s.Limit;
      Server->CheckDiskSpace();
    });
    EXPECT_EQ(mails.size(), s.Mails) << s.Limit;
  }
  ASSERT_FALSE(mails.empty());
  EXPECT_EQ(mails[0].To, "root@example.test|Root Admin");
  std::string serverName;
  OnServer([&] { serverName = Server->Config->ServerName; });
  EXPECT_EQ(mails[0].Subject, "Corvallumen Browser Alert from " + serverName);
  EXPECT_EQ(mails[0].Body.rfind("Low disk space alert has been activated\r\nServer drive " + DbFolder() + " free disk space ", 0), 0u)
      << mails[0].Body;
  EXPECT_NE(mails[0].Body.find("Mb is below alert limit of 2147483647 Mb"), std::string::npos);
}

}  // namespace
