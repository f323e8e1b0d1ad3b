// The export and import jobs against a scripted server: the tests hand the
// jobs the server's messages and read what the jobs send back, the files
// they write and the transfer entries they keep.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QMessageBox>
#include <fstream>
#include <sstream>
#include <string>

#include "ExchangeScript.h"
#include "core/SendFileParams.h"
#include "core/records/ExportAuth.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "testsupport/InProcessServer.h"

namespace exportjobs {

using exchangetest::AnswerBox;
using exchangetest::TScriptedJobs;
using exchangetest::TSentOp;

// Plays the server's part in project exports and imports: a test starts a job through S.Jobs,
// reads the request id from the operation recorded in S.Client, and passes message codes with that
// id to S.Server. The job reacts inside that call, so most checks follow directly; stopping a job
// from the transfer list and opening an imported project need Pump as well. Results show up in
// S.Client.Sent, S.Client.Transfers, S.Errors and the files in Folder. A message box must have its
// answer queued before the message that raises it. Loops that run several rounds on one fixture
// clear the recorded errors first.
constexpr int32_t kTotal = 0x1312, kChunk = 0x0712, kExportFailed = 0x0B12;
// Bits added to kChunk. kFirst marks the opening chunk and kMore says another follows, so three
// chunks go as kFirst | kMore, kMore and none, while a one-chunk export carries kFirst alone.
constexpr int32_t kFirst = 0x10000, kMore = 0x20000;
// Messages to an import job: kSendNext asks for the next chunk, kReport shows an error without
// ending the job, and kImportFailed and kImported both end it.
constexpr int32_t kSendNext = 0x8013, kReport = 0x8113, kImportFailed = 0x0B13, kImported = 0x0F13;

// Gives an empty string for a missing file too, so tests that care about the difference also ask
// Exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes can be read back by the next one.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
// True for folders as well; any failure of stat counts as absent.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}
// Needed where an effect may come only once messages have been processed, such as a job ending
// after Transfers.Cancel. Returns false when the condition never came true, so callers wrap it in
// ASSERT_TRUE.
bool Pump(const std::function<bool()>& pred) { return ProcessMessagesUntil(pred, 20000); }

class ExportJobs : public ::testing::Test {
 protected:
  // Runs before each test, so names like Lens.KWX can be used again without meeting another test's
  // file.
  void SetUp() override { Folder = testsupport::NewTempFolder("exportjobs"); }
  // The name may hold a slash: "no/Lens.KWX" gives a target in a folder that does not exist.
  std::string Path(const std::string& name) const { return Folder + "/" + name; }
  // Starts a file export of "Lens" and returns its request id.
  uint32_t StartFileExport(const std::string& target, uint32_t flags = 0x06) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns one. The start must succeed, or the last recorded
    // ExportProject would belong to some other export.
    EXPECT_TRUE(S.Jobs->ExportProjectToFile(TScriptedJobs::kLens, flags, target, 0, "pw12"));
    return S.Client.Of("ExportProject").back().RequestId;
  }
  std::string Folder;
  TScriptedJobs S;
};

