/*
 * Checks the stored form of a column layout and when the layout tells its listener about a change.
 * Saved packs a layout into a versioned block, and LoadColumnProps reads such text back and
 * assigns it only if it differs from the present layout. TChangeLog hooks into OnChange and
 * records the notices, so a test can tell a silent load from one that was announced.
 */
#include "core/ColumnListProps.h"

#include <gtest/gtest.h>

#include "core/VersionedRecord.h"
#include "core/records/RecordTags.h"

namespace {

std::string Saved(const TColumnListProps& layout) {
  std::string text;
  EXPECT_TRUE(SaveBlockToStr(kRecordVersion, rtColumnListProps,
                             [&](TStream& s, uint16_t v) { layout.SaveToStream(s, v); }, text));
  return text;
}

TColumnListProps TwoColumns() {
  TColumnListProps layout;
  layout.Add("Name", 120, true, 1);
  layout.Add("", 24, false, 0);
  return layout;
}

struct TChangeLog {
  std::vector<TColumnChange> Changes;
  std::vector<std::vector<std::string>> Visible;
  // The captions are copied here because the notice just points at the visible columns, which may
  // have changed by the time a test looks. The handler refers to this log, so the log has to exist
  // as long as the layout can send notices.
  void Attach(TColumnListProps& layout) {
    layout.OnChange = [this](const TColumnChange& c) {
      Changes.push_back(c);
      std::vector<std::string> captions;
      for (const auto& v : *c.VisibleColumns) captions.push_back(v.Caption);
      Visible.push_back(captions);
    };
  }
};

}  // namespace

// The record laid out byte by byte: envelope (version 120, length, check,
// tag 65), count, then caption, field index, width, visible per column.
TEST(ColumnListRecord, GoldenBytes) {
  // The length 0x22 is 34: four bytes of the envelope plus 30 of payload, made up of 4 for the
  // count, 15 for the first column and 11 for the second. The explicit 38 is needed because the
  // text holds zero bytes, and a plain conversion would stop at the first.
  const std::string expected(
      "\x78\x00\x22\x00\x00\x00\x41\x00"      // envelope
      "\x02\x00\x00\x00"                      // count
      "\x04\x00Name\x01\x00\x00\x00\x78\x00\x00\x00\x01"  // "Name", field 1, width 120, shown
      "\x00\x00\x00\x00\x00\x00\x18\x00\x00\x00\x00",     // "", field 0, width 24, hidden
      38);
  EXPECT_EQ(Saved(TwoColumns()), expected);
}

TEST(ColumnListRecord, RoundTripKeepsEverything) {
  TColumnListProps layout = TwoColumns();
  layout.Add("Rating \xE2\x98\x85", 60, true, 7);
  TColumnListProps loaded;
  TChangeLog log;
  log.Attach(loaded);
  ASSERT_TRUE(LoadBlockFromStr(Saved(layout), rtColumnListProps,
                               [&](TStream& s, uint16_t v) { loaded.LoadFromStream(s, v); }));
  EXPECT_TRUE(loaded.IsEqual(layout));
  ASSERT_EQ(loaded.Count(), 3);
  // IsEqual does not look at captions, so they need a comparison of their own.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loaded.Items(i)->Caption, layout.Items(i)->Caption);
  // One notice for the whole load, not one per column.
  ASSERT_EQ(log.Changes.size(), 1u);
  EXPECT_EQ(log.Changes[0].Reason, ccrLoaded);
  EXPECT_EQ(log.Visible[0], (std::vector<std::string>{"Name", "Rating \xE2\x98\x85"}));
}

