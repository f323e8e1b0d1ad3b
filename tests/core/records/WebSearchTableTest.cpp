/*
 * Exercises the table of web searches, in which each tab holds two lists of engines with a name, a
 * command template and a tip for each engine. The first tests check the built-in table and the
 * record form, using bytes laid out by hand. Damaged or old records then show what is refused,
 * filled up or kept. The last tests follow a search itself: a template is filled with encoded text
 * to give an address and perhaps a form body, and a result page is traced back to its tab.
 */
#include <gtest/gtest.h>

#include "RecordBytes.h"
#include "core/UrlUtils.h"
#include "core/records/SearchSettings.h"

namespace {

// One tab laid out field by field: caption, the two list captions, the six
// lists (one engine on list 1, none on list 2) and the two defaults.
std::string OneTabPayload(uint32_t tabs = 1) {
  TBytes b;
  b.U32(tabs);
  for (uint32_t t = 0; t < tabs; ++t) {
    b.Str("News").Str("Main").Str("Other");
    b.U32(1).Str("Peer");                                   // List1Names
    b.U32(0);                                               // List2Names
    b.U32(1).Str("http://127.0.0.1/find?q=<SEARCHTEXT>");   // List1Commands
    b.U32(0);                                               // List2Commands
    b.U32(1).Str("Type words");                             // List1Tips
    b.U32(0);                                               // List2Tips
    // List 1 has its only engine as default; the empty list 2 has none, stored as -1.
    b.I32(0).I32(-1);
  }
  return b.Data;
}

TEST(WebSearchTable, BuiltInTableHasTheThreeTabsAndTheirDefaults) {
  TSearchSettings table;
  table.LoadDefaults();
  ASSERT_EQ(table.Count(), 3);
  EXPECT_TRUE(table.PromptForTab);
  struct TExpect {
    const char* Caption;
    const char* Lists[2];
    const char* Defaults[2];  // the engine marked as each list's default
    int Sizes[2];
  };
  const TExpect expected[] = {
      {"Search Engines", {"Main", "Specialized"}, {"Google", "Newsgroups, Google"}, {13, 16}},
      {"Language/News", {"Language", "Media/News"}, {"Dictionary, Websters", "CNN"}, {11, 6}},
      {"Files/People/Places", {"Software", "People/Places"}, {"CNET Shareware", "WhoIs, Security Space"}, {4, 9}},
  };
  for (int t = 0; t < 3; ++t) {
    TSearchSettingsItem& tab = *table.GetItem(t);
    EXPECT_EQ(tab.Caption, expected[t].Caption);
    for (int side = 0; side < 2; ++side) {
      TSearchEngineList list = tab.List(side);
      SCOPED_TRACE(list.Caption);
      EXPECT_EQ(list.Caption, expected[t].Lists[side]);
      ASSERT_EQ(list.Count(), expected[t].Sizes[side]);
      ASSERT_GE(list.Default, 0);
      EXPECT_EQ(list.Names[static_cast<size_t>(list.Default)], expected[t].Defaults[side]);
      EXPECT_EQ(list.Selected, list.Default);
      for (int e = 0; e < list.Count(); ++e) {
        EXPECT_TRUE(HasSearchPlaceholder(list.Command(e))) << list.Names[static_cast<size_t>(e)];
        EXPECT_FALSE(list.Tip(e).empty()) << list.Names[static_cast<size_t>(e)];
        // A search from position 0 that must match there is a test for the prefix. Exactly two
        // engines of the built-in table send their words in a form body.
        const bool posted = list.Command(e).rfind("POST:", 0) == 0;
        const std::string& name = list.Names[static_cast<size_t>(e)];
        EXPECT_EQ(posted, name == "Webopedia" || name == "SimTel") << name;
      }
    }
  }
  EXPECT_EQ(table.GetItem(0)->List1Tips[3], "Enter your search term");  // Google's own tip
  EXPECT_EQ(table.GetItem(0)->List1Tips[0], "Enter your search terms");
  EXPECT_EQ(table.GetItem(2)->List2Tips[7], "Enter city, state, zip or country (e.g. seattle wa)");
  EXPECT_EQ(table.GetItem(3), nullptr);
  EXPECT_EQ(table.GetItem(-1), nullptr);
}

TEST(WebSearchTable, RecordReadsTheLaidOutBytesAndWritesThemBack) {
  // The single byte after the tab is the PromptForTab flag. Saving must give these same bytes, so
  // the stored default of -1 has to survive although Selected becomes 0.
  const std::string record = Envelope(120, 67, OneTabPayload() + std::string(1, '\1'));
  TSearchSettings table;
  ASSERT_TRUE(table.LoadFromStr(record));
  ASSERT_EQ(table.Count(), 1);
  const TSearchSettingsItem& tab = *table.GetItem(0);
  EXPECT_EQ(tab.Caption, "News");
  EXPECT_EQ(tab.List1Names, std::vector<std::string>{"Peer"});
  EXPECT_EQ(tab.List1Default, 0);
  EXPECT_EQ(tab.List2Default, -1);
  EXPECT_EQ(tab.List2Selected, 0) << "a stored -1 is chosen as engine 0";
  EXPECT_TRUE(table.PromptForTab);
  std::string written;
  ASSERT_TRUE(table.SaveToStr(written));
  EXPECT_EQ(written, record);

  TSearchSettings copy;
  copy.Assign(table);
  EXPECT_EQ(copy, table);
  copy.GetItem(0)->Caption = "Changed";
  EXPECT_EQ(table.GetItem(0)->Caption, "News") << "Assign copies the tabs, it does not share them";
}

TEST(WebSearchTable, ShortAndOldRecords) {
  TSearchSettings table;
  table.LoadDefaults();
  const TSearchSettings builtIn(table);

  // A record without payload leaves the table as it was.
  ASSERT_TRUE(table.LoadFromStr(Envelope(120, 67, "")));
  EXPECT_EQ(table, builtIn);

  // Zero tabs: the built-in table, then the flag as stored.
  ASSERT_TRUE(table.LoadFromStr(Envelope(120, 67, TBytes().U32(0).U8(0).Data)));
  EXPECT_EQ(table.Count(), 3);
  EXPECT_FALSE(table.PromptForTab);

  // Version 112 has no flag: the tab is read and nothing more.
  table.PromptForTab = true;
  ASSERT_TRUE(table.LoadFromStr(LegacyRecord(112, OneTabPayload())));
  EXPECT_EQ(table.Count(), 1);
  EXPECT_TRUE(table.PromptForTab) << "the flag keeps its value";

  // Counts beyond the bytes, a cut record, another type: refused, table unchanged.
  const TSearchSettings before(table);
  std::string cut = OneTabPayload(2);
  // Two tabs with the last three bytes gone: the first could be read in full, yet the table must
  // stay unchanged. A record is taken over completely or not at all.
  cut.resize(cut.size() - 3);
  for (const std::string& bad : {Envelope(120, 67, TBytes().U32(0x7FFFFFFF).Data), Envelope(120, 67, cut),
                                 Envelope(120, 51, OneTabPayload() + '\0'), std::string("\x78")}) {
    EXPECT_FALSE(table.LoadFromStr(bad));
    EXPECT_EQ(table, before);
  }
}

TEST(WebSearchTable, MisalignedListsGetEveryEngineAllThreeFields) {
  TBytes b;
  b.U32(1).Str("T").Str("A").Str("B");
  // The names, commands and tips of list 1 have 2, 1 and 3 entries. All are brought to the longest
  // length, 3, so that one index is valid in each of them.
  b.U32(2).Str("one").Str("two");  // two names
  b.U32(0);
  b.U32(1).Str("http://127.0.0.1/?q=<SEARCHTEXT>");  // one command
  b.U32(0);
  b.U32(3).Str("a").Str("b").Str("c");  // three tips
  b.U32(0);
  // Both defaults are out of range: 7 lies past the three engines, and -5 in the empty list 2 is
  // chosen as engine 0.
  b.I32(7).I32(-5);
  TSearchSettings table;
  ASSERT_TRUE(table.LoadFromStr(Envelope(120, 67, b.U8(0).Data)));
  TSearchEngineList list = table.GetItem(0)->List(0);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Commands.size(), 3u);
  EXPECT_EQ(list.Command(7), "") << "the default past the list names no command";
  EXPECT_EQ(table.GetItem(0)->List2Selected, 0);
}

