/*
 * Checks that the startup tests of the registry and the temporary folder pass silently, and that a
 * failure returns false with exactly one message. The fixture redirects messages into captions and
 * texts, which grow together, so one index finds both halves of a message. Failures are provoked
 * by an injected save fault or a blocking file.
 */
#include "browser/startup/StartupChecks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "platform/Paths.h"
#include "platform/Registry.h"

namespace {

// Collects what the checks would show the user.
class StartupChecks : public testing::Test {
 protected:
  void SetUp() override {
    // The sink captures this, so TearDown has to remove it before the fixture is destroyed. The
    // save fault is reset there too, or it would reach later tests.
    SetStartupMessageSink([this](const std::string& caption, const std::string& text) {
      captions.push_back(caption);
      texts.push_back(text);
    });
  }
  void TearDown() override {
    SetStartupMessageSink(nullptr);
    RegistryInjectSaveFault(HKEY_LOCAL_MACHINE, -1);
  }
  std::vector<std::string> captions, texts;
};

}  // namespace

TEST_F(StartupChecks, RegistryWritable) {
  EXPECT_TRUE(CanAccessRegistry());
  EXPECT_TRUE(texts.empty());
}

TEST_F(StartupChecks, RegistryNotWritableTellsTheUser) {
  RegistryInjectSaveFault(HKEY_LOCAL_MACHINE, 0);
  EXPECT_FALSE(CanAccessRegistry());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(captions[0], "Corvallumen Browser");
  EXPECT_EQ(texts[0],
            "Error 5123: Unable to access registry node\r\n"
            "HKEY_LOCAL_MACHINE\\Software\\Orbelle.Hub\\Corvallumen Browser\\1.0\r\n"
            "See your PC administrator to enable permissions");
}

TEST_F(StartupChecks, TempFolderWritableAndLeftClean) {
  EXPECT_TRUE(TestTempFolder());
  EXPECT_TRUE(texts.empty());
  EXPECT_FALSE(DirectoryExists(JoinPath(TempDir(), "snippets")));
}

TEST_F(StartupChecks, TempFolderNotWritableTellsTheUserWhy) {
  // A plain file where the folder should go: no folder, no file inside it.
  const std::string blocker = JoinPath(TempDir(), "snippets");
  // The unnamed stream closes at the end of this statement, so the file is on disk before
  // TestTempFolder tries to use the same name as a folder.
  std::ofstream(blocker) << "x";
  EXPECT_FALSE(TestTempFolder());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(captions[0], "Corvallumen Browser");
  const std::string head =
      "Unable to access Windows Temporary folder due to Windows login permissions.  See your PC "
      "administrator to enable permissions.\r\n\r\n";
  ASSERT_GT(texts[0].size(), head.size());  // the system's reason follows
  EXPECT_EQ(texts[0].substr(0, head.size()), head);
  EXPECT_TRUE(FileExists(blocker));  // what is not ours stays
  ::unlink(blocker.c_str());
}
