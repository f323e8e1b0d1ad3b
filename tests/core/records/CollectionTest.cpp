// The shared collection behaviour, seen through a recording handler on a
// real main hub: event sequences, lookups, deletions, the list-stream mend.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>

#include "HubTape.h"
#include "RecordBytes.h"
#include "RecordSamples.h"
#include "core/ErrorRec.h"
#include "core/VersionedRecord.h"

namespace {

std::unique_ptr<TEnumFolder> Folder(int32_t id, const std::string& name = "node") {
  auto node = std::make_unique<TEnumFolder>();
  node->Id = id;
  node->Name = name;
  return node;
}

TEST(CollectionEvents, MergeOfAKnownIdUpdatesTheKeptRecord) {
  THubTape log({hidFolders});
  TEnumFolders folders;
  folders.HookId = hidFolders;
  // The pointer is kept so the second merge of id 5 can be seen to reuse this object. Records
  // handed out by the list stay valid across updates for that reason.
  TEnumFolder* first = folders.Merge(Folder(5, "old"));
  folders.Merge(Folder(2));
  folders.Merge(Folder(9));
  log.Reset();

  TEnumFolder* kept = folders.Merge(Folder(5, "new"));
  EXPECT_EQ(kept, first);
  EXPECT_EQ(kept->Name, "new");
  EXPECT_EQ(folders.Count(), 3);
  EXPECT_EQ(log.Events, (std::vector<TAnnounced>{{ccPreUpdate, Addr(first), ""}, {ccUpdate, Addr(first), ""}}));
  // Sorted by id whatever the order of arrival.
  EXPECT_EQ(folders.GetItem(0)->Id, 2);
  EXPECT_EQ(folders.GetItem(2)->Id, 9);
}

TEST(CollectionEvents, MergeOfANewIdAddsItAndRaisesMaxCount) {
  THubTape log({hidBookmarks});
  TEnumBookmarks bookmarks;
  bookmarks.HookId = hidBookmarks;
  auto incoming = std::make_unique<TEnumBookmark>();
  incoming->Id = 4;
  // The address is noted before ownership moves into the list. For a new id the list keeps the
  // incoming object itself, whereas for a known id it copies the contents into the record it has.
  TEnumBookmark* raw = incoming.get();
  EXPECT_EQ(bookmarks.Merge(std::move(incoming)), raw);
  EXPECT_EQ(log.Events, (std::vector<TAnnounced>{{ccAdd, Addr(raw), ""}}));
  EXPECT_EQ(bookmarks.MaxCount, 1);
  EXPECT_EQ(log.Events[0].Sender, &bookmarks);
}

// Either way the old contents are gone afterwards. An empty stream fails to load, but the list is
// cleared before that is found out, and ccLoaded is still announced so that listeners can refresh.
TEST(CollectionEvents, LoadingAnEmptyListOrAnEmptyStreamReplacesTheContents) {
  TEnumBookmarks empty;
  TMemoryStream emptyList;
  ASSERT_TRUE(empty.SaveToStream(emptyList));
  struct TRow {
    const char* Name;
    std::string Bytes;
    bool Result;
  } rows[] = {{"empty list", emptyList.Data(), true}, {"empty stream", "", false}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    THubTape log({hidBookmarks});
    TEnumBookmarks bookmarks;
    bookmarks.HookId = hidBookmarks;
    // AddNew raises no event, so the recording below starts with ccPreClear. One record is needed
    // to prove that the load removed it.
    samples::Fill(*bookmarks.AddNew());
    TMemoryStream s(row.Bytes);
    EXPECT_EQ(bookmarks.LoadFromStream(s), row.Result);
    EXPECT_EQ(bookmarks.Count(), 0);
    EXPECT_EQ(log.Events, (std::vector<TAnnounced>{{ccPreClear, 0, "preclear"}, {ccClear, 0, "clear"}, {ccLoaded, 0, ""}}));
  }
}

TEST(CollectionEvents, MergeFromStreamBracketsPerRecordEvents) {
  TEnumFolders source;
  for (int id : {1, 2}) source.Merge(Folder(id, "new"));
  TMemoryStream s;
  ASSERT_TRUE(source.SaveToStream(s));
  s.SetPosition(0);

  THubTape log({hidFolders});
  TEnumFolders folders;
  folders.HookId = hidFolders;
  // Id 2 exists already and id 1 does not, so a single stream produces both an addition and an
  // update, inside one bracket.
  TEnumFolder* kept = folders.Merge(Folder(2, "old"));
  log.Reset();
  ASSERT_TRUE(folders.MergeFromStream(s));
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccBeginUpdate, ccAdd, ccPreUpdate, ccUpdate, ccEndUpdate}));
  EXPECT_EQ(kept->Name, "new");
  EXPECT_EQ(folders.Count(), 2);
}

