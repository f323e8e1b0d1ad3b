// Bookmarking a page end to end: the page commands on scripted page frames,
// and on the page frames of a tab of the real view frame (over the scripted
// engine), the real bookmark dialog answered by script, and the project
// server in this process over loopback; a second client's replica shows
// what was stored.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "ViewerFrameSupport.h"
#include "browser/ScriptedPagePort.h"
#include "browser/viewer/PageBookmarks.h"
#include "core/OSettings.h"
#include "core/records/EnumProject.h"
#include "rpc/ReplicasProject.h"
#include "workspace/BookmarkLiveFixture.h"
#include "workspace/FBookmarkProps.h"

using namespace bookmarklive;

namespace {

// Client A runs the commands and client B only watches through replicas, so a bookmark found in a
// replica has passed through the server. SetUp logs both clients on and scripts one page. A test
// then queues its answers with AnswerCommand, runs AddBookmarkForPage, and pumps until the replica
// shows the change. The base fixture gives the commands a scripted page; the derived one gives
// them the view frame, where the findings come from rating a loaded page. The answers must be
// queued before the command, because its questions and dialog are modal.
const std::string kMarkedPage = "http://127.0.0.1/page#sec";
const std::string kPage = "http://127.0.0.1/page";
// Selection, description and author each end in a line break. The META keywords are missing here
// because they go to the bookmark's Keywords field.
const std::string kPageComment = "chosen words\r\nLens patents\r\nAuthor: Ann Smith\r\n";

class PageBookmarkLive : public testing::Test {
 protected:
  static void SetUpTestSuite() { S = SetUpServer("page-bookmark-live"); }
  static void TearDownTestSuite() { TearDownServer(S); }
  void SetUp() override {
    // The skip returns from this function only. The test body is not run, but TearDown still is,
    // with clients that never logged on.
    if (!S.Ready()) GTEST_SKIP() << "no in-process server";
    ASSERT_TRUE(LogOnAsWindow(A, S, "admin", "secret", S.Current));
    // The window keeps the logged-on user's record: its scrapbook.
    A.Api.User = LoggedOnUser(A);
    ASSERT_GT(A.Api.User.ScrapbookFolderId, 0);
    ASSERT_TRUE(B.ConnectAndLogon(S.Address(), "admin", "secret"));

    TEnumUrl entry;
    entry.Url = kMarkedPage;
    // The line break must come out as one blank: the stored description is "Lens page".
    entry.Title = "Lens\r\npage";
    entry.AutoKeywords = "laser (1), patent (3)";
    entry.Measures = {11, 22, 33, 44, 55};
    Page.Current = entry;
    Page.Selected = "chosen words";
    // The frame shows the same entry as the tab, so its META texts count for the bookmark. It has
    // no subframes, so no frame question is asked.
    Page.Frames = {{entry, false, {{"description", "Lens patents"}, {"keywords", "lens, optics"}, {"author", "Ann Smith"}}}};
  }
  void TearDown() override {
    // An answer left in the queue means that an expected question or dialog never came.
    EXPECT_EQ(ClearModalAnswers(), 0u);
    A.Disconnect();
    B.Disconnect();
    SetMainHub(nullptr);
  }

  // B's own copy of a project's bookmarks, following the server.
  std::unique_ptr<TEnumBookmarks2> Replica(int32_t project) {
    // The list fills only while events are pumped, so callers wait for IsComplete before they look
    // for a URL.
    auto r = std::make_unique<TEnumBookmarks2>(TReplicaContext{&B.Api, &B.Hub(), nullptr, nullptr});
    r->HookId = hidBookmarks;
    r->SetProject(project, std::string());
    return r;
  }
  // The answers of one run of a command: the marker question, the dialog
  // (once its lookup has passed the gate) with a category typed, and any
  // question the lookup asks.
  void AnswerCommand(int existsAnswer = 0) {
    // Closed before the command starts, so the lookup cannot finish before the dialog's script is
    // running.
    Gate.Close();
    AnswerBox(Boxes, QMessageBox::Yes);
    AnswerNextModal([this](QDialog& dialog) {
      // The cast is unchecked. It holds because answers are used in order and the marker question
      // takes the one queued before this.
      auto& form = static_cast<TBookmarkPropertiesForm&>(dialog);
      Gate.Open();
      Pump([&] { return !form.LookupRunning(); });
      // Read after the lookup, because finding the URL turns "Add bookmark to" into "Edit bookmark
      // for".
      Captions.push_back(form.windowTitle().toStdString());
      form.cbCategory->setEditText("Claims");
      form.btnOk->click();
      // The click on OK has already decided the outcome: the tests find the bookmark stored
      // although this says Rejected.
      return int(QDialog::Rejected);
    });
    // Queued last, yet used while the dialog's script is still pumping, since it is the lookup
    // that asks. Zero means no such question is expected.
    if (existsAnswer) AnswerBox(Boxes, existsAnswer);
  }

