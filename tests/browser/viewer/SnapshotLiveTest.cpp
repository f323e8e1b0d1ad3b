// Snapshots and the resume point against the project server in this process,
// over loopback: what one session of the user saves, a new process of the
// same user (this test program again, as a child) reopens.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <sstream>

#include "FakeOpenTabsPort.h"
#include "LiveServerTest.h"
#include "browser/viewer/FNewSnapshot.h"
#include "browser/viewer/OpenTabs.h"
#include "browser/viewer/SnapshotCommands.h"
#include "core/OSettings.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FBase.h"

namespace {

using opentabstest::TFakeOpenTabsPort;
using testsupport::Pump;
using testsupport::TLiveClient;

constexpr const char* kSnapshotPeerVariable = "CV_SNAPSHOT_PEER";
constexpr int32_t kStateMessage = 0x1B;  // the user's state in the project just opened

// Opens the project and takes the user's state in it, as the main window does.
bool OpenProjectWithState(TLiveClient& client, int32_t project) {
  const size_t before = client.Api.Messages.size();
  client.Api.OpenProject(project, 0x02);
  const testsupport::TLiveMsg* state = nullptr;
  Pump([&] {
    for (size_t i = before; i < client.Api.Messages.size() && !state; ++i)
      if (client.Api.Messages[i].Code == kStateMessage) state = &client.Api.Messages[i];
    return state != nullptr || client.Closed;
  });
  if (!state) return false;
  TUserProjectBlob blob;
  if (!state->Text.empty() && !LoadRecordText(state->Text, blob)) return false;
  client.Api.UserProject = blob;
  return true;
}

void AnswerSnapshotQuestionYes() { AnswerNextModal(QMessageBox::Yes); }

class SnapshotLive : public TLiveServerTest {
 protected:
  SnapshotLive() : TLiveServerTest("snapshots") {}
  void TearDown() override {
    ClearModalAnswers();
    TLiveServerTest::TearDown();
  }
};

}  // namespace

TEST_F(SnapshotLive, ASnapshotAndTheResumePointReopenInANewProcessOfTheUser) {
  int32_t project = 0;
  {
    TLiveClient ann;
    ASSERT_TRUE(ann.ConnectAndCreateAdministrator(Address, "ann", "secret"));
    project = ann.NewProject("Spotkeeper");
    ASSERT_GT(project, 0);
    ASSERT_TRUE(OpenProjectWithState(ann, project));

    TFakeOpenTabsPort frame;
    frame.AddTab("https://sources.example/one");
    frame.AddTab("https://sources.example/two?q=a&b");
    TOpenTabs tabs(frame, ann.Hub(), nullptr);
    TSettings settings;
    settings.AutosaveResumeInterval = 1;
    TSnapshotCommands commands(tabs, frame, ann.Api, settings, [&ann, project] {
      ann.Api.UserProjectSave(project, RecordText(ann.Api.UserProject));
      return true;
    });
    commands.FillSnapshotMenus();
    AnswerNextModal([](QDialog& form) {
      static_cast<TNewSnapshotForm&>(form).SetTitle("Sources");
      return static_cast<int>(QDialog::Accepted);
    });
    commands.SaveSnapshotClick(1);

    // Later the tabs are others; the autosave keeps them as the resume point.
    frame.CloseBrowsers();
    frame.AddTab("https://resume.example/");
    frame.AddTab("corvallumen://start");
    commands.StartAutoResume();
    commands.AutosaveTick();
    ASSERT_TRUE(ann.Sync());
    EXPECT_TRUE(ann.Errors().empty());
    ann.Disconnect();
  }

  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kSnapshotPeerVariable, QString::fromStdString(Address + " " + std::to_string(project)));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SnapshotLiveChild.*"});
  ASSERT_TRUE(child.waitForStarted(10000));
  // The server answers from this process's threads; the test thread only waits.
  ASSERT_TRUE(Pump([&] { return child.state() == QProcess::NotRunning; }));
  const std::string output = child.readAll().toStdString();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

// The second process: run by the test above, skipped on its own.
TEST(SnapshotLiveChild, ReopensWhatTheUserKept) {
  const char* peer = std::getenv(kSnapshotPeerVariable);
  if (!peer) GTEST_SKIP() << "started by SnapshotLive only";
  std::istringstream words(peer);
  std::string address;
  int32_t project = 0;
  words >> address >> project;

  TLiveClient ann;
  ASSERT_TRUE(ann.ConnectAndLogon(address, "ann", "secret"));
  ASSERT_TRUE(OpenProjectWithState(ann, project));

  TFakeOpenTabsPort frame;
  frame.AddTab("https://left-open.example/");
  TOpenTabs tabs(frame, ann.Hub(), nullptr);
  tabs.SetPacing([](int) {}, [] {});
  TSettings settings;
  TSnapshotCommands commands(tabs, frame, ann.Api, settings, [] { return false; });
  commands.FillSnapshotMenus();
  const QList<QAction*> slots = commands.RestoreMenu()->actions();
  ASSERT_EQ(slots.size(), 2 + kSnapshotSlots);
  EXPECT_EQ(slots[3]->text().toStdString(), "2 - Sources");
  EXPECT_TRUE(slots[3]->isEnabled());
  EXPECT_FALSE(slots[2]->isEnabled());

  AnswerSnapshotQuestionYes();
  slots[3]->trigger();
  while (tabs.Loading()) tabs.TimerTick();
  EXPECT_EQ(frame.Urls(), (std::vector<std::string>{"https://sources.example/one", "https://sources.example/two?q=a&b"}));
  EXPECT_EQ(frame.Active, kFirstBrowserPage);

  AnswerSnapshotQuestionYes();
  commands.RestoreProjectAutoResume();
  while (tabs.Loading()) tabs.TimerTick();
  // The start page comes back as the home page of now.
  EXPECT_EQ(frame.Urls(), (std::vector<std::string>{"https://resume.example/", frame.HomeUrl}));
  EXPECT_EQ(ClearModalAnswers(), 0u);
  ann.Disconnect();
}
