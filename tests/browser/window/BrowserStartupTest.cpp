// The main window's creation and deferred start-up, step by step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <fstream>

#include "TraceCapture.h"
#include "WindowTestSupport.h"
#include "analysis/OBannerManager.h"
#include "browser/startup/StartupChecks.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/window/FDownloadStatus.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowDropTargets.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowTransfers.h"
#include "collab/StickyManager.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "rpc/BrowserClient.h"
#include "server/OBrowserServer.h"
#include "snippets/SnippetBox.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPageNames.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "workspace/FImportProject.h"

namespace {

// Each text in the log, in the order given.
bool TracedInOrder(const std::string& log, const std::vector<std::string>& texts) {
  return FindTextsInOrder(log, 0, texts) != std::string::npos;
}

bool WaitForWindowStartup(TBrowserForm& form) {
  return ProcessMessagesUntil([&] { return form.StartupContinued(); }, 10000);
}

// Start-up messages go to a list instead of a modal box.
struct TStartupMessages {
  TStartupMessages() {
    SetStartupMessageSink([this](const std::string&, const std::string& text) { Texts.push_back(text); });
  }
  ~TStartupMessages() { SetStartupMessageSink(nullptr); }
  std::vector<std::string> Texts;
};

}  // namespace

TEST(BrowserStartup, CreationTracesItsStepsInOrderAndMakesTheFolders) {
  TTraceCapture trace;
  TraceOn = true;
  {
    TTestBrowserWindow window;
    TraceOn = false;
  }
  TraceOn = false;
  const std::string log = trace.Text();
  std::vector<std::string> lines = {"TBrowserForm.FormCreate()\r\n"};
  for (int n = 1; n <= 36; ++n) {
    if (n == 20)
      lines.push_back("Create 20 s=" + JoinPath(DataDir(), "Favorites") + "/\r\n");
    else if (n == 23)
      lines.push_back("Create 23 s=" + JoinPath(DataDir(), "Office") + "/\r\n");
    else
      lines.push_back("Create " + std::to_string(n) + "\r\n");
  }
  lines.push_back("TBrowserForm.FormCreate\r\n");
  EXPECT_TRUE(TracedInOrder(log, lines)) << log;
  for (const char* name : {"Favorites/links", "Office", "Banners", "Projects.QDL"})
    EXPECT_TRUE(DirectoryExists(JoinPath(DataDir(), name))) << name;
}

