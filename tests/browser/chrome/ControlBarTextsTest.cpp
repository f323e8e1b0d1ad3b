/*
 * Checks the text functions behind the control bar as plain calls from values to strings, with no
 * widget involved. Hints come back as one string in which "|" parts the tooltip from the status
 * bar text, and a hint can be fed in again to renew its first part.
 */
#include "browser/chrome/ControlBarTexts.h"

#include <gtest/gtest.h>


TEST(ControlBarTexts, NamesAndCurrency) {
  EXPECT_EQ(ButtonCaption("R&D && more"), "R&&D &&&& more") << "a button takes \"&\" as its mnemonic";
  EXPECT_EQ(CurrencyTitle(""), "$");
  EXPECT_EQ(CurrencyTitle("EUR"), "EUR");
}

TEST(ControlBarTexts, CostIsZeroWithoutAProjectElseTheCharge) {
  const TResearchStats billing(TBillingSettings{15, "", 2});
  EXPECT_EQ(CostValueText(false, billing, 3700, 2.5f), "0");
  // 3700 seconds are a little over 61 minutes, which begins a fifth unit of 15 minutes; five units
  // at 2.5 each give 12.50.
  EXPECT_EQ(CostValueText(true, billing, 3700, 2.5f), "12.50");
}

TEST(ControlBarTexts, ProjectHintHasATooltipAndAStatusPart) {
  // The tooltip breaks the line before the project, while the status part has to fit on one line
  // and uses a full stop and two spaces.
  EXPECT_EQ(ProjectHint("Work\\Alpha"),
            "The name of your current project - click for Project Wizard\r\nCurrent project: Work\\Alpha|"
            "The name of your current project - click for Project Wizard.  Current project: Work\\Alpha");
}

TEST(ControlBarTexts, UserHintListsTheLocalAddressesBeforeTheStatusPart) {
  const std::vector<std::string> addresses = {"myhost", "127.0.0.1", "192.168.1.5"};
  const QString list = "Click to view your configuration settings.\r\nYour IP address(es) are:\r\nmyhost\r\n127.0.0.1\r\n192.168.1.5";
  EXPECT_EQ(UserHint("The name of the currently logged in user", addresses),
            list + "|The name of the currently logged in user");
  // Moved over again: the status part stays, the address list is made anew.
  EXPECT_EQ(UserHint(list + "|The name", {"otherhost"}),
            "Click to view your configuration settings.\r\nYour IP address(es) are:\r\notherhost|The name");
}
