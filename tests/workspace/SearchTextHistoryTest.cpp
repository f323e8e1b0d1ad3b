// The project search-text history: its key, its 16-entry bound, repeats
// moving up without regard to case, and the round trip through the user's
// registry file into a combo box.
#include "workspace/SearchTextHistory.h"

#include <QComboBox>
#include <algorithm>

#include "core/FreshRegistry.h"
#include "core/RegistryLists.h"

namespace {

// Checks TSearchTextHistory in memory, across a save and reload, and through a combo box. Entries
// go in with Add or Remember, reach the registry under a key built from the server GUID and the
// user number, and are read back by a second object made with the same pair. Two tests seed the
// stored list with SaveMRUList under SearchTextHistoryKey, so the history has to agree with the
// plain list functions on key and format.
class SearchTextHistoryTest : public FreshRegistry {
 protected:
  TGuid server_{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
};

TEST_F(SearchTextHistoryTest, KeyNamesServerConfigurationInBracesAndUser) {
  // The last eight GUID bytes are split two and six (0102-030405060708), and the user number
  // follows the closing brace with no separator.
  EXPECT_EQ(SearchTextHistoryKey(server_, 42),
            "Software\\Orbelle.Hub\\Corvallumen Browser\\1.0\\MRU\\{12345678-9ABC-DEF0-0102-030405060708}42"
            "\\SearchText");
}

TEST_F(SearchTextHistoryTest, RepeatsMoveUpAndTheSeventeenthPushesOutTheOldest) {
  TSearchTextHistory history(server_, 7);
  EXPECT_FALSE(history.Load());  // nothing stored yet
  for (int i = 0; i < 16; ++i) EXPECT_EQ(history.Add("text " + std::to_string(i)), 0);
  ASSERT_EQ(history.Entries().size(), 16u);
  EXPECT_EQ(history.Add("  TEXT 3 "), 0);  // a repeat moves up, trimmed, new spelling
  EXPECT_EQ(history.Entries().size(), 16u);
  EXPECT_EQ(history.Entries().front(), "TEXT 3");
  // The count compares exactly, so it proves that the old spelling was replaced and not kept
  // beside the new one.
  EXPECT_EQ(std::count(history.Entries().begin(), history.Entries().end(), "text 3"), 0);
  EXPECT_EQ(history.Add("   "), -1);
  EXPECT_EQ(history.Add("laser"), 0);  // the seventeenth distinct text
  ASSERT_EQ(history.Entries().size(), 16u);
  EXPECT_EQ(history.Entries().front(), "laser");
  // After the repeat the order was TEXT 3, text 15 down to text 4, then text 2, text 1, text 0;
  // one more entry drops the last.
  EXPECT_EQ(history.Entries().back(), "text 1");  // "text 0" was the oldest
  ASSERT_TRUE(history.Save());

  RegistryReload();
  TSearchTextHistory again(server_, 7);
  EXPECT_TRUE(again.Load());
  EXPECT_EQ(again.Entries(), history.Entries());
  TSearchTextHistory otherUser(server_, 8);
  EXPECT_FALSE(otherUser.Load());
  EXPECT_TRUE(otherUser.Entries().empty());
  std::vector<std::string> inUserFile;
  EXPECT_TRUE(LoadMRUList(HKEY_CURRENT_USER, history.Key(), inUserFile));
  EXPECT_FALSE(LoadMRUList(HKEY_LOCAL_MACHINE, history.Key(), inUserFile));
}

TEST_F(SearchTextHistoryTest, LoadKeepsSixteenOfALongerStoredList) {
  std::vector<std::string> stored;
  for (int i = 0; i < 20; ++i) stored.push_back("s" + std::to_string(i));
  ASSERT_TRUE(SaveMRUList(HKEY_CURRENT_USER, SearchTextHistoryKey(server_, 1), stored));
  TSearchTextHistory history(server_, 1);
  ASSERT_TRUE(history.Load());
  // Entries s0 to s15 stay in stored order and s16 to s19 are cut, so the front of the list is the
  // part worth keeping.
  EXPECT_EQ(history.Entries(), std::vector<std::string>(stored.begin(), stored.begin() + 16));
}

TEST_F(SearchTextHistoryTest, RememberPutsTheComboTextOnTopAndSelectsIt) {
  ASSERT_TRUE(SaveMRUList(HKEY_CURRENT_USER, SearchTextHistoryKey(server_, 3), {"optics", "Laser beam"}));
  TSearchTextHistory history(server_, 3);
  ASSERT_TRUE(history.Load());
  QComboBox box;
  box.setEditable(true);
  box.setEditText("typed first");
  history.ShowIn(&box);
  ASSERT_EQ(box.count(), 2);
  EXPECT_EQ(box.currentText(), "typed first");  // the fill leaves the edit alone

  box.setEditText("laser BEAM");
  ASSERT_TRUE(history.Remember(&box));
  ASSERT_EQ(box.count(), 2);
  EXPECT_EQ(box.itemText(0), "laser BEAM");
  EXPECT_EQ(box.itemText(1), "optics");
  EXPECT_EQ(box.currentIndex(), 0);
  TSearchTextHistory stored(server_, 3);
  ASSERT_TRUE(stored.Load());
  // Nothing here calls Save: Remember has to store the list itself for a fresh object to find it.
  EXPECT_EQ(stored.Entries(), (std::vector<std::string>{"laser BEAM", "optics"}));

  box.setEditText("  ");
  EXPECT_FALSE(history.Remember(&box));
  EXPECT_EQ(box.count(), 2);
}

}  // namespace