TEST(CollectionEvents, ClearAndDeleteTextsOfEachList) {
  struct TRow {
    const char* Name;
    int32_t HookId;
    std::function<void()> Run;
    std::vector<TAnnounced> Expected;
  };
  // The texts differ from list to list and listeners receive them as they are, so this table fixes
  // them. A Data of 0 is compared below; the -1 in the users row marks an address that is not
  // known here and is left unchecked.
  std::vector<TRow> rows = {
      {"users", hidUsers,
       [] {
         TEnumUsers l;
         l.HookId = hidUsers;
         l.AddNew()->Id = 3;
         l.DeleteId(3);
       },
       {{ccDelete, -1, "delete"}, {ccPreClear, 0, ""}, {ccClear, 0, "clear"}}},
      {"urls", hidURLs, [] { TEnumURLs l; l.HookId = hidURLs; },
       {{ccPreClear, 0, "preclear"}, {ccClear, 0, "clear"}}},
      {"projects", hidProjects, [] { TEnumProjects l; l.HookId = hidProjects; },
       {{ccPreClear, 0, ""}, {ccClear, 0, "clear"}}},
      {"snippets", hidSnippets, [] { TEnumSnippets l; l.HookId = hidSnippets; },
       {{ccPreClear, 0, ""}, {ccClear, 0, ""}}},
  };
  for (TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    THubTape log({row.HookId});
    row.Run();  // destroying a list runs Clear with its events
    // The sizes must agree before the loop indexes both vectors.
    ASSERT_EQ(log.Events.size(), row.Expected.size());
    for (size_t i = 0; i < row.Expected.size(); ++i) {
      EXPECT_EQ(log.Events[i].Change, row.Expected[i].Change);
      EXPECT_EQ(log.Events[i].Text, row.Expected[i].Text);
      if (row.Expected[i].Data == 0) EXPECT_EQ(log.Events[i].Data, 0);
    }
  }
}

TEST(CollectionEvents, DeleteIdRanges) {
  THubTape log({hidFolders});
  TEnumFolders folders;
  folders.HookId = hidFolders;
  // Id 4 is left out on purpose. The range 3 to 5 then yields two deletions, for 3 and 5, and the
  // gap raises no event.
  for (int id : {1, 2, 3, 5, 6}) folders.Merge(Folder(id));
  log.Reset();

  TIdRange reversed{5, 3};
  folders.DeleteIdRanges(std::span(&reversed, 1));
  EXPECT_EQ(folders.Count(), 5);
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccBeginUpdate, ccEndUpdate}));

  log.Reset();
  TIdRange range{3, 5};
  folders.DeleteIdRanges(std::span(&range, 1));
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccBeginUpdate, ccDelete, ccDelete, ccEndUpdate}));
  EXPECT_EQ(folders.IndexOfId(3), -1);
  EXPECT_EQ(folders.IndexOfId(5), -1);
  EXPECT_EQ(folders.Count(), 3);
}

TEST(CollectionEvents, DeletedRecordIsValidDuringItsEvent) {
  // A tape compares addresses, which says nothing about the record behind them. This test installs
  // its own hub and reads the name through the pointer while the event is being delivered.
  THooks hub(MainHubFirst, MainHubLast);
  SetMainHub(&hub);
  TEnumFolders folders;
  folders.HookId = hidFolders;
  folders.Merge(Folder(8, "leaving"));
  std::string seen;
  int tag;
  hub.AddHook2(hidFolders, MakeHookFn2(&seen, &tag, [&](void*, int32_t code, intptr_t data, const std::string&) {
                 // The record may be read here because the list destroys it after the
                 // announcement. Announcing later would hand listeners a dangling address.
                 if (HookChange(code) == ccDelete) seen = reinterpret_cast<const TEnumFolder*>(data)->Name;
               }));
  EXPECT_TRUE(folders.DeleteId(8));
  EXPECT_FALSE(folders.DeleteId(8));  // unknown ids: ignored
  EXPECT_EQ(seen, "leaving");
  // The global hub pointer must not outlive the local hub. Resetting it here also means that the
  // folders, destroyed before the hub, clear themselves without an event.
  SetMainHub(nullptr);
}