// Follows one export from request to final box. The chunks collect beside the target, and the
// older file placed there first shows when the replacement happens.
TEST_F(ExportJobs, FileExportWritesTheChunksRenamesAtTheEndAndSaysSo) {
  const std::string target = Path("Lens.KWX");
  WriteFile(target, "an older export");
  const uint32_t id = StartFileExport(target, 0x0F);

  // The request: the job's id, the project, the flags as u16, the record of
  // who asked, and the three texts.
  const TSentOp sent = S.Client.Of("ExportProject").back();
  EXPECT_NE(id, 0u);
  EXPECT_EQ(sent.Number, TScriptedJobs::kLens);
  EXPECT_EQ(sent.Flags, 0x0F);
  // The password is the first text; the other two stay empty for an export to a file.
  EXPECT_EQ(sent.Texts, (std::vector<std::string>{"pw12", "", ""}));
  TExportProjectAuth auth;
  ASSERT_TRUE(auth.FromStr(sent.Data));
  EXPECT_EQ(auth.ProjectPath, "Work\\Lens");

  // The transfer entry and its hint before anything arrived.
  ASSERT_EQ(S.Client.Transfers.Count(), 1);
  EXPECT_EQ(S.Client.Transfers.GetItem(0)->Text, "Exporting project Work\\Lens to file");
  // Refers to the job inside the jobs object, so it may be used only until the last chunk ends the
  // job.
  const TExportProject& job = *S.Jobs->Exports().front();
  // The total is still 0 here, and the percentage has to come out as 0 instead of dividing by it.
  EXPECT_EQ(S.Jobs->ExportHint(job), "Export filename: " + target + "\r\n0 of 0 bytes saved (0%)");

  // 4096 + 4096 + 1808 makes the 10000 bytes announced in the total message.
  const std::string a(4096, 'a'), b(4096, 'b'), c(1808, 'c');
  S.Server(kTotal, id, TScriptedJobs::Int32Text(10000));
  S.Server(kChunk | kFirst | kMore, id, a);
  // 4096 of 10000 is 40.96 percent, so 41 shows that the hint rounds to the nearest number and
  // does not cut off.
  EXPECT_EQ(S.Jobs->ExportHint(job), "Export filename: " + target + "\r\n4096 of 10000 bytes saved (41%)");
  EXPECT_EQ(S.Client.Transfers.GetItem(0)->Done, 4096);
  EXPECT_EQ(S.Client.Transfers.GetItem(0)->Total, 10000);
  S.Server(kChunk | kMore, id, b);
  // Until the last chunk the old file is untouched.
  EXPECT_EQ(ReadFile(target), "an older export");

  std::string shown;
  // Queued before the last chunk, since the success box opens while that message is being handled.
  AnswerBox(QMessageBox::Ok, &shown);
  S.Server(kChunk, id, c);
  EXPECT_EQ(shown, "Project 'Work\\Lens' exported successfully");
  EXPECT_EQ(ReadFile(target), a + b + c);
  EXPECT_FALSE(Exists(target + ".part"));
  EXPECT_EQ(S.Jobs->JobCount(), 0);
  EXPECT_EQ(S.Client.Transfers.Count(), 0);
  std::vector<int32_t> steps;
  for (const TSentOp& op : S.Client.Of("AsyncStep")) steps.push_back(op.Number);
  // A chunk with more to follow is answered with step 1 and the last one with 0, which gives 1, 1,
  // 0. The total message gets no step.
  EXPECT_EQ(steps, (std::vector<int32_t>{1, 1, 0}));
  EXPECT_TRUE(S.Errors.empty());

  // A reply to the ended job changes nothing.
  const size_t sentBefore = S.Client.Sent.size();
  // If the id still led to a job, the extra bytes would change the file and the failure message
  // would add an error.
  S.Server(kChunk, id, "late");
  S.Server(kExportFailed, id, {});
  EXPECT_EQ(S.Client.Sent.size(), sentBefore);
  EXPECT_EQ(ReadFile(target), a + b + c);
  EXPECT_TRUE(S.Errors.empty());
}

// The tree is emptied after the start, so the missing name proves that the closing text looks the
// project up at the end and does not keep the name from the request.
TEST_F(ExportJobs, AProjectGoneFromTheTreeIsReportedWithoutItsName) {
  const uint32_t id = StartFileExport(Path("Lens.KWX"));
  S.Client.Folders.Clear();
  std::string shown;
  AnswerBox(QMessageBox::Ok, &shown);
  // kFirst without kMore makes this chunk both the first and the last.
  S.Server(kChunk | kFirst, id, "x");
  EXPECT_EQ(shown, "Project exported successfully");
}

// The refusal depends on the project, not the target: the second file has another name, and an
// email export has no target at all. The error code follows the kind of the second request, 5054
// for a file and 5056 for email.
TEST_F(ExportJobs, ASecondExportOfTheProjectIsRefusedAndTheFirstGoesOn) {
  struct TCase {
    bool ToEmail;
    uint16_t Code;
  };
  // Both rounds share one fixture. The first export must finish at the end of a round, or the next
  // round's own start would be refused.
  for (const TCase& c : {TCase{false, 5054}, TCase{true, 5056}}) {
    SCOPED_TRACE(c.ToEmail ? "email" : "file");
    S.Errors.clear();
    const uint32_t id = StartFileExport(Path("first.KWX"));
    const bool started = c.ToEmail ? S.Jobs->ExportProjectToEmail(TScriptedJobs::kLens, 6, 0, "")
                                   : S.Jobs->ExportProjectToFile(TScriptedJobs::kLens, 6, Path("second.KWX"), 0, "");
    EXPECT_FALSE(started);
    ASSERT_EQ(S.Errors.size(), 1u);
    EXPECT_EQ(S.Errors[0].Code, c.Code);
    EXPECT_EQ(S.Errors[0].Text, "Already exporting this project. Please wait...");
    // Compares only the information bits, so other flags may be set beside them.
    EXPECT_EQ(S.Errors[0].Flags & erfInformation, erfInformation);
    // The refusal has to come before the second target is created.
    EXPECT_FALSE(Exists(Path("second.KWX")));
    AnswerBox(QMessageBox::Ok);
    S.Server(kChunk | kFirst, id, "done");
    EXPECT_EQ(ReadFile(Path("first.KWX")), "done");
    EXPECT_EQ(S.Jobs->JobCount(), 0);
  }
}

