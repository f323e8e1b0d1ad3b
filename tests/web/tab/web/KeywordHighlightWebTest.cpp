// The keyword finder's highlighting on the web engine: a frameset of three
// frames served by the HTTP peer, one of them from "localhost" (another
// origin), rated by the tab's indexer; the pages' keywords marked navy in
// every frame, walked frame by frame in red, and taken away again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../../../browser/FrameBodies.h"
#include "../AnalysisTestSupport.h"
#include "../QuietViewerPort.h"
#include "HostWorld.h"
#include "analysis/KeywordTabs.h"
#include "testsupport/PythonPeers.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

// Hands the tab the engine shared by the test process and a recording analysis port. The keywords
// to be found come into the test through Analysis.Keywords, so that member has to be set before
// the pages are loaded.
struct TFinderViewer final : TQuietViewerPort {
  TRecordingAnalysis Analysis;
  IBrowserEngine& Engine() override { return HostWorld().Engine(); }
  IPageAnalysisPort* PageAnalysis() override { return &Analysis; }
};

// A short write counts as a failure just as a failed open does. The file closes when the local
// QFile is destroyed, so the page is complete on disk before the peer is asked for it.
bool WriteSiteFile(const QString& folder, const char* name, const std::string& html) {
  QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
  return file.open(QIODevice::WriteOnly) && file.write(html.data(), qint64(html.size())) == qint64(html.size());
}

std::string Page(const std::string& title, const std::string& text) {
  return "<html><head><title>" + title + "</title></head><body><p>" + text + "</p></body></html>";
}

class KeywordHighlightOnTheEngine : public testing::Test {
 protected:
  // The order matters: the peer must be running before its URL is known, and frames.html can be
  // written only with that URL in it.
  void SetUp() override {
    ASSERT_TRUE(fSite.isValid());
    fPeer = std::make_unique<testsupport::THttpPeer>(fSite.path().toStdString());
    ASSERT_TRUE(fPeer->Started()) << fPeer->Error();
    const std::string local = fPeer->URL("/");
    std::string other = local;
    other.replace(other.find("127.0.0.1"), 9, "localhost");
    ASSERT_TRUE(WriteSiteFile(fSite.path(), "left.html", Page("Left", "a laser and a diode and a laser")));
    ASSERT_TRUE(WriteSiteFile(fSite.path(), "middle.html", Page("Middle", "nothing but a diode")));
    ASSERT_TRUE(WriteSiteFile(fSite.path(), "right.html", Page("Right", "one laser")));
    ASSERT_TRUE(WriteSiteFile(fSite.path(), "frames.html",
                              "<html><head><title>Frames</title></head><frameset cols='33%,33%,*'>"
                              "<frame src='" + local + "left.html'><frame src='" + other +
                                  "middle.html'><frame src='" + local + "right.html'></frameset></html>"));
    fViewer.Analysis.Keywords = "laser, diode";
    fTab = std::make_unique<TBrowserTabSheet>(nullptr, fViewer);
    fTab->CreateBrowser();
    fTab->resize(900, 500);
    fTab->show();
  }
  void TearDown() override {
    // The finder goes before the tab because its callback returns fTab.get().
    fTabs.reset();
    fTab.reset();
  }
  IBrowserHost& Host() { return fTab->Browser()->Host(); }
  int FrameTitled(const std::string& title) { return ::FrameTitled(Host(), title); }
  std::string Body(int frameId) { return FrameBody(Host(), frameId, HostWorld().PatienceMs()); }
  // Looks for the red of the current hit in the frame's serialized body, so it tells which frame
  // holds that hit but not which hit it is.
  bool RedIn(const std::string& title) { return Body(FrameTitled(title)).find("rgb(255, 0, 0)") != std::string::npos; }

  QTemporaryDir fSite;
  std::unique_ptr<testsupport::THttpPeer> fPeer;
  TFinderViewer fViewer;
  std::unique_ptr<TBrowserTabSheet> fTab;
  std::unique_ptr<TKeywordTabs> fTabs;
};

}  // namespace

TEST_F(KeywordHighlightOnTheEngine, EveryFrameIsMarkedAndWalkedInFramesetOrder) {
  const int patience = HostWorld().PatienceMs();
  Host().Navigate({fPeer->URL("/frames.html")});
  // Counts from zero at each poll. A document counts once it has finished loading and the tab
  // holds statistics for it; the frameset document is left out, which gives three for left, middle
  // and right.
  auto rated = [&] {
    int bodies = 0;
    for (const TFrameSnapshot& frame : Host().Frames()) {
      const TURLFrame* held = fTab->FindFrame(frame.Id);
      if (!frame.Frameset && frame.Complete && held && held->Statistics()) ++bodies;
    }
    return bodies == 3;
  };
  ASSERT_TRUE(WaitUntil(rated, patience));

  fTabs = std::make_unique<TKeywordTabs>(fViewer.Hooks, [this] { return fTab.get(); });
  fTabs->OnGetMode = [] { return uint8_t(kFindProjectKeywords); };
  int asked = 0;
  // The comma expression counts the question and then answers true, which lets the walk start
  // over.
  fTabs->OnEndReached = [&] { return ++asked, true; };
  int changes = 0;
  fTabs->OnChange = [&](int) { ++changes; };
  fTabs->SetActive(true);
  fTabs->SelectActiveTab();
  // Working() alone could be false before the work has begun, so at least one change must have
  // been reported too.
  ASSERT_TRUE(WaitUntil([&] { return changes > 0 && !fTabs->Working(); }, patience));
  TPageFrames& page = *fTabs->Current();
  ASSERT_EQ(page.FrameCount(), 4);  // the FRAMESET document's record first
  page.SelectKeywords({"laser", "diode"});
  int hits = 0;
  for (int i = 0; i < page.FrameCount(); ++i) hits += page.GetFrame(i)->HitCount();
  // Left has laser, diode, laser (3), middle one diode and right one laser: 3 + 1 + 1 = 5.
  EXPECT_EQ(hits, 5);
  for (const char* frame : {"Left", "Middle", "Right"})
    EXPECT_NE(Body(FrameTitled(frame)).find("id=\"highlight\""), std::string::npos) << frame;

  // Next walks the left frame's three hits, the other origin's one, the
  // right one's; past the end the question starts over.
  for (const char* frame : {"Left", "Left", "Left", "Middle", "Right"}) {
    ASSERT_TRUE(fTabs->NextHit());
    ASSERT_TRUE(WaitUntil([&] { return RedIn(frame); }, patience)) << frame;
  }
  // The walk has moved on, so the left frame's last hit must have gone from red back to navy.
  EXPECT_FALSE(RedIn("Left"));
  EXPECT_NE(Body(FrameTitled("Left")).find("rgb(0, 0, 128)"), std::string::npos);
  // The fifth hit was the last, so this sixth call only brings the question; the seventh turns the
  // first hit red again.
  ASSERT_TRUE(fTabs->NextHit());
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(fTabs->NextHit());
  EXPECT_TRUE(WaitUntil([&] { return RedIn("Left") && !RedIn("Right"); }, patience));

  fTabs->SetHighlight(false);
  ASSERT_TRUE(WaitUntil([&] { return !fTabs->Working(); }, patience));
  // Searches for the bare word, not the whole id attribute, so any leftover of the marking in the
  // markup fails the test.
  for (const char* frame : {"Left", "Middle", "Right"})
    EXPECT_EQ(Body(FrameTitled(frame)).find("highlight"), std::string::npos) << frame;
  EXPECT_FALSE(fTab->KeywordWork());
}
