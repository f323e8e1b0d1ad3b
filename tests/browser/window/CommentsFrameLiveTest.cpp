// The bookmark comments frame bound into the main window: the page another
// user bookmarked shows her comment; a comment typed on the "+" tab goes to
// the server and reaches her live copy of the project's bookmarks.
#include "CommentsFrameLive.h"

#include <QLineEdit>

#include "browser/chrome/FControlBar.h"
#include "workspace/BookmarkPropsRules.h"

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
