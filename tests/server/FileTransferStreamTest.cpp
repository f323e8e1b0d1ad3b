// File streams: downloads 4096 bytes a step (the export with its size first
// and its file deleted afterwards), a file that cannot be opened, and
// uploads into a temporary file that never outlives its stream.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "StreamTestUtil.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// Each failure of stat counts as absence, a missing parent folder included.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A file that cannot be opened gives an empty string, just as an empty file does, so a check that
// depends on the difference needs FileExists beside it.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A session that keeps what a resource upload commits.
class TCommitSession : public TRecordedSession {
 public:
  using TRecordedSession::TRecordedSession;
  // Nothing is stored here: the arguments are kept for the test to compare. The stream is the
  // caller's, so its bytes are copied out during the call, from the stream's current position to
  // its end.
  int32_t ResourcePutCommit(uint32_t requestId, int32_t projectId, const std::string& resource,
                            const std::string& category, int32_t flags, TStream& file) override {
    CommittedHandle = requestId;
    CommittedProject = projectId;
    CommittedResource = resource;
    CommittedCategory = category;
    CommittedFlags = flags;
    CommittedBytes.resize(static_cast<size_t>(file.Remaining()));
    // With nothing remaining there is nothing to read, and CommittedBytes stays empty.
    if (!CommittedBytes.empty()) ReadBuffer(file, CommittedBytes.data(), CommittedBytes.size());
    return 1;
  }
  // Zero and empty until a commit comes, so a test expecting handle 31 also fails when
  // ResourcePutCommit was never reached.
  uint32_t CommittedHandle = 0;
  int32_t CommittedProject = 0, CommittedFlags = 0;
  std::string CommittedResource, CommittedCategory, CommittedBytes;
};

