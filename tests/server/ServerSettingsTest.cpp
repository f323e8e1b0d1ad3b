#include "server/ServerSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/OSettings.h"
#include "platform/Registry.h"

// The server's settings come from the machine key; missing or unusable
// values keep their defaults, which are the program's built-in values.
TEST(ServerSettings, DefaultsAndStoredValues) {
  // A registry of its own: other tests in this process store cheaper hashing.
  const char* home = std::getenv("CORVALLUMEN_HOME");
  std::string folder = std::string(home ? home : "/tmp") + "/settings-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  setenv("CORVALLUMEN_HOME", folder.c_str(), 1);
  RegistrySetFolder("");

  TServerSettings defaults;
  defaults.Load();
  EXPECT_EQ(defaults.GuestPassword, "tavne");
  EXPECT_EQ(defaults.RPCKeyText, kDefaultRPCKeyText);
  EXPECT_EQ(defaults.HashPasses, 2u);
  EXPECT_EQ(defaults.PostsPerSecond, 10u);
  EXPECT_EQ(defaults.PostBurst, 50u);
  EXPECT_EQ(defaults.SessionsPerAccount, 20u);
  EXPECT_EQ(defaults.ChatLinesPerRoom, 10000u);
  EXPECT_EQ(defaults.ForumPostsPerTopic, 10000u);
  EXPECT_EQ(defaults.LargeRequestBytesPerSecond, 4096u * 1024);
  EXPECT_EQ(defaults.LargeRequestBurstBytes, 16384u * 1024);
  EXPECT_EQ(defaults.ConnectionQueuesBytes, size_t{64} << 20);

  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    ASSERT_TRUE(reg.WriteString("RPCKeyText", "another key text"));
    ASSERT_TRUE(reg.WriteString("GuestPassword", "g2"));
    ASSERT_TRUE(reg.WriteInteger("PasswordHashPasses", 0));  // below the minimum: ignored
    ASSERT_TRUE(reg.WriteInteger("PostsPerSecond", 3));
    ASSERT_TRUE(reg.WriteInteger("PostBurst", 0));  // below the minimum: ignored
    ASSERT_TRUE(reg.WriteInteger("SessionsPerAccount", 200));
    ASSERT_TRUE(reg.WriteInteger("ChatLinesPerRoom", 500));
    ASSERT_TRUE(reg.WriteInteger("ForumPostsPerTopic", -1));  // ignored
    ASSERT_TRUE(reg.WriteInteger("LargeRequestKBPerSecond", 512));
    ASSERT_TRUE(reg.WriteInteger("LargeRequestBurstKB", 999));  // below the largest request: ignored
    ASSERT_TRUE(reg.WriteInteger("ConnectionQueuesMB", 256));
  }
  TServerSettings stored;
  stored.Load();
  EXPECT_EQ(stored.RPCKeyText, "another key text");
  EXPECT_EQ(stored.GuestPassword, "g2");
  EXPECT_EQ(stored.HashPasses, 2u);
  EXPECT_EQ(stored.PostsPerSecond, 3u);
  EXPECT_EQ(stored.PostBurst, 50u);
  EXPECT_EQ(stored.SessionsPerAccount, 200u);
  EXPECT_EQ(stored.ChatLinesPerRoom, 500u);
  EXPECT_EQ(stored.ForumPostsPerTopic, 10000u);
  EXPECT_EQ(stored.LargeRequestBytesPerSecond, 512u * 1024);
  EXPECT_EQ(stored.LargeRequestBurstBytes, 16384u * 1024);
  EXPECT_EQ(stored.ConnectionQueuesBytes, size_t{256} << 20);
}