TEST(CollectionEvents, NothingIsAnnouncedWithoutAHookIdOrAHub) {
  THubTape log({hidFolders});
  {
    // The inner scope destroys the list before the check, so the events of its final Clear are
    // covered too.
    TEnumFolders silent;  // HookId 0
    silent.Merge(Folder(1));
    silent.Merge(Folder(1));
    silent.DeleteId(1);
  }
  EXPECT_TRUE(log.Events.empty());
  // With no hub installed the list still has its HookId. Merging must work as usual and simply
  // tell nobody.
  SetMainHub(nullptr);
  TEnumFolders folders;
  folders.HookId = hidFolders;
  folders.Merge(Folder(1));
  EXPECT_EQ(folders.Count(), 1);
  EXPECT_TRUE(log.Events.empty());
}

TEST(CollectionEvents, LookupsFindTheFirstOfEqualIds) {
  TEnumFolders folders;
  // AddNew checks neither for duplicates nor for order, so equal ids can be set up here. The ids
  // are given in ascending order because the lookup relies on a sorted list.
  for (int id : {1, 4, 4, 4, 9}) folders.AddNew()->Id = id;
  int index = -1;
  EXPECT_EQ(folders.FindById(4, &index), folders.GetItem(1));
  EXPECT_EQ(index, 1);
  // Id 5 is absent and would belong between the last 4 at index 3 and the 9 at index 4, so the
  // index reports 4 although the result is null. IndexOfId gives -1 for the same miss.
  EXPECT_EQ(folders.FindById(5, &index), nullptr);
  EXPECT_EQ(index, 4);  // insertion index
  EXPECT_EQ(folders.IndexOfId(5), -1);
  EXPECT_EQ(folders.GetItem(5), nullptr);
  EXPECT_EQ(folders.GetItem(-1), nullptr);
}

TEST(CollectionEvents, AddCopyAppendsACopy) {
  THubTape log({hidSnippets});
  TEnumSnippets snippets;
  snippets.HookId = hidSnippets;
  TEnumSnippet source;
  samples::Fill(source, 3);
  TEnumSnippet* copy = snippets.AddCopy(source);
  EXPECT_NE(copy, &source);
  EXPECT_EQ(*copy, source);
  EXPECT_EQ(snippets.MaxCount, 1);
  EXPECT_EQ(log.Events, (std::vector<TAnnounced>{{ccAdd, Addr(copy), ""}}));
  // Remove goes by the object's address, not by its contents or id, so a record that is not in the
  // list is refused.
  TEnumSnippet stranger;
  EXPECT_FALSE(snippets.Remove(&stranger));
  EXPECT_TRUE(snippets.Remove(copy));
}

// --- the list-stream mend ------------------------------------------------------

std::string BookmarkRecord(int32_t id) {
  // The result is one complete entry, envelope included. An id of 0 gives a record without a key,
  // which the list must not accept.
  TEnumBookmark bookmark;
  samples::Fill(bookmark, id);
  std::string bytes;
  SaveBlockToStr(120, TEnumBookmark::Tag, [&](TStream& s, uint16_t v) { bookmark.WriteToStream(s, v); }, bytes);
  return bytes;
}

// A bookmark list stream (list type 10) around the given entries.
std::string BookmarkList(const std::vector<std::string>& entries, uint32_t count) {
  // The count is passed separately from the entries so that a test can make it disagree with them.
  TBytes payload;
  payload.U32(0).U32(count);
  for (const auto& e : entries) payload.Raw(e);
  // The 16-bit length field holds 0xFFFF and the real length follows in 32 bits. That length
  // includes the two 16-bit fields after it, hence the 4 added to the payload size.
  return TBytes().U16(120).U16(0xFFFF).U32(static_cast<uint32_t>(payload.Data.size() + 4)).U16(0).U16(10)
      .Raw(payload.Data).Data;
}

// Collects the codes of errors that are reported along the way but do not make the whole load
// fail.
struct TReports {
  TReports() {
    SetThreadErrorHandler([this](const TDoErrorRec& rec) { Codes.push_back(rec.Code); });
  }
  // The handler captures this object, so it has to be taken out before the object goes away.
  ~TReports() { SetThreadErrorHandler(nullptr); }
  std::vector<uint16_t> Codes;
};

TEST(CollectionMend, ARecordWhoseOwnReaderFailsIsSkippedAndReported) {
  // A sound envelope around a payload cut short: the reader fails, the stream
  // stands at the next entry.
  std::string cut = Envelope(120, TEnumBookmark::Tag, TBytes().I32(2).U8(0).Data);
  // This entry is well formed and reads without error, but its id is 0, so it is dropped for lack
  // of a key.
  std::string keyless = BookmarkRecord(0);
  TReports reports;
  TEnumBookmarks bookmarks;
  // The count of 4 includes the two bad entries. Skipping them must not shift the reading, which
  // record 3 at the end proves, and each of them leaves one 6509 report while the load as a whole
  // succeeds.
  TMemoryStream s(BookmarkList({BookmarkRecord(1), cut, keyless, BookmarkRecord(3)}, 4));
  EXPECT_TRUE(bookmarks.LoadFromStream(s));
  ASSERT_EQ(bookmarks.Count(), 2);
  EXPECT_EQ(bookmarks.GetItem(0)->Id, 1);
  EXPECT_EQ(bookmarks.GetItem(1)->Id, 3);
  EXPECT_EQ(reports.Codes, (std::vector<uint16_t>{6509, 6509}));
}

