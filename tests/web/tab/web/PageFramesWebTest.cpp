// A tab's documents and their analysis on the web engine, with pages served
// by the HTTP peers on 127.0.0.1: frames made from the frame script's
// reports, their download counts, META from the host's cache, the bodies
// fetched from the frames and rated on the indexer thread, and the entries
// handed over when the page is left.
#include <gtest/gtest.h>

#include <algorithm>

#include "../AnalysisTestSupport.h"
#include "../QuietViewerPort.h"
#include "HostWorld.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ViewerFramePort.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

struct TWebViewer final : TQuietViewerPort {
  TRecordingAnalysis Analysis;
  int Finished = 0;
  struct TLoads final : IBrowserHostListener {
    int* Count = nullptr;
    void LoadFinished(IBrowserHost&, bool) override { ++*Count; }
  } Loads;

  TWebViewer() { Loads.Count = &Finished; }
  IBrowserEngine& Engine() override { return HostWorld().Engine(); }
  IBrowserHostListener* TabEvents() override { return &Loads; }
  IPageAnalysisPort* PageAnalysis() override { return &Analysis; }
};

TEST(PageFramesOnTheEngine, AFramedPageIsCountedRatedAndHandedOverWhenLeft) {
  TWebViewer viewer;
  double now = 46000.25;
  auto tab = std::make_unique<TBrowserTabSheet>(nullptr, viewer);
  tab->SetViewClock([&] { return now; });
  tab->SetTiming(true);
  tab->CreateBrowser();
  int downloaded = 0;
  viewer.Hooks.AddHook2(hkPageFrame, MakeHookFn2(&downloaded, nullptr, [&](void*, int32_t code, intptr_t, const std::string&) {
                          if (((code >> 8) & 0xFF) == kPageFrameDownloaded) ++downloaded;
                        }));

  TFakeFrame child, page;
  child.Title = "Inner";
  child.Text = "a laser here";
  page.Title = "Optics notes";
  page.Text = "a patent on a laser and another patent";
  page.Meta = {{"KEYWORDS", "optics,\tlenses"}, {"description", "About\r\nlenses"}};
  page.Children = {child};
  const std::string url = HostWorld().Publish(page);
  const int patience = HostWorld().PatienceMs();
  tab->Browser()->Host().Navigate({url});
  // The bodies are fetched and scanned: hits of body texts only (the peers'
  // URLs carry the pages' HTML, so their property texts find more).
  auto rated = [&] {
    if (tab->Frames().size() != 2) return false;
    const TKeywordStats* top = tab->Frames()[0]->Statistics();
    const TKeywordStats* inner = tab->Frames()[1]->Statistics();
    return top && inner && top->HitCount == 3 && inner->HitCount == 1 && downloaded >= 2;
  };
  ASSERT_TRUE(WaitUntil(rated, patience)) << tab->KeywordSummary();

  const TURLFrame& top = *tab->Frames().front();
  const TURLFrame& inner = *tab->Frames()[1];
  EXPECT_EQ(top.Entry().Title, "Optics notes");
  EXPECT_EQ(top.Entry().Flags, kEntryHasSubFrames);
  EXPECT_EQ(inner.Parent(), &top);
  EXPECT_EQ(inner.Entry().Depth, 1);
  EXPECT_EQ(top.GetMetaText("keywords"), "optics, lenses");
  EXPECT_EQ(top.GetMetaText("Description"), "About lenses");
  EXPECT_EQ(tab->KeywordSummary().rfind("Auto-detected Project Keywords: ", 0), 0u) << tab->KeywordSummary();
  const auto& found = tab->AutoKeywords();
  for (const auto& keyword : {std::pair<std::string, int>{"laser", 2}, {"patent", 2}})
    EXPECT_NE(std::find(found.begin(), found.end(), keyword), found.end()) << keyword.first << " in " << tab->KeywordSummary();
  EXPECT_NE(top.Entry().KeywordSummary.find("patent("), std::string::npos);
  // Every document begun is loaded. (The child reports after the handshake
  // with its parent, which may be after the top page's load: its beginning
  // then starts the top frame's counts afresh.)
  ASSERT_TRUE(WaitUntil([&] { return top.Counters()[1] == 0 && top.Counters()[2] == 0 && top.Counters()[3] >= 1; },
                        patience))
      << top.Counters()[0] << " " << top.Counters()[1] << " " << top.Counters()[2] << " " << top.Counters()[3];
  EXPECT_EQ(inner.Counters(), (std::array<int32_t, 4>{}));

  // Leaving the page hands both entries over, with the seconds viewed.
  now += 4.5 / 86400.0;
  TFakeFrame next;
  next.Title = "Next";
  const int loads = viewer.Finished;
  tab->Browser()->Host().Navigate({HostWorld().Publish(next)});
  ASSERT_TRUE(WaitUntil([&] { return viewer.Finished > loads && tab->Title() == "Next"; }, patience));
  ASSERT_EQ(viewer.Analysis.Left.size(), 1u);
  EXPECT_EQ(viewer.Analysis.Left[0].Title, "Optics notes");
  ASSERT_EQ(viewer.Analysis.Closed.size(), 2u);
  EXPECT_EQ(viewer.Analysis.Closed[0].Title, "Inner");
  EXPECT_EQ(viewer.Analysis.Closed[1].Title, "Optics notes");
  for (const TNavigationEntry& entry : viewer.Analysis.Closed) EXPECT_EQ(entry.ViewingSeconds, 4);
  EXPECT_FALSE(viewer.Analysis.Closed[1].KeywordSummary.empty());
  tab.reset();
  viewer.Hooks.RemoveHook2(MakeHookFn2(&downloaded, nullptr, nullptr));
}

}  // namespace
