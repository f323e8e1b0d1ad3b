/*
 * Checks how search settings split their text into words, report invalid input, and load from
 * older and current records. The first tests set fields of a TSearchBlob in memory and ask it for
 * words, messages and texts. The version test builds its input by hand: Head supplies the shared
 * start of the payload, a tail per version follows, and the whole is wrapped before LoadFromStr
 * parses it. The last test uses the blob's own save and load, then damages the saved text.
 */
#include <gtest/gtest.h>

#include "RecordBytes.h"
#include "core/VersionedRecord.h"
#include "core/records/SearchBlob.h"

namespace {

TEST(SearchSettings, SearchWordsSplitAtSpacesOnly) {
  TSearchBlob search;
  // The tab stays inside a word, and runs of spaces yield no empty words. Words come back in upper
  // case.
  search.SearchText = "   laser\tdiode   wafer  ";
  search.MatchMode = mmAnyWord;
  EXPECT_EQ(search.GetSearchWords(), (std::vector<std::string>{"LASER\tDIODE", "WAFER"}));
  search.MatchMode = mmExactPhrase;
  // An exact phrase is one word with its outer spaces kept.
  EXPECT_EQ(search.GetSearchWords(), (std::vector<std::string>{"   LASER\tDIODE   WAFER  "}));
  search.SearchText = "  ";
  search.MatchMode = mmAllWords;
  EXPECT_TRUE(search.GetSearchWords().empty());
  // Upper-casing must reach beyond ASCII: ö becomes Ö, while ß stays as it is.
  search.SearchText = "größe";
  EXPECT_EQ(search.GetSearchWords(), (std::vector<std::string>{"GRÖßE"}));
}

TEST(SearchSettings, ValidateGivesTheFirstFailingCheck) {
  struct TCase {
    const char* Why;
    void (*Change)(TSearchBlob&);
    const char* Message;
  };
  // A tab counts as blank here although it does not split words. Match modes run from 0 to 2, so 3
  // is the first value refused.
  const TCase cases[] = {
      {"new settings with a word", [](TSearchBlob&) {}, ""},
      {"blank words", [](TSearchBlob& b) { b.SearchText = " \t "; }, "Specify one or more search words"},
      {"the prompt", [](TSearchBlob& b) { b.SearchText = " < type search word(s) > "; },
       "Specify one or more search words"},
      {"nothing to search",
       [](TSearchBlob& b) {
         b.OptionSwitch = b.Switch3 = b.Switch4 = b.Switch5 = b.Switch8 = b.LocalDrives = b.NetworkDrives = 0;
       },
       "Select bookmark fields or drives to search"},
      {"network drives alone suffice",
       [](TSearchBlob& b) {
         b.Switch3 = b.Switch4 = b.Switch5 = b.Switch8 = b.LocalDrives = 0;
         b.NetworkDrives = 1;
       },
       ""},
      {"selected users without users", [](TSearchBlob& b) { b.ProjectScope = psSelectedUsers; },
       "Select users to search"},
      {"selected users with one",
       [](TSearchBlob& b) {
         b.ProjectScope = psSelectedUsers;
         b.UserIds = {3};
       },
       ""},
      {"match mode out of range", [](TSearchBlob& b) { b.MatchMode = 3; }, "Select a search match criteria"},
      {"words checked first",
       [](TSearchBlob& b) {
         // Two faults at once: the message about words must win over the one about mode 9.
         b.SearchText.clear();
         b.MatchMode = 9;
       },
       "Specify one or more search words"},
  };
  for (const auto& c : cases) {
    TSearchBlob search;
    search.SearchText = "laser";
    // Starts from fresh settings with one word, so the case's change alone decides the message.
    c.Change(search);
    EXPECT_EQ(search.Validate(), c.Message) << c.Why;
  }
}

TEST(SearchSettings, MatchModeTexts) {
  TSearchBlob search;
  const char* texts[] = {"match Any Word", "match All Words", "match Exact Phrase", ""};
  // Mode 3 lies one past the last text and gives an empty one.
  for (uint8_t mode = 0; mode < 4; ++mode) {
    search.MatchMode = mode;
    EXPECT_EQ(search.MatchModeText(), texts[mode]);
  }
  search.UserIds = {5, 9};
  EXPECT_EQ(search.IndexOfUser(9), 1);
  EXPECT_EQ(search.IndexOfUser(4), -1);
  search.ClearUsers();
  EXPECT_EQ(search.IndexOfUser(9), -1);
}

// The fields up to LocalDrives and NetworkDrives, as every version wrote them.
TBytes Head() {
  // The U32 is the number of users and the I32 after it the single user id, 6.
  return TBytes().Str("old words").U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(1).U8(1).U8(3).U32(1).I32(6).U8(0).U8(1);
}

TEST(SearchSettings, OlderRecordsKeepTheConstructorsValues) {
  struct TCase {
    uint16_t Version;
    std::string Tail;  // what that version wrote after NetworkDrives
    uint8_t Switch8, Snippets, MatchMode;
  };
  // Tails grow with the version: none at 49, Switch8 at 66, four bytes at 102, the match mode as
  // fifth at 103. In the 114 row the third byte is the zero one, which places SearchSnippets
  // there.
  const TCase cases[] = {
      {49, "", 1, 1, mmAllWords},
      {66, TBytes().U8(0).Data, 0, 1, mmAllWords},
      {102, TBytes().U8(0).U8(0).U8(0).U8(0).Data, 0, 0, mmAllWords},
      {103, TBytes().U8(0).U8(0).U8(0).U8(0).U8(mmAnyWord).Data, 0, 0, mmAnyWord},
      {114, TBytes().U8(1).U8(1).U8(0).U8(1).U8(mmExactPhrase).Data, 1, 0, mmExactPhrase},
  };
  for (const auto& c : cases) {
    std::string payload = Head().Data + c.Tail;
    // The version decides the wrapping; the payload is built the same way for both.
    std::string rec = c.Version <= kLastLegacyVersion ? LegacyRecord(c.Version, payload)
                                                      : Envelope(c.Version, rtSearchBlob, payload);
    TSearchBlob search;
    ASSERT_TRUE(search.LoadFromStr(rec)) << c.Version;
    EXPECT_EQ(search.SearchText, "old words");
    EXPECT_EQ(search.OptionSwitch, 1);
    EXPECT_EQ(search.ProjectScope, psOpenProject);
    EXPECT_EQ(search.UserIds, (std::vector<int32_t>{6}));
    EXPECT_EQ(search.Switch8, c.Switch8) << c.Version;
    EXPECT_EQ(search.SearchSnippets, c.Snippets) << c.Version;
    EXPECT_EQ(search.MatchMode, c.MatchMode) << c.Version;
  }
}

TEST(SearchSettings, StringFormRoundTripsAndRefusesDamage) {
  TSearchBlob search;
  search.SearchText = "laser";
  search.UserIds = {1, 2, 3};
  std::string text;
  ASSERT_TRUE(search.SaveToStr(text));
  TSearchBlob back;
  ASSERT_TRUE(back.LoadFromStr(text));
  EXPECT_EQ(back, search);
  std::string forged = text;
  // Skips 8 bytes before the payload, the 2-byte text length, the 5 letters of "laser" and 9
  // single-byte fields, which gives index 24. The count then claims far more than the three ids
  // present.
  forged[8 + 2 + 5 + 9] = '\x7f';  // the user count
  EXPECT_FALSE(back.LoadFromStr(forged));
  // Older versions may end early, but a current record short of one byte must be refused.
  EXPECT_FALSE(back.LoadFromStr(text.substr(0, text.size() - 1)));
}

}  // namespace
