// History lists and single strings in the registry store.
#include "core/RegistryLists.h"

#include "FreshRegistry.h"

namespace {

using Strings = std::vector<std::string>;
const std::string kKey = "Software\\Orbelle.Hub\\Corvallumen Browser\\1.0\\History";

class RegistryListsTest : public FreshRegistry {};

TEST_F(RegistryListsTest, SaveOverALongerListLeavesExactlyTheNewEntries) {
  ASSERT_TRUE(SaveMRUList(HKEY_CURRENT_USER, kKey, {"h0", "h1", "h2", "h3", "h4", "h5"}));
  // Three entries replace six, so H3 to H5 have to be removed. A load reads on until the first gap
  // and would otherwise return h3 to h5 after c.
  ASSERT_TRUE(SaveMRUList(HKEY_CURRENT_USER, kKey, {"a", "b", "c"}));
  RegistryReload();
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
  EXPECT_EQ(reg.GetValueNames(), (Strings{"H0", "H1", "H2"}));
  Strings list = {"stale"};
  EXPECT_TRUE(LoadMRUList(HKEY_CURRENT_USER, kKey, list));
  EXPECT_EQ(list, (Strings{"a", "b", "c"}));
}

TEST_F(RegistryListsTest, LoadStopsAtTheFirstMissingOrEmptyEntry) {
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  ASSERT_TRUE(reg.WriteString("H0", "first"));
  ASSERT_TRUE(reg.WriteString("H1", ""));
  ASSERT_TRUE(reg.WriteString("H2", "hidden behind the empty one"));
  Strings list;
  EXPECT_TRUE(LoadMRUList(HKEY_CURRENT_USER, kKey, list));
  EXPECT_EQ(list, Strings{"first"});
  // With H1 deleted instead of empty the answer is the same, although H2 still exists.
  ASSERT_TRUE(reg.DeleteValue("H1"));
  EXPECT_TRUE(LoadMRUList(HKEY_CURRENT_USER, kKey, list));
  EXPECT_EQ(list, Strings{"first"});
  list = {"stale"};
  // A missing key returns false and empties the caller's list, so the stale entry cannot pass for
  // history.
  EXPECT_FALSE(LoadMRUList(HKEY_CURRENT_USER, kKey + "\\Missing", list));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(TRegistry(HKEY_CURRENT_USER).KeyExists(kKey + "\\Missing"));  // not created
}

TEST_F(RegistryListsTest, FailedSaveIsReported) {
  ASSERT_TRUE(SaveMRUList(HKEY_CURRENT_USER, kKey, {"a"}));
  // With the fault set, both kinds of write have to return false; -1 lifts it again.
  RegistryInjectSaveFault(HKEY_CURRENT_USER, 0);
  EXPECT_FALSE(SaveMRUList(HKEY_CURRENT_USER, kKey, {"b"}));
  EXPECT_FALSE(WriteRegString(HKEY_CURRENT_USER, kKey, "x", "y"));
  RegistryInjectSaveFault(HKEY_CURRENT_USER, -1);
  Strings list;
  // No reload comes before this, so reading "a" shows that the failed save did not leave "b"
  // behind in the values held in memory.
  EXPECT_TRUE(LoadMRUList(HKEY_CURRENT_USER, kKey, list));
  EXPECT_EQ(list, Strings{"a"});
}

TEST_F(RegistryListsTest, SingleStrings) {
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, kKey, "Name"), "");
  ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, kKey, "Name", "value"));
  // Value names match without regard to letter case, and the next line shows that the two roots do
  // not share values.
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, kKey, "NAME"), "value");
  EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, kKey, "Name"), "");
  TRegistry reg(HKEY_LOCAL_MACHINE);
  // Passing false means the key is not created here; it exists because the earlier string write
  // made it.
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  ASSERT_TRUE(reg.WriteInteger("Number", 5));
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, kKey, "Number"), "");  // not a string
}

TEST(RegistryListsAddToMRU, Cases) {
  struct Case {
    const char* what;
    Strings list;
    std::string text;
    int maximum;
    // -1 goes with blank text, which leaves the list untouched; every other row gives 0 and puts
    // the trimmed text first. Adding "C" to a, b, c removes the old c, found regardless of case,
    // so the result C, a, b still fits the maximum of 3. A maximum of 0 does not keep "x" out of
    // an empty list.
    int result;
    Strings after;
  } cases[] = {
      {"blank", {"a"}, "  \t", 3, -1, {"a"}},
      {"new into a list with room", {"a", "b"}, "c", 3, 0, {"c", "a", "b"}},
      {"new into a full list drops the last", {"a", "b", "c"}, "d", 3, 0, {"d", "a", "b"}},
      {"third of a full list moves up, nothing dropped", {"a", "b", "c"}, "C", 3, 0, {"C", "a", "b"}},
      {"found entry takes the new spelling", {"Alpha", "beta"}, "BETA", 5, 0, {"BETA", "Alpha"}},
      {"text is trimmed", {"a"}, "  b  ", 3, 0, {"b", "a"}},
      {"first stays first", {"a", "b"}, "a", 2, 0, {"a", "b"}},
      {"empty list", {}, "x", 0, 0, {"x"}},
  };
  for (auto& c : cases) {
    Strings list = c.list;
    EXPECT_EQ(AddToMRU(c.text, list, c.maximum), c.result) << c.what;
    EXPECT_EQ(list, c.after) << c.what;
  }
}

}  // namespace
