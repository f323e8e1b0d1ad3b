// The client's copy of the server's status log: its request, chunks with
// their steps, single lines, clearing, and switching off.
#include <gtest/gtest.h>

#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/records/HubTape.h"
#include "rpc/BrowserClient.h"
#include "rpc/ServerStatus2.h"
#include "rpc/PacketCapturingClient.h"

namespace {

TStatusItemRec Line(const std::string& text) {
  TStatusItemRec line;
  line.Kind = 2;
  line.Text = text;
  line.Time = 46000.5;
  return line;
}

// A scratch TServerStatus writes the chunk, so the client is fed the same format the log class
// produces.
std::string Chunk(std::initializer_list<const char*> texts) {
  TServerStatus log;
  for (const char* text : texts) log.Add(Line(text));
  TMemoryStream s;
  log.WriteRange(0, log.Count(), kRecordVersion, s);
  return s.TakeData();
}

std::vector<std::string> TextsOf(const TServerStatus& log) {
  std::vector<std::string> texts;
  for (int i = 0; i < log.Count(); ++i) {
    TStatusItemRec line;
    log.GetItem(i, line);
    texts.push_back(line.Text);
  }
  return texts;
}

TEST(ServerStatus2, FollowsTheServersLogInStepsAndStopsCleanly) {
  THubTape tape({hidServerStatus});
  TPacketCapturingClient client;
  client.SetHub(&tape.Hub());
  TServerStatus2 log(client, [&] { return &tape.Hub(); });
  log.SetActive(true);
  ASSERT_EQ(client.Sent.size(), 1u);
  EXPECT_EQ(client.Sent[0]->Function(), opServerStatusEnum);
  // The reads move on through the packet, so their order is part of the check: first the request
  // id, then a double.
  const uint32_t id = client.Sent[0]->GetU32();
  EXPECT_EQ(id, log.RequestId);
  EXPECT_EQ(client.Sent[0]->GetF64(), 0.0);
  // Messages carry the id as a signed value, so every reply below must repeat it to be taken as
  // this request's.
  const int32_t value = static_cast<int32_t>(id);

  // mcMoreChunks is what makes the client ask for the next step.
  client.SendMessage(scChunk | mcFirstChunk | mcMoreChunks | chServerStatus, value, Chunk({"started", "listening"}));
  ASSERT_EQ(client.Sent.size(), 2u);
  EXPECT_EQ(client.Sent[1]->Function(), opAsyncStep);
  client.SendMessage(scChunk | chServerStatus, value, Chunk({"logon"}));
  EXPECT_EQ(client.Sent.size(), 2u);  // the last chunk asks for nothing more
  // A chunk under a different id must be dropped; its text is missing from the list checked below.
  client.SendMessage(scChunk | chServerStatus, value + 1, Chunk({"another request's"}));

  std::string single;
  // Unlike a chunk, a single line travels as one record in a tagged, versioned block.
  SaveBlockToStr(kRecordVersion, TStatusItemRec::Tag, [](TStream& s, uint16_t v) { Line("backup").WriteToStream(s, v); },
                 single);
  client.SendMessage(ccAdd | chServerStatus, value, single);
  // Bytes that are no such block must add nothing and leave the earlier lines alone.
  client.SendMessage(ccAdd | chServerStatus, value, "damaged");
  EXPECT_EQ(TextsOf(log), (std::vector<std::string>{"started", "listening", "logon", "backup"}));

  client.SendMessage(ccClear | chServerStatus, value, {});
  EXPECT_EQ(log.Count(), 0);

  // Refills the log after the clear, so that the zero count below shows that switching off empties
  // it.
  client.SendMessage(ccAdd | chServerStatus, value, single);
  log.SetActive(false);
  ASSERT_EQ(client.Sent.size(), 3u);
  EXPECT_EQ(client.Sent[2]->Function(), opAsyncCancel);
  EXPECT_EQ(log.Count(), 0);
  // A line already on its way when the cancel was sent can still arrive with the old id, and must
  // not reappear in the log.
  client.SendMessage(ccAdd | chServerStatus, value, single);
  EXPECT_EQ(log.Count(), 0);
  log.SetActive(false);  // never asks twice
  EXPECT_EQ(client.Sent.size(), 3u);
}

}  // namespace
