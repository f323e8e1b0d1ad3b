// Records written by older format versions decode as their version gates
// say. Fixtures are built by hand from the documented layouts; a record of
// version 113 or lower has no envelope, so its nested records stand bare in
// the payload and the reader's end must fall exactly on the next bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "RecordBytes.h"
#include "RecordSamples.h"
#include "core/ErrorRec.h"
#include "core/TimeUtils.h"
#include "core/VersionedRecord.h"

namespace {

constexpr uint32_t kSentinel = 0x5E5E5E5E;

// Reads one record of the tag from the bytes followed by the sentinel, and
// checks that the reader stopped exactly on the sentinel.
template <class Read>
testing::AssertionResult ReadLegacyWith(const std::string& record, uint16_t tag, const Read& read) {
  TMemoryStream s(record + TBytes().U32(kSentinel).Data);
  if (!LoadBlock(s, tag, read)) return testing::AssertionFailure() << "read failed " << LastErr().Code;
  if (ReadU32(s) != kSentinel) return testing::AssertionFailure() << "reader did not end on the record's end";
  return testing::AssertionSuccess();
}
template <class T>
testing::AssertionResult ReadLegacy(const std::string& record, uint16_t tag, T& into,
                                    void (T::*read)(TStream&, uint16_t) = &T::ReadFromStream) {
  return ReadLegacyWith(record, tag, [&](TStream& p, uint16_t v) { (into.*read)(p, v); });
}
// The same with a reader that takes from its caller the time standing in for
// what the layout lacks.
template <class T>
testing::AssertionResult ReadLegacyAt(const std::string& record, uint16_t tag, T& into, double now,
                                      void (T::*read)(TStream&, uint16_t, double) = &T::ReadFromStream) {
  return ReadLegacyWith(record, tag, [&](TStream& p, uint16_t v) { (into.*read)(p, v, now); });
}

// The time a test hands the readers.
constexpr double kCallersTime = 45123.5;

// The record in its full current form, for comparing two reads.
template <class R>
std::string FullBytes(const R& rec) {
  std::string out;
  SaveBlockToStr(kRecordVersion, R::Tag, [&rec](TStream& s, uint16_t v) { rec.WriteToStream(s, v); }, out);
  return out;
}

// --- users -------------------------------------------------------------------

std::string UserPayload(uint16_t v, uint32_t oldValue, int32_t personalFolder, uint16_t flags) {
  TBytes b;
  b.I32(5).Str("olduser");
  if (v < 45) b.U32(oldValue);
  b.I32(11).I32(12).I32(13).Str("settings").F64(44000.5);
  if (v >= 4) b.Str("remind").Str("again").F64(44001.0).U8(1).I32(1000).F64(44000.0);  // bare alarm settings
  if (v >= 6) b.U16(flags);
  if (v >= 7) b.Str("Old Name").Str("desc").Str("old@example.invalid");
  if (v >= 16) b.U16(3);
  if (v >= 28) b.I32(0).U8(1).U8(0);  // bare snippet settings, warning size 0
  if (v >= 43) {
    b.F32(2.5f);
  } else if (v >= 33) {
    b.I32(7);
  }
  if (v >= 35) b.I32(personalFolder);
  return b.Data;
}

TEST(UsersLegacy, OlderLayoutsConvert) {
  struct TRow {
    uint16_t Version;
    int32_t StoredPersonal;
    int32_t Personal;
    float Cost;
  } rows[] = {
      {34, 0, 13 + 3, 7.0f},   // no personal folder yet: home + 3; cost stored as an integer
      {44, 50, 50, 2.5f},      // a stored personal folder stays; cost stored as a float
      {44, 0, 13 + 3, 2.5f},   // a stored 0 also becomes home + 3
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Version);
    TEnumUser user;
    user.IdleMinutes = 99;  // older layouts have the default whatever the object held
    user.Options = 0;
    ASSERT_TRUE(ReadLegacy(LegacyRecord(row.Version, UserPayload(row.Version, 321, row.StoredPersonal, 0x20)),
                           TEnumUser::Tag, user));
    EXPECT_EQ(user.Id, 5);
    EXPECT_EQ(user.PersonalFolderId, row.Personal);
    EXPECT_EQ(user.IdleMinutes, 10);
    EXPECT_EQ(user.Options, 1u);
    EXPECT_EQ(user.RecentProjects[0], 321);  // the old value moved into the first slot
    EXPECT_EQ(user.Flags, 25);               // whatever the stored flags were
    EXPECT_EQ(user.BillingUnitCost, row.Cost);
    EXPECT_EQ(user.SnippetConfig.WarningSize, 10);  // a stored 0 reads as the default
    EXPECT_EQ(user.AlarmSettings.Period, 1000);
    EXPECT_EQ(user.Email, "old@example.invalid");
  }
}

