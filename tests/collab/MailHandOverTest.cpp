// The hand-over to the user's mail program, against a stand-in `xdg-email`
// on PATH that logs its arguments and keeps a copy of every attached file.
#include "collab/MapiSend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "core/ErrorRec.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

namespace {

std::string ReadHandOverLog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder put first on PATH (or as the whole PATH) for one test, holding
// the stand-in mail program when it is given an exit code.
class THandOverFolder {
 public:
  THandOverFolder(const std::string& name, int exitCode, bool withProgram = true)
      : fFolder(JoinPath(TempDir(), name)), fOldPath(getenv("PATH") ? getenv("PATH") : "") {
    ForceDirectories(fFolder);
    Log = JoinPath(fFolder, "args.log");
    if (withProgram) {
      const std::string script = JoinPath(fFolder, "xdg-email");
      std::ofstream out(script);
      out << "#!/bin/sh\n: > '" << Log << "'\nn=0\nprev=\n"
          << "for a in \"$@\"; do\n  printf '%s\\0' \"$a\" >> '" << Log << "'\n"
          << "  if [ \"$prev\" = --attach ]; then n=$((n+1)); cp \"$a\" '" << Log << "'.$n; fi\n"
          << "  prev=$a\ndone\nexit " << exitCode << "\n";
      out.close();
      chmod(script.c_str(), 0700);
      setenv("PATH", (fFolder + ":" + fOldPath).c_str(), 1);
    } else {
      setenv("PATH", fFolder.c_str(), 1);
    }
  }
  ~THandOverFolder() { setenv("PATH", fOldPath.c_str(), 1); }

  std::vector<std::string> Arguments() const {
    std::vector<std::string> args;
    const std::string bytes = ReadHandOverLog(Log);
    size_t at = 0;
    for (size_t end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1) args.push_back(bytes.substr(at, end - at));
    return args;
  }
  std::string Attached(int n) const { return ReadHandOverLog(Log + "." + std::to_string(n)); }
  std::string File(const std::string& name, const std::string& bytes) const {
    const std::string path = JoinPath(fFolder, name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Log;

 private:
  std::string fFolder;
  std::string fOldPath;
};

// Collects what reaches the program's error routine.
struct THandOverErrors {
  THandOverErrors() {
    SetGlobalErrorHandler([this](const TDoErrorRec& rec) { Records.push_back(rec); });
  }
  ~THandOverErrors() { SetGlobalErrorHandler(nullptr); }
  std::vector<TDoErrorRec> Records;
};

bool WaitHandOverDone(const TMailHandOver& handOver) {
  return ProcessMessagesUntil([&] { return handOver.Finished(); }, 30000);
}

}  // namespace

// Everything as one argument list: copies first, then subject, text and
// attachments, the To addresses last; what is not an address stays out.
TEST(MailHandOver, ArgumentListAndAttachedBytes) {
  THandOverFolder folder("handover-args", 0);
  TSendFileParams job;
  job.SetFrom("Ann Smith", "ann@x.test");
  job.AddTo("A Person", "a@x.test");
  job.AddTo("Not One", "x y");
  job.AddTo("", "b@x.test");
  job.AddTo("", "--help@x.test");
  job.AddCC("", "c@x.test");
  job.AddBCC("", "d@x.test");
  job.Subject = "S; rm -rf $HOME `date`";
  job.Text = "T line 1\nline \"2\"";
  const std::string p1 = folder.File("p1.txt", "first bytes");
  const std::string p2 = folder.File("p 2.bin", std::string("\0\x01\xFF", 3));
  job.AddAttachment(p1, "p1.txt", false);
  job.AddAttachment(p2, "p 2.bin", false);
  THandOverErrors errors;
  std::unique_ptr<TMailHandOver> handOver(MapiSendInThread(std::move(job)));
  ASSERT_TRUE(WaitHandOverDone(*handOver));
  EXPECT_EQ(handOver->Failure(), "");
  EXPECT_TRUE(errors.Records.empty());
  EXPECT_EQ(folder.Arguments(),
            (std::vector<std::string>{"--cc", "c@x.test", "--bcc", "d@x.test", "--subject", "S; rm -rf $HOME `date`",
                                      "--body", "T line 1\nline \"2\"", "--attach", p1, "--attach", p2, "a@x.test",
                                      "b@x.test"}));
  EXPECT_EQ(folder.Attached(1), "first bytes");
  EXPECT_EQ(folder.Attached(2), std::string("\0\x01\xFF", 3));
}

// A hand-over that fails is reported, naming the cause; the job's
// temporary attachment is still deleted when the hand-over goes.
TEST(MailHandOver, FailuresAreReportedAndTemporaryFilesGo) {
  const struct {
    const char* What;
    int ExitCode;
    bool Program;
    const char* Cause;
  } cases[] = {
      {"missing", 0, false, "xdg-email could not be started"},
      {"exit 3", 3, true, "no mail program is set up on this computer"},
      {"exit 4", 4, true, "the mail program could not be started"},
      {"success", 0, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    THandOverFolder folder(std::string("handover-") + (c.Program ? "fail" : "none") + std::to_string(c.ExitCode),
                           c.ExitCode, c.Program);
    TSendFileParams job;
    job.AddTo("", "a@x.test");
    ASSERT_TRUE(job.AddTextAttachment("page.htm", "<p>text</p>"));
    const std::string temporary = job.Attachments().front().Path;
    THandOverErrors errors;
    TMailHandOver* handOver = MapiSendInThread(std::move(job));
    ASSERT_TRUE(WaitHandOverDone(*handOver));
    if (c.Cause) {
      ASSERT_EQ(errors.Records.size(), 1u);
      EXPECT_EQ(errors.Records[0].Code, kMailHandOverFailed);
      EXPECT_EQ(errors.Records[0].Text, std::string("The mail could not be handed to your mail program: ") + c.Cause);
    } else {
      EXPECT_TRUE(errors.Records.empty());
      EXPECT_EQ(folder.Attached(1), "<p>text</p>") << "the mail program could read it after the start";
    }
    // Kept for the mail program until the hand-over is freed (at exit).
    EXPECT_TRUE(FileExists(temporary));
    delete handOver;
    EXPECT_FALSE(FileExists(temporary));
  }
}
