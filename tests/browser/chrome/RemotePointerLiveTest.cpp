// The remote pointer against the project server in this process: a drag
// sends the scaled position, and the position every session gets back
// places the hand panel.
#include <gtest/gtest.h>

#include "LiveServerTest.h"
#include "browser/chrome/RemotePointerPanel.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "testsupport/LiveClient.h"

namespace {

class RemotePointerLive : public TLiveServerTest {
 protected:
  RemotePointerLive() : TLiveServerTest("pointer") {}
};

const char kPointerTag = 0;

}  // namespace

TEST_F(RemotePointerLive, ADragComesBackAsAPlacementInsideTheWindow) {
  std::vector<uint32_t> received;  // outlives the client and its hub
  testsupport::TLiveClient client;
  ASSERT_TRUE(client.ConnectAndCreateAdministrator(Address, "admin", "secret"));
  client.Hub().AddHook(chPointer, MakeHookFn(&client, &kPointerTag, [&](int32_t code, intptr_t data, const std::string&) {
                         if ((code & 0xFF) == chPointer) received.push_back(static_cast<uint32_t>(data));
                       }));
  const QSize screen(1920, 1080), window(1000, 700), panel(40, 30);
  SendPointerMove(nullptr, {5, 5}, {}, screen);  // no client: nothing is sent
  // Grabbed 10 pixels into the panel; dragged to the screen's right edge
  // and then to a point left of the grab.
  SendPointerMove(&client.Api, {1930, 550}, {10, 10}, screen);
  SendPointerMove(&client.Api, {4, 10}, {10, 10}, screen);
  ASSERT_TRUE(testsupport::Pump([&] { return received.size() >= 2; })) << received.size();
  ASSERT_TRUE(client.Sync());
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], 16384u | (8192u << 16));
  EXPECT_EQ(PointerPlacement(received[0], screen, window, panel), QPoint(960, 540));  // right edge less the panel
  EXPECT_EQ(received[1], uint32_t(uint16_t(-51)));
  EXPECT_EQ(PointerPlacement(received[1], screen, window, panel), QPoint(0, 0));
  EXPECT_TRUE(client.Errors().empty());
}
