// Bookmarking the current tab's page on scripted page frames: the frame and
// page-marker questions, the bookmark built from the page, and the two
// commands' calls of the dialog (recorded), with questions answered by script.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <map>
#include <vector>

#include "browser/ScriptedPagePort.h"
#include "browser/viewer/PageBookmarks.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"

namespace {

using pagetest::TScriptedFrame;
using pagetest::TScriptedPage;

// Runs the two bookmark commands with the dialog replaced by a function that records its arguments
// and returns a scripted result. Make ties the commands to the fixture's page, client and hub, and
// their callbacks write to Calls and Modal, while answered questions go to Questions. A test
// shapes Page, queues an answer where a question is due, runs a command and reads those records.
// Two tests call BookmarkFromPage directly and so pass by the questions and the dialog.
struct TEditCall {
  int32_t Project = 0;
  TEnumBookmark Bookmark;
  bool Lookup = false, Selectable = false;
  std::string Caption;
};

// Every entry carries the same findings, so an empty AutoKeywords in a bookmark means they were
// dropped on purpose, not that the page had none.
TEnumUrl PageEntry(const std::string& url, const std::string& title) {
  TEnumUrl e;
  e.Url = url;
  e.Title = title;
  e.AutoKeywords = "laser (1), patent (3)";
  e.Measures = {10, 20, 30, 40, 50};
  return e;
}

class PageBookmarks : public testing::Test {
 protected:
  PageBookmarks() {
    // User, scrapbook and current project have different numbers, so a check on 7, 40 or 12 shows
    // which one was used.
    Client.User.Id = 7;
    Client.User.ScrapbookFolderId = 40;
    Client.CurrentProjectId = 12;
    Page.Current = PageEntry("http://127.0.0.1/page", "A\r\ntitle");
    Page.Frames.push_back({Page.Current, false, {}});
  }
  // An unused answer would otherwise be taken by the first dialog of a later test.
  ~PageBookmarks() override { ClearModalAnswers(); }

  // The callbacks read MetaTags, Confirm and ChooseProject when they are called, so a test can
  // change them between two runs of the same commands object. They capture the fixture, which must
  // outlive that object.
  TPageBookmarks Make() {
    return TPageBookmarks({Page, Client, Hub, [this] { return MetaTags; }, [this] { Modal.push_back("begin"); },
                           [this] { Modal.push_back("end"); },
                           [this](int32_t project, const TEnumBookmark& b, bool lookup, bool selectable,
                                  const std::string& caption, int32_t* chosen) {
                             Calls.push_back({project, b, lookup, selectable, caption});
                             // Set before the result is returned, so a cancelled dialog also
                             // reports its project.
                             if (chosen) *chosen = ChooseProject;
                             Modal.push_back("dialog");
                             return Confirm;
                           }});
  }
  void AnswerQuestion(int button) {
    AnswerNextModal([this, button](QDialog& box) {
      Questions.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return button;
    });
  }

  TScriptedPage Page;
  TBrowserClient Client;
  THooks Hub{MainHubFirst, MainHubLast};
  // Untidy on purpose: " Author " must still match the tag "author" despite blanks and case, and
  // the empty item between the commas must add no line.
  std::string MetaTags = " Author , dc.title,,Rating";
  std::vector<TEditCall> Calls;
  std::vector<std::string> Modal, Questions;
  bool Confirm = true;
  int32_t ChooseProject = 0;
};

}  // namespace

