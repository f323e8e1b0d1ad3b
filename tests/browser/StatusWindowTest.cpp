/*
 * Checks the status window's label alone, then the window as its host drives it. Clicks and close
 * requests on the window come out as codes in a recording poster, and each Set changes which of
 * them are offered.
 */
#include "browser/FStatusWindow.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <vector>

#include "browser/ConnectionPorts.h"

namespace {

// Keeps the codes in order of arrival, so comparing the whole list also catches an extra or
// repeated post.
class TPostedCodes : public IConnectionPoster {
 public:
  void PostConnectionEvent(int32_t code) override { Codes.push_back(code); }
  std::vector<int32_t> Codes;
};

}  // namespace

TEST(StatusWindow, TextIsPlainAndAmpersandShowsOnce) {
  TStatusWindow window;
  window.SetText("Tom & Jerry <b>server</b>");
  EXPECT_EQ(window.TextLabel()->text().toStdString(), "Tom & Jerry <b>server</b>");
  EXPECT_EQ(window.TextLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(window.TextLabel()->buddy(), nullptr);  // no mnemonic either
}

// Cancel posts crCancel; the title bar's close posts crStatusClosed only
// while offered and never closes the window by itself.
TEST(StatusWindow, HostWiresCancelAndCloseAndFreesTheWindow) {
  // Declared before the host, so it is destroyed after it.
  TPostedCodes poster;
  TStatusWindowHost host(nullptr, poster);
  host.Show();
  // QPointer turns null when the window is deleted, which tells freed from merely hidden.
  QPointer<TStatusWindow> window = host.Window();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle().toStdString(), "Corvallumen Browser");

  host.Set("Connecting", true, false);
  EXPECT_TRUE(window->CancelVisible());
  EXPECT_FALSE(window->SystemCloseOffered());
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  window->CancelButton()->click();
  // Close is not offered here, so the list still holds only the click's crCancel.
  window->close();
  EXPECT_EQ(poster.Codes, std::vector<int32_t>{crCancel});
  EXPECT_TRUE(window->isVisible());

  host.Set("Logged on", false, true);
  EXPECT_FALSE(window->CancelVisible());
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(window->isVisible());
  window->close();
  // The list is not cleared between the two states, so the earlier crCancel stays in front.
  EXPECT_EQ(poster.Codes, (std::vector<int32_t>{crCancel, crStatusClosed}));
  EXPECT_TRUE(window) << "the machine frees it, not the close";

  host.Hide();
  EXPECT_FALSE(window);
  host.Hide();  // twice is harmless
  // The window is already gone here; the call only has to return.
  host.Set("ignored", true, true);
}
