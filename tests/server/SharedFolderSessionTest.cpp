// SharedFileRequest through recorded sessions of an in-process server: who
// may browse, the listing, a file with its properties and content, the
// shortcuts of the first level, and every failure answered on channel 57.
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "SharedFolderTestUtil.h"
#include "StreamTestUtil.h"
#include "core/records/SharedEntries.h"
#include "server/ServerErrors.h"
#include "server/SharedFolder.h"
#include "core/records/SharedEntryNames.h"

using namespace servertest;

namespace {

// Sends shared-file requests to a server in the same process and checks the messages its sessions
// record. SetUp builds the tree in the server's own share folder, Browser puts a new user on a
// session, Ask runs one request on the server thread, and Listing or Failure decodes an answer of
// a single message. A file answers with its properties and then its content, gathered through
// Drive and Chunks. The three codes share the low byte 0x39, the number of channel 57.
constexpr int32_t kListing = 0x8139, kFileProps = 0x8239, kFailed = 0x0B39;
// Bit 3 of the flags, without which a permitted request gets no answer; bits 0 and 1 add the small
// and the large icons. The value 0x17 used below sets bits 0, 1, 2 and 4 and so lacks it.
constexpr int32_t kServed = 8;

// A file that cannot be opened gives an empty string, so a caller has to rule that out before
// comparing. Binary mode keeps the icon bytes unchanged.
std::string ProgramFile(const std::string& name) {
  std::ifstream in(JoinPath(ProgramDir(), name), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class SharedFolderSession : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    Tree.Build(Server->ShareFolder(), JoinPath(Home, "outside"));
  }
  // A session of a new user with the account flag 0x8000 (or an
  // administrator, or neither).
  TRecordedSession* Browser(std::shared_ptr<TMessageLog>& log, bool flag = true, bool administrator = false) {
    static int counter = 0;
    const int32_t id = NewUser("browser" + std::to_string(++counter), "pw", administrator);
    if (flag) {
      // The flag is saved before SetSessionUser loads the account, so the session's user carries
      // it. A failed ASSERT in here leaves only the lambda, and Browser goes on.
      OnServer([&] {
        TEnumUser* user = nullptr;
        ASSERT_TRUE(Server->GetUser(id, user));
        user->Flags |= 0x8000;
        ASSERT_TRUE(Server->SaveUser(*user, false));
        Server->ReleaseUser(user);
      });
    }
    TRecordedSession* session = NewSession(&log);
    SetSessionUser(session, id);
    log->Clear();
    return session;
  }
  std::vector<TMessage> Ask(TRecordedSession* session, TMessageLog& log, uint32_t id, const std::string& path,
                            int32_t flags = kServed) {
    // The log is emptied first, so the result holds this request's messages and none from an
    // earlier one. For a file the content is collected afterwards with Drive.
    log.Clear();
    OnServer([&] { session->SharedFileRequest(id, path, flags); });
    return log.All();
  }
  // The one failure answered, as an error record.
  TDoErrorRec Failure(const std::vector<TMessage>& messages, uint32_t id) {
    TDoErrorRec rec;
    EXPECT_EQ(messages.size(), 1u);
    if (messages.empty()) return rec;
    EXPECT_EQ(messages[0].Code, kFailed);
    EXPECT_EQ(messages[0].Value, static_cast<int32_t>(id));
    EXPECT_TRUE(StrToErrorRec(messages[0].Text, rec));
    return rec;
  }
  // Callers dereference the result at once, so a wrong or missing message gives an empty list and
  // a recorded failure instead of a null pointer.
  std::unique_ptr<TServerSharedEntries> Listing(const std::vector<TMessage>& messages, uint32_t id) {
    EXPECT_EQ(messages.size(), 1u);
    if (messages.empty() || messages[0].Code != kListing) {
      ADD_FAILURE() << "no listing";
      return std::make_unique<TServerSharedEntries>();
    }
    EXPECT_EQ(messages[0].Value, static_cast<int32_t>(id));
    return ListOf<TServerSharedEntries>(messages[0].Text);
  }
  TShareFixture Tree;
};

// The three users hold no right, the flag alone and administration alone, which shows that either
// of the two is enough.
TEST_F(SharedFolderSession, OnlyAdministratorsAndFlaggedUsersMayBrowse) {
  std::shared_ptr<TMessageLog> plainLog, flaggedLog, adminLog;
  TRecordedSession* plain = Browser(plainLog, false);
  TRecordedSession* flagged = Browser(flaggedLog, true);
  TRecordedSession* admin = Browser(adminLog, false, true);

  TDoErrorRec refused = Failure(Ask(plain, *plainLog, 5, "docs"), 5);
  EXPECT_EQ(refused.Code, srverr::kShareAccessRefused);
  EXPECT_EQ(refused.Text, "No shared file access");
  // The right is tested before the flag: a refused user learns nothing more.
  EXPECT_EQ(Failure(Ask(plain, *plainLog, 6, "docs", 0), 6).Code, srverr::kShareAccessRefused);

  EXPECT_EQ(Listing(Ask(flagged, *flaggedLog, 7, "docs"), 7)->FolderPath, "/docs/");
  EXPECT_EQ(Listing(Ask(admin, *adminLog, 8, "docs"), 8)->FolderPath, "/docs/");
  // Without flag bit 3 nobody gets an answer.
  EXPECT_TRUE(Ask(flagged, *flaggedLog, 9, "docs", 0x17).empty());
  EXPECT_TRUE(Ask(admin, *adminLog, 10, "docs", 3).empty());

  // Nobody logged on: nothing at all.
  std::shared_ptr<TMessageLog> anonymousLog;
  TRecordedSession* anonymous = NewSession(&anonymousLog);
  anonymousLog->Clear();
  EXPECT_TRUE(Ask(anonymous, *anonymousLog, 11, "docs").empty());
}

TEST_F(SharedFolderSession, TheTopHasNoParentEntryAndTheLevelBelowHasOne) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = Browser(log);
  auto top = Listing(Ask(session, *log, 1, ""), 1);
  EXPECT_EQ(top->FolderPath, "/");
  const std::vector<std::string> names = Names(*top);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0);
  for (const char* name : {"docs", "pics", "my docs", "ext", "web.url", "shortcut.lnk"})
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;

  auto docs = Listing(Ask(session, *log, 2, "/docs/"), 2);
  ASSERT_GT(docs->Count(), 0);
  EXPECT_EQ(docs->GetItem(docs->Count() - 1)->Name, "..");
  EXPECT_EQ(Names(*docs), (std::vector<std::string>{"sibling", "sub", "big.bin", "inner.url", "readme.txt", ".."}));
  for (int i = 0; i < docs->Count(); ++i) {
    const TServerSharedEntry* entry = docs->GetItem(i);
    EXPECT_EQ(entry->TypeName, ShareTypeName(entry->Name, entry->IsFolder())) << entry->Name;
    EXPECT_TRUE(entry->SmallIcon.empty() && entry->LargeIcon.empty());
  }
  // "%20" stands for a blank, backslashes for slashes.
  auto myDocs = Listing(Ask(session, *log, 3, "my%20docs"), 3);
  EXPECT_EQ(myDocs->FolderPath, "/my docs/");
  EXPECT_EQ(Names(*myDocs), (std::vector<std::string>{"note.txt", ".."}));
  EXPECT_EQ(Listing(Ask(session, *log, 4, "docs\\sub"), 4)->FolderPath, "/docs/sub/");
}

