// The client's briefcase list: its request, the chunks and steps of the
// download and the changes the server pushes afterwards.
#include <gtest/gtest.h>

#include "core/HookIds.h"
#include "core/records/HubTape.h"
#include "platform/HandleTable.h"
#include "rpc/BriefcaseList2.h"
#include "rpc/BrowserClient.h"
#include "rpc/PacketCapturingClient.h"

namespace {

// Every field follows from id and name, so two items with the same id differ only in the name: id
// 8 gives project 108.
std::unique_ptr<TBriefcaseItem> Item(int32_t id, const std::string& name) {
  auto item = std::make_unique<TBriefcaseItem>();
  item->Id = id;
  item->OwnerUserId = 3;
  item->SourceProjectId = id + 100;
  item->SourceProjectName = name;
  item->SourceServerName = "Alpha";
  return item;
}

// Builds the payload by merging items into a scratch list and saving it from index 0 to its count,
// so the bytes come from the list's own writer rather than being spelled out by hand.
std::string Chunk(std::initializer_list<int32_t> ids) {
  TBriefcaseList list;
  for (int32_t id : ids) list.Merge(Item(id, "Study " + std::to_string(id)));
  TMemoryStream s;
  int32_t written = 0;
  list.SaveChunk(0, list.Count(), written, kRecordVersion, s);
  return s.TakeData();
}

// Keeps the list's own order, so comparisons check position as well as membership.
std::vector<int32_t> IdsOf(const TBriefcaseList& list) {
  std::vector<int32_t> ids;
  for (const auto& item : list.Items()) ids.push_back(item->Id);
  return ids;
}

TEST(BriefcaseList2, DownloadsInStepsThenFollowsTheServersChanges) {
  THubTape tape({hidBriefcase});
  TPacketCapturingClient client;
  client.SetHub(&tape.Hub());
  // The list is declared after the tape and the client, so it is destroyed first, while the hub
  // its lambda returns still exists.
  TBriefcaseList2 list(client, [&] { return &tape.Hub(); });
  list.SetActive(true);
  ASSERT_EQ(client.Sent.size(), 1u);
  TRPCData& request = *client.Sent[0];
  EXPECT_EQ(request.Function(), opBriefcaseEnum);
  // Reads consume the packet in field order: the request id must be taken before the double
  // checked below.
  const uint32_t id = request.GetU32();
  EXPECT_EQ(id, list.RequestId);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(request.GetF64(), 0.0);
  list.SetActive(true);  // already running: nothing more
  EXPECT_EQ(client.Sent.size(), 1u);

  const int32_t value = static_cast<int32_t>(id);
  client.SendMessage(scChunk | mcFirstChunk | mcMoreChunks | chBriefcase, value, Chunk({7, 9}));
  ASSERT_EQ(client.Sent.size(), 2u);
  EXPECT_EQ(client.Sent[1]->Function(), opAsyncStep);
  EXPECT_EQ(client.Sent[1]->GetU32(), id);
  // A foreign id must add no item and ask for no further step; the checks after the next chunk
  // prove both.
  client.SendMessage(scChunk | mcFirstChunk | mcMoreChunks | chBriefcase, value + 1, Chunk({99}));  // not ours
  tape.Reset();
  // Without mcMoreChunks this chunk ends the download, so no third packet goes out. Item 8 arrives
  // last yet lands between 9 and 7.
  client.SendMessage(scChunk | chBriefcase, value, Chunk({8}));
  EXPECT_EQ(client.Sent.size(), 2u);
  EXPECT_EQ(IdsOf(list), (std::vector<int32_t>{9, 8, 7}));
  ASSERT_FALSE(tape.Events.empty());
  EXPECT_EQ(tape.Events.back().Change, ccDownloadComplete);

  // Pushed changes: an updated item, a deletion of packed ids, a clear.
  TBriefcaseItem* held = list.ItemById(8);
  std::string itemText;
  SaveBlockToStr(kRecordVersion, rtBriefcaseItem, [](TStream& s, uint16_t v) { Item(8, "Renamed")->WriteToStream(s, v); },
                 itemText);
  client.SendMessage(ccUpdate | chBriefcase, value, itemText);
  // The same pointer shows that the update changes the existing item in place, so pointers held
  // elsewhere stay valid.
  EXPECT_EQ(list.ItemById(8), held);
  EXPECT_EQ(held->SourceProjectName, "Renamed");
  std::string ids;
  // Ids are packed as raw four-byte integers. 55 is not in the list and must be passed over, while
  // 7 goes.
  for (int32_t gone : {7, 55}) ids.append(reinterpret_cast<const char*>(&gone), 4);
  client.SendMessage(ccDelete | chBriefcase, value, ids);
  EXPECT_EQ(IdsOf(list), (std::vector<int32_t>{9, 8}));
  client.SendMessage(ccClear | chBriefcase, value, {});
  EXPECT_EQ(list.Count(), 0);

  // Switched off: the request is cancelled and later messages are ignored.
  client.SendMessage(ccAdd | chBriefcase, value, itemText);
  ASSERT_EQ(list.Count(), 1);
  list.SetActive(false);
  ASSERT_EQ(client.Sent.size(), 3u);
  EXPECT_EQ(client.Sent[2]->Function(), opAsyncCancel);
  EXPECT_EQ(client.Sent[2]->GetU32(), id);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.Active());
  // The same message added an item while the list was active; now it must change nothing.
  client.SendMessage(ccAdd | chBriefcase, value, itemText);
  EXPECT_EQ(list.Count(), 0);
}

TEST(BriefcaseList2, ADamagedChunkLeavesTheListAndTheDownloadGoesOn) {
  THubTape tape({hidBriefcase});
  TPacketCapturingClient client;
  client.SetHub(&tape.Hub());
  TBriefcaseList2 list(client, [&] { return &tape.Hub(); });
  list.SetActive(true);
  const int32_t value = static_cast<int32_t>(list.RequestId);
  std::string chunk = Chunk({4, 5});
  // Losing three bytes leaves the payload incomplete, so at most one of the two items can be read.
  // mcMoreChunks is still set, so the next step must be requested regardless.
  client.SendMessage(scChunk | mcMoreChunks | chBriefcase, value, chunk.substr(0, chunk.size() - 3));
  EXPECT_LE(list.Count(), 1);
  ASSERT_EQ(client.Sent.size(), 2u);
  EXPECT_EQ(client.Sent[1]->Function(), opAsyncStep);
}

}  // namespace