// --- bookmarks ---------------------------------------------------------------

std::string BookmarkPayload(uint16_t v, const std::string& oldComment, int comments) {
  TBytes b;
  b.I32(9).U8(0x80).U8(0x40).Str("desc").Str("https://example.invalid/").Str("auto").Str("kw");
  b.I32(4).I32(5).I32(1).U8(50).U8(0).I32(120).I32(2).F64(44002.5).Zeros(10).Str(oldComment);
  if (v >= 9) b.F64(44003.0).U32(1).I32(6);
  if (v >= 13) b.F64(44000.25);
  if (v >= 30) b.Str("obsolete");
  if (v >= 38) b.Str("text1");
  if (v >= 61) {
    b.U32(comments);
    for (int i = 0; i < comments; ++i) {
      b.U16(0xEEEE);  // the value older comments carry first
      b.U16(static_cast<uint16_t>(i + 1)).Str("c" + std::to_string(i)).U8(2).U32(8).F64(44004.0);
    }
  }
  if (v >= 95) b.I32(15);
  if (v >= 104) b.U32(16);
  if (v >= 107) b.Str("text2");
  return b.Data;
}

TEST(BookmarksLegacy, Version60GetsExactlyOneCommentFromTheOldText) {
  for (const std::string& text : {std::string("legacy note"), std::string()}) {
    TEnumBookmark bookmark;
    bookmark.Comments.resize(3);  // refilled, not appended to
    ASSERT_TRUE(ReadLegacyAt(LegacyRecord(60, BookmarkPayload(60, text, 0)), TEnumBookmark::Tag, bookmark,
                             kCallersTime));
    ASSERT_EQ(bookmark.Comments.size(), 1u);
    const TBookmarkCommentRec& c = bookmark.Comments[0];
    EXPECT_EQ(c.Id, 1);
    EXPECT_EQ(c.Text, text);
    EXPECT_EQ(c.Flags, 0);
    EXPECT_EQ(c.UserId, 4u);  // the creator
    EXPECT_EQ(c.Time, kCallersTime);  // the layout has no time for it
    EXPECT_EQ(bookmark.Text1, "text1");
  }
}

TEST(BookmarksLegacy, CommentsBefore114CarryAnOldValueFirst) {
  TEnumBookmark bookmark;
  ASSERT_TRUE(ReadLegacy(LegacyRecord(100, BookmarkPayload(100, "", 2)), TEnumBookmark::Tag, bookmark));
  ASSERT_EQ(bookmark.Comments.size(), 2u);
  EXPECT_EQ(bookmark.Comments[1].Id, 2);
  EXPECT_EQ(bookmark.Comments[1].Text, "c1");
  EXPECT_EQ(bookmark.Comments[1].UserId, 8u);
  EXPECT_EQ(bookmark.BookmarkedBy, 15);
  EXPECT_EQ(bookmark.UserId2, 0u);  // from 104
}

// --- navigation entries ----------------------------------------------------------

std::string UrlPayload(uint16_t v) {
  TBytes b;
  b.U16(3).U16(4);
  if (v < 89) b.U16(0xAAAA).U16(0xBBBB).U16(0xCCCC);
  b.F64(44005.5).I32(30).Str("https://example.invalid/").Str("title").U8(0x40).U8(0).Str("auto");
  b.U16(1).U16(2).U16(3).U16(4).U16(5);
  if (v >= 57) b.U8(70);
  if (v >= 89) b.I32(44);
  if (v >= 114) b.U16(0x1234);
  return b.Data;
}

TEST(BookmarksLegacy, NavigationEntryIdAppearsAt89) {
  struct TRow {
    uint16_t Version;
    int32_t Id;
  } rows[] = {{88, 0}, {89, 44}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Version);
    TEnumUrl entry;
    ASSERT_TRUE(ReadLegacy(LegacyRecord(row.Version, UrlPayload(row.Version)), TEnumUrl::Tag, entry));
    EXPECT_EQ(entry.Id, row.Id);
    EXPECT_EQ(entry.Title, "title");
    EXPECT_EQ(entry.Measures[4], 5);
    EXPECT_EQ(entry.Rating, 70);
    EXPECT_EQ(entry.Spare, 0);
  }
}

