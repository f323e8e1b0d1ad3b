// "Check &URL(s)" in the assembled main window: admin checks the bookmarks
// bob made in a shared project (pages of a real HTTP server on 127.0.0.1),
// and bob's own replica of the project, on his own connection, shows the
// marks and stored values the server kept.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "ProjectsWindowLive.h"
#include "analysis/OCheckLinks.h"
#include "rpc/EnumBookmarks2.h"
#include "testsupport/PythonPeers.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "workspace/ProjectsSeams.h"

namespace {

using namespace check_links;

class LinkCheckLive : public TProjectsWindowLive {
 protected:
  LinkCheckLive() : TProjectsWindowLive("link-check-live") {}

  const TEnumBookmark* Held(const TEnumBookmarks2& list, const std::string& url) {
    for (const auto& bm : list.Items())
      if (bm->Url == url) return bm.get();
    return nullptr;
  }

  // The open-project list shows the window's copy of every bookmark.
  bool ListShows(TProjectsForm& f, size_t count) {
    TEnumBookmarks2* list = Window->Client()->Bookmarks.Peek(Project);
    if (!f.rvOpenProject->isEnabled() || !list || list->Count() != static_cast<int>(count)) return false;
    for (const auto& bm : list->Items())
      if (!f.rvOpenProject->ShowRecord(bm.get())) return false;
    return true;
  }

  testsupport::THttpPeer Peer;
};

TEST_F(LinkCheckLive, CheckUrlsMarksBrokenAndChangedPagesForEveryone) {
  ASSERT_TRUE(Peer.Started()) << Peer.Error();
  OpenLoggedOnWindow();
  ASSERT_NE(ProjectsServices().LinkChecker(), nullptr) << "the window offers its checker";
  ASSERT_NO_FATAL_FAILURE(MakeBeam());
  const std::string missing = Peer.URL("/missing");
  const std::string changed = Peer.URL("/answer?header=" +
                                       QUrl::toPercentEncoding("Last-Modified: Wed, 21 Oct 2015 07:28:00 GMT")
                                           .toStdString() +
                                       "&body=fresh%20text");
  ASSERT_NO_FATAL_FAILURE(BobBookmarks("Gone", missing));
  ASSERT_NO_FATAL_FAILURE(BobBookmarks("Fresh", changed));

  // Bob's own replica of the project.
  TEnumBookmarks2 bobs(Bob.Api.ReplicaContext());
  bobs.SetProject(Project, {});
  ASSERT_TRUE(RunUntil([&] { return bobs.IsComplete() && bobs.Count() == 2; }));

  // Admin opens "Beam" in the Project Manager and selects both bookmarks.
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  TProjectsForm& f = *Manager();
  ASSERT_NO_FATAL_FAILURE(ClickNode(Project));
  QTest::mouseClick(f.btnOpen, Qt::LeftButton);
  ASSERT_TRUE(ShowsProject(Project));
  ASSERT_TRUE(RunUntil([&] { return ListShows(f, 2); }));
  EXPECT_TRUE(f.btnVerify->isEnabled());
  EXPECT_EQ(f.btnVerify->toolTip().toStdString(),
            "Check the selected current project bookmark(s) for link integrity and/or content changes");
  // A click on one bookmark's line, a Ctrl+click on the other's.
  std::vector<QRect> lines;
  for (const auto& bm : Window->Client()->Bookmarks.Peek(Project)->Items()) {
    ASSERT_TRUE(f.rvOpenProject->ShowRecord(bm.get()));
    lines.push_back(f.rvOpenProject->visualRect(f.rvOpenProject->currentIndex()));
  }
  QTest::mouseClick(f.rvOpenProject->viewport(), Qt::LeftButton, Qt::NoModifier, lines[0].center());
  QTest::mouseClick(f.rvOpenProject->viewport(), Qt::LeftButton, Qt::ControlModifier, lines[1].center());
  size_t selected = 0;
  for (const TProjectRecord& record : f.OpenProjectList()->GetSelectedList())
    selected += std::holds_alternative<const TEnumBookmark*>(record);
  ASSERT_EQ(selected, 2u);

  QTest::mouseClick(f.btnVerify, Qt::LeftButton);
  EXPECT_EQ(f.btnVerify->text().toStdString(), "Stop Check");
  ASSERT_TRUE(RunUntil([&] { return f.btnVerify->text().toStdString() == "Check &URL(s)"; }));

  // The server kept the outcome; bob's replica shows it.
  const double modified = UnixMsToDateTime(int64_t(1445412480) * 1000);
  ASSERT_TRUE(RunUntil([&] {
    const TEnumBookmark* gone = Held(bobs, missing);
    const TEnumBookmark* fresh = Held(bobs, changed);
    return gone && fresh && (gone->Status & kLinkBroken) && (fresh->Status & kLinkChanged);
  }));
  const TEnumBookmark& gone = *Held(bobs, missing);
  const TEnumBookmark& fresh = *Held(bobs, changed);
  EXPECT_EQ(gone.Status & (kLinkBroken | kLinkChanged | kLinkPending), kLinkBroken);
  EXPECT_EQ(fresh.Status & (kLinkBroken | kLinkChanged | kLinkPending), kLinkChanged);
  EXPECT_DOUBLE_EQ(fresh.FlagTime, modified);
  EXPECT_EQ(fresh.FlagValue, 10u) << "the length of \"fresh text\"";
}

// Nothing selected: the button says so and checks nothing.
TEST_F(LinkCheckLive, CheckUrlsWithoutASelectionAsksForOne) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakeBeam());
  ASSERT_NO_FATAL_FAILURE(BobBookmarks("Page", Peer.URL("/docs/a")));
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  TProjectsForm& f = *Manager();
  ASSERT_NO_FATAL_FAILURE(ClickNode(Project));
  QTest::mouseClick(f.btnOpen, Qt::LeftButton);
  ASSERT_TRUE(ShowsProject(Project));
  ASSERT_TRUE(RunUntil([&] { return f.btnVerify->isEnabled() && ListShows(f, 1); }));
  f.rvOpenProject->clearSelection();
  std::string shown;
  AnswerNextModal([&shown](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) shown = box->text().toStdString();
    return static_cast<int>(QMessageBox::Ok);
  });
  QTest::mouseClick(f.btnVerify, Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown, "Select bookmarks to check");
  EXPECT_EQ(f.btnVerify->text().toStdString(), "Check &URL(s)");
}