class FileTransferStream : public StreamTest {
 protected:
  // Byte i is i * 7 + 3 cut to eight bits: 3, 10, 17 and so on, index 36 giving 255 and index 37
  // wrapping to 6. The unnamed ofstream closes at the end of its statement, so the whole file is
  // on disk when the path is returned.
  std::string WriteFile(const std::string& name, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    const std::string path = JoinPath(Home, name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Hands the stream over for good; a test that needs it later has to take a raw pointer before
  // the call. StartStream is expected to succeed even for a stream whose file cannot be opened.
  void Start(TBrowserSClient* session, std::unique_ptr<TAsyncEnum> stream) {
    OnServer([&] { EXPECT_TRUE(StartStream(*session, std::move(stream))); });
  }
};

// 10000 bytes make two full chunks and a rest: 4096 + 4096 + 1808.
TEST_F(FileTransferStream, ADownloadSendsTheFileInChunksOf4096Bytes) {
  const std::string path = WriteFile("shared.bin", 10000);
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = LoggedOn(log);
  Start(session, std::make_unique<TAsyncGetSharedFile>(session, 8, path));
  auto chunks = Chunks(Drive(session, *log, 8, chSharedFiles), chSharedFiles);
  ASSERT_EQ(chunks.size(), 3u);
  std::string joined;
  // The first mark belongs to chunk 0 alone, and the mark for more to chunks 0 and 1. A client
  // stops asking at the chunk without it.
  for (size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(IsFirst(chunks[i]), i == 0);
    EXPECT_EQ(HasMore(chunks[i]), i + 1 < chunks.size());
    joined += chunks[i].Text;
  }
  EXPECT_EQ(chunks[0].Text.size(), 4096u);
  EXPECT_EQ(chunks[2].Text.size(), 10000u - 2 * 4096u);
  EXPECT_EQ(joined, Contents(path));
  OnServer([&] { session->AsyncCancel(8); });
  EXPECT_TRUE(FileExists(path));  // only the export's file goes with its stream
}

// 5000 bytes travel as 4096 + 904, so at least three messages are due: the size and two chunks.
// The size comes as a 32-bit integer in the message's text, not as digits.
TEST_F(FileTransferStream, TheExportSendsItsSizeFirstAndDeletesItsFile) {
  const std::string path = WriteFile("project.kwx", 5000);
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = LoggedOn(log);
  Start(session, std::make_unique<TAsyncExportProject>(session, 9, path));
  auto messages = Drive(session, *log, 9, chExportJob);
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages[0].Code, scDownloadSize | chExportJob);
  TMemoryStream size(messages[0].Text);
  EXPECT_EQ(ReadI32(size), 5000);
  EXPECT_EQ(Chunks(messages, chExportJob).size(), 2u);
  // Once its last chunk is out the file is of no more use: it goes then,
  // not only when the client frees the stream.
  EXPECT_FALSE(FileExists(path));
  // Freeing a stream whose file is already gone has to work as well.
  OnServer([&] { session->AsyncStep(9, 0); });
  EXPECT_FALSE(FileExists(path));
}

TEST_F(FileTransferStream, AFileThatCannotBeOpenedIsReportedOnce) {
  // The three streams are built alike from session, handle and path, so one body serves them all.
  // What differs is the channel and, for the export, an error code of its own.
  struct {
    const char* Name;
    std::function<std::unique_ptr<TAsyncEnum>(TBrowserSClient*, const std::string&)> Make;
    int32_t Channel;
    uint16_t Code;
  } cases[] = {
      {"shared file", [](TBrowserSClient* s, const std::string& p) { return std::make_unique<TAsyncGetSharedFile>(s, 1, p); },
       chSharedFiles, srverr::kStreamFileFailed},
      {"resource", [](TBrowserSClient* s, const std::string& p) { return std::make_unique<TAsyncGetResource>(s, 1, p); },
       chResourceDownload, srverr::kStreamFileFailed},
      {"export", [](TBrowserSClient* s, const std::string& p) { return std::make_unique<TAsyncExportProject>(s, 1, p); },
       chExportJob, srverr::kExportFileOpenFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::shared_ptr<TMessageLog> log;
    // A session and log for each case let handle 1 be used again and keep the message count below
    // to this case alone.
    TRecordedSession* session = LoggedOn(log);
    // The folder "missing" is never made, so opening fails whatever rights the test runs with.
    Start(session, c.Make(session, JoinPath(Home, "missing/secret.bin")));
    // Asking for a chunk after the failure must not bring a second report; the log has to hold
    // exactly one message.
    OnServer([&] { session->AsyncStep(1, 1); });
    auto messages = log->All();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Code, scFailed | c.Channel);
    TDoErrorRec error;
    ASSERT_TRUE(StrToErrorRec(messages[0].Text, error));
    EXPECT_EQ(error.Code, c.Code);
    EXPECT_NE(error.Text.find("secret.bin"), std::string::npos);
    EXPECT_EQ(error.Text.find(Home), std::string::npos) << "no server folder in a client's text";
    OnServer([&] {
      TAsyncEnum* failed = session->FindAsync(1);
      ASSERT_NE(failed, nullptr);  // until the client frees it
      EXPECT_FALSE(failed->TransferOpen()) << "a failed transfer holds no place among the open ones";
    });
  }
}

TEST_F(FileTransferStream, AnUploadNeverLeavesItsTemporaryFileBehind) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "completed" : "cancelled after two chunks");
    std::shared_ptr<TMessageLog> log;
    TRecordedSession* session = LoggedOn(log);
    auto owned = std::make_unique<TAsyncImportProject>(session, 12, TImportRequest{});
    // Taken before the move, as the session owns the stream from then on. The pointer holds until
    // AsyncCancel at the end of the pass, so it may still be asked after the upload has completed.
    TAsyncImportProject* upload = owned.get();
    Start(session, std::move(owned));
    OnServer([&] {
      session->AsyncData(12, "abc");
      session->AsyncData(12, "def");
    });
    const std::string temp = upload->TempPath();
    ASSERT_FALSE(temp.empty());
    // Both chunks can be read from disk while the upload is still open.
    EXPECT_EQ(Contents(temp), "abcdef");
    auto acks = log->WithCode(scUploadAck | chImportJob);
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_TRUE(acks[0].Text.empty());
    if (complete) {
      // The empty chunk ends the upload. Six bytes of text are no project, so the answer still
      // comes as processed but carries the id 0.
      OnServer([&] { session->AsyncData(12, ""); });
      auto done = log->WithCode(scUploadProcessed | chImportJob);
      ASSERT_EQ(done.size(), 1u);
      TMemoryStream id(done[0].Text);
      EXPECT_EQ(ReadI32(id), 0);
    }
    // The committed upload's temporary file goes with its answer.
    EXPECT_EQ(FileExists(temp), !complete);
    OnServer([&] { EXPECT_EQ(upload->TransferOpen(), !complete); });
    // In the cancelled pass this is what removes the file; in the completed one it only frees the
    // stream.
    OnServer([&] { session->AsyncCancel(12); });
    EXPECT_FALSE(FileExists(temp));
  }
}

TEST_F(FileTransferStream, AResourceUploadCommitsWhatItReceived) {
  auto log = std::make_shared<TMessageLog>();
  TCommitSession* session = nullptr;
  OnServer([&] {
    // LoggedOn makes a plain TRecordedSession, so the session that keeps commits is added by hand.
    // The server owns it, and the raw pointer serves the checks below.
    auto owned = std::make_unique<TCommitSession>(*Server, log);
    session = owned.get();
    Server->AddSession(std::move(owned));
  });
  Start(session, std::make_unique<TAsyncPutResource>(session, 31, 7, "resource-record", "Reports", 3));
  OnServer([&] {
    session->AsyncData(31, "hello, ");
    session->AsyncData(31, "world");
    session->AsyncData(31, "");
    // Data after the empty chunk must change nothing: the committed bytes stay "hello, world", and
    // only the two chunks before the end are acknowledged.
    session->AsyncData(31, "after the end");
  });
  EXPECT_EQ(session->CommittedHandle, 31u);
  EXPECT_EQ(session->CommittedProject, 7);
  EXPECT_EQ(session->CommittedResource, "resource-record");
  EXPECT_EQ(session->CommittedCategory, "Reports");
  EXPECT_EQ(session->CommittedFlags, 3);
  EXPECT_EQ(session->CommittedBytes, "hello, world");
  EXPECT_EQ(log->WithCode(scUploadAck | chResourceUpload).size(), 2u);
}

}  // namespace