TEST(BrowserStartup, StepsRunInOrderThenTheConnectionStarts) {
  // A data folder no window has been shown from: the notes' start place is
  // saved once a window shows, and this checks it is not there yet.
  ASSERT_TRUE(testsupport::UseDataFolder(testsupport::NewTempFolder("startup-steps")));
  std::vector<std::string> steps;
  TBrowserForm::TOptions options;
  options.StepProbe = [&](const char* stage, int step) { steps.push_back(fmt::format("{} {}", stage, step)); };
  TSeamLog seams;
  TTestBrowserWindow window(false, std::move(options));
  TBrowserForm& form = *window.Form;
  EXPECT_EQ(steps.size(), 32u);
  EXPECT_EQ(form.SubscriptionOrder(), (std::vector<int32_t>{157, 49, 185, 189}));
  EXPECT_EQ(form.Client(), nullptr);  // made by the deferred start-up
  ASSERT_TRUE(WaitForWindowStartup(form));
  std::vector<std::string> expected;
  for (const char* stage : {"Create", "Startup"})
    for (int n = 1; n <= 32; ++n) expected.push_back(fmt::format("{} {}", stage, n));
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(seams.Names.empty());
  // The transfer window is made, hidden until it lists a transfer.
  ASSERT_NE(form.Transfers().Form(), nullptr);
  EXPECT_FALSE(form.Transfers().Form()->isVisible());
  // The banner manager was made and started: its first banner is 10 s away.
  ASSERT_NE(form.Banners(), nullptr);
  EXPECT_EQ(form.Banners()->Countdown(), 10);
  // Step 11 made the sticky notes' manager; where the notes start (the
  // banner's screen corner the first time) waits for the window to show.
  ASSERT_NE(form.Chrome()->StickyNotes(), nullptr);
  EXPECT_EQ(form.Settings().StickyStartPos, (TIntPoint{-1, -1})) << "not on the screen yet";
  // Step 18 made the user's alarm settings on the window timers.
  EXPECT_NE(form.Chrome()->Alarms(), nullptr);
  // Step 20's drop targets: the address box and its edit, the tab strip, the
  // first page's look-out bar, the status bar and the snippet box (the panes'
  // come with the session).
  EXPECT_EQ(form.Services().DropTargets().Count(), 6u);
  // The snippet box sits on the view frame's toolbar, its manager has written
  // the view folder's frameset, and the program's pages serve that folder.
  TZTWSnippetBox* box = form.SnippetBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->Active());
  EXPECT_EQ(box->parentWidget(), &form.Viewer()->Toolbar());
  EXPECT_EQ(box->size(), QSize(20, 20));
  ASSERT_NE(box->SnippetManager(), nullptr);
  EXPECT_EQ(box->SnippetManager()->GetFolder(), snippet_names::SnippetsFolder());
  EXPECT_TRUE(FileExists(box->SnippetsFile())) << box->SnippetsFile();
  // The view frame is the central widget, made ready by step 23.
  ASSERT_NE(form.Viewer(), nullptr);
  EXPECT_EQ(form.centralWidget(), form.Viewer());
  EXPECT_TRUE(form.Viewer()->Initialised());
  EXPECT_EQ(form.Viewer()->TabAtIndex(0), form.Viewer()->FirstPageTab());
  EXPECT_EQ(window.Calls, (std::vector<std::string>{"Step 0x0 0 "}));
  EXPECT_NE(form.Client(), nullptr);
  ASSERT_NE(form.Connection(), nullptr);
  EXPECT_EQ(form.SubscriptionOrder().size(), 46u);
}

TEST(BrowserStartup, CommandLineFilesWaitForTheLogon) {
  CmdLine().SetArguments({"a.KwX", "a.kwx.txt", "a.KwX", "b.kwz"});
  TTestBrowserWindow window;
  TBrowserForm& form = *window.Form;
  ASSERT_TRUE(WaitForWindowStartup(form));
  CmdLine().UseProcessArguments();
  EXPECT_EQ(form.CommandLineFiles().Import, (std::vector<std::string>{"a.KwX", "b.kwz"}));
  EXPECT_EQ(form.CommandLineFiles().Documents, (std::vector<std::string>{"a.kwx.txt"}));
  std::vector<std::string> shown;
  auto record = [&shown](QDialog& dialog) {
    if (auto* wizard = qobject_cast<TImportProjectForm*>(&dialog)) shown.push_back(wizard->ImportFile());
    return int(QDialog::Rejected);
  };
  AnswerNextModal(record);
  AnswerNextModal(record);
  form.HandleMessage(TBrowserForm::WM_IMPORT_COMMAND_LINE_FILE, 0, 0);  // after the logon
  form.HandleMessage(TBrowserForm::WM_IMPORT_COMMAND_LINE_FILE, 0, 0);
  ClearModalAnswers();
  EXPECT_EQ(shown, (std::vector<std::string>{"a.KwX"}));
  EXPECT_TRUE(form.CommandLineFiles().Import.empty());
}

