// Every record type and form written at version 120 reads back equal, field
// by field; the only differences are the fields a form leaves out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RecordSamples.h"
#include "core/ErrorRec.h"
#include "core/VersionedRecord.h"

namespace {

// Pairs a form's label with a check that runs later. The check hides the record type, so forms of
// many types can stand in one vector although Case is a template.
struct TRoundTrip {
  std::string Name;
  std::function<testing::AssertionResult()> Run;
};

// Writes a filled record with `write`, reads it into a fresh object with
// `read`, and compares with a filled record from which `omit` removed what
// the form does not carry. The reader must consume the payload exactly.
template <class T>
TRoundTrip Case(std::string name, uint16_t tag, std::function<void(T&)> fill,
                std::function<void(const T&, TStream&, uint16_t)> write, std::function<void(T&, TStream&, uint16_t)> read,
                std::function<void(T&)> omit = {}) {
  // Captures by copy, because the check runs after Case has returned and its parameters are gone.
  return {name, [=]() -> testing::AssertionResult {
            T original;
            fill(original);
            std::string bytes;
            // The writer callback returns nothing, so a failed write shows only in the result of
            // SaveBlockToStr. The tag given here must be the one given to LoadBlockFromStr below.
            if (!SaveBlockToStr(kRecordVersion, tag, [&](TStream& s, uint16_t v) { write(original, s, v); }, bytes))
              return testing::AssertionFailure() << name << ": write failed " << LastErr().Code;
            T back;
            // Starts at -1 so that a load which reports success without ever calling the reader
            // still fails the check for unread bytes.
            int64_t left = -1;
            if (!LoadBlockFromStr(bytes, tag, [&](TStream& s, uint16_t v) {
                  read(back, s, v);
                  // Measured inside the callback, right after the read, because the stream is at
                  // hand only there. A reader that stopped before a last 4-byte field would leave
                  // 4 here.
                  left = s.Remaining();
                }))
              return testing::AssertionFailure() << name << ": read failed " << LastErr().Code;
            if (left != 0) return testing::AssertionFailure() << name << ": " << left << " bytes left unread";
            // Filled a second time rather than kept from the original, so the fill must give the
            // same values on every call.
            T expected;
            fill(expected);
            // An empty `omit` means the form carries every field. It has to be tested first, since
            // calling an empty std::function throws.
            if (omit) omit(expected);
            // The verdict rests on the type's operator==. A field added to a record has to be
            // added there as well, or its loss goes unnoticed here.
            if (!(back == expected)) return testing::AssertionFailure() << name << ": differs after reading";
            return testing::AssertionSuccess();
          }};
}

// The record form of a type with WriteToStream / ReadFromStream.
template <class T>
TRoundTrip RecordForm(std::string name, std::function<void(T&)> omit = {}) {
  // T is spelled out because Case cannot deduce it from lambdas. The type must offer a Tag and
  // both stream methods under these names; other types call Case directly.
  return Case<T>(name, T::Tag, [](T& r) { samples::Fill(r); },
                 [](const T& r, TStream& s, uint16_t v) { r.WriteToStream(s, v); },
                 [](T& r, TStream& s, uint16_t v) { r.ReadFromStream(s, v); }, omit);
}

// The table-blob form.
template <class T>
TRoundTrip BlobForm(std::string name, std::function<void(T&)> omit) {
  // Framed with the same tag as the record form, so the tag does not tell the two apart and the
  // reader must know which one it is given. Here `omit` has no default, so a blob row has to say
  // what is left out.
  return Case<T>(name + " (table blob)", T::Tag, [](T& r) { samples::Fill(r); },
                 [](const T& r, TStream& s, uint16_t v) { r.WriteTableBlob(s, v); },
                 [](T& r, TStream& s, uint16_t v) { r.ReadTableBlob(s, v); }, omit);
}

// A form is tested once it has a row here. The values an `omit` sets must be those a fresh object
// still holds after the read, because the reader leaves fields it does not find untouched.
std::vector<TRoundTrip> AllRecordForms() {
  return {
      Case<TRPCClientInfo>("TRPCClientInfo", rtServerInfo, [](TRPCClientInfo& r) { samples::Fill(r); },
                           [](const TRPCClientInfo& r, TStream& s, uint16_t v) { r.WriteToStream(s, v); },
                           [](TRPCClientInfo& r, TStream& s, uint16_t v) { r.ReadFromStream(s, v); }),
      Case<TRPCServerInfo>("TRPCServerInfo", TRPCServerInfo::Tag, [](TRPCServerInfo& r) { samples::Fill(r); },
                           [](const TRPCServerInfo& r, TStream& s, uint16_t v) { r.WriteToStream(s, v); },
                           [](TRPCServerInfo& r, TStream& s, uint16_t v) { r.ReadFromStream(s, v); }),
      RecordForm<TServerConfig>("TServerConfig"),
      RecordForm<TEnumConnection>("TEnumConnection"),
      RecordForm<TBookmarkCommentRec>("TBookmarkCommentRec"),
      RecordForm<TEnumBookmark>("TEnumBookmark"),
      BlobForm<TEnumBookmark>("TEnumBookmark",
                              [](TEnumBookmark& r) {
                                // The blob carries neither the id, the address nor the time of
                                // change, so whoever reads one has to supply them from elsewhere.
                                r.Id = 0;
                                r.Url.clear();
                                r.LastModified = 0;
                              }),
      RecordForm<TEnumUrl>("TEnumUrl"),
      BlobForm<TEnumUrl>("TEnumUrl",
                         [](TEnumUrl& r) {
                           r.UserId = 0;
                           r.SessionNo = 0;
                           r.Id = 0;
                         }),
      RecordForm<TUrlSnapshot>("TUrlSnapshot"),
      RecordForm<TUrlSnapshots>("TUrlSnapshots"),
      RecordForm<TUserProjectBlob>("TUserProjectBlob"),
      RecordForm<TUserProjectStatsBlob>("TUserProjectStatsBlob"),
      RecordForm<TEnumResource>("TEnumResource"),
      BlobForm<TEnumResource>("TEnumResource",
                              [](TEnumResource& r) {
                                r.Id = 0;
                                r.Modified = 0;
                              }),
      RecordForm<TResourceClone>("TResourceClone"),
      RecordForm<TEnumSnippet>("TEnumSnippet"),
      BlobForm<TEnumSnippet>("TEnumSnippet",
                             [](TEnumSnippet& r) {
                               r.Id = 0;
                               r.Modified = 0;
                               r.ProjectId = 0;
                             }),
      RecordForm<TEnumTourSite>("TEnumTourSite"),
      RecordForm<TEnumTour>("TEnumTour"),
      BlobForm<TEnumTour>("TEnumTour", [](TEnumTour& r) { r.Id = 0; }),
      Case<TEnumTour>("TEnumTour (header)", TEnumTour::HeaderTag, [](TEnumTour& r) { samples::Fill(r); },
                      [](const TEnumTour& r, TStream& s, uint16_t v) { r.WriteHeader(s, v); },
                      [](TEnumTour& r, TStream& s, uint16_t v) { r.ReadHeader(s, v); },
                      [](TEnumTour& r) {
                        // SiteCount is reset together with Sites: after ReadHeader alone the fresh
                        // tour has no sites and a count of 0.
                        r.Counter = 0;
                        r.Sites.clear();
                        r.SiteCount = 0;
                      }),
      Case<TEnumTour>("TEnumTour (sites)", TEnumTour::SitesTag, [](TEnumTour& r) { samples::Fill(r); },
                      [](const TEnumTour& r, TStream& s, uint16_t v) { r.WriteSites(s, v); },
                      [](TEnumTour& r, TStream& s, uint16_t v) { r.ReadSites(s, v); },
                      [](TEnumTour& r) {
                        // The counterpart of the header row: everything but the sites must be at
                        // its default. Copying the header of a default-built tour over r does this
                        // without naming the fields, so new header fields are covered once
                        // AssignHeader copies them.
                        TEnumTour header;
                        r.AssignHeader(header);
                      }),
      RecordForm<TAlarmSettingsDB>("TAlarmSettingsDB"),
      Case<TSnippetConfig>("TSnippetConfig", TSnippetConfig::Tag, [](TSnippetConfig& r) { samples::Fill(r); },
                           [](const TSnippetConfig& r, TStream& s, uint16_t v) { r.SaveToStream(s, v); },
                           [](TSnippetConfig& r, TStream& s, uint16_t v) { r.LoadFromStream(s, v); }),
      RecordForm<TEnumUser>("TEnumUser",
                            [](TEnumUser& r) {
                              // The record form does not carry the password, so a user read back
                              // from it has an empty one. The blob row below expects Password and
                              // HomeServerId to survive but drops Id and UserName; UserGuid is in
                              // neither form.
                              r.Password.clear();
                              r.HomeServerId = {};
                              r.UserGuid = {};
                            }),
      BlobForm<TEnumUser>("TEnumUser",
                          [](TEnumUser& r) {
                            r.Id = 0;
                            r.UserName.clear();
                            r.UserGuid = {};
                          }),
      RecordForm<TUserAccessTimes>("TUserAccessTimes"),
      BlobForm<TUserAccessTimes>("TUserAccessTimes",
                                 [](TUserAccessTimes& r) {
                                   // Both ids and the three server times are left out of the blob,
                                   // while the record form above carries them.
                                   r.UserId = r.ProjectId = 0;
                                   r.ServerLocalTime = r.ServerUtcTime = 0;
                                   r.ServerSystemTime = {};
                                 }),
      BlobForm<TUserSession>("TUserSession",
                             [](TUserSession& r) {
                               r.UserId = 0;
                               r.SessionNo = 0;
                             }),
      RecordForm<TEnumFolder>("TEnumFolder", [](TEnumFolder& r) { r.Children.Clear(); }),
      BlobForm<TEnumFolder>("TEnumFolder",
                            [](TEnumFolder& r) {
                              // Children is not cleared here, unlike in the record row above, so
                              // the blob has to give back an equal Children.
                              r.Id = 0;
                              r.Modified = 0;
                            }),
      RecordForm<TProjectCategoryRec>("TProjectCategoryRec"),
      RecordForm<TProjectCategories>("TProjectCategories"),
      RecordForm<TProjectLimitsStatus>("TProjectLimitsStatus"),
      RecordForm<TEnumProject>("TEnumProject"),
      BlobForm<TEnumProject>("TEnumProject",
                             [](TEnumProject& r) {
                               r.Id = 0;
                               r.LastModified = 0;
                               r.Extra1 = 0;
                             }),
      RecordForm<TEnumProjectTemplate>("TEnumProjectTemplate"),
      RecordForm<TEnumProjectStatus>("TEnumProjectStatus"),
      RecordForm<TProjectKeywords>("TProjectKeywords"),
      RecordForm<TExportProjectInfo>("TExportProjectInfo"),
  };
}

TEST(RecordsRoundTrip, EveryRecordFormReadsBackEqual) {
  // EXPECT lets the loop go on after a failure, so one run reports all broken forms; the message
  // from Run names the form.
  for (const TRoundTrip& c : AllRecordForms()) EXPECT_TRUE(c.Run());
}

// The list streams of the collections: head, records in order, tail.
// `omit` removes from the written records what the record form does not carry.
template <class L>
testing::AssertionResult ListRoundTrip(const char* name, int count,
                                       std::function<void(typename L::TRecord&)> omit = {}) {
  L list;
  // Numbers start at 1 and differ per record, which is what lets the comparison by index below
  // notice records in the wrong order.
  for (int i = 1; i <= count; ++i) samples::Fill(*list.AddNew(), i);
  // Kept different from the number of records, so a loader that mixes up the two is caught: with 3
  // records MaxCount is 8, and Count() must still be 3.
  list.MaxCount = count + 5;
  TMemoryStream s;
  if (!list.SaveToStream(s)) return testing::AssertionFailure() << name << ": save failed";
  // Saving leaves the position at the end, so without this the load would find nothing to read.
  s.SetPosition(0);
  L back;
  if (!back.LoadFromStream(s)) return testing::AssertionFailure() << name << ": load failed " << LastErr().Code;
  // Bytes left over would mean that the loader missed the tail or part of a record.
  if (s.Remaining() != 0) return testing::AssertionFailure() << name << ": stream not consumed";
  // Must come before the loop, which indexes both lists up to `count`.
  if (back.Count() != count) return testing::AssertionFailure() << name << ": count " << back.Count();
  for (int i = 0; i < count; ++i) {
    // Changes the source record itself, which is harmless now that the list has been saved.
    if (omit) omit(*list.GetItem(i));
    if (!(*back.GetItem(i) == *list.GetItem(i))) return testing::AssertionFailure() << name << ": item " << i;
  }
  // MaxCount is not compared here, because the lists treat it differently; the MaxCount test below
  // covers that.
  return testing::AssertionSuccess() << back.MaxCount;
}

TEST(RecordsRoundTrip, ListStreamsReadBackInOrder) {
  EXPECT_TRUE(ListRoundTrip<TEnumBookmarks>("bookmarks", 3));
  EXPECT_TRUE(ListRoundTrip<TEnumURLs>("urls", 3));
  EXPECT_TRUE(ListRoundTrip<TEnumResources>("resources", 2));
  EXPECT_TRUE(ListRoundTrip<TEnumSnippets>("snippets", 3));
  EXPECT_TRUE(ListRoundTrip<TEnumTours>("tours", 2));
  // Has to name the same fields as the TEnumUser row of the record form, since the list writes its
  // users in that form.
  EXPECT_TRUE(ListRoundTrip<TEnumUsers>("users", 3, [](TEnumUser& r) {
    r.Password.clear();
    r.HomeServerId = r.UserGuid = {};
  }));
  EXPECT_TRUE(ListRoundTrip<TEnumFolders>("folders", 3, [](TEnumFolder& r) { r.Children.Clear(); }));
  EXPECT_TRUE(ListRoundTrip<TEnumProjects>("projects", 2));
  EXPECT_TRUE(ListRoundTrip<TEnumConnections>("connections", 3));
}

TEST(RecordsRoundTrip, MaxCountTravelsWhereTheListCarriesIt) {
  struct TRow {
    const char* Name;
    std::function<int32_t()> LoadedMaxCount;
    int32_t Expected;
  };
  // A generic lambda serves all list types. The parameter is a reference, so the reference must be
  // stripped from its type before a second list can be declared.
  auto loaded = [](auto& list, int count) {
    using L = std::remove_reference_t<decltype(list)>;
    for (int i = 1; i <= count; ++i) samples::Fill(*list.AddNew(), i);
    list.MaxCount = 50;
    TMemoryStream s;
    list.SaveToStream(s);
    s.SetPosition(0);
    L back;
    // Makes the outcomes distinct with two records: 50 means the stream carried the value, 2 that
    // the count was used, 0 that loading reset it, and 7 that loading left it alone.
    back.MaxCount = 7;
    back.LoadFromStream(s);
    return back.MaxCount;
  };
  // The rows hold lambdas that build their own list when called, so nothing is loaded until the
  // loop below runs.
  std::vector<TRow> rows = {
      {"bookmarks: head", [&] { TEnumBookmarks l; return loaded(l, 2); }, 50},
      {"urls: tail", [&] { TEnumURLs l; return loaded(l, 2); }, 50},
      {"tours: the count", [&] { TEnumTours l; return loaded(l, 2); }, 2},
      {"users: none (reset by Clear)", [&] { TEnumUsers l; return loaded(l, 2); }, 0},
  };
  for (const TRow& row : rows) EXPECT_EQ(row.LoadedMaxCount(), row.Expected) << row.Name;
}

TEST(RecordsRoundTrip, ClientHelloIsUnframed) {
  TRPCClientInfo hello;
  samples::Fill(hello);
  std::string bytes = hello.ToHello();
  // An assertion that stops the test, because the copy below reads four bytes.
  ASSERT_GE(bytes.size(), 4u);
  uint32_t version;
  // The version takes 32 bits here, while the record callbacks get it as 16 bits. Copying avoids
  // reading through a misaligned pointer.
  std::memcpy(&version, bytes.data(), 4);
  EXPECT_EQ(version, 120u);
  // Right after the version: the computer name as a string, no envelope.
  uint16_t nameLength;
  std::memcpy(&nameLength, bytes.data() + 4, 2);
  // With an envelope in front, the two bytes at offset 4 would not be the length of the name.
  EXPECT_EQ(nameLength, hello.ComputerName.size());
  TRPCClientInfo back;
  ASSERT_TRUE(back.FromHello(bytes));
  EXPECT_EQ(back, hello);
}

}  // namespace
