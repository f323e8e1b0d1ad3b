/*
 * Checks the file side of startup: sorting command line files into import and document lists,
 * reading the just-installed flag, and making the folders under the data folder. The flag and the
 * folders are real stored state, so the tests call the functions twice to see what the first call
 * left behind.
 */
#include "browser/startup/StartupFiles.h"

#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

TEST(StartupFiles, CommandLineFilesGoToImportOrDocumentsOnce) {
  // Of nine arguments one is a switch and two are exact repeats. Just the last ending counts, so
  // a.kwx.txt is a document. The ending is matched in any case but repeats are not, so A.KwX stays
  // beside a.KwX.
  TCmdLine cmdLine({"a.KwX", "-l", "a.kwx.txt", "b.kwz", "a.KwX", "notes", "dir/c.KWX", "a.kwx.txt", "A.KwX"});
  TCommandLineFiles files;
  ReadCommandLineFiles(cmdLine, files);
  EXPECT_EQ(files.Import, (std::vector<std::string>{"a.KwX", "b.kwz", "dir/c.KWX", "A.KwX"}));
  EXPECT_EQ(files.Documents, (std::vector<std::string>{"a.kwx.txt", "notes"}));
  // Requests of the menus later fill the same lists, still once each.
  AddCommandLineFile(files, "b.kwz");
  AddCommandLineFile(files, "d.kwx");
  EXPECT_EQ(files.Import.size(), 5u);
}

TEST(StartupFiles, JustInstalledIsReadOnceInAnyCase) {
  const std::pair<const char*, bool> cases[] = {{"true", true}, {"TRUE", true}, {"True", true}, {"yes", false}, {"", false}};
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(WriteJustInstalledFlag(value));
    EXPECT_EQ(ReadJustInstalled(), expected);
    EXPECT_FALSE(ReadJustInstalled());  // the next start is normal
    // Reading resets the flag whatever it held, "yes" and the empty value included.
    EXPECT_EQ(JustInstalledFlag(), "FALSE");
  }
}

TEST(StartupFiles, FoldersOfTheDataFolderAreMadeWhenMissing) {
  const TStartupFolders folders = StartupFolders();
  EXPECT_EQ(folders.Favorites, JoinPath(DataDir(), "Favorites") + "/");
  EXPECT_EQ(folders.Links, JoinPath(DataDir(), "Favorites/links") + "/");
  EXPECT_EQ(folders.Office, JoinPath(DataDir(), "Office") + "/");
  // This is a file path without a closing slash; its parent Projects.QDL is what
  // CreateStartupFolders makes.
  EXPECT_EQ(folders.BannerCache, JoinPath(DataDir(), "Projects.QDL/banners.dat"));
  EXPECT_EQ(folders.Banners, JoinPath(DataDir(), "Banners") + "/");
  ASSERT_TRUE(CreateStartupFolders(folders));
  for (const char* name : {"Favorites", "Favorites/links", "Office", "Banners", "Projects.QDL"})
    EXPECT_TRUE(DirectoryExists(JoinPath(DataDir(), name))) << name;
  EXPECT_TRUE(CreateStartupFolders(folders));  // already there
}