TEST_F(SharedFolderSession, IconsComeFromTheFilesShippedWithTheProgram) {
  const std::string folderSmall = ProgramFile("sharefolder16.ico"), folderLarge = ProgramFile("sharefolder32.ico");
  const std::string fileSmall = ProgramFile("sharefile16.ico"), fileLarge = ProgramFile("sharefile32.ico");
  // A missing icon file reads as an empty string and would then equal an entry sent without its
  // icon, so the sources are checked first. File and folder icons also have to differ, or a mix-up
  // of the two would pass.
  ASSERT_FALSE(folderSmall.empty());
  ASSERT_FALSE(fileLarge.empty());
  ASSERT_NE(folderSmall, fileSmall);
  // The icon file format: reserved 0, type 1 (icon), one image.
  EXPECT_EQ(folderLarge.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = Browser(log);
  struct TCase {
    int32_t Flags;
    bool Small, Large;
  };
  for (const TCase& c : {TCase{kServed | 1, true, false}, TCase{kServed | 2, false, true}, TCase{kServed | 3, true, true}}) {
    auto list = Listing(Ask(session, *log, 1, "docs", c.Flags), 1);
    for (int i = 0; i < list->Count(); ++i) {
      const TServerSharedEntry* entry = list->GetItem(i);
      const bool folder = entry->IsFolder();
      EXPECT_EQ(entry->SmallIcon, c.Small ? (folder ? folderSmall : fileSmall) : "") << entry->Name;
      EXPECT_EQ(entry->LargeIcon, c.Large ? (folder ? folderLarge : fileLarge) : "") << entry->Name;
    }
  }
}

TEST_F(SharedFolderSession, AFileComesAsItsPropertiesThenChunksOnChannel57) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = Browser(log);
  Ask(session, *log, 21, "docs/big.bin");
  // Drive's result begins with the properties message, so all[0] is the properties and the chunks
  // follow. The 10,000 bytes arrive in three chunks whose texts, joined in order, have to give the
  // file back.
  const std::vector<TMessage> all = Drive(session, *log, 21, chSharedFiles);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0].Code, kFileProps);
  TSharedFileProps props;
  ASSERT_TRUE(LoadRecordText(all[0].Text, props)) << LastErr().Text;
  EXPECT_EQ(props.FilePath, "/docs/big.bin");
  EXPECT_EQ(props.FileSize, 10000u);
  EXPECT_EQ(props.RequestId, 21u);
  const std::vector<TMessage> chunks = Chunks(all, chSharedFiles);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_TRUE(IsFirst(chunks[0]));
  std::string joined;
  for (const TMessage& m : chunks) joined += m.Text;
  EXPECT_EQ(joined, Tree.BigBytes);
  OnServer([&] { session->AsyncCancel(21); });

  // The same request id while its download is still registered: refused
  // once, without properties.
  Ask(session, *log, 22, "docs/readme.txt");
  const std::vector<TMessage> again = Ask(session, *log, 22, "docs/readme.txt");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].Code, kFailed);
}

