// The clip pad against the project server in this process, over loopback:
// what one session saves comes back on channel 55 at the same user's next
// logon.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "LiveServerTest.h"
#include "browser/chrome/FTextPad.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "testsupport/LiveClient.h"
#include "ui/controls/CURLRichEdit.h"

namespace {

class TextPadLive : public TLiveServerTest {
 protected:
  TextPadLive() : TLiveServerTest("clippad") {}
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