TEST(BrowserStartup, FirstStartAfterInstallingStartsClean) {
  testsupport::ListenOnFreeLoopbackPort();
  ASSERT_TRUE(WriteJustInstalledFlag("tRuE"));
  const std::string items = JoinPath(DataDir(), "Projects.QDL/ProjectItems.dat");
  ASSERT_TRUE(ForceDirectories(ExtractFileDir(items)));
  std::ofstream(items) << "left over";
  const std::string cached = JoinPath(DataDir(), "Cache/old.dat");
  ASSERT_TRUE(ForceDirectories(ExtractFileDir(cached)));
  std::ofstream(cached) << "stale";

  TTestBrowserWindow window(true);
  TBrowserForm& form = *window.Form;
  form.Settings().ShowTipOfDayOnStartup = false;
  ASSERT_TRUE(WaitForWindowStartup(form));
  CmdLine().UseProcessArguments();
  EXPECT_TRUE(form.JustInstalled());
  ASSERT_NE(form.Server(), nullptr);
  std::ifstream in(items);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content.find("left over"), std::string::npos);
  EXPECT_TRUE(form.Settings().ShowTipOfDayOnStartup);
  EXPECT_FALSE(FileExists(cached));
  EXPECT_EQ(JustInstalledFlag(), "FALSE");
}

TEST(BrowserStartup, ASecondServerOnTheFolderIsReportedOnceAndTheWindowGoesOnAsAClient) {
  testsupport::ListenOnFreeLoopbackPort();
  TBrowserServer first;
  ASSERT_TRUE(testsupport::StartServer(first));
  TTestBrowserWindow window(true);
  TBrowserForm& form = *window.Form;
  auto shown = [] {
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text().startsWith("Error 2120"))
        ++boxes;
    return boxes;
  };
  ASSERT_TRUE(WaitForWindowStartup(form));
  CmdLine().UseProcessArguments();
  // The box comes once the server's start has failed on its thread; a
  // second one would follow it within the same few turns.
  EXPECT_TRUE(ProcessMessagesUntil([&] { return shown() > 0; }, 10000));
  ProcessMessages(100);
  EXPECT_EQ(shown(), 1);
  EXPECT_EQ(form.Server(), nullptr);
  EXPECT_NE(form.Client(), nullptr);
  EXPECT_NE(form.Connection(), nullptr);
  window.Form.reset();
  first.Stop();
}

TEST(BrowserStartup, WhatTheServerStartFoundToRepairIsShownWithTheRepair) {
  // A data folder of its own: the administrator it creates must be the first
  // user, whatever ran before it in this process.
  ASSERT_TRUE(testsupport::PrepareServer("startup-repair"));
  const std::string address = "127.0.0.1:" + std::to_string(testsupport::ListenOnFreeLoopbackPort());
  std::string users;
  {
    TBrowserServer first;
    ASSERT_TRUE(testsupport::StartServer(first));
    users = first.DatabaseFolder() + "Users.dat";
    testsupport::TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(address, "boss", "boss-pw"));
    admin.Disconnect();
    first.Stop();
  }
  std::ofstream(users, std::ios::trunc);  // 0 bytes: no table at all

  TTestBrowserWindow window(true);
  TBrowserForm& form = *window.Form;
  ASSERT_TRUE(WaitForWindowStartup(form));
  ASSERT_NE(form.Server(), nullptr);  // the server serves all the same
  std::vector<std::string> shown;
  ProcessMessagesUntil([&] {
    shown.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) shown.push_back(box->text().toStdString());
    return shown.size() >= 2;
  }, 10000);
  auto count = [&](const std::string& start, const std::string& with) {
    return std::count_if(shown.begin(), shown.end(), [&](const std::string& text) {
      return text.rfind(start, 0) == 0 && text.find(with) != std::string::npos;
    });
  };
  EXPECT_EQ(count("Error 7105", users + ".bak"), 1) << ::testing::PrintToString(shown);
  EXPECT_EQ(count("Error 7104", "corvallumen -u=FILE"), 1) << ::testing::PrintToString(shown);
  window.Form.reset();
}