// Swaps the file under its name after the server's check and before the sending. The original
// bytes still have to arrive, which works when the server goes on reading the file it opened for
// the check: an open descriptor stays with the old file after its name is replaced or removed.
// Opening the path again would send the swapped text or, through the link, secret.txt.
TEST_F(SharedFolderSession, TheFileCheckedIsTheFileSentWhateverTakesItsPlace) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = Browser(log);
  const std::string path = Tree.Share + "/docs/big.bin";
  const std::string secret = Tree.Outside + "/secret.txt";
  // What someone who may write in the share folder puts in the file's place
  // between the server's check and its sending.
  struct TSwap {
    const char* Name;
    std::function<void()> Swap;
  };
  const TSwap swaps[] = {
      {"another file renamed over it",
       [&] {
         // The new text goes to a second file that is renamed into place, because writing to path
         // itself would alter the very file the server has checked.
         TShareFixture::WriteText(path + ".new", "swapped in");
         ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
       }},
      {"a link leading out of the share",
       [&] {
         ASSERT_EQ(::unlink(path.c_str()), 0);
         ASSERT_EQ(::symlink(secret.c_str(), path.c_str()), 0);
       }},
  };
  uint32_t id = 40;
  for (const TSwap& c : swaps) {
    ::unlink(path.c_str());
    // The old name is removed before this write, since writing through a link left by an earlier
    // case would land in the link's target.
    TShareFixture::WriteText(path, Tree.BigBytes);
    // The hook runs between the check and the sending. It holds a reference to c, so it is taken
    // off again right after the request, before the loop moves on.
    OnServer([&] { Server->Collaboration().ShareFileChecked = [&c](const std::string&) { c.Swap(); }; });
    Ask(session, *log, ++id, "docs/big.bin");
    OnServer([&] { Server->Collaboration().ShareFileChecked = nullptr; });
    const std::vector<TMessage> all = Drive(session, *log, id, chSharedFiles);
    ASSERT_FALSE(all.empty()) << c.Name;
    ASSERT_EQ(all[0].Code, kFileProps) << c.Name;
    TSharedFileProps props;
    ASSERT_TRUE(LoadRecordText(all[0].Text, props)) << c.Name;
    EXPECT_EQ(props.FileSize, Tree.BigBytes.size()) << c.Name;
    std::string joined;
    for (const TMessage& m : Chunks(all, chSharedFiles)) joined += m.Text;
    EXPECT_TRUE(joined == Tree.BigBytes) << c.Name << ": " << joined.size() << " bytes sent, beginning \""
                                          << joined.substr(0, 16) << "\"";
    OnServer([&] { session->AsyncCancel(id); });
  }
}