TEST_F(PageBookmarks, TheFrameQuestionDecidesWhichDocumentIsBookmarked) {
  struct TCase {
    int Answer;
    size_t Dialogs;
    std::string Url;
  };
  // Cancel opens no dialog, Yes takes the frameset's own document, and No takes the inner frame's.
  for (const TCase& c : {TCase{QMessageBox::Cancel, 0, ""}, TCase{QMessageBox::Yes, 1, "http://127.0.0.1/set"},
                         TCase{QMessageBox::No, 1, "http://127.0.0.1/inner"}}) {
    Calls.clear();
    Questions.clear();
    Page.Frames = {{PageEntry("http://127.0.0.1/set", "Set"), true, {}},
                   {PageEntry("http://127.0.0.1/inner", "Inner"), false, {}}};
    Page.Current = Page.Frames[1].Entry;
    // The current frame is the inner one while the top frame has subframes; together these two
    // facts raise the question.
    Page.Frame = 1;
    AnswerQuestion(c.Answer);
    // Made anew for each case, so CancelNavigation cannot carry over from the case before.
    TPageBookmarks commands = Make();
    commands.AddBookmarkForPage(true);
    EXPECT_EQ(Questions, std::vector<std::string>{kFrameUrlQuestion});
    ASSERT_EQ(Calls.size(), c.Dialogs);
    if (c.Dialogs) EXPECT_EQ(Calls[0].Bookmark.Url, c.Url);
    EXPECT_FALSE(commands.CancelNavigation()) << "Cancel of the question is no cancelled dialog";
  }
}

TEST_F(PageBookmarks, AFramelessPageOrTheTopFrameAsksNoFrameQuestion) {
  Page.Frames = {{PageEntry("http://127.0.0.1/set", "Set"), true, {}},
                 {PageEntry("http://127.0.0.1/inner", "Inner"), false, {}}};
  // The top document itself is current, so there is nothing to choose although it has subframes.
  Page.Current = Page.Frames[0].Entry;
  TPageBookmarks commands = Make();
  commands.AddBookmarkForPage(true);
  // Now the current entry differs from the top one, but without subframes there is still no
  // question.
  Page.Frames[0].HasSubFrames = false;
  Page.Current = Page.Frames[1].Entry;
  commands.AddBookmarkForPage(true);
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(Calls.size(), 2u);
  Page.Tab = false;
  commands.AddBookmarkForPage(true);
  EXPECT_EQ(Calls.size(), 2u) << "no tab, nothing";
}

TEST_F(PageBookmarks, APageMarkerIsCutOnlyWhenTheUserSaysSo) {
  // Questions is not cleared between the two rounds, which is why the final check expects the
  // marker question twice.
  for (int answer : {int(QMessageBox::Yes), int(QMessageBox::No)}) {
    Calls.clear();
    Page.Current = PageEntry("http://127.0.0.1/page#sec", "Page");
    Page.Frames = {{Page.Current, false, {{"description", "About it"}}}};
    AnswerQuestion(answer);
    TPageBookmarks commands = Make();
    commands.AddBookmarkForPage(true);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Bookmark.Url, answer == QMessageBox::Yes ? "http://127.0.0.1/page" : "http://127.0.0.1/page#sec");
    // Both cut at "#", the frame still shows the bookmarked document.
    ASSERT_EQ(Calls[0].Bookmark.Comments.size(), 1u);
    EXPECT_EQ(Calls[0].Bookmark.Comments[0].Text, "About it\r\n");
  }
  EXPECT_EQ(Questions, (std::vector<std::string>{kPageMarkerQuestion, kPageMarkerQuestion}));
}

TEST_F(PageBookmarks, TheBookmarkTakesTheSelectionTheMetaTextsAndThePagesFindings) {
  Page.Frames[0].Meta = {{"description", "Lens patents"},
                         {"keywords", "lens, optics"},
                         {"author", "Ann Smith"},
                         {"rating", "general"},
                         {"copyright", "not listed"}};
  TPageBookmarks commands = Make();
  // Frame 0 shows the page being bookmarked, so its META texts and the entry's findings may be
  // used.
  const auto b = commands.BookmarkFromPage(Page.Current, 0, "chosen words");
  EXPECT_EQ(b->Url, "http://127.0.0.1/page");
  EXPECT_EQ(b->Description, "A title");
  EXPECT_EQ(b->RatingUnknown, 1);
  EXPECT_EQ(b->Keywords, "lens, optics");
  EXPECT_EQ(b->AutoKeywords, "laser (1), patent (3)");
  EXPECT_EQ(b->Measures, (TRatingMeasures{10, 20, 30, 40, 50}));
  ASSERT_EQ(b->Comments.size(), 1u);
  EXPECT_EQ(b->Comments[0].Text, "chosen words\r\nLens patents\r\nAuthor: Ann Smith\r\nRating: general\r\n");
  EXPECT_EQ(b->Comments[0].UserId, 7u);
  EXPECT_EQ(b->Comments[0].Flags, bcfNew);
}

