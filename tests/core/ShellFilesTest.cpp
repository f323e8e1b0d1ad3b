/*
 * Checks the lookup of the URL inside a shortcut file and the lookup of the sound registered for
 * an application's event. The first builds its files under the temp directory and the second its
 * registry keys, then both compare the strings that come back. A shortcut that cannot be resolved
 * leaves the path as it was, while a sound that cannot be used gives an empty string.
 */
#include "core/ShellFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "FreshRegistry.h"

class WindowHelpersShell : public FreshRegistry {};

TEST_F(WindowHelpersShell, ResolveShortcutFile) {
  const std::string dir = JoinPath(TempDir(), "shortcuts");
  ForceDirectories(dir);
  const std::string shortcut = "[InternetShortcut]\r\nURL=http://example.test/page\r\n";
  WriteFile(JoinPath(dir, "site.url"), shortcut);
  WriteFile(JoinPath(dir, "SITE.URL"), shortcut);
  WriteFile(JoinPath(dir, "empty.url"), "[InternetShortcut]\r\n");
  ::symlink(JoinPath(dir, "site.url").c_str(), JoinPath(dir, "link.lnk").c_str());
  struct Case {
    std::string Name, Result;
  };
  const Case cases[] = {
      {"site.url", "http://example.test/page"},
      {"SITE.URL", JoinPath(dir, "SITE.URL")},  // the extension is compared with its case
      {"empty.url", JoinPath(dir, "empty.url")},
      {"link.lnk", JoinPath(dir, "link.lnk")},
      {"missing.url", JoinPath(dir, "missing.url")},
  };
  for (const Case& c : cases) {
    std::string path = JoinPath(dir, c.Name);
    // The path is rewritten in place, which is why the loop builds a new one for each case.
    ResolveShortcutFile(path);
    EXPECT_EQ(path, c.Result) << c.Name;
  }
}

TEST_F(WindowHelpersShell, AppEventSoundFile) {
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey("\\AppEvents\\Schemes\\Apps\\Corvallumen\\Ding\\.Current", true));
  ASSERT_TRUE(reg.WriteString("", "/usr/share/sounds/ding.WAV"));
  ASSERT_TRUE(reg.OpenKey("\\AppEvents\\Schemes\\Apps\\Corvallumen\\Tune\\.Current", true));
  ASSERT_TRUE(reg.WriteString("", "/usr/share/sounds/tune.mid"));
  EXPECT_EQ(AppEventSoundFile("Corvallumen", "Ding"), "/usr/share/sounds/ding.WAV");
  // The key and its value exist here, so the empty result comes from the .mid file name; ding.WAV
  // passes although its extension is in upper case.
  EXPECT_EQ(AppEventSoundFile("Corvallumen", "Tune"), "");
  EXPECT_EQ(AppEventSoundFile("Corvallumen", "Missing"), "");
}