// A check that runs when the Project Manager shows (started before it was
// shown this time): its button offers to stop it, and stops it.
TEST_F(LinkCheckLive, ShownWhileACheckRunsTheButtonStopsIt) {
  ASSERT_TRUE(Peer.Started()) << Peer.Error();
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakeBeam());
  ILinkChecker* checker = ProjectsServices().LinkChecker();
  ASSERT_NE(checker, nullptr);
  const std::string url = Peer.URL("/answer?delay=30000");
  ASSERT_NO_FATAL_FAILURE(BobBookmarks("Slow", url));
  TEnumBookmarks2 bobs(Bob.Api.ReplicaContext());
  bobs.SetProject(Project, {});
  ASSERT_TRUE(RunUntil([&] { return bobs.IsComplete() && Held(bobs, url); }));
  TEnumBookmark slow;
  slow.Assign(*Held(bobs, url));
  ASSERT_TRUE(checker->CheckBookmarks(Project, {slow}));
  ASSERT_TRUE(checker->Busy());
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  TProjectsForm& f = *Manager();
  EXPECT_EQ(f.btnVerify->text().toStdString(), "Stop Check");
  ASSERT_TRUE(RunUntil([&] { return f.btnVerify->isEnabled(); })) << "a project is open";
  QTest::mouseClick(f.btnVerify, Qt::LeftButton);
  EXPECT_EQ(f.btnVerify->text().toStdString(), "Check &URL(s)");
  EXPECT_TRUE(RunUntil([&] { return !checker->Busy(); })) << "the check stopped";
}

}  // namespace