// One import and one export stay running throughout, so that the cases have files in use to
// collide with. A refused start must leave both as they were.
TEST_F(ExportJobs, FilesInUseMissingOrUnwritableAreRefused) {
  const std::string importing = Path("in.KWX");
  const std::string exporting = Path("out.KWX");
  WriteFile(importing, "import me");
  ASSERT_TRUE(S.Jobs->ImportFile(1, "In", "", importing, {}, "", 0, "", ""));
  // Project 7 and not kLens, so that the kLens cases below are tested for their files and not
  // refused as a second export of the same project.
  ASSERT_TRUE(S.Jobs->ExportProjectToFile(7, 6, exporting, 0, ""));
  WriteFile(Path("readonly.KWX"), "keep");
  ::chmod(Path("readonly.KWX").c_str(), 0444);
  ::mkdir(Path("adir").c_str(), 0700);

  struct TCase {
    const char* Name;
    std::function<bool()> Start;
    uint16_t Code;
    std::string Text;
  };
  // "IN.kwx" meets the running import of "in.KWX", so names are compared without regard to case,
  // and the message quotes the path as the caller wrote it. Start is called in the loop, after the
  // errors are cleared.
  const std::vector<TCase> cases = {
      {"export onto a file being imported",
       [&] { return S.Jobs->ExportProjectToFile(TScriptedJobs::kLens, 6, Path("IN.kwx"), 0, ""); }, 5055,
       "File \"" + Path("IN.kwx") + "\" in use by project import"},
      {"import of a file being exported",
       [&] { return S.Jobs->ImportFile(1, "T", "", Path("Out.KWX"), {}, "", 0, "", ""); }, 5058,
       "File \"" + Path("Out.KWX") + "\" already in use by project export. Please wait..."},
      {"same import twice", [&] { return S.Jobs->ImportFile(1, "T", "", importing, {}, "", 0, "", ""); }, 5057,
       "Import of file \"" + importing + "\" already in progress. Please wait..."},
      {"missing import file", [&] { return S.Jobs->ImportFile(1, "T", "", Path("none.KWX"), {}, "", 0, "", ""); }, 5060,
       "Unable to open project file \"" + Path("none.KWX") + "\" (No such file or directory)"},
      {"a folder to import", [&] { return S.Jobs->ImportFile(1, "T", "", Path("adir"), {}, "", 0, "", ""); }, 5060,
       "Unable to open project file \"" + Path("adir") + "\" (Is a directory)"},
      {"target in a missing folder",
       [&] { return S.Jobs->ExportProjectToFile(TScriptedJobs::kLens, 6, Path("no/Lens.KWX"), 0, ""); }, 5059,
       "Unable to create export file '" + Path("no/Lens.KWX") + "' (No such file or directory)"},
      {"a folder as the target",
       [&] { return S.Jobs->ExportProjectToFile(TScriptedJobs::kLens, 6, Path("adir"), 0, ""); }, 5059,
       "Unable to create export file '" + Path("adir") + "' (Is a directory)"},
      {"read-only target",
       [&] { return S.Jobs->ExportProjectToFile(TScriptedJobs::kLens, 6, Path("readonly.KWX"), 0, ""); }, 5059,
       "Unable to create export file '" + Path("readonly.KWX") + "' (Permission denied)"},
  };
  const bool root = ::geteuid() == 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (root && c.Text.find("Permission denied") != std::string::npos) continue;  // root writes anyway
    S.Errors.clear();
    // Taken before the start and compared after it, so a refused request that left a job behind
    // would be noticed.
    const int jobs = S.Jobs->JobCount();
    EXPECT_FALSE(c.Start());
    ASSERT_EQ(S.Errors.size(), 1u);
    EXPECT_EQ(S.Errors[0].Code, c.Code);
    EXPECT_EQ(S.Errors[0].Text, c.Text);
    EXPECT_EQ(S.Jobs->JobCount(), jobs);
  }
  // A refused target must not have been emptied by the attempt to open it.
  EXPECT_EQ(ReadFile(Path("readonly.KWX")), "keep");
  // The two entries belong to the import and export started at the top.
  EXPECT_EQ(S.Client.Transfers.Count(), 2);
}

