// Keeping and reopening the open tabs: the open-tabs record (type 64) byte
// for byte, which tabs are kept with which kind, and the paced reopening
// with its skips, its limit and its busy marks on the hub.
#include "browser/viewer/OpenTabs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <stdexcept>

#include "FakeOpenTabsPort.h"
#include "TraceCapture.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/UrlSnapshots.h"
#include "platform/Paths.h"

namespace {

using opentabstest::BrowserFixture;
using opentabstest::TFakeOpenTabsPort;

class OpenTabsTest : public testing::Test {
 protected:
  OpenTabsTest() {
    Hub.AddHook2(hkModalState, MakeHookFn2(this, nullptr, [this](void* sender, int32_t, intptr_t data, const std::string&) {
                   Busy.emplace_back(sender, static_cast<int>(data));
                 }));
    Tabs.SetComputerName("Workbench");
    Tabs.SetPacing([this](int ms) { Pacing.push_back(ms); }, [this] { ++Stops; });
  }

  std::string Record(const std::vector<TOpenTabEntry>& entries) {
    std::string record;
    EXPECT_TRUE(WriteOpenTabs(entries, record));
    return record;
  }
  // Ticks the pacing timer until the list is done.
  void RunPacing() {
    for (int guard = 0; Tabs.Loading() && guard < 100; ++guard) Tabs.TimerTick();
  }

  THooks Hub{MainHubFirst, MainHubLast};
  TFakeOpenTabsPort Port;
  int Frame = 0;  // the view frame the busy events name
  TOpenTabs Tabs{Port, Hub, &Frame};
  std::vector<std::pair<void*, int>> Busy;
  std::vector<int> Pacing;
  int Stops = 0;
};

}  // namespace

TEST_F(OpenTabsTest, KeptTabsWriteTheGoldenRecord) {
  Port.AddTab("https://a.example/page");
  Port.Strip.push_back({"corvallumen://resource/7", false, false, true});       // a resource shown for viewing
  Port.Strip.push_back({"file:///home/ann/report.pdf", false, false, false, true});  // a document tab
  Port.AddTab("corvallumen://start");
  Port.AddTab("https://home.example/");
  EXPECT_EQ(Tabs.SaveAutoResumeUrls(), BrowserFixture("open-tabs.rec"));

  // The count is the number of entries written; a snippet tab comes first in
  // the order of kinds, before the start page's; home pages match in any case.
  Port.StartPage = "corvallumen://snippets";
  Port.WebHome = "HTTPS://Home.Example/";
  Port.Strip.push_back({"corvallumen://snippets", false, true});
  const std::vector<TOpenTabEntry> kept = Tabs.KeptTabs();
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[3], (TOpenTabEntry{otSnippets, "corvallumen://snippets"}));
  std::vector<TOpenTabEntry> read;
  ASSERT_TRUE(ReadOpenTabs(Tabs.SaveAutoResumeUrls(), read));
  EXPECT_EQ(read, kept);
  EXPECT_EQ(read[1].Kind, otPage) << "the old start page is a page like any other now";
  EXPECT_EQ(read[2], (TOpenTabEntry{otWebHome, "https://home.example/"}));

  TUrlSnapshot snapshot;
  snapshot.Title = "Sources";
  snapshot.AddEntry()->Url = "https://stale.example/";
  Tabs.SaveSnapshot(snapshot);
  ASSERT_EQ(snapshot.Count(), 4);
  EXPECT_EQ(snapshot.Title, "Sources");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(snapshot.Entries[i].Kind, kept[i].Kind);
    EXPECT_EQ(snapshot.Entries[i].Url, kept[i].URL);
  }
}

// The program's own pages are no research: neither the resume point nor a
// snapshot keeps them.
TEST_F(OpenTabsTest, TheProgramsOwnPagesAreNotKept) {
  const auto fileUrl = [](const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString();
  };
  Port.AddTab(fileUrl(JoinPath(ProgramDir(), "help/index.html")));
  Port.AddTab("https://a.example/page");
  Port.AddTab(fileUrl(JoinPath(ProgramDir(), "help/14000.html")) + "#trail");
  Port.AddTab(fileUrl(JoinPath(DataDir(), "faqkvr.htm")));
  Port.AddTab(fileUrl(JoinPath(ProgramDir(), "startkvr.htm")));
  EXPECT_EQ(Tabs.KeptTabs(), (std::vector<TOpenTabEntry>{{otPage, "https://a.example/page"}}));
  TUrlSnapshot snapshot;
  Tabs.SaveSnapshot(snapshot);
  ASSERT_EQ(snapshot.Count(), 1);
  EXPECT_EQ(snapshot.Entries[0].Url, "https://a.example/page");
}

