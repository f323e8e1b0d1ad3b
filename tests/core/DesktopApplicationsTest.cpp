// The desktop's applications for a kind of file, read from a desktop of the
// test's own: the default first, the lists' added and removed
// associations, the entries that name the kind, and what is left out.
#include "core/DesktopApplications.h"

#include "core/DesktopEntry.h"
#include "core/XdgSandbox.h"

namespace {

// Writes whole entry files into the sandbox and flattens results to ids, so that order and default
// mark are compared in one step.
class DesktopApplications : public XdgSandbox {
 protected:
  // The extra lines land after Exec and so stay in the [Desktop Entry] group. With id
  // "viewer.desktop" the name becomes "viewer.desktop app" and the command "/bin/viewer.desktop
  // --open %f". The last argument chooses the system's folder instead of the user's.
  void Entry(const std::string& id, const std::string& lines, bool system = false) {
    WriteText(Path(std::string(system ? "sysdata" : "data") + "/applications/" + id),
              "[Desktop Entry]\nType=Application\nName=" + id + " app\nExec=/bin/" + id + " --open %f\n" + lines);
  }
  static std::vector<std::string> Ids(const std::vector<TDesktopApplication>& applications) {
    std::vector<std::string> ids;
    // The default carries a "*", so "editor.desktop*" checks both the id and the mark.
    for (const TDesktopApplication& application : applications)
      ids.push_back(application.Id + (application.Default ? "*" : ""));
    return ids;
  }
};

}  // namespace

TEST_F(DesktopApplications, TheDefaultComesFirstThenTheListsAndTheEntriesOfTheKind) {
  Entry("viewer.desktop", "MimeType=text/plain;\n");
  Entry("editor.desktop", "MimeType=text/plain;text/x-csrc;\n", true);
  Entry("added.desktop", "MimeType=image/png;\n");
  Entry("removed.desktop", "MimeType=text/plain;\n");
  // Names the kind, but Hidden=true takes it out as if it were not installed.
  Entry("hidden.desktop", "MimeType=text/plain;\nHidden=true\n");
  Entry("pictures.desktop", "MimeType=image/png;\n");
  // A link is no application, even with a matching MimeType.
  WriteText(Path("data/applications/link.desktop"), "[Desktop Entry]\nType=Link\nURL=http://127.0.0.1/\nMimeType=text/plain;\n");
  // The open quote leaves no command to run, so the entry is left out.
  WriteText(Path("data/applications/broken.desktop"), "[Desktop Entry]\nType=Application\nExec=\"unclosed\nMimeType=text/plain;\n");
  // missing.desktop has no entry file, so the default passes to the next id in the list,
  // editor.desktop.
  WriteText(UserList(), "[Default Applications]\ntext/plain=missing.desktop;editor.desktop;\n"
                        "[Added Associations]\ntext/plain=added.desktop;\n"
                        "[Removed Associations]\ntext/plain=removed.desktop;\n");
  const auto applications = ApplicationsForMimeTypes(CurrentXdgDirs(), {"text/plain"});
  // added.desktop gets in through the list alone, as its own entry names only image/png.
  // removed.desktop names text/plain and is still dropped. viewer.desktop comes last, found by its
  // MimeType.
  EXPECT_EQ(Ids(applications), (std::vector<std::string>{"editor.desktop*", "added.desktop", "viewer.desktop"}));
  ASSERT_FALSE(applications.empty());
  EXPECT_EQ(applications[0].Name, "editor.desktop app");
  // The %f is gone: the command holds only the program and its fixed arguments.
  EXPECT_EQ(applications[0].Command, (std::vector<std::string>{"/bin/editor.desktop", "--open"}));

  // A kind the file belongs to brings its applications after the file's own.
  EXPECT_EQ(Ids(ApplicationsForMimeTypes(CurrentXdgDirs(), {"text/x-csrc", "text/plain"})),
            (std::vector<std::string>{"editor.desktop*", "added.desktop", "viewer.desktop"}));
  // Without a default nothing is marked; an unknown kind has no application.
  EXPECT_EQ(Ids(ApplicationsForMimeTypes(CurrentXdgDirs(), {"image/png"})),
            (std::vector<std::string>{"added.desktop", "pictures.desktop"}));
  EXPECT_TRUE(ApplicationsForMimeTypes(CurrentXdgDirs(), {"application/x-unknown"}).empty());
}

TEST_F(DesktopApplications, AUsersEntryHidesTheSystemsOfTheSameId) {
  Entry("viewer.desktop", "MimeType=image/png;\n");
  Entry("viewer.desktop", "MimeType=text/plain;\n", true);
  // The system's entry does name text/plain, but the user's file of the same id replaces it whole;
  // their MimeType lines are not merged.
  EXPECT_TRUE(ApplicationsForMimeTypes(CurrentXdgDirs(), {"text/plain"}).empty());
  EXPECT_EQ(Ids(ApplicationsForMimeTypes(CurrentXdgDirs(), {"image/png"})), std::vector<std::string>{"viewer.desktop"});
}

TEST(DesktopApplication, OnlyAnApplicationWithAProgramIsOne) {
  // Each text differs in what makes it an application or not. A quoted empty Exec counts as no
  // program, just like a lacking Exec line.
  const std::pair<const char*, bool> cases[] = {
      {"[Desktop Entry]\nType=Application\nName=A\nExec=a %U\n", true},
      {"[Desktop Entry]\nType=Application\nExec=a\n", true},  // the id names it
      {"[Desktop Entry]\nType=Link\nName=A\nExec=a\n", false},
      {"[Desktop Entry]\nType=Application\nName=A\n", false},
      {"[Desktop Entry]\nType=Application\nName=A\nExec=\"\"\n", false},
      {"[Desktop Entry]\nType=Application\nName=A\nExec=a\nHidden=true\n", false},
      {"[Other]\nType=Application\nExec=a\n", false},
  };
  for (const auto& [text, application] : cases) {
    TDesktopFile file;
    std::string error;
    // The syntax is valid in each case, so a refusal below comes from what the entry says and not
    // from a failed parse.
    ASSERT_TRUE(file.Parse(text, error)) << text;
    TDesktopApplication read;
    EXPECT_EQ(ReadDesktopApplication(file, "a.desktop", read), application) << text;
    // The command is looked at only after a successful read; for a refused entry front() could
    // meet an empty vector.
    if (application) EXPECT_EQ(read.Command.front(), "a");
  }
}
