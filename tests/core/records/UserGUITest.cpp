/*
 * Exercises a user's stored interface settings: how records of several versions are read, which
 * setters mark a change, and how the settings are copied. Old records are built byte by byte, with
 * History supplying the part they share and each test adding what its version wrote after it.
 * Modified ties the tests together, as real changes set it while loading and Assign leave it
 * clear.
 */
#include <gtest/gtest.h>

#include "RecordBytes.h"
#include "core/VersionedRecord.h"
#include "core/records/UserGUI.h"

namespace {

// The history settings as a writer of version v stored them (no gated items
// beyond what that version knew).
TBytes History(uint16_t v) {
  TBytes b;
  b.U8(1).I32(10).I32(20).I32(30).I32(40).I32(5).I32(6).I32(1);
  for (int view = 0; view < 2; ++view) {
    b.I32(view).I32(2).Str("ann").I32(3).Zeros(8);
    // The gates add up: a version above 15 stores the font size of a view, one above 17 also the
    // single byte before it, and one above 62 the last byte of the block.
    if (v > 17) b.U8(4);
    if (v > 15) b.I32(12);
  }
  b.I32(7).Zeros(8);
  if (v > 17) b.U8(1).I32(99);
  if (v > 62) b.U8(1);
  return b;
}

// Version 18 ends with the history, so the texts and the font size keep their defaults, and the
// flag that needs a version above 62 stays 0.
TEST(UserGUI, Version18LeavesTextZeroAndTheFontSize) {
  TUserGUI gui;
  std::string rec = LegacyRecord(18, TBytes().Zeros(8).Raw(History(18).Data).Data);
  ASSERT_TRUE(LoadBlockFromStr(rec, rtUserGUI, [&](TStream& s, uint16_t v) { gui.ReadFromStream(s, v); }));
  EXPECT_EQ(gui.GetText(0), "");
  EXPECT_EQ(gui.FontSize(), 1);
  EXPECT_EQ(gui.HistoryConfig().Bounds[2], 30);
  EXPECT_EQ(gui.HistoryConfig().Views[1].FontSize, 12);
  EXPECT_EQ(gui.HistoryConfig().UrlValue, 99);
  EXPECT_EQ(gui.HistoryConfig().BasePanelHidden, 0);
  EXPECT_FALSE(gui.Modified);
}

TEST(UserGUI, EachVersionReadsWhatItWrote) {
  struct TCase {
    uint16_t Version;
    std::string Items;  // what that version wrote after the history
    int Texts;          // texts 0..Texts-1 carried
    uint8_t Font;
  };
  TBytes v38 = TBytes().Str("t0").U8(1);
  for (int i = 1; i <= 8; ++i) v38.Str("t" + std::to_string(i));
  // The 3 is the font size expected below; the ninth text follows one byte later, which makes ten
  // texts in all.
  v38.U8(3).U8(5).Str("t9").U8(4).F64(6.5).F64(7.5);
  const TCase cases[] = {
      {19, TBytes().Str("t0").Data, 1, 1},
      {38, v38.Data, 10, 3},
  };
  for (const auto& c : cases) {
    TUserGUI gui;
    // Two values from before the load with different fates: the security settings are emptied
    // because the record has none, while text 12 is kept.
    gui.SetSecuritySettings("from before");
    gui.SetText(12, "kept");
    std::string payload = TBytes().Zeros(8).Raw(History(c.Version).Data).Raw(c.Items).Data;
    ASSERT_TRUE(LoadBlockFromStr(LegacyRecord(c.Version, payload), rtUserGUI,
                                 [&](TStream& s, uint16_t v) { gui.ReadFromStream(s, v); }))
        << c.Version;
    for (int i = 0; i < c.Texts; ++i) EXPECT_EQ(gui.GetText(i), "t" + std::to_string(i)) << c.Version;
    EXPECT_EQ(gui.GetText(12), "kept");
    EXPECT_EQ(gui.FontSize(), c.Font);
    EXPECT_EQ(gui.SecuritySettings(), "") << c.Version;  // older records have none
    EXPECT_FALSE(gui.Modified);
  }
}

// Texts have the indexes 0 to 13 and view flags 0 to 9. A call outside these ranges is ignored,
// and storing the value already there, defaults included, marks nothing. Text comparison heeds
// case, so Cols after cols is a change.
TEST(UserGUI, SettersMarkOnlyRealChanges) {
  TUserGUI gui;
  gui.SetText(3, "cols");
  EXPECT_TRUE(gui.Modified);
  gui.Modified = false;
  gui.SetText(3, "cols");
  gui.SetText(14, "ignored");
  gui.SetText(-1, "ignored");
  gui.SetViewFlag(10, 1);
  gui.SetFontSize(1);
  gui.SetHistoryConfig(THistoryConfig{});
  EXPECT_FALSE(gui.Modified);
  EXPECT_EQ(gui.GetText(14), "");
  gui.SetText(3, "Cols");
  EXPECT_TRUE(gui.Modified);
  gui.Modified = false;
  gui.SetSecuritySettings("");  // always marks
  EXPECT_TRUE(gui.Modified);
  gui.Modified = false;
  gui.SetViewFlag(9, 2);
  EXPECT_TRUE(gui.Modified);
  EXPECT_EQ(gui.GetViewFlag(9), 2);
}

TEST(UserGUI, AssignCopiesAndEndsUnmodified) {
  TUserGUI source;
  source.SetText(0, "a");
  source.SetText(13, "n");
  source.SetViewFlag(2, 7);
  source.SetValueC(1.5);
  source.SetSecuritySettings("sec");
  TUserGUI gui;
  gui.Assign(source);
  EXPECT_FALSE(gui.Modified);
  EXPECT_TRUE(gui.SameContent(source));
  gui.Clear();
  EXPECT_EQ(gui.GetText(13), "n");  // Clear resets only the font size and the flag
}

TEST(UserGUI, HideFlagAlone) {
  TUserGUI gui;
  gui.SetHidden(1);
  TMemoryStream s;
  gui.WriteHideFlag(s);
  EXPECT_EQ(s.Data(), std::string("\x01", 1));
  TUserGUI back;
  s.SetPosition(0);
  // Version 19 has no such flag, so nothing is read and the position stays at 0; the call for
  // version 20 then finds the byte.
  back.ReadHideFlag(s, 19);
  EXPECT_EQ(back.Hidden(), 0);
  back.ReadHideFlag(s, 20);
  EXPECT_EQ(back.Hidden(), 1);
}

}  // namespace