TEST(ColumnListRecord, RefusedRecordsChangeNothing) {
  const std::string good = Saved(TwoColumns());
  std::string hugeCount = good;
  // Offset 8 is the first byte after the envelope, the low byte of the count: 127 columns instead
  // of 2.
  hugeCount[8] = '\x7f';  // count far beyond the bytes
  const std::string cases[] = {good.substr(0, good.size() - 1), hugeCount, "garbage", good.substr(0, 9)};
  for (const std::string& text : cases) {
    TColumnListProps layout;
    layout.Add("Kept", 50, true, 3);
    TChangeLog log;
    log.Attach(layout);
    EXPECT_FALSE(LoadColumnProps(text, layout));
    ASSERT_EQ(layout.Count(), 1);
    EXPECT_EQ(layout.Items(0)->Caption, "Kept");
    EXPECT_TRUE(log.Changes.empty());
  }
}

// Captions do not count for equality: an equal stored layout changes and
// announces nothing; a different one is assigned with reason 5.
TEST(ColumnListLoad, AppliesOnlyWhatDiffers) {
  TColumnListProps stored = TwoColumns();
  stored.Items(0)->Caption = "Renamed";
  const std::string text = Saved(stored);

  TColumnListProps equal = TwoColumns();
  TChangeLog quiet;
  quiet.Attach(equal);
  EXPECT_TRUE(LoadColumnProps(text, equal));
  EXPECT_TRUE(quiet.Changes.empty());
  EXPECT_EQ(equal.Items(0)->Caption, "Name");
  EXPECT_TRUE(LoadColumnProps("", equal));
  EXPECT_TRUE(quiet.Changes.empty());

  TColumnListProps different = TwoColumns();
  // One different width is enough to have the whole stored layout assigned, captions included.
  different.Items(1)->Width = 30;
  TChangeLog loud;
  loud.Attach(different);
  EXPECT_TRUE(LoadColumnProps(text, different));
  ASSERT_EQ(loud.Changes.size(), 1u);
  EXPECT_EQ(loud.Changes[0].Reason, ccrAssigned);
  EXPECT_EQ(different.Items(0)->Caption, "Renamed");
  EXPECT_EQ(different.Items(1)->Width, 24);
}

TEST(ColumnListProps, ItemsMoveAndVisibleColumns) {
  TColumnListProps layout;
  layout.Add("A", 10, true, 0);
  layout.Add("B", 20, false, 1);
  layout.Add("C", 30, true, 2);
  EXPECT_EQ(layout.Items(3), nullptr);
  EXPECT_EQ(layout.Items(-1), nullptr);
  EXPECT_EQ(layout.Items(2)->Caption, "C");

  // The column is taken out and put in at the target while the others shift. A swap would give C,
  // B, A.
  ASSERT_TRUE(layout.Move(2, 0));
  // With three columns, 3 is already past the last valid target.
  EXPECT_FALSE(layout.Move(0, 3));
  std::vector<std::string> order;
  for (int i = 0; i < layout.Count(); ++i) order.push_back(layout.Items(i)->Caption);
  EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B"}));
  const TVisibleColumns& visible = layout.VisibleColumns();
  ASSERT_EQ(visible.size(), 2u);
  EXPECT_EQ(visible[0].Caption, "C");
  // Visible entries point at the layout's own columns, so they are not to be used after those are
  // gone.
  EXPECT_EQ(visible[0].Prop, layout.Items(0));

  TChangeLog log;
  log.Attach(layout);
  layout.Changed(ccrMoved, 0, 2);
  ASSERT_EQ(log.Changes.size(), 1u);
  // The second argument of Changed arrives as Value and the third as Index.
  EXPECT_EQ(log.Changes[0].Index, 2);
  EXPECT_EQ(log.Changes[0].Value, 0);

  for (int i = 0; i < layout.Count(); ++i) layout.Items(i)->Visible = false;
  EXPECT_TRUE(layout.VisibleColumns().empty());

  TColumnListProps copy;
  copy.Assign(layout, false);
  EXPECT_TRUE(copy.IsEqual(layout));
  EXPECT_NE(copy.Items(0), layout.Items(0));  // copies, not shared columns
  layout.Clear();
  EXPECT_EQ(layout.Count(), 0);
  EXPECT_TRUE(layout.VisibleColumns().empty());
  EXPECT_FALSE(copy.IsEqual(layout));
}
