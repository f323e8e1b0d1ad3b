// The window's bookmark services: what a drop delivers (table of panes and
// contents, the dialog scripted), a frame's link bookmarked as new, the
// page's commented bookmark edited and its comments hint, and one drop
// through the real bookmark dialog into the project server in this process.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "browser/services/BookmarkServices.h"
#include "rpc/PacketCapturingClient.h"
#include "ui/dragdrop/DropTarget.h"
#include "workspace/BookmarkLiveFixture.h"
#include "workspace/FBookmarkProps.h"

namespace {

struct TEditorCall {
  int32_t Project = 0;
  TEnumBookmark Bookmark;
  bool Lookup = false, Selectable = false;
  std::string Caption;
  // Notes only whether a pointer came; the pointer itself may be gone by the time the test looks.
  bool ChosenGiven = false;
};

// Stands in for the window behind TBookmarkServices. Its callbacks capture this object, so it must
// outlive the services built from Deps.
struct TDropRecorder {
  std::vector<TEditorCall> Edits;
  std::vector<std::string> Imports, Uploads;
  TBookmarkServices::TDeps Deps(TBrowserClient& client) {
    return {client,
            [this](int32_t project, const TEnumBookmark& bookmark, bool lookup, bool selectable,
                   const std::string& caption, int32_t* chosen) {
              Edits.push_back({project, bookmark, lookup, selectable, caption, chosen != nullptr});
              return true;
            },
            [this](const std::vector<std::string>& files, uint8_t pane, int32_t project, int32_t category) {
              Imports.push_back(fmt::format("{} files to pane {} of {} category {}", files.size(), pane, project,
                                            category));
            },
            [this](const std::vector<std::string>& files, int32_t project, int32_t category) {
              Uploads.push_back(fmt::format("{} files to {} category {}", files.size(), project, category));
            }};
  }
};

// Builds a drop on project 30, which a caller can change through TargetId, and on category 4
// unless it passes another; -1 means no category was hit.
std::unique_ptr<TDropTargetData> DropOf(const std::string& url, std::vector<std::string> files, uint8_t pane,
                                        int32_t category = 4) {
  auto drop = std::make_unique<TDropTargetData>();
  drop->Text = url;
  drop->Files = std::move(files);
  drop->TargetKind = pane;
  drop->TargetId = 30;
  drop->CategoryId = category;
  return drop;
}

}  // namespace