// What the user sees depends on the payload. A readable error record is shown with its own code
// and text; anything else becomes error 5017 with the project path and, in parentheses, the raw
// bytes or a fixed phrase when there are none.
TEST_F(ExportJobs, EveryServerFailureEndsAFileExportAndLeavesNoFile) {
  struct TCase {
    const char* Name;
    std::string Text;
    uint16_t Code;
    std::string Shown;
  };
  const std::vector<TCase> cases = {
      {"a refusal with its record", ErrorRecToStr({7001, 0, "No export privilege"}), 7001, "No export privilege"},
      {"an empty message", "", 5017, "Error exporting project Work\\Lens (the server ended the export)"},
      {"unreadable bytes", "xy", 5017, "Error exporting project Work\\Lens (xy)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    S.Errors.clear();
    // Emptied so that the last AsyncStep checked below belongs to this round.
    S.Client.Sent.clear();
    const std::string target = Path("failed.KWX");
    const uint32_t id = StartFileExport(target);
    // Some bytes arrive before the failure, so there is a partial file to remove.
    S.Server(kChunk | kFirst | kMore, id, "part");
    S.Server(kExportFailed, id, c.Text);
    ASSERT_EQ(S.Errors.size(), 1u);
    EXPECT_EQ(S.Errors[0].Code, c.Code);
    EXPECT_EQ(S.Errors[0].Text, c.Shown);
    EXPECT_EQ(S.Jobs->JobCount(), 0);
    EXPECT_EQ(S.Client.Transfers.Count(), 0);
    EXPECT_FALSE(Exists(target));
    EXPECT_FALSE(Exists(target + ".part"));
    EXPECT_EQ(S.Client.Of("AsyncStep").back().Number, 0) << "the server drops its side";
  }
}

TEST_F(ExportJobs, StoppingAnExportFromTheTransferListLeavesTheOldFile) {
  const std::string target = Path("Lens.KWX");
  WriteFile(target, "yesterday's export");
  const uint32_t id = StartFileExport(target);
  S.Server(kChunk | kFirst | kMore, id, "first chunk");
  // An entry is cancelled through its Owner. It leaves the list at once, while the job itself may
  // end only after messages are processed, hence the Pump below.
  S.Client.Transfers.Cancel(S.Client.Transfers.GetItem(0)->Owner);
  EXPECT_EQ(S.Client.Transfers.Count(), 0);
  ASSERT_TRUE(Pump([&] { return S.Jobs->JobCount() == 0; }));
  EXPECT_EQ(S.Client.Of("AsyncStep").back().Number, 0);
  EXPECT_EQ(ReadFile(target), "yesterday's export");
  EXPECT_FALSE(Exists(target + ".part"));
  // Stopping is the user's own choice and raises no error.
  EXPECT_TRUE(S.Errors.empty());
}

// A hook stands in for the mail window and runs twice: once leaving the mail alone, once moving it
// into a variable of the test. Whoever holds the mail parameters holds the temporary attachment.
TEST_F(ExportJobs, EmailExportPostsTheMailWithTheAttachmentNamedAfterTheProject) {
  S.Jobs->HomeSiteBase = [] { return std::string("https://example.org/"); };
  std::string subject, text, shownName, attached;
  bool fileThere = false;
  bool takeIt = false;
  TSendFileParams taken;
  // The address of the tag, together with this, identifies the hook, so the removal at the end can
  // pass an empty function.
  static const char kTag = 0;
  // The lambda holds references to local variables and must be removed from the hub before the
  // test returns. The data argument is a pointer to the mail parameters, passed as an integer.
  S.Hub.AddHook2(hkSendEmail, MakeHookFn2(this, &kTag, [&](void*, int32_t, intptr_t data, const std::string& origin) {
                   EXPECT_EQ(origin, "projectemail");
                   auto* mail = reinterpret_cast<TSendFileParams*>(data);
                   subject = mail->Subject;
                   text = mail->Text;
                   ASSERT_EQ(mail->Attachments().size(), 1u);
                   shownName = mail->Attachments()[0].DisplayName;
                   attached = mail->Attachments()[0].Path;
                   // Read inside the hook, because the file is gone after the export when nobody
                   // takes the mail.
                   fileThere = ReadFile(attached) == "KWX bytes";
                   // Moving the parameters out hands over the attachment too; this has to be the
                   // last use of mail in the hook.
                   if (takeIt) taken = std::move(*mail);
                 }));
  for (bool take : {false, true}) {
    SCOPED_TRACE(take ? "the mail window takes it" : "nobody takes it");
    takeIt = take;
    ASSERT_TRUE(S.Jobs->ExportProjectToEmail(TScriptedJobs::kLens, 6, 0, ""));
    const uint32_t id = S.Client.Of("ExportProject").back().RequestId;
    EXPECT_EQ(S.Client.Transfers.GetItem(0)->Text, "Exporting project Lens to email");
    EXPECT_EQ(S.Jobs->ExportHint(*S.Jobs->Exports().front()), "");
    S.Server(kChunk | kFirst | kMore, id, "KWX ");
    // The two chunks join to "KWX bytes", which the hook compares. No answer is queued, as a
    // successful email export shows no box.
    S.Server(kChunk, id, "bytes");
    EXPECT_TRUE(fileThere);
    EXPECT_EQ(subject, "Corvallumen Browser project \"Lens\"");
    // 47 is the length of the expected opening: 43 characters of text and two line ends of two
    // characters each.
    EXPECT_EQ(text.substr(0, 47), "Corvallumen Browser project \"Lens\" attached\r\n\r\n");
    EXPECT_NE(text.find("\r\n\r\nhttps://example.org/download/\r\n\r\n"), std::string::npos);
    EXPECT_EQ(shownName, "Lens.KWX");
    EXPECT_EQ(S.Jobs->JobCount(), 0);
    EXPECT_EQ(S.Client.Transfers.Count(), 0);
    EXPECT_EQ(Exists(attached), take) << "the file lives as long as the mail";
  }
  taken.DeleteTempFiles();
  EXPECT_FALSE(Exists(attached));
  S.Hub.RemoveHook2(MakeHookFn2(this, &kTag, {}));
}

// Same empty failure message as for a file export, but with code 5018, the project's name without
// its folder, and the reason on a line of its own.
TEST_F(ExportJobs, EmailExportFailuresSayEmailingAndLeaveNoTemporaryFile) {
  ASSERT_TRUE(S.Jobs->ExportProjectToEmail(TScriptedJobs::kLens, 6, 0, ""));
  const uint32_t id = S.Client.Of("ExportProject").back().RequestId;
  S.Server(kChunk | kFirst | kMore, id, "half");
  // Noted while the job lives, since the failure removes the job from Exports().
  const std::string temp = S.Jobs->Exports().front()->TempFileName;
  ASSERT_TRUE(Exists(temp));
  S.Server(kExportFailed, id, {});
  ASSERT_EQ(S.Errors.size(), 1u);
  EXPECT_EQ(S.Errors[0].Code, 5018);
  EXPECT_EQ(S.Errors[0].Text, "Error emailing project Lens\r\nthe server ended the export");
  EXPECT_FALSE(Exists(temp));
  EXPECT_EQ(S.Jobs->JobCount(), 0);
}

// 8192 bytes fill two chunks of 4096, so no short chunk marks the end. The third request must be
// answered with an empty chunk.
TEST_F(ExportJobs, ImportOfExactlyTwoChunksEndsWithAnEmptyChunk) {
  const std::string file = Path("Lens.KWX");
  std::string bytes(8192, '\0');
  // The product wraps to a byte and runs through all 256 values. The first is zero, so contents
  // handled as zero-terminated text would be lost.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  WriteFile(file, bytes);
  ASSERT_TRUE(S.Jobs->ImportFile(0, "Lens", "d", file, {3, 4}, "pw", 0x01, "ann", "annpw"));
  const TSentOp sent = S.Client.Of("ImportProject").back();
  EXPECT_EQ(sent.Number, 0);
  EXPECT_EQ(sent.Flags, 0x01);
  // The ids 3 and 4 travel as 32-bit numbers, lowest byte first. The length 8 is given because the
  // literal contains zeros.
  EXPECT_EQ(sent.Data, std::string("\x03\0\0\0\x04\0\0\0", 8));
  // The password leads here, although ImportFile takes it after the name, description, file and
  // ids.
  EXPECT_EQ(sent.Texts, (std::vector<std::string>{"pw", "Lens", "d", "ann", "annpw"}));
  const uint32_t id = sent.RequestId;
  ASSERT_EQ(S.Client.Transfers.Count(), 1);
  EXPECT_EQ(S.Client.Transfers.GetItem(0)->Text, "Importing project Lens");
  const TImportProject& job = *S.Jobs->Imports().front();
  EXPECT_EQ(S.Jobs->ImportHint(job),
            "Importing into Briefcase\r\nImport filename: " + file + "\r\n0 of 8192 bytes received (0%)");

  // Each request for data brings one AsyncData, the empty third one included.
  for (int i = 0; i < 3; ++i) S.Server(kSendNext, id);
  const auto chunks = S.Client.Of("AsyncData");
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].Data, bytes.substr(0, 4096));
  EXPECT_EQ(chunks[1].Data, bytes.substr(4096));
  EXPECT_EQ(chunks[2].Data, "");
  EXPECT_EQ(S.Jobs->ImportHint(job),
            "Importing into Briefcase\r\nImport filename: " + file + "\r\n8192 of 8192 bytes received (100%)");

  // An error report on the way: shown, the import goes on.
  S.Server(kReport, id, ErrorRecToStr({7965, 0, "Password mismatch"}));
  EXPECT_EQ(S.ErrorCodes(), (std::vector<uint16_t>{7965}));
  EXPECT_EQ(S.Jobs->JobCount(), 1);

  std::string question;
  AnswerBox(QMessageBox::Yes, &question);
  int32_t opened = 0;
  static const char kTag = 0;
  // Listens for the request to open a project, whose data is the project id; other codes on the
  // channel are ignored. It may arrive after the job has ended, so the test pumps for it.
  S.Hub.AddHook(chProjectOpen, MakeHookFn(this, &kTag, [&](int32_t code, intptr_t data, const std::string&) {
                  if (code == 0x820E) opened = static_cast<int32_t>(data);
                }));
  S.Server(kImported, id, TScriptedJobs::Int32Text(77));
  EXPECT_EQ(question, "Project successfully imported - open imported project now?");
  EXPECT_EQ(S.Jobs->JobCount(), 0);
  EXPECT_EQ(S.Client.Transfers.Count(), 0);
  ASSERT_TRUE(Pump([&] { return opened == 77; }));
  S.Hub.RemoveHook(MakeHookFn(this, &kTag, {}));
}