TEST_F(OpenTabsTest, TheGoldenRecordReadsBack) {
  std::vector<TOpenTabEntry> entries{{otPage, "kept before"}};
  ASSERT_TRUE(ReadOpenTabs(BrowserFixture("open-tabs.rec"), entries));
  EXPECT_EQ(entries, (std::vector<TOpenTabEntry>{{otPage, "kept before"},
                                                 {otPage, "https://a.example/page"},
                                                 {otStartPage, "corvallumen://start"},
                                                 {otWebHome, "https://home.example/"}}));
}

TEST_F(OpenTabsTest, DamagedRecordsReadNothing) {
  const std::string golden = BrowserFixture("open-tabs.rec");
  std::string hugeCount = golden;
  hugeCount[8] = '\xFF';
  hugeCount[11] = '\x7F';
  std::string unknownKind = golden;
  unknownKind[12] = 9;
  std::string shortString = golden;
  shortString[13] = 0x60;  // the first URL longer than the record
  std::string wrongType = golden;
  wrongType[6] = 63;
  const std::string cases[] = {hugeCount, unknownKind, shortString, wrongType, golden.substr(0, 20), "x"};
  for (const std::string& record : cases) {
    std::vector<TOpenTabEntry> entries{{otWebHome, "held"}};
    EXPECT_FALSE(ReadOpenTabs(record, entries));
    EXPECT_EQ(entries.size(), 1u);
  }
  // Restoring one opens nothing and leaves no list behind.
  Tabs.RestoreAutoResumeUrls(unknownKind);
  EXPECT_TRUE(Port.Calls.empty());
  EXPECT_FALSE(Tabs.Loading());
  EXPECT_EQ(Busy, (std::vector<std::pair<void*, int>>{{&Frame, 1}, {&Frame, -1}}));
}

TEST_F(OpenTabsTest, ReopensOnePagePerTickInTheBackground) {
  Port.AddTab("https://open.example/");
  TTraceCapture trace;
  TraceOn = true;
  Tabs.RestoreAutoResumeUrls(Record({{otPage, "https://a.example/"},
                                     {otPage, "https://open.example/"},  // already open: the tab is reused
                                     {otStartPage, "corvallumen://start"},
                                     {otEngineHome, "about:home"},
                                     {otWebHome, "https://old-home.example/"}}));
  // The first at once, the rest 300 ms apart.
  EXPECT_EQ(Port.Calls, std::vector<std::string>{"GoUrl https://a.example/ 18"});
  EXPECT_EQ(Pacing, std::vector<int>{300});
  RunPacing();
  TraceOn = false;
  EXPECT_EQ(Port.Calls, (std::vector<std::string>{"GoUrl https://a.example/ 18", "GoUrl https://open.example/ 18",
                                                  "GoHome 18", "GoIEHome 18", "GoHome 18"}));
  EXPECT_EQ(Pacing, (std::vector<int>{300, 300, 300, 300}));
  EXPECT_EQ(Port.Urls(), (std::vector<std::string>{"https://open.example/", "https://a.example/",
                                                   "https://project.example/home", "about:home"}));
  EXPECT_EQ(Port.Repainted, (std::vector<int>{2, 1, 3, 4, 3}));
  EXPECT_EQ(Port.Active, -1) << "the current tab stays";
  EXPECT_FALSE(Tabs.Loading());
  // One busy pair per page.
  ASSERT_EQ(Busy.size(), 10u);
  for (size_t i = 0; i < Busy.size(); ++i) EXPECT_EQ(Busy[i], std::make_pair(static_cast<void*>(&Frame), i % 2 ? -1 : 1));
  const std::string log = trace.Text();
  EXPECT_NE(log.find("Restoring 5 urls"), std::string::npos);
  EXPECT_NE(log.find("Loading url https://old-home.example/ 4"), std::string::npos);
  EXPECT_NE(log.find("All URLs loaded"), std::string::npos);
}

TEST_F(OpenTabsTest, SkipsWhatCannotOrNeedNotBeOpened) {
  Tabs.LoadSnapshot([] {
    TUrlSnapshot s;
    for (const auto& [kind, url] : std::vector<std::pair<uint8_t, std::string>>{
             {otPage, ""},
             {otPage, "res://viewer/page.htm"},
             {otPage, "file://\\\\othermachine\\share\\a.htm"},
             {otPage, "file://\\\\Workbenchmore\\share\\b.htm"},  // a longer name is another computer
             {otPage, "file://\\\\WORKBENCH\\share\\c.htm"},
             {otPage, "res:tail"}}) {
      TURLSnapshotRec* entry = s.AddEntry();
      entry->Kind = kind;
      entry->Url = url;
    }
    return s;
  }());
  // Everything before this computer's own share is skipped in one go.
  EXPECT_EQ(Port.Calls, std::vector<std::string>{"GoUrl file://\\\\WORKBENCH\\share\\c.htm 18"});
  EXPECT_TRUE(Tabs.Loading());
  Tabs.TimerTick();
  EXPECT_EQ(Port.Calls.size(), 1u);
  EXPECT_FALSE(Tabs.Loading());
  EXPECT_EQ(Busy.size(), 4u);
}