// On the scrapbook an address takes precedence over files: the dialog opens and the files are not
// imported. Without an address, files go to the import on the two bookmark panes and to the upload
// on the resources. An address on the resources, an empty drop or a page of another kind gives no
// call.
TEST(BookmarkDrops, EachPaneTakesWhatWasDroppedOnIt) {
  const std::string url = "http://127.0.0.1/dropped";
  const struct {
    const char* Name;
    std::string Url;
    std::vector<std::string> Files;
    uint8_t Pane;
    const char* Caption;  // the dialog's, "" for none
    const char* Import;
    const char* Upload;
  } cases[] = {
      {"a URL on the project bookmarks", url, {}, kDropOnProjectBookmarks, kCurrentProjectCaption, "", ""},
      {"a URL on the scrapbook", url, {}, kDropOnScrapbook, kScrapbookCaption, "", ""},
      {"a URL with files on the scrapbook", url, {"/tmp/a.htm"}, kDropOnScrapbook, kScrapbookCaption, "", ""},
      {"files on the project bookmarks", "", {"/tmp/a.htm", "/tmp/b.url"}, kDropOnProjectBookmarks, "",
       "2 files to pane 2 of 30 category 4", ""},
      {"files on the scrapbook", "", {"/tmp/a.htm"}, kDropOnScrapbook, "", "1 files to pane 6 of 30 category 4", ""},
      {"files on the resources", "", {"/tmp/a.pdf"}, kDropOnResources, "", "", "1 files to 30 category 4"},
      {"a URL on the resources", url, {}, kDropOnResources, "", "", ""},
      {"nothing on the bookmarks", "", {}, kDropOnProjectBookmarks, "", "", ""},
      {"files on another page", "", {"/tmp/a.htm"}, 3, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPacketCapturingClient client;
    TDropRecorder recorder;
    TBookmarkServices services(recorder.Deps(client));
    services.DropDelivered(DropOf(c.Url, c.Files, c.Pane));
    EXPECT_TRUE(client.Sent.empty());
    if (*c.Caption) {
      ASSERT_EQ(recorder.Edits.size(), 1u);
      const TEditorCall& edit = recorder.Edits[0];
      EXPECT_EQ(edit.Caption, c.Caption);
      EXPECT_EQ(edit.Project, 30);
      EXPECT_TRUE(edit.Lookup);
      // Only the scrapbook's dialog is opened as selectable and given a place for the choice; the
      // project pane's gets neither.
      const bool scrapbook = c.Pane == kDropOnScrapbook;
      EXPECT_EQ(edit.Selectable, scrapbook);
      EXPECT_EQ(edit.ChosenGiven, scrapbook);
      EXPECT_EQ(edit.Bookmark.Url, url);
      // A drop brings no title, so the address fills that field too.
      EXPECT_EQ(edit.Bookmark.Description, url);
      EXPECT_EQ(edit.Bookmark.CategoryId, 4);
    } else {
      EXPECT_TRUE(recorder.Edits.empty());
    }
    // An empty text in the row expects no call at all, any other exactly one call with this text.
    EXPECT_EQ(recorder.Imports, *c.Import ? std::vector<std::string>{c.Import} : std::vector<std::string>{});
    EXPECT_EQ(recorder.Uploads, *c.Upload ? std::vector<std::string>{c.Upload} : std::vector<std::string>{});
  }
  // A missed category stays -1, and no record is nothing to do.
  TPacketCapturingClient client;
  TDropRecorder recorder;
  TBookmarkServices services(recorder.Deps(client));
  services.DropDelivered(DropOf(url, {}, kDropOnProjectBookmarks, -1));
  services.DropDelivered(nullptr);
  ASSERT_EQ(recorder.Edits.size(), 1u);
  EXPECT_EQ(recorder.Edits[0].Bookmark.CategoryId, -1);
}

TEST(BookmarkDrops, AFramesLinkIsEditedAsANewBookmarkOfTheProject) {
  TPacketCapturingClient client;
  TDropRecorder recorder;
  TBookmarkServices services(recorder.Deps(client));
  EXPECT_TRUE(services.AddBookmarkFromFrame(12, "http://127.0.0.1/link", "Link title", 3));
  ASSERT_EQ(recorder.Edits.size(), 1u);
  const TEditorCall& edit = recorder.Edits[0];
  EXPECT_EQ(edit.Project, 12);
  EXPECT_EQ(edit.Caption, kCurrentProjectCaption);
  EXPECT_TRUE(edit.Lookup);
  EXPECT_FALSE(edit.Selectable);
  EXPECT_EQ(edit.Bookmark.Url, "http://127.0.0.1/link");
  EXPECT_EQ(edit.Bookmark.Description, "Link title");
  EXPECT_EQ(edit.Bookmark.CategoryId, 3);
  // No page bookmark remembered: nothing to edit.
  EXPECT_FALSE(services.EditPageBookmark());
  EXPECT_EQ(recorder.Edits.size(), 1u);
}

namespace {

// Runs the services against a project server in this process. The server is shared by the suite's
// tests, so what one test stores is still there for the next, while each test logs on anew and
// acquires the current project's bookmarks for itself.
class BookmarkServicesLive : public testing::Test {
 protected:
  static void SetUpTestSuite() { S = bookmarklive::SetUpServer("bookmark-services-live"); }
  static void TearDownTestSuite() { bookmarklive::TearDownServer(S); }
  void SetUp() override {
    // A skip here also skips the test body, but gtest still calls TearDown, which is why Bookmarks
    // is checked there before its release.
    if (!S.Ready()) GTEST_SKIP() << "no in-process server";
    ASSERT_TRUE(bookmarklive::LogOnAsWindow(A, S, "admin", "secret", S.Current));
    A.Api.User = bookmarklive::LoggedOnUser(A);
    A.Api.Bookmarks.Acquire(S.Current, Bookmarks);
    // Lookups by address go to this local list, so the tests must not start until all of it has
    // arrived.
    ASSERT_TRUE(testsupport::Pump([&] { return Bookmarks->IsComplete(); }));
  }
  void TearDown() override {
    // An answer left over means that a dialog the test scripted did not open.
    EXPECT_EQ(ClearModalAnswers(), 0u);
    if (Bookmarks) A.Api.Bookmarks.Release(Bookmarks);
    A.Disconnect();
    SetMainHub(nullptr);
  }
  // Opens the real dialog; file import and upload are left null, so only addresses and edits go
  // through these services.
  TBookmarkServices::TDeps RealDialog() {
    return {A.Api,
            [this](int32_t project, const TEnumBookmark& bookmark, bool lookup, bool selectable,
                   const std::string& caption, int32_t* chosen) {
              return EditBookmark(A.Api, A.Hub(), project, bookmark, lookup, selectable, caption, chosen);
            },
            nullptr, nullptr};
  }
  // The next bookmark dialog: waits for its lookup, keeps its caption,
  // types a category and confirms.
  void AnswerDialog() {
    // Has to be set up before the step that opens the dialog, as that step doesn't return until
    // the dialog closes.
    AnswerNextModal([this](QDialog& dialog) {
      auto& form = static_cast<TBookmarkPropertiesForm&>(dialog);
      testsupport::Pump([&] { return !form.LookupRunning(); });
      Captions.push_back(form.windowTitle().toStdString());
      form.cbCategory->setEditText("Dropped");
      form.btnOk->click();
      // The click on OK has already confirmed the dialog, so this value doesn't cancel anything:
      // the dropped bookmark is still expected to be stored.
      return int(QDialog::Rejected);
    });
  }

  static inline bookmarklive::TServerSetUp S;
  testsupport::TLiveClient A;
  TEnumBookmarks2* Bookmarks = nullptr;
  std::vector<std::string> Captions;
};

}  // namespace

TEST_F(BookmarkServicesLive, ADroppedUrlIsStoredThroughTheBookmarkDialog) {
  TBookmarkServices services(RealDialog());
  const std::string url = "http://127.0.0.1/dropped-live";
  AnswerDialog();
  auto drop = DropOf(url, {}, kDropOnProjectBookmarks, -1);
  // The live server needs its real project in place of DropOf's 30. The drop carries no category;
  // the scripted answer types one in the dialog.
  drop->TargetId = S.Current;
  services.DropDelivered(std::move(drop));
  // The bookmark comes back from the server some time after the dialog closes. ASSERT, because the
  // next line uses the index, which is negative while the address is unknown.
  ASSERT_TRUE(testsupport::Pump([&] { return Bookmarks->IndexOfURL(url) >= 0; }));
  const TEnumBookmark& stored = *Bookmarks->GetItem(Bookmarks->IndexOfURL(url));
  EXPECT_EQ(stored.Description, url);
  EXPECT_EQ(Captions, std::vector<std::string>{"Add bookmark to Current Project"});
  // Sync first, so that a refusal still on its way is in the list when Errors is read.
  ASSERT_TRUE(A.Sync());
  EXPECT_TRUE(A.Errors().empty());
}

TEST_F(BookmarkServicesLive, TheCommentedBookmarkOfThePageIsHintedAndEdited) {
  TBookmarkServices services(RealDialog());
  using bookmarklive::kStoredUrl;
  ASSERT_NE(services.CommentedBookmark(kStoredUrl), nullptr);
  EXPECT_EQ(services.BookmarkCommentsHint(kStoredUrl), "Bookmark Comments: " + bookmarklive::kStoredComment);
  // Exactly that URL: another address, or one differing in a marker, has none.
  EXPECT_EQ(services.BookmarkCommentsHint(kStoredUrl + "#top"), "");
  EXPECT_EQ(services.BookmarkCommentsHint("http://127.0.0.1/unknown"), "");
  EXPECT_EQ(services.CommentedBookmark("http://127.0.0.1/unknown"), nullptr);

  // Without a remembered address EditPageBookmark has nothing to edit and returns false, as the
  // frame test shows; with it, the stored bookmark opens under the "Edit" caption instead of
  // "Add".
  services.SetPageBookmarkUrl(kStoredUrl);
  AnswerDialog();
  EXPECT_TRUE(services.EditPageBookmark());
  EXPECT_EQ(Captions, std::vector<std::string>{"Edit bookmark for Current Project"});
}
