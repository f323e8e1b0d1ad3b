// What each general field of a resource record reads as, on a record filled
// field by field, and after the record has been written and read back at
// the record versions that know the fields and at one that does not.
#include <gtest/gtest.h>

#include <string>

#include "core/Streams.h"
#include "core/records/ResourceFields.h"
#include "RecordSamples.h"

namespace {

TEnumResource ReadBack(const TEnumResource& r, uint16_t version) {
  TMemoryStream s;
  r.WriteToStream(s, version);
  s.SetPosition(0);
  TEnumResource back;
  back.ReadFromStream(s, version);
  return back;
}

}  // namespace

TEST(ResourceFields, EachReadingNamesItsOwnField) {
  TEnumResource r;
  samples::Fill(r);
  EXPECT_EQ(StoredFileName(r), "report1.doc");
  EXPECT_EQ(AddedFileName(r), "t3");
  EXPECT_EQ(ResourceFileName(r), "t3") << "users see the name it was added under";
  EXPECT_EQ(ResourceIconBytes(r), "t4");
  EXPECT_EQ(ResourceSourceUrl(r), "t7");
  EXPECT_EQ(ResourceThumbnail(r), "t8");
  EXPECT_EQ(SourceResourceId(r), 55);
  EXPECT_EQ(SourceProjectId(r), 66);
  EXPECT_EQ(ContentSize(r), 4096 - 107);

  // Each setter changes its own field and nothing else.
  TEnumResource w;
  SetStoredFileName(w, "res1ABCDEF.dat");
  SetAddedFileName(w, "notes.txt");
  SetResourceIconBytes(w, "\x89PNG");
  SetResourceSourceUrl(w, "http://127.0.0.1/page");
  SetResourceThumbnail(w, "\xFF\xD8");
  SetSource(w, 7, 9);
  EXPECT_EQ(w.FileName, "res1ABCDEF.dat");
  EXPECT_EQ(w.Text3, "notes.txt");
  EXPECT_EQ(w.Text4, "\x89PNG");
  EXPECT_EQ(w.Text7, "http://127.0.0.1/page");
  EXPECT_EQ(w.Text8, "\xFF\xD8");
  EXPECT_EQ(w.Value6, 7u);
  EXPECT_EQ(w.Value5, 9u);
  EXPECT_TRUE(w.Text5.empty() && w.Text6.empty() && w.Text9.empty() && w.TypeText.empty());
}

TEST(ResourceFields, TheShownNameFallsBackToTheStoredOne) {
  struct TCase {
    const char* Added;
    const char* Stored;
    const char* Shown;
  };
  const TCase cases[] = {{"report.doc", "res1.dat", "report.doc"}, {"", "res1.dat", "res1.dat"}, {"", "", ""}};
  for (const TCase& c : cases) {
    TEnumResource r;
    SetAddedFileName(r, c.Added);
    SetStoredFileName(r, c.Stored);
    EXPECT_EQ(ResourceFileName(r), c.Shown) << c.Added << "|" << c.Stored;
  }
  // Size counts the file header, which is no content.
  for (const auto& [size, content] : {std::pair{0, 0}, std::pair{107, 0}, std::pair{108, 1}, std::pair{-5, 0}}) {
    TEnumResource r;
    r.Size = size;
    EXPECT_EQ(ContentSize(r), content) << size;
  }
}

TEST(ResourceFields, ReadingsSurviveTheRecordsVersions) {
  TEnumResource r;
  samples::Fill(r);
  SetResourceSourceUrl(r, "http://127.0.0.1/source");
  SetResourceThumbnail(r, std::string("\xFF\xD8\x00\x01", 4));
  for (uint16_t version : {uint16_t(114), uint16_t(120)}) {
    const TEnumResource back = ReadBack(r, version);
    EXPECT_EQ(AddedFileName(back), "t3") << version;
    EXPECT_EQ(ResourceIconBytes(back), "t4") << version;
    EXPECT_EQ(ResourceSourceUrl(back), "http://127.0.0.1/source") << version;
    EXPECT_EQ(ResourceThumbnail(back), std::string("\xFF\xD8\x00\x01", 4)) << version;
  }
  // A record from before the source and thumbnail fields has neither.
  const TEnumResource old = ReadBack(r, 113);
  EXPECT_EQ(AddedFileName(old), "t3");
  EXPECT_EQ(ResourceIconBytes(old), "t4");
  EXPECT_TRUE(ResourceSourceUrl(old).empty());
  EXPECT_TRUE(ResourceThumbnail(old).empty());
}