// The start-up runs in turns: a window closed, or freed, half way through
// starts nothing more (no connection, no later step).
TEST(BrowserStartup, AWindowClosedOrFreedHalfWayThroughStartsNothingMore) {
  for (const bool freed : {false, true}) {
    SCOPED_TRACE(freed ? "freed" : "closed");
    std::vector<std::string> steps;
    TTestBrowserWindow* held = nullptr;
    TBrowserForm::TOptions options;
    options.StepProbe = [&](const char* stage, int step) {
      steps.push_back(fmt::format("{} {}", stage, step));
      if (steps.back() != "Startup 12") return;
      if (!freed) {
        held->Form->TerminateRequested();
        return;
      }
      QTimer::singleShot(0, [&held] { held->Form.reset(); });
    };
    TTestBrowserWindow window(false, std::move(options));
    held = &window;
    ASSERT_TRUE(ProcessMessagesUntil(
        [&] { return std::find(steps.begin(), steps.end(), "Startup 12") != steps.end() && (!freed || !window.Form); },
        10000));
    ProcessMessages(300);
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "Startup 31"), steps.end());
    EXPECT_EQ(std::count(window.Calls.begin(), window.Calls.end(), "Step 0x0 0 "), 0);
    if (!freed) EXPECT_FALSE(window.Form->StartupContinued());
    window.Form.reset();
    EXPECT_EQ(MainHub(), nullptr);
  }
}

// The own server starts on a thread of its own while the window builds on:
// a window freed before the server is its own stops it all the same, and
// the folder is free for the next server.
TEST(BrowserStartup, AWindowFreedWhileItsServerStartsStopsTheServer) {
  testsupport::ListenOnFreeLoopbackPort();
  std::vector<std::string> steps;
  TTestBrowserWindow* held = nullptr;
  TBrowserForm::TOptions options;
  options.StepProbe = [&](const char* stage, int step) {
    steps.push_back(fmt::format("{} {}", stage, step));
    if (steps.back() == "Startup 6") QTimer::singleShot(0, [&held] { held->Form.reset(); });
  };
  {
    TTestBrowserWindow window(true, std::move(options));
    held = &window;
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !window.Form; }, 10000));
  }
  EXPECT_EQ(std::find(steps.begin(), steps.end(), "Startup 29"), steps.end());
  TBrowserServer next;
  EXPECT_TRUE(testsupport::StartServer(next)) << LastErr().Text;
  next.Stop();
}

TEST(BrowserStartup, AFailureWhileBuildingEndsStartUpWithABox) {
  const struct {
    const char* Stage;
    int Step;
  } cases[] = {{"Create", 1}, {"Create", 12}, {"Create", 32}, {"Startup", 1}, {"Startup", 9}, {"Startup", 31}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.Stage, c.Step));
    const bool creating = std::string(c.Stage) == "Create";
    TStartupMessages messages;
    TBrowserForm::TOptions options;
    options.StepProbe = [&c](const char* stage, int step) {
      if (std::string(stage) == c.Stage && step == c.Step) throw std::runtime_error("no memory for the picture");
    };
    int failed = 0;
    TTestBrowserWindow window(false, std::move(options));
    TBrowserForm& form = *window.Form;
    form.OnStartupFailed = [&] { ++failed; };
    // The stage that fails may run a while after the window is made on a
    // busy machine.
    ProcessMessagesUntil([&] { return !messages.Texts.empty(); }, 10000);
    ProcessMessages(100);
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_EQ(form.BuildFailure(), messages.Texts[0]);
    if (creating) {
      EXPECT_EQ(messages.Texts[0], "The main window could not be built: no memory for the picture.");
      EXPECT_FALSE(form.StartupContinued());  // nothing more runs on a half-built window
      EXPECT_EQ(failed, 0);
    } else {
      EXPECT_EQ(messages.Texts[0], "Start-up failed: no memory for the picture.");
      EXPECT_EQ(failed, 1);
      EXPECT_EQ(window.Calls, std::vector<std::string>{});  // no connection started
    }
    window.Form.reset();
    EXPECT_EQ(MainHub(), nullptr);
  }
}