TEST_F(SharedFolderSession, FirstLevelShortcutsAreFollowedAndNothingLeadsOut) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = Browser(log);
  EXPECT_EQ(Names(*Listing(Ask(session, *log, 1, "ext"), 1)), (std::vector<std::string>{"file.txt", "inside", ".."}));
  EXPECT_EQ(Names(*Listing(Ask(session, *log, 2, "web.url"), 2)), (std::vector<std::string>{"x.txt", ".."}));

  struct TFileCase {
    const char* Path;
    std::string Content;
  };
  // Files reached through a link or a followed shortcut carry the target's content, while Web.URL
  // and inner.url come back as their own shortcut text. The .lnk content is given with its length,
  // 7, because it holds NUL bytes that would end a plain literal.
  const TFileCase files[] = {
      {"ext/file.txt", "ext file"},
      {"web.url/x.txt", "x"},
      {"docs/sibling/photo.png", "PNG"},
      {"shortcut.lnk", std::string("L\0\0\0LNK", 7)},                                   // served as a file
      {"Web.URL", TShareFixture::Shortcut("file://" + Tree.Outside + "/url%20folder")},  // not followed
      {"docs/inner.url", TShareFixture::Shortcut("file://" + Tree.Outside + "/url%20folder")},
  };
  uint32_t id = 100;
  for (const TFileCase& c : files) {
    ++id;
    Ask(session, *log, id, c.Path);
    const std::vector<TMessage> all = Drive(session, *log, id, chSharedFiles);
    ASSERT_FALSE(all.empty()) << c.Path;
    EXPECT_EQ(all[0].Code, kFileProps) << c.Path;
    std::string joined;
    for (const TMessage& m : Chunks(all, chSharedFiles)) joined += m.Text;
    EXPECT_EQ(joined, c.Content) << c.Path;
    OnServer([&] { session->AsyncCancel(id); });
  }

  struct TFailCase {
    const char* Path;
    uint16_t Code;
    std::string Text;  // empty: not compared
  };
  // The codes tell apart a place that is missing, one that leads out and a path that climbs above
  // the top. The shortcut remote.url counts as missing, because it has no usable local target.
  const TFailCase failures[] = {
      {"docs/missing.txt", srverr::kShareNotFound, "File or Folder \"/docs/missing.txt\" not found"},
      {"docs/../..", srverr::kShareParentRefused, "Cannot go to this parent folder"},
      {"docs/up", srverr::kSharePathOutside, ""},
      {"ext/escape", srverr::kSharePathOutside, ""},
      {"remote.url", srverr::kShareNotFound, "File or Folder \"/remote.url\" not found"},
      {"fifo", srverr::kShareNotFound, ""},
      {"docs/a\x01", srverr::kSharePathInvalid, ""},
  };
  for (const TFailCase& c : failures) {
    ++id;
    const TDoErrorRec rec = Failure(Ask(session, *log, id, c.Path), id);
    EXPECT_EQ(rec.Code, c.Code) << c.Path;
    if (!c.Text.empty()) {
      EXPECT_EQ(rec.Text, c.Text) << c.Path;
    }
  }
}

TEST_F(SharedFolderSession, OpenAndListFailuresAreNamedByTheRequestPath) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = Browser(log);
  // The target is made by hand because a request for a missing place would already fail in the
  // resolver with kShareNotFound and never reach the open or the listing.
  TShareTarget gone;
  gone.LocalPath = JoinPath(Home, "gone");
  gone.RequestPath = "/docs/gone.txt";
  gone.Root = gone.ParentPath = Home;
  gone.Depth = 2;
  OnServer([&] {
    const TBrowserServer::TShareRequest request{*session, 31, kServed};
    ClearLastErr();
    EXPECT_FALSE(Server->SendShareFile(gone, request));
    EXPECT_EQ(LastErr().Code, srverr::kShareFileOpenFailed);
    EXPECT_EQ(LastErr().Text, "Cannot open file \"/docs/gone.txt\"");
    ClearLastErr();
    // The same target now goes to the listing, whose message adds a slash to the requested path:
    // /docs/gone.txt becomes /docs/gone.txt/.
    EXPECT_FALSE(Server->ListShareFolder(gone, request));
    EXPECT_EQ(LastErr().Code, srverr::kShareListFailed);
    EXPECT_EQ(LastErr().Text, "Cannot list files in folder \"/docs/gone.txt/\"");
  });
  EXPECT_TRUE(log->All().empty());  // the operation sends what they leave
}

}  // namespace
