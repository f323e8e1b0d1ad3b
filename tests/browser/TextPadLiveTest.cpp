// The clip pad against the project server in this process, over loopback:
// what one session saves comes back on channel 55 at the same user's next
// logon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <memory>

#include "browser/FTextPad.h"
#include "core/HookIds.h"
#include "core/OCmdLine.h"
#include "core/ohooks.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/CURLRichEdit.h"

namespace {

class TextPadLive : public testing::Test {
 protected:
  void SetUp() override {
    Folder = testsupport::NewTempFolder("clippad");
    ASSERT_TRUE(testsupport::UseDataFolder(Folder));
    Address = "127.0.0.1:" + std::to_string(testsupport::ListenOnFreeLoopbackPort());
    Server = std::make_unique<TBrowserServer>();
    ASSERT_TRUE(testsupport::StartServer(*Server)) << LastErr().Text;
  }
  void TearDown() override {
    Server.reset();
    CmdLine().UseProcessArguments();
    if (!Folder.empty()) QDir(QString::fromStdString(Folder)).removeRecursively();
  }
  std::string Folder;
  std::string Address;
  std::unique_ptr<TBrowserServer> Server;
};

}  // namespace

TEST_F(TextPadLive, TheLastSavedTextArrivesAtTheNextLogon) {
  {
    testsupport::TLiveClient first;
    TTextPadForm pad(nullptr, first.Hub(), &first.Api);
    ASSERT_TRUE(first.ConnectAndCreateAdministrator(Address, "admin", "secret"));
    pad.Editor()->setPlainText("saved when the window lost the focus");
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&pad, &deactivate);
    ASSERT_TRUE(first.Sync());
    // Changed again and saved by the main window before it logs off; the
    // session's end then clears the editor without another save.
    pad.Editor()->setPlainText("line one\nline two \xC3\xA9");
    pad.SaveIfChanged();
    ASSERT_TRUE(first.Sync());
    pad.Editor()->setPlainText("never saved");
    first.Hub().Fire(hidConnections | kSessionEndCode, 0, {});
    ASSERT_TRUE(first.Sync());
    EXPECT_TRUE(first.Errors().empty());
  }
  testsupport::TLiveClient second;
  TTextPadForm pad(nullptr, second.Hub(), &second.Api);
  ASSERT_TRUE(second.ConnectAndLogon(Address, "admin", "secret"));
  ASSERT_TRUE(testsupport::Pump([&] { return pad.HasText(); }));
  EXPECT_EQ(pad.Editor()->toPlainText(), QString::fromUtf8("line one\nline two \xC3\xA9"));
  EXPECT_FALSE(pad.Modified());
}