// --- snapshots and the user's project state ---------------------------------------

TEST(BookmarksLegacy, Version107SnapshotListHoldsOneUntitledSnapshot) {
  std::string snapshot = TBytes().U32(1).U8(2).Str("https://example.invalid/").Data;
  TUrlSnapshots list;
  samples::Fill(list);
  ASSERT_TRUE(ReadLegacy(LegacyRecord(107, snapshot), TUrlSnapshots::Tag, list));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items[0].Title, "--Untitled--");
  ASSERT_EQ(list.Items[0].Count(), 1);
  EXPECT_EQ(list.Items[0].Entries[0].Kind, 2);
}

TEST(BookmarksLegacy, UserProjectStateSnapshotString) {
  auto payload = [](uint16_t v, const std::string& snapshots) {
    return TBytes().F64(0.5).F64(0.25).Str("resume").F64(44006.0).F64(0.125).F64(44007.0).Str(snapshots).Data;
  };
  // Empty: no snapshots, whatever the object held.
  TUserProjectBlob state;
  samples::Fill(state);
  ASSERT_TRUE(ReadLegacy(Envelope(120, TUserProjectBlob::Tag, payload(120, "")), TUserProjectBlob::Tag, state));
  EXPECT_EQ(state.Snapshots.Count(), 0);
  EXPECT_EQ(state.ResumeState, "resume");

  // Up to 113 the inner string is version-prefixed, with bare snapshots.
  std::string inner = TBytes().U32(110).U32(1).Str("named").U32(1).U8(1).Str("https://a.invalid/").Data;
  TUserProjectBlob old;
  ASSERT_TRUE(ReadLegacy(LegacyRecord(110, payload(110, inner)), TUserProjectBlob::Tag, old));
  ASSERT_EQ(old.Snapshots.Count(), 1);
  EXPECT_EQ(old.Snapshots.Items[0].Title, "named");
  EXPECT_EQ(old.Snapshots.Items[0].Entries[0].Url, "https://a.invalid/");
}

// --- projects ------------------------------------------------------------------

std::string BareCategories(uint16_t v) {
  TBytes b;
  b.U32(1).U16(1).Str("Default");
  if (v >= 73) b.U32(0).U32(0).U32(0);
  return b.U32(1).Data;
}

// The record form up to the given version; one old task entry below 59.
std::string ProjectPayload(uint16_t v, double lastModified, double modified, uint32_t oldValue) {
  TBytes b;
  b.I32(21).U8(3).I32(2).Str("Old project");
  if (v >= 14) b.I32(6);  // modifier
  b.F64(lastModified).I32(4).Str("kw").Str("desc").Str("folio").Str("billing").U8(1).U8(2);
  b.Raw(BareCategories(v));
  if (v < 59) {
    b.U32(1).Str("task");
    if (v < 10) {
      b.Str("a").Str("b");
    } else {
      b.I32(1).I32(2);
    }
    b.Str("cat").I32(3).Str("url").F64(1).F64(2).I32(4).F64(3).I32(5);
    if (v >= 3) b.I32(6).I32(7).I32(8);
    if (v >= 14) b.Str("late");
  }
  if (v >= 5) b.Raw(BareCategories(v));
  if (v >= 11) b.Str("text2");
  if (v >= 15) b.Raw(BareCategories(v));
  if (v >= 24) b.Str("template text");
  if (v >= 27) b.F64(modified);
  if (v >= 29 && v <= 87) b.U32(oldValue);
  if (v >= 35) b.U8(pfPersonal);
  if (v >= 40) b.Str("import");
  if (v >= 47) b.U32(10).U32(20).U32(30);  // bare limits status
  if (v >= 48) b.Raw(std::string(16, '\x07'));
  return b.Data;
}