// Cancelled says whether the client must send AsyncCancel. It does so for a stop and also for a
// failure the server announced itself, but not after a completion.
TEST_F(ExportJobs, ImportEndingsByMessageAndByStop) {
  const std::string file = Path("Lens.KWX");
  WriteFile(file, "bytes");
  struct TCase {
    const char* Name;
    std::function<void(uint32_t id)> End;
    bool Cancelled;
    std::vector<uint16_t> Errors;
  };
  // A failure without a text ends the job silently, unlike an export, which then shows a phrase of
  // its own. Completion with project 0 has nothing to open, so no question comes.
  const std::vector<TCase> cases = {
      {"failure with a record",
       [&](uint32_t id) {
         S.Server(kImportFailed, id, ErrorRecToStr({5100, 0, "bad file"}));
       },
       true,
       {5100}},
      {"failure without a text", [&](uint32_t id) { S.Server(kImportFailed, id, {}); }, true, {}},
      {"completion without a project",
       [&](uint32_t id) { S.Server(kImported, id, TScriptedJobs::Int32Text(0)); },
       false,
       {}},
      {"stop from the transfer list",
       [&](uint32_t) {
         S.Client.Transfers.Cancel(S.Client.Transfers.GetItem(0)->Owner);
         // The result is not checked here; the JobCount check in the loop covers a job that did
         // not end.
         Pump([&] { return S.Jobs->JobCount() == 0; });
       },
       true,
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    S.Errors.clear();
    S.Client.Sent.clear();
    ASSERT_TRUE(S.Jobs->ImportFile(1, "Lens", "", file, {}, "", 0, "", ""));
    const uint32_t id = S.Client.Of("ImportProject").back().RequestId;
    S.Server(kSendNext, id);
    c.End(id);  // no question is asked: the watchdog would fail an unanswered one
    EXPECT_EQ(S.Jobs->JobCount(), 0);
    EXPECT_EQ(S.Client.Transfers.Count(), 0);
    EXPECT_EQ(S.ErrorCodes(), c.Errors);
    EXPECT_EQ(S.Client.Of("AsyncCancel").size(), c.Cancelled ? 1u : 0u);
    // Anything later for the job is ignored.
    const size_t sent = S.Client.Sent.size();
    // A job still listening would answer the first message with data, and the second, with project
    // 5, would raise the question about opening it.
    S.Server(kSendNext, id);
    S.Server(kImported, id, TScriptedJobs::Int32Text(5));
    EXPECT_EQ(S.Client.Sent.size(), sent);
  }
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

// 0x10007 needs 17 bits; its lower 16 are 0x0007, which is what must be sent.
TEST_F(ExportJobs, AnUnknownProjectGoesWithAnEmptyRecordAndFlagsAreSentAsSixteenBits) {
  ASSERT_TRUE(S.Jobs->ExportProjectToFile(7, 0x10007, Path("seven.KWX"), 0, ""));
  const TSentOp sent = S.Client.Of("ExportProject").back();
  EXPECT_EQ(sent.Flags, 0x0007);
  // Project 7 is not in the tree, so the record equals a default one, and the entry's text below
  // has two spaces where the name would stand.
  EXPECT_EQ(sent.Data, TExportProjectAuth().ToStr());
  EXPECT_EQ(S.Client.Transfers.GetItem(0)->Text, "Exporting project  to file");
  // Each job has a request id of its own.
  ASSERT_TRUE(S.Jobs->ExportProjectToEmail(8, 6, 0, ""));
  EXPECT_NE(S.Client.Of("ExportProject").back().RequestId, sent.RequestId);
}

// The counterpart of project 0, whose hint says "Importing into Briefcase": a real target is named
// by its path.
TEST_F(ExportJobs, AnImportIntoAFolderNamesItsPathInTheHint) {
  const std::string file = Path("Lens.KWX");
  WriteFile(file, std::string(100, 'x'));
  ASSERT_TRUE(S.Jobs->ImportFile(TScriptedJobs::kLens, "Lens", "", file, {}, "", 0, "", ""));
  EXPECT_EQ(S.Jobs->ImportHint(*S.Jobs->Imports().front()),
            "Import path: Work\\Lens\r\nImport filename: " + file + "\r\n0 of 100 bytes received (0%)");
}

TEST_F(ExportJobs, AnAttachmentThatCannotBeMadeEndsTheMailExport) {
  // The temporary folder is a plain file for a moment: nothing can be made in it.
  const std::string temp = TempDir();
  // Moved aside and not deleted, so that the folder's contents survive the test.
  ASSERT_EQ(::rename(temp.c_str(), (temp + ".away").c_str()), 0);
  WriteFile(temp, "not a folder");
  // The start still succeeds with the folder blocked, so the attachment's file is not needed until
  // data arrives.
  ASSERT_TRUE(S.Jobs->ExportProjectToEmail(TScriptedJobs::kLens, 6, 0, ""));
  S.Server(kChunk | kFirst | kMore, S.Client.Of("ExportProject").back().RequestId, "data");
  // Put back before the checks on the error, because a failed ASSERT leaves the test and later
  // tests need the folder.
  std::remove(temp.c_str());
  ASSERT_EQ(::rename((temp + ".away").c_str(), temp.c_str()), 0);
  ASSERT_EQ(S.Errors.size(), 1u);
  EXPECT_EQ(S.Errors[0].Code, 5064);
  EXPECT_EQ(S.Errors[0].Text, "Unable to create temporary file \"" + temp + "/KVR\" (Not a directory)");
  EXPECT_EQ(S.Jobs->JobCount(), 0);
  EXPECT_EQ(S.Client.Transfers.Count(), 0);
  EXPECT_EQ(S.Client.Of("AsyncStep").back().Number, 0);
}

}  // namespace exportjobs