// A new tab's number starts at the tab count plus two, so three tabs give Tab5. After the deletion
// there are three again, but Tab5 is now taken by the renamed tab and the next free number, 6, is
// used.
TEST(WebSearchTable, NewTabsCountFromTheTabCountPlusTwo) {
  TSearchSettings table;
  table.LoadDefaults();
  EXPECT_EQ(table.AddTab().Caption, "Tab5");
  table.DeleteTab(3);
  table.GetItem(2)->Caption = "Tab5";
  EXPECT_EQ(table.AddTab().Caption, "Tab6");
  EXPECT_EQ(table.Count(), 4);
}

TEST(WebSearchTable, FillingTemplates) {
  struct TCase {
    const char* Command;
    const char* Text;  // before encoding
    bool Fills;
    const char* Address;
    const char* Body;
  };
  // Only the first SEARCHTEXT is replaced. With PARAM1 and PARAM2 the text is split at commas,
  // where a missing part becomes empty and a surplus one is dropped. For a POST template the part
  // after the question mark becomes the body. Without a placeholder nothing is filled and the call
  // returns false. Placeholders and the prefix are recognised in either case.
  const TCase cases[] = {
      {"http://h/?q=<SEARCHTEXT>&r=<SEARCHTEXT>", "laser", true, "http://h/?q=laser&r=<SEARCHTEXT>", ""},
      {"http://h/?q=<searchtext>", "laser diode", true, "http://h/?q=laser+diode", ""},
      {"http://h/?a=<PARAM1>&b=<PARAM2>", "x", true, "http://h/?a=x&b=", ""},
      {"http://h/?a=<PARAM1>&b=<PARAM2>", "x,y,z", true, "http://h/?a=x&b=y", ""},
      {"http://h/?a=<PARAM1>&b=<PARAM2>", "x, y", true, "http://h/?a=x&b=+y", ""},  // blanks are encoded first
      {"http://h/?q=<SEARCHTEXT>", "\"a b\"", true, "http://h/?q=\"a+b\"", ""},
      {"http://h/?q=<SEARCHTEXT>", "a&b=c?", true, "http://h/?q=a%26b%3Dc%3F", ""},
      {"post:http://h/find?s=<SEARCHTEXT>&x=1", "laser", true, "http://h/find", "s=laser&x=1"},
      {"POST:http://h/find", "laser", false, "", ""},
      {"POST:http://h/<SEARCHTEXT>", "laser", true, "http://h/laser", ""},
      {"http://h/?q=nothing", "laser", false, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Command) + " / " + c.Text);
    TSearchRequest request;
    // The text is encoded before it is filled in, so an ampersand typed by the user cannot begin a
    // new parameter; commas and quotes come through unchanged.
    EXPECT_EQ(FillSearchTemplate(c.Command, URLEncode(c.Text), request), c.Fills);
    if (!c.Fills) continue;
    EXPECT_EQ(request.Address, c.Address);
    EXPECT_EQ(request.FormBody, c.Body);
  }
}