TEST(ProjectsLegacy, ModifiedConversionFrom27) {
  struct TRow {
    uint16_t Version;
    double LastModified;
    int32_t Modifier;  // expected
    bool ModifiedIsNow;
    double Modified;
  } rows[] = {
      {27, 44010.5, 4, false, 44010.5},  // Modified 0: the owner and the last save
      {27, 0, 4, true, 0},               // ... or the caller's time when there is no last save
      {26, 44010.5, 6, false, 0},        // no conversion below 27
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Version);
    TEnumProject project;
    ASSERT_TRUE(ReadLegacyAt(LegacyRecord(row.Version, ProjectPayload(row.Version, row.LastModified, 0, 0)),
                             TEnumProject::Tag, project, kCallersTime));
    EXPECT_EQ(project.ModifierId, row.Modifier);
    EXPECT_EQ(project.Modified, row.ModifiedIsNow ? kCallersTime : row.Modified);
    EXPECT_EQ(project.AuthorId, 4);  // no author yet: the owner
    EXPECT_EQ(project.Categories3.Count(), 1);
    EXPECT_EQ(project.Categories.NameOf(1), "Default");
  }
}

TEST(ProjectsLegacy, OldValueBecomesTheResourceList) {
  struct TRow {
    uint32_t OldValue;
    std::string ResourceList;
  } rows[] = {{9, std::string("\x09\x00\x00\x00", 4)}, {0, std::string()}};
  for (const TRow& row : rows) {
    TEnumProject project;
    ASSERT_TRUE(ReadLegacy(LegacyRecord(50, ProjectPayload(50, 44010.5, 44011.5, row.OldValue)),
                           TEnumProject::Tag, project));
    EXPECT_EQ(project.ResourceList, row.ResourceList);
    EXPECT_EQ(project.Flags, pfPersonal);
    EXPECT_EQ(project.LimitsStatus.NavEntryCount, 30u);
    EXPECT_EQ(project.Modified, 44011.5);
    EXPECT_EQ(project.ModifierId, 6);
  }
}

TEST(ProjectsLegacy, TableBlobBefore59ReadsAndDropsTheOldTaskList) {
  // Blob head: Kind, ParentId, OwnerId, ModifierId, Name, Keywords,
  // Description, FolioRef, BillingRef, Categories, Extra2; an empty old task
  // list; then the record form's tail.
  uint16_t v = 50;
  TBytes b;
  b.U8(3).I32(2).I32(4).I32(6).Str("blob project").Str("kw").Str("desc").Str("f").Str("b");
  b.Raw(BareCategories(v)).U8(2).U32(0);
  b.Raw(BareCategories(v)).Str("text2").Raw(BareCategories(v)).Str("tt").F64(44011.5).U32(0);
  b.U8(0).Str("import").U32(1).U32(2).U32(3).Raw(std::string(16, '\x01'));
  TEnumProject project;
  ASSERT_TRUE(ReadLegacy(LegacyRecord(v, b.Data), TEnumProject::Tag, project, &TEnumProject::ReadTableBlob));
  EXPECT_EQ(project.Name, "blob project");
  EXPECT_EQ(project.OwnerId, 4);
  EXPECT_EQ(project.TemplateText, "tt");
}

// --- connection records --------------------------------------------------------

TEST(ConnInfoLegacy, ServerConfigOfVersion33HasNoLimits) {
  std::string payload = TBytes().Str("srv").Str("smtp").U8(2).U8(1).Raw(std::string(16, '\x05')).Data;
  TServerConfig config;
  ASSERT_TRUE(ReadLegacy(LegacyRecord(33, payload), TServerConfig::Tag, config));
  EXPECT_EQ(config.ServerName, "srv");
  EXPECT_EQ(config.CurrencySymbol, "");
  EXPECT_EQ(config.BillingUnitMinutes, 0u);
  EXPECT_EQ(config.BillingDecimals, 0u);
  EXPECT_EQ(config.Limits.LimitsOn, 0);
  EXPECT_EQ(config.NavHistoryLimit(), 10000u);
  EXPECT_EQ(config.ResourcesLimit(), 10000000u);
  EXPECT_EQ(config.SnippetsLimit(), 5000000u);
}

TEST(ConnInfoLegacy, ConnectionOfVersion64HasNoTrafficOrClientFields) {
  std::string payload = TBytes().U32(77).U16(3).U16(2).U16(7).F64(44012.5).U16(0x11).Data;
  TEnumConnection connection;
  ASSERT_TRUE(ReadLegacy(LegacyRecord(64, payload), TEnumConnection::Tag, connection));
  EXPECT_EQ(connection.Session, 77u);
  EXPECT_EQ(connection.StatusFlags, 0x11);
  EXPECT_EQ(connection.Traffic1, 0u);
  EXPECT_EQ(connection.Traffic2, 0u);
  EXPECT_EQ(connection.ClientTime, 0);
  EXPECT_EQ(connection.ClientBuild, 0u);
}

