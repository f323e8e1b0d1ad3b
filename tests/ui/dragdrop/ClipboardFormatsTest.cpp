// Registered format numbers and the format enumerator.
#include <gtest/gtest.h>

#include <set>

#include "ui/dragdrop/ClipboardFormats.h"

// Checks that registered format names keep one number each and that the enumerator hands out its
// list from a moving position. ClipFormats() supplies the numbers; registering one of its names
// again must give the same number, and ClipboardFormatName turns a number back into its name.
// MakeFormatEtc builds the entries that the enumerator test walks with Next, Skip, Reset and
// Clone, where the position left by one call decides what the next one gives.
TEST(ClipboardFormats, NamesKeepTheirNumbersForTheProcess) {
  const TClipFormats& f = ClipFormats();
  const uint16_t all[] = {f.Html,       f.Rfc822,      f.Url,          f.ObjectDescriptor,   f.FileContents,
                          f.Rtf,        f.RtfWithoutObjects, f.RichEditObjects, f.FileGroupDescriptor, f.FileNameMap,
                          f.FileNameMapW, f.ShellIdList, f.PreferredDropEffect, f.Bookmarks, f.ZtwUrls};
  std::set<uint16_t> distinct;
  for (uint16_t format : all) {
    // Registered formats start at 0xC000; a lower number could clash with a predefined one such as
    // CF_TEXT, which is 1.
    EXPECT_GE(format, 0xC000);
    distinct.insert(format);
  }
  EXPECT_EQ(distinct.size(), std::size(all));
  EXPECT_EQ(RegisterClipboardFormat("HTML Format"), f.Html);
  EXPECT_EQ(RegisterClipboardFormat("html format"), f.Html);  // names compare without case
  EXPECT_EQ(ClipboardFormatName(f.Rfc822), "Internet Message (rfc822/rfc1522)");
  EXPECT_EQ(ClipboardFormatName(f.Bookmarks), "Corvallumen Browser Bookmarks");

  const uint16_t fresh = RegisterClipboardFormat("Some Other Program's Format");
  EXPECT_EQ(distinct.count(fresh), 0u);
  EXPECT_EQ(RegisterClipboardFormat("Some Other Program's Format"), fresh);
  EXPECT_EQ(RegisterClipboardFormat(""), 0);
  EXPECT_EQ(ClipboardFormatName(CF_TEXT), "");
  EXPECT_EQ(ClipboardFormatName(0xFFFF), "");
}

TEST(ClipboardFormats, FormatEtcAsksForContentInGlobalMemory) {
  EXPECT_EQ(MakeFormatEtc(CF_TEXT), (TFormatEtc{1, 1, -1, 1}));
}

TEST(TEnumFormatEtc, NextSkipResetAndClone) {
  TEnumFormatEtc e({MakeFormatEtc(1), MakeFormatEtc(15), MakeFormatEtc(0xC001)});
  std::vector<TFormatEtc> out;
  uint32_t fetched = 99;
  EXPECT_EQ(e.Next(2, out, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].Format, 15);

  std::unique_ptr<TEnumFormatEtc> clone = e.Clone();  // at the same position, with its own copy
  // One of three entries is left, so asking for two gives that one and S_FALSE.
  EXPECT_EQ(e.Next(2, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(out.at(0).Format, 0xC001);
  EXPECT_EQ(e.Next(1, out, nullptr), S_FALSE);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(clone->Next(1, out, &fetched), S_OK);
  EXPECT_EQ(out.at(0).Format, 0xC001);

  EXPECT_EQ(e.Reset(), S_OK);
  EXPECT_EQ(e.Skip(2), S_OK);
  EXPECT_EQ(e.Skip(2), S_FALSE);  // one remained: now at the end
  EXPECT_EQ(e.Next(1, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  // Zero entries asked and zero given counts as success, even at the end.
  EXPECT_EQ(e.Next(0, out, &fetched), S_OK);
}