TEST(WebSearchTable, ResultPagesAreFoundByTheTemplateUpToTheQuestionMark) {
  TSearchSettings table;
  table.LoadDefaults();
  TSearchSettingsItem& peer = table.AddTab();
  // The engine is put on the second list, so finding it shows that both lists are searched.
  peer.AddEngine2("Peer", "http://127.0.0.1:8080/find?q=<SEARCHTEXT>", "", false);
  struct TCase {
    const char* Url;
    const TSearchSettingsItem* Tab;
  };
  // The part of the template up to and including the question mark must begin the address, with
  // case heeded. The rows hold addresses of tabs, so the table is complete before they are built.
  const TCase cases[] = {
      {"http://127.0.0.1:8080/find?q=laser&page=2", &peer},
      {"http://127.0.0.1:8080/find?", &peer},
      {"http://127.0.0.1:8080/FIND?q=laser", nullptr},  // case matters
      {"http://127.0.0.1:8080/find", nullptr},          // no "?"
      {"https://www.google.com/search?q=x", table.GetItem(0)},
      {"https://ppubs.uspto.gov/number?patent=1", table.GetItem(0)},  // list 2 of the first tab
      {"https://www.bbc.co.uk/search?q=x", table.GetItem(1)},
  };
  for (const TCase& c : cases) EXPECT_EQ(table.FindTabForUrl(c.Url), c.Tab) << c.Url;
}

TEST(WebSearchTable, EngineEditing) {
  TSearchSettingsItem tab;
  tab.AddEngine1("a", "http://h/?q=<SEARCHTEXT>", "tip a", false);
  // The last argument makes the engine the default of its list, hence the default index 1.
  tab.AddEngine1("b", "c", "t", true);
  tab.AddEmptyEngine1();
  EXPECT_EQ(tab.List1Default, 1);
  EXPECT_EQ(tab.List1Names, (std::vector<std::string>{"a", "b", ""}));
  tab.DeleteEngine1(0);
  // An index past the end is ignored. A valid one removes name, command and tip together, which
  // keeps the three lists aligned.
  tab.DeleteEngine1(9);
  EXPECT_EQ(tab.List1Names, (std::vector<std::string>{"b", ""}));
  EXPECT_EQ(tab.List1Tips, (std::vector<std::string>{"t", ""}));
  tab.AddEmptyEngine2();
  EXPECT_EQ(tab.List2Commands.size(), 1u);
}

}  // namespace