  // Both fixtures share this object, but gtest runs the inherited suite functions for each suite,
  // so each gets its own server.
  static inline TServerSetUp S;
  TLiveClient A, B;
  pagetest::TScriptedPage Page;
  TLookupGate Gate{A.Hub()};
  std::vector<std::string> Boxes, Captions;
  // Members are built in declaration order, and this one needs Page, A and Gate before it. The
  // last null leaves the dialog function unset, so the real dialog opens.
  TPageBookmarks Commands{{Page, A.Api, Gate.Hub, [] { return TSettings().MetaTagList; }, nullptr, nullptr, nullptr}};
};

// The same commands on the view frame itself: its current tab shows the page
// (selection, META, and the frame's rating against the project's keywords).
class PageBookmarkLiveOnFrames : public PageBookmarkLive {
 protected:
  void SetUp() override {
    PageBookmarkLive::SetUp();
    if (IsSkipped()) return;
    Project.Keywords = "patent, laser";
    World.Frame->OpenProject = [this]() -> const TEnumProject* { return &Project; };
    TFakeFrame page;
    page.Title = "Lens page";
    // "patent" occurs three times and "laser" once, so rating the page against the project's
    // keywords gives findings that are not empty.
    page.Text = "A patent on a laser, a patent pending, one more patent here";
    page.Selected = "chosen words";
    page.Meta = {{"description", "Lens patents"}, {"keywords", "lens, optics"}, {"author", "Ann Smith"}};
    World.Engine.AddPage(kMarkedPage, page);
  }

  TViewerWorld World;
  TEnumProject Project;
  TPageBookmarks FrameCommands{
      {*World.Frame, A.Api, Gate.Hub, [] { return TSettings().MetaTagList; }, nullptr, nullptr, nullptr}};
};

}  // namespace

TEST_F(PageBookmarkLiveOnFrames, TheCurrentTabsPageArrivesAtTheOtherClientAsABookmark) {
  auto current = Replica(S.Current);
  ASSERT_TRUE(Pump([&] { return current->IsComplete(); }));
  TBrowserTabSheet* tab = World.Open(kMarkedPage);
  ASSERT_NE(tab, nullptr);
  // The rating comes after the page has loaded. A bookmark made earlier would carry no findings to
  // compare.
  ASSERT_TRUE(Pump([&] { return !World.Frame->CurrentEntry().AutoKeywords.empty(); }));
  const TEnumUrl rated = World.Frame->CurrentEntry();

  AnswerCommand();
  FrameCommands.AddBookmarkForPage(true);
  EXPECT_FALSE(FrameCommands.CancelNavigation());
  ASSERT_TRUE(Pump([&] { return current->IndexOfURL(kPage) >= 0; }));
  // Copied, because the replica keeps following the server and its item can change during later
  // pumping.
  const TEnumBookmark stored = *current->GetItem(current->IndexOfURL(kPage));
  EXPECT_EQ(stored.Description, "Lens page");
  EXPECT_EQ(stored.Keywords, "lens, optics");
  EXPECT_EQ(stored.AutoKeywords, rated.AutoKeywords);
  EXPECT_EQ(stored.Measures, rated.Measures);
  // Without this, two empty sets of measures would pass the comparison above.
  EXPECT_NE(stored.Measures, TRatingMeasures{});
  ASSERT_EQ(stored.Comments.size(), 1u);
  EXPECT_EQ(stored.Comments[0].Text, kPageComment);
  EXPECT_EQ(Boxes, std::vector<std::string>{kPageMarkerQuestion});
  EXPECT_EQ(Captions, std::vector<std::string>{"Add bookmark to Current Project"});
  ASSERT_TRUE(A.Sync());
  EXPECT_TRUE(A.Errors().empty());
}

