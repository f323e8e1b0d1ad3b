// Resource downloads and uploads through a session: the chunk protocol on
// channels 7 and 16, the stored form of a file, the edit lock a download
// takes and uploads respect, the size limit, and temporary upload files.
#include <dirent.h>

#include "ResourceTestUtil.h"

using namespace servertest;

namespace {

// Sends files through a session in both directions and checks messages, stored file, row and size
// counter. An upload opens with ResourcePut, waits for the ready message, sends its chunks and
// commits with an empty one; a download opens with ResourceGet and is then driven chunk by chunk.
// The handle ties the messages of one transfer together, and refusals arrive under that handle on
// the transfer's own channel. Rights, locks and limits are tested when a transfer opens, and locks
// and limits again at the commit, since the state may have changed in between.
class ResourceTransfer : public ResourceTest {};

TEST_F(ResourceTransfer, AnUploadIsStoredWithItsHeaderAndComesBackChunkByChunk) {
  GrantAll(Ann, Project);
  Grant(Bob, Project, prView);
  // Bob watches the project's resources.
  OnServer([&] { Bob->ResourceEnum(77, Project, 0, 0, 0, 0); });
  BobLog->Clear();

  // The size is 12388 bytes, chosen so the two directions split differently. The upload in steps
  // of 5000 takes three chunks (5000, 5000, 2388), the download in steps of 4096 takes four, the
  // last with 100 bytes.
  const std::string content = Pattern(3 * 4096 + 100);
  TEnumResource record;
  record.Description = "Survey notes";
  record.FileName = "notes.odt";
  record.Size = static_cast<int32_t>(content.size());
  auto messages = Upload(Ann, *AnnLog, 5, Project, record, content, 5000);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front().Code, kReady);
  EXPECT_TRUE(messages.front().Text.empty());
  int acks = 0;
  for (const TMessage& m : messages) acks += m.Code == kReady;
  // The empty chunk that commits is not acknowledged this way; it is answered by the message that
  // carries the new id.
  EXPECT_EQ(acks, 1 + 3) << "ready, then one acknowledgement per chunk";
  const int32_t id = StoredId(messages);
  ASSERT_GT(id, 0);

  const std::string file = StoredFileOf(Project, id);
  ASSERT_EQ(file.size(), kFileHeaderSize + content.size());
  EXPECT_EQ(file.substr(0, kFileHeaderSize - 8), StoredBytes("").substr(0, kFileHeaderSize - 8))
      << "the common header, its creation time aside";
  EXPECT_EQ(file.substr(kFileHeaderSize), content);
  const TEnumResource row = Row(Project, id);
  // The client announced the bare content size, but the row and the project's counter hold the
  // size of the stored file, header included.
  EXPECT_EQ(row.Size, static_cast<int32_t>(kFileHeaderSize + content.size()));
  EXPECT_EQ(AddedFileName(row), "notes.odt");
  EXPECT_EQ(ResourceBytes(Project), kFileHeaderSize + content.size());

  // The other session heard of the new resource on its stream.
  bool heard = false;
  for (const TMessage& m : WithValue(*BobLog, 77))
    if (m.Code == (ccAdd | chResources)) heard = true;
  EXPECT_TRUE(heard);

  int chunks = 0;
  EXPECT_EQ(Download(Bob, *BobLog, 8, Project, id, 0, &chunks), content);
  EXPECT_EQ(chunks, 4) << "4096 bytes a chunk from the end of the header";
}

TEST_F(ResourceTransfer, AFileWithTheLegacyTextHeaderIsDownloaded) {
  Grant(Ann, Project, prView);
  const std::string content = "written long ago";
  std::string legacy = kResourceSignature;
  // The length 4 is given explicitly because the bytes contain zeros, at which a plain C string
  // would end.
  legacy += std::string("\x78\x00\x00\x00", 4) + std::string(8, '\0') + content;  // version 120, flags, time
  // The bytes are passed as the finished file, so Store does not put the common header in front of
  // them. The download must then strip the old header just as it strips the current one.
  const int32_t id = Store(Project, {}, "Old", 0, 0, legacy);
  EXPECT_EQ(Download(Ann, *AnnLog, 3, Project, id), content);
}

