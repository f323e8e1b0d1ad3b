// The bookmark comments frame bound into the main window: the page another
// user bookmarked shows her comment; a comment typed on the "+" tab goes to
// the server and reaches her live copy of the project's bookmarks.
#include "CommentsFrameLive.h"

#include <QLineEdit>

#include "browser/chrome/FControlBar.h"
#include "workspace/BookmarkPropsRules.h"
#include "browser/panes/ProjectPanes.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/WindowProjects.h"
#include "ui/adapters/ReportModel.h"
#include "ui/adapters/ReportView.h"

namespace {

class CommentsFrameLive : public TCommentsFrameLive {
 protected:
  CommentsFrameLive() : TCommentsFrameLive("comments-frame-live") {}
};

}  // namespace

TEST_F(CommentsFrameLive, APageAnotherUserBookmarkedTakesACommentThatReachesHerReplica) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(BeaBookmarksThePage());
  ASSERT_NO_FATAL_FAILURE(OpenThePage());
  TBookmarkComments& frame = *Comments();
  // Over the banner's place, as wide as the banner, from the control bar's top.
  QWidget* banner = Window->Chrome()->ControlBar().BannerArea();
  EXPECT_EQ(frame.x(), banner->mapTo(Window.get(), QPoint(0, 0)).x());
  EXPECT_EQ(frame.y(), Window->Chrome()->ControlBar().mapTo(Window.get(), QPoint(0, 0)).y());
  EXPECT_EQ(frame.height(), TBookmarkComments::kDesignHeight);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"1", "+"}));
  EXPECT_EQ(frame.edtComments->toPlainText(), "bea's first note");
  EXPECT_TRUE(frame.edtComments->isReadOnly() == false) << "no author lock";
  EXPECT_EQ(frame.edtName->text(), "Beam profile");
  EXPECT_EQ(frame.lblTitle->text(), "Edit \"Prior art\" category bookmark");
  ASSERT_TRUE(RunUntil([&] { return InBeasReplica() && InBeasReplica()->Comments.size() == 1; }));

  ASSERT_NO_FATAL_FAILURE(TypeOnPlus("admin agrees"));
  ASSERT_TRUE(Bea.Sync());
  TEnumBookmark stored;
  ASSERT_TRUE(ServerCopy(stored));
  ASSERT_EQ(stored.Comments.size(), 2u) << "the record went as a new comment";
  EXPECT_EQ(stored.Comments[1].Text, "admin agrees");
  EXPECT_EQ(stored.Comments[1].UserId, static_cast<uint32_t>(Window->Client()->GetUserId()));
  EXPECT_EQ(stored.Description, "Beam profile") << "only the comment was sent";
  ASSERT_TRUE(RunUntil([&] { return InBeasReplica() && InBeasReplica()->Comments.size() == 2; }))
      << "bea's replica holds the saved comment";
  EXPECT_EQ(InBeasReplica()->Comments[1].Text, "admin agrees");
  // The server's change comes back to the window, which shows it again.
  ASSERT_TRUE(RunUntil([&] { return Captions() == std::vector<std::string>{"1", "2", "+"}; }));
}

TEST_F(CommentsFrameLive, TheStartUpLimitsTheFieldsAndTheFrameFollowsTheBannerArea) {
  OpenLoggedOnWindow();
  ASSERT_NE(Comments(), nullptr) << "made with the client";
  EXPECT_EQ(Comments()->edtComments->MaxLength(), kBookmarkCommentsMax);
  EXPECT_FALSE(Comments()->isVisible()) << "no bookmark for the page yet";
  ASSERT_NO_FATAL_FAILURE(BeaBookmarksThePage());
  ASSERT_NO_FATAL_FAILURE(OpenThePage());
  // The banner's place makes room for the frame: it covers neither the
  // names, the trail buttons nor the address box below the bar.
  TControlBarFrame& bar = Window->Chrome()->ControlBar();
  const auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(Window.get(), QPoint(0, 0)), w->size()); };
  ASSERT_TRUE(RunUntil([&] {
    const QRect frameRect = Comments()->geometry();
    return frameRect.width() > 200 && !frameRect.intersects(inWindow(bar.TrailButton(-1))) &&
           !frameRect.intersects(inWindow(bar.ProjectLabel()));
  })) << Comments()->x() << "+" << Comments()->width() << ", trail at " << inWindow(bar.TrailButton(-1)).x();
  EXPECT_LE(Comments()->geometry().bottom(), bar.mapTo(Window.get(), QPoint(0, bar.height() - 1)).y());
  // A click on "Comments" expands the frame over the page; the frame stays in place.
  const QPoint at = Comments()->pos();
  QTest::mouseClick(Comments()->btnComment, Qt::LeftButton);
  EXPECT_GT(Comments()->height(), TBookmarkComments::kDesignHeight);
  EXPECT_EQ(Comments()->pos(), at);
  // A wider window moves the banner's place: the frame follows it.
  Window->resize(1200, 700);
  ASSERT_TRUE(RunUntil([&] {
    return Comments()->x() == Window->Chrome()->ControlBar().BannerArea()->mapTo(Window.get(), QPoint(0, 0)).x();
  }));
}

// A bookmark of the user's Scrapbook clicked in its pane shows its comments
// as the open project's bookmarks do.
TEST_F(CommentsFrameLive, AScrapbookBookmarkClickedInItsPaneShowsItsComments) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(BeaBookmarksThePage());
  const int32_t scrapbook = Window->Client()->User.ScrapbookFolderId;
  ASSERT_GT(scrapbook, 0);
  Admin.Api.OpenProject(scrapbook, 0x02);
  const TEnumBookmark mark = CommentedBookmark("http://fake.test/scrap-page", "Scrap note", "kept for later", Admin.UserId);
  Admin.Api.BookmarkProps(scrapbook, RecordText(mark), "Unknown", {});
  ASSERT_TRUE(Admin.Sync());
  ASSERT_TRUE(Admin.Errors().empty());

  Window->resize(1000, 700);
  Window->show();
  QApplication::setActiveWindow(Window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  Frame().ShowCorehallSection(kSectionScrapbook);
  TBookmarkRVProxy& pane = Session().Projects()->Panes.Scrapbook();
  TReportView* view = pane.View();
  const void* row = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (const void* rec : pane.Model().Enumerate())
      if (static_cast<const TEnumBookmark*>(rec)->Url == mark.Url) row = rec;
    return row != nullptr;
  })) << "the Scrapbook pane lists the bookmark";
  view->ShowRecord(row);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->ReportModel()->IndexOf(row)).center());
  ASSERT_TRUE(RunUntil([&] { return Comments()->isVisible() && Comments()->HasBookmark(); }))
      << "the comments frame shows the Scrapbook bookmark";
  EXPECT_EQ(Comments()->edtName->text().toStdString(), "Scrap note");
  EXPECT_EQ(Comments()->edtComments->toPlainText().toStdString(), "kept for later");
}
