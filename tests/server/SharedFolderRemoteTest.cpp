// The shared folder end to end: the cvserver program on a fresh database
// with a share tree, and a cvclient process that sends SharedFileRequest
// through the client API and paces a download with AsyncStep, as a client
// of the shared-files channel (57) does.
#include <fstream>
#include <sstream>

#include "RemoteTestUtil.h"
#include "SharedFolderTestUtil.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/records/SharedEntries.h"
#include "rpc/BrowserClientIntf.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class SharedFolderRemote : public RemoteTest {
 protected:
  void PrepareHome() override { Tree.Build(JoinPath(Home, "Projects.QDL/Share"), JoinPath(Home, "outside")); }
  std::unique_ptr<TClientProcess> Administrator() {
    auto admin = Connect("admin", 0x8308);
    EXPECT_NE(LogonFirstAdministrator(*admin), 0) << admin->Transcript();
    return admin;
  }
  TShareFixture Tree;
};

TEST_F(SharedFolderRemote, AClientListsAFolderWithIconsAndFetchesAFile) {
  auto admin = Administrator();
  admin->Send("SharedFileRequest 7 docs 9");
  std::optional<TClientMsg> listing = admin->WaitChannel(chSharedFiles);
  ASSERT_TRUE(listing) << admin->Transcript();
  ASSERT_EQ(listing->Code, 0x8139) << admin->Transcript();
  EXPECT_EQ(listing->Value, 7);
  TServerSharedEntries list;
  TMemoryStream s(listing->Text);
  ASSERT_TRUE(list.LoadFromStream(s)) << LastErr().Text;
  EXPECT_EQ(list.FolderPath, "/docs/");
  ASSERT_EQ(list.Count(), 6);
  EXPECT_EQ(list.GetItem(5)->Name, "..");
  // The server's icons are the files beside the server program.
  const std::string folderIcon = FileBytes(JoinPath(ExtractFileDir(CV_SERVER_PATH), "sharefolder16.ico"));
  ASSERT_FALSE(folderIcon.empty());
  EXPECT_EQ(list.GetItem(0)->SmallIcon, folderIcon);
  EXPECT_TRUE(list.GetItem(0)->LargeIcon.empty());

  // A file: its properties, then the chunks, each asked for by the client.
  admin->Send("SharedFileRequest 8 docs/big.bin 8");
  std::optional<TClientMsg> props = admin->WaitChannel(chSharedFiles);
  ASSERT_TRUE(props) << admin->Transcript();
  ASSERT_EQ(props->Code, 0x8239);
  TSharedFileProps file;
  ASSERT_TRUE(LoadBlockFromStr(props->Text, TSharedFileProps::Tag,
                               [&file](TStream& st, uint16_t v) { file.ReadFromStream(st, v); }));
  EXPECT_EQ(file.FilePath, "/docs/big.bin");
  EXPECT_EQ(file.FileSize, 10000u);
  std::string content;
  for (int chunk = 0; chunk < 10; ++chunk) {
    std::optional<TClientMsg> m = admin->WaitChannel(chSharedFiles);
    ASSERT_TRUE(m) << admin->Transcript();
    ASSERT_EQ(m->Code & 0xFFFF, scChunk | chSharedFiles);
    EXPECT_EQ(m->Value, 8);
    content += m->Text;
    if (!(m->Code & mcMoreChunks)) break;
    admin->Send("AsyncStep 8 1");
  }
  EXPECT_EQ(content, Tree.BigBytes);

  admin->Send("SharedFileRequest 9 docs/../.. 8");
  std::optional<TClientMsg> refused = admin->WaitChannel(chSharedFiles);
  ASSERT_TRUE(refused) << admin->Transcript();
  EXPECT_EQ(refused->Code, 0x0B39);
  EXPECT_EQ(refused->Value, 9);
  TDoErrorRec rec;
  ASSERT_TRUE(StrToErrorRec(refused->Text, rec));
  EXPECT_EQ(rec.Code, srverr::kShareParentRefused);
  EXPECT_TRUE(admin->Quit()) << admin->Transcript();
}

}  // namespace