TEST_F(ResourceTransfer, DownloadRefusalsComeOnTheDownloadChannel) {
  const int32_t id = Store(Project, "abc", "Plan");
  const int32_t broken = Store(Project, {}, "Broken", 0, 0, "not a resource file at all, no header here");
  const int32_t other = NewUser("holder");
  Grant(Bob, Project, prView);                 // view only
  Grant(Ann, Project, prView | prModify);      // an editor
  // Each row fails for one reason only: Ann may view and modify, so her cases fail on the project,
  // the id or the file itself, while Bob may view and fails only because he asks for the lock.
  struct {
    const char* Name;
    TRecordedSession* Who;
    int32_t Project, Id;
    uint8_t Lock;
    uint16_t Code;
  } cases[] = {
      {"unknown project", Ann, 99999, id, 0, srverr::kResourceGetNoProject},
      {"unknown resource", Ann, Project, 4242, 0, srverr::kResourceIdNotFound},
      {"no header", Ann, Project, broken, 0, 2043},
      {"lock without modify", Bob, Project, id, 1, srverr::kResourceGetModifyRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto& log = c.Who == Ann ? *AnnLog : *BobLog;
    log.Clear();
    OnServer([&] { c.Who->ResourceGet(61, c.Project, c.Id, c.Lock); });
    auto messages = log.All();
    // Exactly one message: a refused download sends no content and no separate error beside the
    // refusal.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Code, kDownloadRefused);
    EXPECT_EQ(messages[0].Value, 61);
    EXPECT_EQ(ErrorIn(messages[0]).Code, c.Code) << ErrorIn(messages[0]).Text;
    // The text goes to the client, so an error about a file must not reveal where the server keeps
    // it.
    EXPECT_EQ(ErrorIn(messages[0]).Text.find(Home), std::string::npos) << "no server folder in the text";
  }
  OnServer([&] { Bob->ResourceGet(62, Project, broken, 0); });
  // Searching backwards from position 0 can match only at the very start, so this tests for the
  // prefix.
  EXPECT_EQ(ErrorIn(BobLog->All().back()).Text.rfind("Download resource error - ", 0), 0u);

  // Without the view right nothing is sent but the refusal.
  auto log = std::make_shared<TMessageLog>();
  TRecordedSession* stranger = LoggedOn(log);
  OnServer([&] { stranger->ResourceGet(63, Project, id, 0); });
  ASSERT_EQ(log->All().size(), 1u);
  EXPECT_EQ(ErrorIn(log->All()[0]).Code, srverr::kResourceGetViewRefused);

  // A lock of another user: 2223 with the lock byte; a plain download works.
  TEnumResource locked = Row(Project, id);
  // The lock is written straight into the row, because its holder is a user without a session
  // here.
  locked.Flags |= 0x20;
  locked.LockedBy = other;
  OnServer([&] { ASSERT_TRUE(Server->SaveResource(nullptr, Project, false, locked)); });
  AnnLog->Clear();
  OnServer([&] { Ann->ResourceGet(64, Project, id, 1); });
  ASSERT_EQ(AnnLog->All().size(), 1u);
  EXPECT_EQ(ErrorIn(AnnLog->All()[0]).Code, srverr::kResourceEditLocked);
  EXPECT_EQ(ErrorIn(AnnLog->All()[0]).Text, "'Plan' is locked by holder Full to disable editing");
  // Without the lock byte another user's lock does not matter; it stops editing, not reading.
  EXPECT_EQ(Download(Ann, *AnnLog, 65, Project, id), "abc");
}

// The lock flag is 0x20 with the holder's id in LockedBy. The same row is replaced several times,
// and the steps depend on who holds the lock at that moment.
TEST_F(ResourceTransfer, ADownloadWithTheLockByteLocksForTheUserAndUploadsRespectIt) {
  GrantAll(Ann, Project);
  GrantAll(Bob, Project);
  const std::string first = "first version";
  const int32_t id = Store(Project, first, "Report");
  const int32_t ann = UserOf(Ann);
  {
    std::lock_guard<std::mutex> guard(Log->Lock);
    Log->Notices.clear();
  }
  EXPECT_EQ(Download(Ann, *AnnLog, 2, Project, id, 1), first);
  TEnumResource row = Row(Project, id);
  EXPECT_EQ(row.Flags & 0x20, 0x20);
  EXPECT_EQ(row.LockedBy, ann);
  EXPECT_EQ(NoticesOf(*Log, bkResources, ccUpdate).size(), 1u);

  // Bob may not replace the file while Ann holds the lock.
  TEnumResource edit = row;
  edit.Size = 10;
  auto refused = Upload(Bob, *BobLog, 9, Project, edit, "bob's text");
  ASSERT_NE(Refusal(refused, kUploadRefused), nullptr);
  EXPECT_EQ(ErrorIn(*Refusal(refused, kUploadRefused)).Code, srverr::kResourceEditLocked);
  // The refusal comes before the ready message, so the client does not get to send any content.
  EXPECT_EQ(Refusal(refused, kReady), nullptr);

  // Nor by committing an upload he began before she locked it.
  OnServer([&] { Server->SetResourceLock(Project, id, ann, false); });
  OnServer([&] {
    Bob->ResourcePut(10, Project, RecordText(edit), {}, 0);
    Bob->AsyncData(10, "bob's text");
    ASSERT_TRUE(Server->SetResourceLock(Project, id, ann, true));
    Bob->AsyncData(10, "");
  });
  auto late = WithValue(*BobLog, 10);
  ASSERT_NE(Refusal(late, kUploadRefused), nullptr);
  EXPECT_EQ(ErrorIn(*Refusal(late, kUploadRefused)).Code, srverr::kResourceEditLocked);
  EXPECT_EQ(StoredId(late), 0);

  // The lock holder and an administrator may.
  auto own = Upload(Ann, *AnnLog, 11, Project, edit, "ann's text");
  EXPECT_EQ(StoredId(own), id);
  // This text has 12 bytes while the record still announces 10. The upload is stored in full, so
  // the announced size does not cut the content.
  auto admin = Upload(Admin, *AdminLog, 12, Project, edit, "admin's text");
  EXPECT_EQ(StoredId(admin), id);
  EXPECT_EQ(Download(Ann, *AnnLog, 13, Project, id), "admin's text");
  EXPECT_EQ(Row(Project, id).LockedBy, ann) << "replacing the file keeps the lock";
}

TEST_F(ResourceTransfer, TheSizeLimitCountsTheReplacedFile) {
  GrantAll(Ann, Project);
  const uint32_t mb = 1048576;
  SetLimit(10 * mb);
  // The header is subtracted from the content so that the stored file is exactly 5 MB. The counter
  // is then set to 9 MB by hand, as if other files took up the rest.
  const int32_t id = Store(Project, Pattern(5 * mb - kFileHeaderSize), "Five");
  SetResourceBytes(Project, 9 * mb);

  TEnumResource replace = Row(Project, id);
  const std::string six = Pattern(6 * mb - kFileHeaderSize, 2);
  replace.Size = static_cast<int32_t>(six.size());
  // Replacing 5 MB with 6 MB gives 9 - 5 + 6 = 10 MB, which just reaches the limit and is allowed.
  // Without taking off the old file it would be 15 MB and be refused.
  auto replaced = Upload(Ann, *AnnLog, 1, Project, replace, six, mb);
  EXPECT_EQ(StoredId(replaced), id) << (Refusal(replaced, kUploadRefused)
                                            ? ErrorIn(*Refusal(replaced, kUploadRefused)).Text
                                            : std::string());
  EXPECT_EQ(ResourceBytes(Project), 10 * mb);

  // A new megabyte no longer fits: 2203 with the limit and the advice.
  TEnumResource extra;
  extra.Description = "One more";
  extra.Size = static_cast<int32_t>(mb);
  // The limit binds the administrator as well; only the advice in the text differs.
  struct {
    TRecordedSession* Who;
    TMessageLog* Log;
    const char* Advice;
  } cases[] = {{Ann, AnnLog.get(), srverr::kResourceLimitAdviceUser},
               {Admin, AdminLog.get(), srverr::kResourceLimitAdviceAdmin}};
  for (const auto& c : cases) {
    auto messages = Upload(c.Who, *c.Log, 2, Project, extra, Pattern(mb));
    ASSERT_NE(Refusal(messages, kUploadRefused), nullptr);
    const TDoErrorRec error = ErrorIn(*Refusal(messages, kUploadRefused));
    EXPECT_EQ(error.Code, srverr::kResourceLimitExceeded);
    EXPECT_EQ(error.Text, std::string("Resources exceed size limit setting (10 MB)\r\n\r\n") + c.Advice);
  }

  // A client that announces less than it sends is caught by the commit (2236).
  SetResourceBytes(Project, 9 * mb);
  extra.Size = 1;
  auto lied = Upload(Ann, *AnnLog, 3, Project, extra, Pattern(mb), mb);
  ASSERT_NE(Refusal(lied, kUploadRefused), nullptr);
  EXPECT_EQ(ErrorIn(*Refusal(lied, kUploadRefused)).Code, srverr::kResourceStoreLimitExceeded);
  EXPECT_EQ(ResourceBytes(Project), 9 * mb);
}

TEST_F(ResourceTransfer, UploadRefusalsAndRights) {
  Grant(Bob, Project, prView | prAdd);  // may add, not modify
  const int32_t id = Store(Project, "x", "Existing");
  TEnumResource fresh;
  fresh.Description = "New";
  // An id of 0 asks for a new resource and needs the add right, while an existing id asks for a
  // replacement and needs the modify right. Ann has been granted nothing here.
  struct {
    const char* Name;
    TRecordedSession* Who;
    int32_t Project;
    int32_t Id;
    uint16_t Code;
  } cases[] = {
      {"unknown project", Bob, 88888, 0, srverr::kResourcePutNoProject},
      {"no add right", Ann, Project, 0, srverr::kResourcePutAddRefused},
      {"no modify right", Bob, Project, id, srverr::kResourcePutModifyRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TEnumResource r = fresh;
    r.Id = c.Id;
    auto& log = c.Who == Ann ? *AnnLog : *BobLog;
    auto messages = Upload(c.Who, log, 40, c.Project, r, "data");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Code, kUploadRefused);
    EXPECT_EQ(ErrorIn(messages[0]).Code, c.Code);
    // The cases share handle 40, so messages left over from one would be counted in the next.
    log.Clear();
  }
  // With no content the client sends only the closing empty chunk. That must still store a
  // resource.
  auto added = Upload(Bob, *BobLog, 41, Project, fresh, "");
  EXPECT_GT(StoredId(added), 0) << "an empty file is a resource too";
}

// Runs the same upload twice, once cancelled and once committed, because the temporary file has to
// disappear on both ways out.
TEST_F(ResourceTransfer, UploadFilesLiveInAPrivateFolderAndGoWithTheirStream) {
  GrantAll(Ann, Project);
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "cancelled after two chunks");
    TEnumResource r;
    r.Description = "Temp";
    std::string temp, received;
    OnServer([&] {
      Ann->ResourcePut(20, Project, RecordText(r), {}, 0);
      Ann->AsyncData(20, "one");
      Ann->AsyncData(20, "two");
      // The path is available only from the open upload, so it and the file's content are read
      // before the commit removes them. If the assertion fails, only the lambda ends, and the
      // check for an empty path below stops the test.
      auto* upload = dynamic_cast<TAsyncUpload*>(Ann->FindAsync(20));
      ASSERT_NE(upload, nullptr);
      temp = upload->TempPath();
      received = ReadFile(temp);
      if (commit) Ann->AsyncData(20, "");
    });
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(received, "onetwo");
    struct stat folder {};
    ASSERT_EQ(::stat(temp.substr(0, temp.rfind('/')).c_str(), &folder), 0);
    // The mask keeps the permission bits alone. The folder must be open to its owner and to nobody
    // else.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // A committed upload's file goes with the commit, before the client
    // frees the stream.
    EXPECT_EQ(PathExists(temp), !commit);
    // For the cancelled run this is what removes the file. After a commit it only frees the
    // stream, so that handle 20 can be used again.
    OnServer([&] { Ann->AsyncCancel(20); });
    EXPECT_FALSE(PathExists(temp));
    AnnLog->Clear();
  }
}

}  // namespace
