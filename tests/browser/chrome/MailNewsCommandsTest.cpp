/*
 * Runs the mail and news commands against desktop entries and a user list written into a sandbox,
 * so the programs installed on the machine play no part. Message boxes are answered by handlers
 * queued beforehand, which note the text shown. The last test starts a real script and reads back
 * the arguments it was given.
 */
#include "browser/chrome/MailNewsCommands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QMessageBox>
#include <string>
#include <vector>

#include "core/XdgSandbox.h"
#include "platform/Messages.h"
#include "ui/forms/FBase.h"

namespace {

// Queues the answer to one box, so it is called once for each box expected, and before the command
// that opens it. The vector is held by reference and must outlive that box.
void NoteMailBox(std::vector<std::string>& shown) {
  AnswerNextModal([&shown](QDialog& form) {
    auto* box = qobject_cast<QMessageBox*>(&form);
    shown.push_back(box ? box->text().toStdString() : std::string("(not a box)"));
    return static_cast<int>(QMessageBox::Ok);
  });
}

}  // namespace

class MailNewsCommandsTest : public XdgSandbox {
 protected:
  void TearDown() override {
    // An answer still queued means that an expected box never came, which fails the test.
    EXPECT_EQ(ClearModalAnswers(), 0u);
    XdgSandbox::TearDown();
  }
  std::vector<std::string> Shown;
};

TEST_F(MailNewsCommandsTest, WithoutAProgramEachKindSaysSo) {
  NoteMailBox(Shown);
  NoteMailBox(Shown);
  EXPECT_FALSE(miGoMailClick());
  EXPECT_FALSE(miGoNewsClick());
  EXPECT_EQ(Shown, (std::vector<std::string>{kNoMailProgram, kNoNewsProgram}));
}

TEST_F(MailNewsCommandsTest, AProgramThatCannotStartIsNamed) {
  WriteText(Path("data/applications/gone.desktop"),
            "[Desktop Entry]\nName=Old Post\nExec=" + Path("no/such/mailer") + " %u\n");
  WriteText(UserList(), "[Default Applications]\nx-scheme-handler/mailto=gone.desktop;\nx-scheme-handler/news=gone.desktop;\n");
  NoteMailBox(Shown);
  NoteMailBox(Shown);
  EXPECT_FALSE(miGoMailClick());
  EXPECT_FALSE(miGoNewsClick());
  EXPECT_EQ(Shown, (std::vector<std::string>{"Unable to start your mail program \"Old Post\"",
                                             "Unable to start your news program \"Old Post\""}));
}

TEST_F(MailNewsCommandsTest, TheProgramRunsWithItsArgumentsAndNoShell) {
  const std::string script = Path("mailer.sh"), out = Path("mailer.out"), marker = Path("shell-ran");
  // The script writes each argument on a line of its own, so the output shows where one argument
  // ends and the next begins.
  WriteText(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + "'\n");
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  // Quoted words stay one argument; ";" and "$(...)" are only characters.
  WriteText(Path("data/applications/mailer.desktop"),
            "[Desktop Entry]\nName=Mailer\nExec=" + script + " \"two words\" x;touch \"\\\\$(touch " + marker +
                ")\" %u\n");
  WriteText(UserList(), "[Default Applications]\nx-scheme-handler/mailto=mailer.desktop;\n");
  EXPECT_TRUE(miGoMailClick());
  // The program runs alongside the test, and the shell creates the output file before anything is
  // in it. Waiting for the final newline avoids reading it empty.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return ReadText(out).size() > 0 && ReadText(out).back() == '\n'; }, 10000));
  // There are three lines because "%u" adds no argument when there is no address to open. The
  // backslashes before the "$" are gone: they belong to the quoting rules of the desktop entry.
  EXPECT_EQ(ReadText(out), "two words\nx;touch\n$(touch " + marker + ")\n");
  EXPECT_FALSE(FileExists(marker));
}
