// A resource uploaded and downloaded end to end: the cvserver program on a
// fresh database and two cvclient processes over loopback TLS, the chunks
// sent and acknowledged as a client application does; and the bound on the
// transfers one session may have open at once.
#include <fmt/format.h>

#include <functional>

#include "RemoteTestUtil.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumUser.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClientIntf.h"
#include "server/AsyncStreamSteps.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"
#include "server/ProjectAnswerCodes.h"
#include "testsupport/BlockedTempFolder.h"
#include "testsupport/ServerProcess.h"

using namespace servertest;

namespace {


class ResourceEndToEnd : public AdminRemoteTest {
 protected:
  std::optional<TClientMsg> WaitFirst(TClientProcess& client, const std::function<bool(const TClientMsg&)>& match) {
    std::optional<TClientMsg> found;
    client.WaitFor([&] {
      for (const TClientMsg& m : client.Messages())
        if (match(m)) {
          found = m;
          return true;
        }
      return false;
    });
    return found;
  }
  // Everything the client sent before has been handled.
  void Sync(TClientProcess& client) {
    static int32_t counter = 0;
    const int32_t value = ++counter;
    client.Send(fmt::format("Echo 0x0117 {} sync", value));
    ASSERT_TRUE(WaitFirst(client, [&](const TClientMsg& m) { return m.Code == 0x0117 && m.Value == value; }))
        << client.Transcript();
  }
  size_t Count(TClientProcess& client, const std::function<bool(const TClientMsg&)>& match) {
    size_t n = 0;
    for (const TClientMsg& m : client.Messages()) n += match(m);
    return n;
  }
};

TEST_F(ResourceEndToEnd, AnUploadReachesAWatchingClientAndDownloadsInChunks) {
  // The administrator makes the project and an account that may edit its resources.
  const int32_t projectId = CreateProject(*Admin, "Files");
  ASSERT_GT(projectId, 0) << Admin->Transcript();
  Admin->Send("UserUpdate user=olga,full=Olga_Full olga-pw \"\"");
  Sync(*Admin);
  auto olga = Connect("olga");
  olga->Send("Logon olga olga-pw \"\"");
  auto logon = WaitFirst(*olga, [](const TClientMsg& m) { return (m.Code & 0xFF) == chLogon && m.Code == 0x8008; });
  ASSERT_TRUE(logon) << olga->Transcript();
  TEnumUser user;
  ASSERT_TRUE(LoadRecordText(logon->Text, user));
  TMemoryStream grant;
  WritePermissionRec(grant, {user.Id, projectId, pcResources, prView | prAdd | prModify});
  Admin->Send("PermissionsUpdate 1 " + Hex(grant.TakeData()));
  Sync(*Admin);

  // The administrator watches the project's resources.
  Admin->Send(fmt::format("ResourceEnum 40 {} 0 0 0 0", projectId));
  ASSERT_TRUE(WaitFirst(*Admin, [](const TClientMsg& m) { return m.Value == 40 && (m.Code & 0xFFFF) == (scChunk | chResources); }))
      << Admin->Transcript();

  std::string content;
  for (int i = 0; i < 9000; ++i) content += static_cast<char>('a' + i % 26);
  TEnumResource record;
  record.Description = "Field notes";
  record.FileName = "notes.txt";
  record.Size = static_cast<int32_t>(content.size());
  olga->Send(fmt::format("ResourcePut 5 {} {} {} 0", projectId, Hex(RecordText(record)), kEmpty));
  ASSERT_TRUE(WaitFirst(*olga, [](const TClientMsg& m) { return m.Code == 0x8010 && m.Value == 5; }))
      << olga->Transcript();
  for (size_t at = 0; at < content.size(); at += 4096)
    olga->Send(fmt::format("AsyncData 5 {}", Hex(content.substr(at, 4096))));
  olga->Send(fmt::format("AsyncData 5 {}", kEmpty));
  auto stored = WaitFirst(*olga, [](const TClientMsg& m) { return m.Code == 0x0F10 && m.Value == 5; });
  ASSERT_TRUE(stored) << olga->Transcript();
  EXPECT_EQ(Count(*olga, [](const TClientMsg& m) { return m.Code == 0x8010 && m.Value == 5; }), 4u)
      << "ready, then an acknowledgement for each of the three chunks";
  TMemoryStream idText(stored->Text);
  const int32_t id = ReadI32(idText);
  ASSERT_GT(id, 0);

  auto heard = WaitFirst(*Admin, [](const TClientMsg& m) { return m.Value == 40 && m.Code == (ccAdd | chResources); });
  ASSERT_TRUE(heard) << Admin->Transcript();
  TEnumResource announced;
  ASSERT_TRUE(LoadRecordText(heard->Text, announced));
  EXPECT_EQ(announced.Id, id);
  EXPECT_EQ(announced.Description, "Field notes");

  // Olga downloads it with the lock byte; the administrator sees it locked.
  olga->Send(fmt::format("ResourceGet 6 {} {} 1", projectId, id));
  std::string received;
  for (size_t chunk = 1; chunk < 10; ++chunk) {
    std::optional<TClientMsg> last;
    olga->WaitFor([&] {
      size_t n = 0;
      for (const TClientMsg& m : olga->Messages())
        if (m.Value == 6 && (m.Code & 0xFFFF) == (scChunk | chResourceDownload) && ++n == chunk) last = m;
      return last.has_value();
    });
    ASSERT_TRUE(last) << olga->Transcript();
    received += last->Text;
    if ((last->Code & mcMoreChunks) == 0) break;
    olga->Send("AsyncStep 6 1");
  }
  EXPECT_EQ(received, content);
  auto locked = WaitFirst(*Admin, [&](const TClientMsg& m) {
    TEnumResource r;
    return m.Value == 40 && m.Code == (ccUpdate | chResources) && LoadRecordText(m.Text, r) && r.Id == id &&
           (r.Flags & 0x20) != 0 && r.LockedBy == user.Id;
  });
  EXPECT_TRUE(locked) << Admin->Transcript();
}

// The server's temporary folder cannot hold a file (a plain file stands in
// its place): the upload is refused with 2233 before the client is told to
// send, and goes through again once the folder is back.
TEST_F(ResourceEndToEnd, AnUploadWithoutATemporaryFileIsRefusedBeforeReady) {
  const int32_t projectId = CreateProject(*Admin, "Drafts");
  ASSERT_GT(projectId, 0) << Admin->Transcript();
  const std::string content = "A page of notes.";
  TEnumResource record;
  record.Description = "Draft";
  record.FileName = "draft.txt";
  record.Size = static_cast<int32_t>(content.size());
  const std::string recordHex = Hex(RecordText(record));

  std::optional<TClientMsg> refused;
  {
    testsupport::TBlockedTempFolder blocked(Process->Home());
    ASSERT_TRUE(blocked.Blocked());
    Admin->Send(fmt::format("ResourcePut 7 {} {} {} 0", projectId, recordHex, kEmpty));
    refused = WaitFirst(*Admin, [](const TClientMsg& m) { return m.Code == 0x0B10 && m.Value == 7; });
    Sync(*Admin);
  }
  ASSERT_TRUE(refused) << Admin->Transcript();
  TDoErrorRec error;
  ASSERT_TRUE(StrToErrorRec(refused->Text, error));
  EXPECT_EQ(error.Code, srverr::kResourceUploadFileFailed);
  EXPECT_EQ(error.Text.rfind("Server is unable to create temporary resource upload file KVR", 0), 0u) << error.Text;
  EXPECT_EQ(error.Text.find(Home), std::string::npos) << "the server's folders are not the client's business";
  EXPECT_EQ(Count(*Admin, [](const TClientMsg& m) { return m.Code == 0x8010 && m.Value == 7; }), 0u)
      << "never asked for data";

  Admin->Send(fmt::format("ResourcePut 8 {} {} {} 0", projectId, recordHex, kEmpty));
  ASSERT_TRUE(WaitFirst(*Admin, [](const TClientMsg& m) { return m.Code == 0x8010 && m.Value == 8; }))
      << Admin->Transcript();
  Admin->Send(fmt::format("AsyncData 8 {}", Hex(content)));
  Admin->Send(fmt::format("AsyncData 8 {}", kEmpty));
  EXPECT_TRUE(WaitFirst(*Admin, [](const TClientMsg& m) { return m.Code == 0x0F10 && m.Value == 8; }))
      << Admin->Transcript();
}

// Each open download, export or upload holds a file on the server: one
// session has at most TransfersPerSession of them open at once. One more is
// refused on its own stream while the others go on, and every way a
// transfer ends - its last chunk sent, cancelled, its upload committed -
// frees its place.
class TransferBound : public ResourceEndToEnd {
 protected:
  static constexpr int kBound = 3;
  void PrepareHome() override {
    ASSERT_TRUE(testsupport::TServerProcess(Home).SetMachineSettings({{"TransfersPerSession", kBound}}));
  }
  static bool ChunkOf(const TClientMsg& m, int32_t handle) {
    return m.Value == handle && (m.Code & 0xFFFF) == (scChunk | chResourceDownload);
  }
  // The error of a refusal that came as the first answer on the stream
  // `handle` of `channel` (Code 0 when the stream was taken).
  TDoErrorRec RefusalOf(int32_t handle, int32_t channel) {
    auto first = WaitFirst(*Admin, [&](const TClientMsg& m) { return m.Value == handle && (m.Code & 0xFF) == channel; });
    TDoErrorRec error;
    if (!first || first->Code != (scFailed | channel) || !StrToErrorRec(first->Text, error)) return {};
    return error;
  }
  // Downloads `handle`'s first chunk: the transfer is open (more follow).
  void OpenDownload(int32_t handle) {
    Admin->Send(fmt::format("ResourceGet {} {} {} 0", handle, ProjectId, ResourceId));
    auto first = WaitFirst(*Admin, [&](const TClientMsg& m) { return m.Value == handle && (m.Code & 0xFF) == chResourceDownload; });
    ASSERT_TRUE(first && ChunkOf(*first, handle)) << "a free place was not given: " << Admin->Transcript();
    ASSERT_NE(first->Code & mcMoreChunks, 0);
  }
  void ExpectDownloadRefused(int32_t handle) {
    Admin->Send(fmt::format("ResourceGet {} {} {} 0", handle, ProjectId, ResourceId));
    const TDoErrorRec error = RefusalOf(handle, chResourceDownload);
    EXPECT_EQ(error.Code, srverr::kTransfersFull) << Admin->Transcript();
    EXPECT_EQ(error.Text.rfind("Too many transfers open at once (at most 3)", 0), 0u) << error.Text;
  }
  void OpenUpload(int32_t handle) {
    TEnumResource record;
    record.Description = "Upload " + std::to_string(handle);
    record.FileName = "upload.txt";
    record.Size = 3;
    Admin->Send(fmt::format("ResourcePut {} {} {} {} 0", handle, ProjectId, Hex(RecordText(record)), kEmpty));
  }
  int32_t ProjectId = 0, ResourceId = 0;
};

TEST_F(TransferBound, OneSessionHoldsABoundedNumberOfOpenTransfers) {
  ProjectId = CreateProject(*Admin, "Transfers");
  ASSERT_GT(ProjectId, 0) << Admin->Transcript();
  // A resource of four chunks: a download stays open until it is stepped on.
  const std::string content(3 * 4096 + 10, 'r');
  OpenUpload(1);
  ASSERT_TRUE(WaitFirst(*Admin, [](const TClientMsg& m) { return m.Code == 0x8010 && m.Value == 1; })) << Admin->Transcript();
  for (size_t at = 0; at < content.size(); at += 4096) Admin->Send(fmt::format("AsyncData 1 {}", Hex(content.substr(at, 4096))));
  Admin->Send(fmt::format("AsyncData 1 {}", kEmpty));
  auto stored = WaitFirst(*Admin, [](const TClientMsg& m) { return m.Code == 0x0F10 && m.Value == 1; });
  ASSERT_TRUE(stored) << Admin->Transcript();
  TMemoryStream idText(stored->Text);
  ResourceId = ReadI32(idText);
  ASSERT_GT(ResourceId, 0);
  // The committed upload (never freed by the client) holds no place.

  // Two downloads and an upload fill the places.
  OpenDownload(11);
  OpenDownload(12);
  OpenUpload(13);
  ASSERT_TRUE(WaitFirst(*Admin, [](const TClientMsg& m) { return m.Code == 0x8010 && m.Value == 13; })) << Admin->Transcript();

  // One more of either kind is refused on its own stream.
  ExpectDownloadRefused(14);
  OpenUpload(15);
  EXPECT_EQ(RefusalOf(15, chResourceUpload).Code, srverr::kTransfersFull) << Admin->Transcript();
  Admin->Send(fmt::format("ExportProject 16 {} 0 0 {} {} {} {}", ProjectId, kEmpty, kEmpty, kEmpty, kEmpty));
  EXPECT_EQ(RefusalOf(16, chExportJob).Code, srverr::kTransfersFull) << Admin->Transcript();
  // An edit's download (with the lock) refused by the bound leaves the
  // resource unlocked: nothing would ever let such a lock go.
  Admin->Send(fmt::format("ResourceEnum 40 {} 0 0 0 0", ProjectId));  // a list: it shows a lock, holds no place
  Sync(*Admin);
  Admin->Send(fmt::format("ResourceGet 17 {} {} 1", ProjectId, ResourceId));
  EXPECT_EQ(RefusalOf(17, chResourceDownload).Code, srverr::kTransfersFull) << Admin->Transcript();
  Sync(*Admin);
  EXPECT_EQ(Count(*Admin, [](const TClientMsg& m) { return m.Code == 0x8010 && m.Value == 15; }), 0u)
      << "a refused upload is never asked for data";
  EXPECT_EQ(Count(*Admin, [&](const TClientMsg& m) {
              TEnumResource r;
              return m.Code == (ccUpdate | chResources) && LoadRecordText(m.Text, r) && r.Id == ResourceId &&
                     (r.Flags & rfLocked) != 0;
            }),
            0u)
      << Admin->Transcript();

  // The open ones go on over the same connection.
  Admin->Send("AsyncStep 11 1");
  ASSERT_TRUE(
      WaitFirst(*Admin, [&](const TClientMsg& m) { return ChunkOf(m, 11) && (m.Code & mcFirstChunk) == 0; }))
      << Admin->Transcript();

  // Every end frees the place it held, and the new transfer takes it again.
  struct {
    const char* Name;
    std::function<void()> End;
  } ends[] = {
      {"a download sent to its last chunk",
       [&] {
         for (int step = 0; step < 2; ++step) Admin->Send("AsyncStep 11 1");
         ASSERT_TRUE(WaitFirst(*Admin, [&](const TClientMsg& m) { return ChunkOf(m, 11) && (m.Code & mcMoreChunks) == 0; }))
             << Admin->Transcript();
       }},
      {"a cancelled download", [&] { Admin->Send("AsyncCancel 12"); }},
      {"a committed upload",
       [&] {
         Admin->Send(fmt::format("AsyncData 13 {}", Hex("abc")));
         Admin->Send(fmt::format("AsyncData 13 {}", kEmpty));
         ASSERT_TRUE(WaitFirst(*Admin, [](const TClientMsg& m) { return m.Code == 0x0F10 && m.Value == 13; }))
             << Admin->Transcript();
       }},
  };
  int32_t next = 20;
  for (const auto& end : ends) {
    SCOPED_TRACE(end.Name);
    end.End();
    if (HasFatalFailure()) return;
    OpenDownload(next++);
    if (HasFatalFailure()) return;
    ExpectDownloadRefused(next++);
  }
}

}  // namespace