TEST_F(PageBookmarkLive, APageBookmarkedTwiceIsOneBookmarkAndTheScrapbookGetsItsOwn) {
  auto current = Replica(S.Current);
  ASSERT_TRUE(Pump([&] { return current->IsComplete(); }));

  AnswerCommand();
  Commands.AddBookmarkForPage(true);
  EXPECT_FALSE(Commands.CancelNavigation());
  ASSERT_TRUE(Pump([&] { return current->IndexOfURL(kPage) >= 0; }));
  const TEnumBookmark first = *current->GetItem(current->IndexOfURL(kPage));
  EXPECT_EQ(first.Description, "Lens page");
  EXPECT_EQ(first.Keywords, "lens, optics");
  EXPECT_EQ(first.AutoKeywords, "laser (1), patent (3)");
  EXPECT_EQ(first.Measures, (TRatingMeasures{11, 22, 33, 44, 55}));
  ASSERT_EQ(first.Comments.size(), 1u);
  EXPECT_EQ(first.Comments[0].Text, kPageComment);
  EXPECT_EQ(current->IndexOfURL(kMarkedPage), -1);

  AnswerCommand(QMessageBox::Yes);
  Commands.AddBookmarkForPage(true);
  // The URL is already in the replica from the first run, so only the changed comment shows that
  // the edit has arrived.
  ASSERT_TRUE(Pump([&] {
    const TEnumBookmark* b = current->GetItem(current->IndexOfURL(kPage));
    return b && !b->Comments.empty() && b->Comments[0].Text != kPageComment;
  }));
  int copies = 0;
  for (int i = 0; i < current->Count(); ++i) copies += current->GetItem(i)->Url == kPage;
  EXPECT_EQ(copies, 1);
  const TEnumBookmark second = *current->GetItem(current->IndexOfURL(kPage));
  EXPECT_EQ(second.Id, first.Id);
  ASSERT_EQ(second.Comments.size(), 1u);
  // The edit keeps one comment and joins old and new text with an extra line break. Both texts are
  // equal, so their order does not show.
  EXPECT_EQ(second.Comments[0].Text, kPageComment + "\r\n" + kPageComment);

  auto scrapbook = Replica(A.Api.User.ScrapbookFolderId);
  ASSERT_TRUE(Pump([&] { return scrapbook->IsComplete(); }));
  // No third answer: the page is bookmarked in the current project, but the scrapbook is searched
  // on its own and has no copy yet.
  AnswerCommand();
  Commands.AddBookmarkForPage(false);
  EXPECT_EQ(Commands.OtherProject(), A.Api.User.ScrapbookFolderId);
  ASSERT_TRUE(Pump([&] { return scrapbook->IndexOfURL(kPage) >= 0; }));
  const TEnumBookmark kept = *scrapbook->GetItem(scrapbook->IndexOfURL(kPage));
  // The automatic keywords and measures stay behind for another project; the page's own META
  // keywords go along.
  EXPECT_TRUE(kept.AutoKeywords.empty());
  EXPECT_EQ(kept.Measures, TRatingMeasures{});
  EXPECT_EQ(kept.Keywords, "lens, optics");

  EXPECT_EQ(Boxes, (std::vector<std::string>{kPageMarkerQuestion, kPageMarkerQuestion,
                                             "Bookmark already exists in \"Current\" project. Do you wish to edit it?",
                                             kPageMarkerQuestion}));
  EXPECT_EQ(Captions, (std::vector<std::string>{"Add bookmark to Current Project", "Edit bookmark for Current Project",
                                                "Add bookmark to Scrapbook/Other Project"}));
  ASSERT_TRUE(A.Sync());
  EXPECT_TRUE(A.Errors().empty());
}