// Here the position of the next entry can't be relied on, so reading ends instead of skipping. The
// good record placed after the broken one must not show up.
TEST(CollectionMend, ABrokenEnvelopeStopsTheListWithItsError) {
  struct TRow {
    const char* Name;
    std::string Broken;
    uint16_t Code;
  } rows[] = {
      {"wrong record type", Envelope(120, TEnumUrl::Tag, "payload"), 6505},
      {"length below the minimum", TBytes().U16(120).U16(3).U16(0).U16(3).Data, 6502},
      {"legacy record whose reader fails", LegacyRecord(100, "xy"), 6512},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    THubTape log({hidBookmarks});
    TEnumBookmarks bookmarks;
    bookmarks.HookId = hidBookmarks;
    TMemoryStream s(BookmarkList({BookmarkRecord(1), row.Broken, BookmarkRecord(3)}, 3));
    EXPECT_FALSE(bookmarks.LoadFromStream(s));
    EXPECT_EQ(LastErr().Code, row.Code);
    ASSERT_EQ(bookmarks.Count(), 1);  // what came before stays
    EXPECT_EQ(bookmarks.GetItem(0)->Id, 1);
    // Listeners get ccLoaded after a failed load too, since the list has changed and holds what
    // was read before the failure.
    EXPECT_EQ(log.Codes().back(), ccLoaded);
  }
}

TEST(CollectionMend, MergeFromStreamStopsButClosesItsBracket) {
  THubTape log({hidUsers});
  TEnumUsers users;
  users.HookId = hidUsers;
  TBytes payload;
  // The first entry has a sound envelope but adds no user, and reading goes on to the second. Type
  // 99 there doesn't belong in a user list and stops the merge. The closing event must come all
  // the same, or listeners would stay in their update state.
  payload.U32(2).Raw(Envelope(120, TEnumUser::Tag, std::string(4, '\x01'))).Raw(Envelope(120, 99, "x"));
  TMemoryStream s(Envelope(120, TEnumUsers::Tag, payload.Data));
  EXPECT_FALSE(users.MergeFromStream(s));
  EXPECT_EQ(users.Count(), 0);
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccBeginUpdate, ccEndUpdate}));
}

TEST(CollectionMend, ACountLargerThanTheDataIsRefused) {
  TEnumBookmarks bookmarks;
  // The one record present is valid, yet it is not kept: a count that the remaining bytes can't
  // hold is rejected before any entry is read.
  TMemoryStream s(BookmarkList({BookmarkRecord(1)}, 0x7FFFFFFF));
  EXPECT_FALSE(bookmarks.LoadFromStream(s));
  EXPECT_EQ(bookmarks.Count(), 0);
}

// --- a list shared between threads ------------------------------------------

TEST(CollectionThreads, AnnouncementsFromAnotherThreadAreQueuedWithTheKey) {
  THubTape log({hidConnections});
  TEnumConnections connections;
  connections.HookId = hidConnections;
  // Merges from another thread must not run the hooks there. They are queued for the main thread,
  // with the session number in place of the address, because the record could be gone by the time
  // of delivery.
  std::thread worker([&] {
    for (uint32_t session = 1; session <= 50; ++session) {
      auto c = std::make_unique<TEnumConnection>();
      c->Session = session;
      connections.Merge(std::move(c));
    }
  });
  for (int i = 0; i < 50; ++i) connections.Count();  // reads while the worker writes
  worker.join();
  EXPECT_TRUE(log.Events.empty());  // nothing delivered in the worker's stack
  // Queued calls are delivered by the event loop, which no one else runs in this test. The limit
  // of 100 rounds turns a lost announcement into a failure instead of an endless wait.
  for (int i = 0; i < 100 && log.Events.size() < 50; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(log.Events.size(), 50u);
  // The queue keeps the order of the merges: session 1 comes first and session 50 last.
  EXPECT_EQ(log.Events[0].Change, ccAdd);
  EXPECT_EQ(log.Events[0].Data, 1);  // the session, not an address
  EXPECT_EQ(log.Events[49].Data, 50);
  EXPECT_EQ(connections.Count(), 50);
}

}  // namespace