TEST(ConnInfoLegacy, ServerLimitsBlockKeepsItsLayout) {
  // 16 bytes from version 47: on-switch, three bytes of alignment, three u32.
  TServerConfig config;
  samples::Fill(config);
  std::string bytes;
  ASSERT_TRUE(SaveBlockToStr(120, TServerConfig::Tag,
                             [&](TStream& s, uint16_t v) { config.WriteToStream(s, v); }, bytes));
  std::string expected = TBytes().U8(1).Zeros(3).U32(500).U32(123456).U32(654321).U16(5423).Data;
  EXPECT_NE(bytes.find(expected), std::string::npos);
}

// --- readers without a clock ---------------------------------------------------

// The times a layout lacks come from the reader's caller (or the list's
// clock): the same bytes read twice give equal records, and the caller's time
// is what gets stamped; without a time the reader stamps 0.
TEST(ReadersWithoutClock, TheSameBytesGiveTheSameRecordStampedWithTheCallersTime) {
  const std::string bookmark60 = LegacyRecord(60, BookmarkPayload(60, "legacy note", 0));
  const std::string project27 = LegacyRecord(27, ProjectPayload(27, 0, 0, 0));
  TEnumBookmark withoutCreation;
  withoutCreation.Url = "https://example.invalid/";
  std::string blob;
  ASSERT_TRUE(SaveBlockToStr(120, TEnumBookmark::Tag,
                             [&](TStream& s, uint16_t v) { withoutCreation.WriteTableBlob(s, v); }, blob));

  struct TRow {
    const char* Name;
    std::function<testing::AssertionResult(double now, double& stamped, std::string& bytes)> Read;
  } rows[] = {
      {"bookmark of layout 60: its comment",
       [&](double now, double& stamped, std::string& bytes) {
         TEnumBookmark b;
         auto ok = ReadLegacyAt(bookmark60, TEnumBookmark::Tag, b, now);
         stamped = b.Comments.empty() ? -1 : b.Comments[0].Time;
         bytes = FullBytes(b);
         return ok;
       }},
      {"bookmark table blob without a creation time",
       [&](double now, double& stamped, std::string& bytes) {
         TEnumBookmark b;
         const bool ok = LoadBlockFromStr(blob, TEnumBookmark::Tag,
                                          [&](TStream& s, uint16_t v) { b.ReadTableBlob(s, v, now); });
         stamped = b.CreatedTime;
         bytes = FullBytes(b);
         return ok ? testing::AssertionSuccess() : testing::AssertionFailure();
       }},
      {"project of layout 27 without a modification or a last save",
       [&](double now, double& stamped, std::string& bytes) {
         TEnumProject p;
         auto ok = ReadLegacyAt(project27, TEnumProject::Tag, p, now);
         stamped = p.Modified;
         bytes = FullBytes(p);
         return ok;
       }},
      {"bookmark list of layout 60 read with the list's clock",
       [&](double now, double& stamped, std::string& bytes) {
         TEnumBookmarks list;
         list.Clock = [now] { return now; };
         TMemoryStream s(TBytes().U32(0).U32(1).Raw(BookmarkPayload(60, "x", 0)).Data);  // the bare list of layout 60
         const bool ok = list.LoadFromStream(s, 60) && list.Count() == 1;
         stamped = ok ? list.Items()[0]->Comments.at(0).Time : -1;
         bytes = ok ? FullBytes(*list.Items()[0]) : std::string();
         return ok ? testing::AssertionSuccess() : testing::AssertionFailure();
       }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    double first = 0, second = 0, unstamped = 0;
    std::string firstBytes, secondBytes, unstampedBytes;
    ASSERT_TRUE(row.Read(kCallersTime, first, firstBytes));
    ASSERT_TRUE(row.Read(kCallersTime, second, secondBytes));
    EXPECT_EQ(first, kCallersTime);
    EXPECT_EQ(firstBytes, secondBytes);
    ASSERT_TRUE(row.Read(0, unstamped, unstampedBytes));
    EXPECT_EQ(unstamped, 0);
  }
}

}  // namespace