// The snippet tab comes back as the frame's snippet tab showing the pages
// of the open project, whatever address was saved; once only.
TEST_F(OpenTabsTest, TheSnippetTabIsReopenedAsTheFramesSnippetTab) {
  Tabs.RestoreAutoResumeUrls(Record({{otSnippets, "corvallumen://snippets/old.htm"},
                                     {otPage, "https://a.example/"},
                                     {otSnippets, "corvallumen://snippets"}}));
  RunPacing();
  EXPECT_EQ(Port.Calls, (std::vector<std::string>{"OpenSnippetTab", "GoUrl https://a.example/ 18", "OpenSnippetTab"}));
  EXPECT_EQ(Port.Urls(), (std::vector<std::string>{"corvallumen://snippets/snippets.htm", "https://a.example/"}));
  ASSERT_EQ(Port.Strip.size(), 3u);
  EXPECT_TRUE(Port.Strip[1].SnippetTab);
  EXPECT_EQ(Port.Active, -1) << "the current tab stays";
  EXPECT_FALSE(Tabs.Loading());
}

// With 9 browser tabs, 5 pages open one and drop the other four.
TEST_F(OpenTabsTest, NothingBeyondTenBrowserTabs) {
  for (int i = 0; i < 9; ++i) Port.AddTab("https://open.example/" + std::to_string(i));
  std::vector<TOpenTabEntry> five;
  for (int i = 0; i < 5; ++i) five.push_back({otPage, "https://new.example/" + std::to_string(i)});
  Tabs.RestoreAutoResumeUrls(Record(five));
  EXPECT_TRUE(Tabs.Loading());
  RunPacing();
  EXPECT_EQ(Port.Calls, std::vector<std::string>{"GoUrl https://new.example/0 18"});
  EXPECT_EQ(Port.BrowserTabCount(), 10);
  EXPECT_FALSE(Tabs.Loading());
}

TEST_F(OpenTabsTest, ANewRestoreStartsOverAndTheEndDropsTheRest) {
  Tabs.RestoreAutoResumeUrls(Record({{otPage, "https://a.example/"}, {otPage, "https://b.example/"}}));
  Tabs.RestoreAutoResumeUrls(Record({{otPage, "https://c.example/"}, {otPage, "https://d.example/"}}));
  RunPacing();
  EXPECT_EQ(Port.Urls(), (std::vector<std::string>{"https://a.example/", "https://c.example/", "https://d.example/"}));

  Tabs.RestoreAutoResumeUrls(Record({{otPage, "https://e.example/"}, {otPage, "https://f.example/"}}));
  const int stopsBefore = Stops;
  Tabs.Done();
  EXPECT_FALSE(Tabs.Loading());
  EXPECT_GT(Stops, stopsBefore);
  Tabs.TimerTick();  // a tick already on its way
  EXPECT_EQ(Port.Urls().back(), "https://e.example/");

  // No resume point yet: nothing opened, nothing reported.
  Tabs.RestoreAutoResumeUrls("");
  EXPECT_FALSE(Tabs.Loading());
}

TEST_F(OpenTabsTest, TheBusyMarkIsLiftedWhenOpeningThrows) {
  Port.BeforeOpen = [](const std::string&) { throw std::runtime_error("engine gone"); };
  EXPECT_THROW(Tabs.RestoreAutoResumeUrls(Record({{otPage, "https://a.example/"}})), std::runtime_error);
  EXPECT_EQ(Busy, (std::vector<std::pair<void*, int>>{{&Frame, 1}, {&Frame, -1}}));
}

// The real timer paces the pages when the test leaves it in place.
TEST(OpenTabsTimer, PagesFollowEachOtherOnTheFrameTimer) {
  THooks hub{MainHubFirst, MainHubLast};
  TFakeOpenTabsPort port;
  TOpenTabs tabs(port, hub, nullptr);
  std::string record;
  ASSERT_TRUE(WriteOpenTabs({{otPage, "https://a.example/"}, {otPage, "https://b.example/"}}, record));
  tabs.RestoreAutoResumeUrls(record);
  EXPECT_EQ(port.Urls().size(), 1u);
  QElapsedTimer clock;
  clock.start();
  while (tabs.Loading() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(port.Urls().size(), 2u);
  EXPECT_GE(clock.elapsed(), 250);
}