TEST_F(PageBookmarks, AFrameShowingAnotherDocumentLendsNothingAndNoTextMeansNoComment) {
  // Frame 1 shows /other while the bookmark is for /page. The URLs differ, so "elsewhere" must not
  // appear and only the selection is left for the comment.
  Page.Frames.push_back({PageEntry("http://127.0.0.1/other", "Other"), false, {{"description", "elsewhere"}}});
  TPageBookmarks commands = Make();
  const auto framed = commands.BookmarkFromPage(Page.Current, 1, "picked");
  EXPECT_TRUE(framed->Keywords.empty());
  EXPECT_TRUE(framed->AutoKeywords.empty());
  EXPECT_EQ(framed->Measures, TRatingMeasures{});
  ASSERT_EQ(framed->Comments.size(), 1u);
  EXPECT_EQ(framed->Comments[0].Text, "picked\r\n");
  // The frame matches here but has no META texts, and an empty selection adds nothing, so no
  // comment is made rather than an empty one.
  const auto bare = commands.BookmarkFromPage(Page.Current, 0, "");
  EXPECT_TRUE(bare->Comments.empty()) << "no META, no selection";
}

TEST_F(PageBookmarks, TheCurrentProjectCommandIsFixedAndACancelSetsCancelNavigation) {
  Confirm = false;
  TPageBookmarks commands = Make();
  commands.AddBookmarkForPage(true);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Project, 12);
  EXPECT_TRUE(Calls[0].Lookup);
  EXPECT_FALSE(Calls[0].Selectable);
  EXPECT_EQ(Calls[0].Caption, "Current Project");
  EXPECT_EQ(Calls[0].Bookmark.AutoKeywords, "laser (1), patent (3)");
  EXPECT_TRUE(commands.CancelNavigation());
  // Only the scrapbook command calls the begin and end callbacks; this one goes straight to the
  // dialog.
  EXPECT_TRUE(Modal.size() == 1 && Modal[0] == "dialog") << "no modal bracket of its own";
}

TEST_F(PageBookmarks, TheScrapbookCommandRemembersTheLastProjectAlsoAfterCancel) {
  TPageBookmarks commands = Make();
  Confirm = false;
  // The dialog opens on 40, the user switches to 55 and then cancels. The next run must open on 55
  // all the same.
  ChooseProject = 55;
  commands.AddBookmarkForPage(false);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Project, 40) << "the scrapbook first";
  EXPECT_TRUE(Calls[0].Lookup);
  EXPECT_TRUE(Calls[0].Selectable);
  EXPECT_EQ(Calls[0].Caption, "Scrapbook/Other Project");
  EXPECT_TRUE(Calls[0].Bookmark.AutoKeywords.empty());
  EXPECT_EQ(Calls[0].Bookmark.Measures, TRatingMeasures{});
  EXPECT_TRUE(commands.CancelNavigation());
  EXPECT_EQ(Modal, (std::vector<std::string>{"begin", "dialog", "end"}));

  Confirm = true;
  commands.AddBookmarkForPage(false);
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[1].Project, 55);
  // Logging off forgets the remembered 55, so the next run starts at the scrapbook's 40 again.
  commands.Logoff();
  commands.AddBookmarkForPage(false);
  EXPECT_EQ(Calls[2].Project, 40);
}
