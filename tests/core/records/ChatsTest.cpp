/*
 * Checks the chat line list and the command record that carries chat texts. A list stream holds a
 * header value, a count and the lines without envelopes of their own; the tests build such streams
 * with one list and read them into another, whole, through an id window, or damaged. Merging,
 * deleting and clearing are followed through the events on the hub tape and through HighestId. The
 * last test packs a chat payload into a command, sends the command through its own record and
 * unpacks both again.
 */
#include <gtest/gtest.h>

#include "HubTape.h"
#include "RecordBytes.h"
#include "core/records/UserCommand.h"
#include "core/records/UserCommandChats.h"

namespace {

std::unique_ptr<TUserCommandChat> Line(int32_t id, const std::string& payload = "p") {
  auto line = std::make_unique<TUserCommandChat>();
  line->Id = id;
  line->Kind = ucChat;
  line->Payload = payload;
  return line;
}

std::string ChatList(std::initializer_list<int32_t> ids) {
  TUserCommandChats list;
  // A header value other than zero lets the readers prove that it came from the stream.
  list.HeaderValue = 42;
  for (int32_t id : ids) list.Merge(Line(id));
  TMemoryStream s;
  EXPECT_TRUE(list.SaveToStream(s));
  return s.TakeData();
}

std::vector<int32_t> Ids(const TUserCommandChats& list) {
  std::vector<int32_t> ids;
  for (int i = 0; i < list.Count(); ++i) ids.push_back(list.GetItem(i)->Id);
  return ids;
}

// The window limits which lines a load keeps, and HighestId is taken from the kept lines: with 10
// to 20 it is 12, although 25 was in the stream.
TEST(Chats, LoadingKeepsTheIdWindow) {
  struct TCase {
    int32_t Low, High;
    std::vector<int32_t> Kept;
    int32_t Highest;
  };
  const TCase cases[] = {{10, 20, {12}, 12}, {-1, -1, {5, 12, 25}, 25}, {0, 5, {5}, 5}, {30, 40, {}, 0}};
  const std::string stream = ChatList({5, 12, 25});
  for (const auto& c : cases) {
    TUserCommandChats list;
    list.WindowLow = c.Low;
    list.WindowHigh = c.High;
    TMemoryStream s(stream);
    ASSERT_TRUE(list.LoadFromStream(s));
    EXPECT_EQ(Ids(list), c.Kept) << c.Low;
    EXPECT_EQ(list.HighestId, c.Highest) << c.Low;
    EXPECT_EQ(list.HeaderValue, 42);
  }
}

TEST(Chats, ListStreamHoldsBareLines) {
  TUserCommandChats list;
  list.HeaderValue = 3;
  list.Merge(Line(8, "x"));
  TMemoryStream s;
  ASSERT_TRUE(list.SaveToStream(s));
  EXPECT_EQ(s.Data(), Envelope(kRecordVersion, rtChats,
                               TBytes().U32(3).U32(1).I32(8).U32(ucChat).F64(0).U32(0).I32(0).U32(0).Str("x").Data));
}

TEST(Chats, EventsCarryTheirTexts) {
  THubTape tape({hidChats});
  TUserCommandChats list;
  list.HookId = hidChats;
  list.Merge(Line(4));
  // The kept record's address is taken before the second merge, because that merge must copy the
  // new payload into this record and not swap the object under those who hold a pointer.
  TUserCommandChat* kept = list.FindById(4);
  TUserCommandChat* result = list.Merge(Line(4, "changed"));
  EXPECT_EQ(result, kept);
  EXPECT_EQ(kept->Payload, "changed");
  const int32_t one[] = {4};
  list.DeleteIds(one);
  // The add, update and bracket events carry a text, while the delete event has an empty one. A
  // single id is enough to get a bracket.
  EXPECT_EQ(tape.Events, (std::vector<TAnnounced>{{ccAdd, Addr(kept), "add"},
                                                  {ccPreUpdate, Addr(kept), "preupdate"},
                                                  {ccUpdate, Addr(kept), "update"},
                                                  {ccBeginUpdate, 0, "beginupdate"},
                                                  {ccDelete, Addr(kept), ""},
                                                  {ccEndUpdate, 0, "endupdate"}}));
}

TEST(Chats, HighestIdFollowsMergesOnlyWhenTracking) {
  TUserCommandChats list;
  list.Merge(Line(9));
  EXPECT_EQ(list.HighestId, 0);
  list.TrackHighest = 1;
  list.Merge(Line(7));
  EXPECT_EQ(list.HighestId, 7);
  // Merging a stream also takes over its header value, 42, and places its lines by id among those
  // already there.
  TMemoryStream s(ChatList({3, 30}));
  ASSERT_TRUE(list.MergeFromStream(s));
  EXPECT_EQ(list.HighestId, 30);
  EXPECT_EQ(list.HeaderValue, 42);
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{3, 7, 9, 30}));
  list.Clear();
  EXPECT_EQ(list.HighestId, 0);
}

TEST(Chats, RecipientsStaySortedAndDistinct) {
  TUserCommandChat line;
  EXPECT_TRUE(line.AddRecipient(8));
  EXPECT_TRUE(line.AddRecipient(3));
  EXPECT_FALSE(line.AddRecipient(8));
  EXPECT_EQ(line.RecipientIds.Items(), (std::vector<int32_t>{3, 8}));
  // The result is a position in the sorted list, not the order of adding: 8 was added first but
  // stands at index 1, behind 3.
  EXPECT_EQ(line.FindRecipient(8), 1);
  EXPECT_EQ(line.FindRecipient(5), -1);
}

TEST(Chats, ADamagedLineEndsTheListWithWhatCameBefore) {
  std::string stream = ChatList({5, 12});
  std::string cut = stream.substr(0, stream.size() - 2);
  uint16_t length = static_cast<uint16_t>(cut.size() - 4);
  std::memcpy(&cut[2], &length, 2);
  TUserCommandChats list;
  TMemoryStream s(cut);
  EXPECT_FALSE(list.LoadFromStream(s));
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{5}));
}

TEST(UserCommands, ACommandCarriesItsPayloadAsARecord) {
  TUserChat chat{"Meeting at 3", 0};
  TUserCommandBlob command;
  command.Kind = ucChat;
  command.SenderSession = 12;
  // Recipients are stored as consecutive 32-bit values without a count, and a negative number has
  // to survive the trip.
  command.SetRecipientList({4, -7});
  // The chat text becomes a complete record of its own before it goes into Payload, so the
  // receiver must unpack twice: first the command, then the payload with its own type.
  ASSERT_TRUE(SaveBlockToStr(kRecordVersion, TUserChat::Tag,
                             [&](TStream& s, uint16_t v) { chat.WriteToStream(s, v); }, command.Payload));
  EXPECT_EQ(command.Payload, Envelope(kRecordVersion, rtChatPayload, TBytes().Str("Meeting at 3").U8(0).Data));
  EXPECT_EQ(command.Recipients, TBytes().I32(4).I32(-7).Data);
  EXPECT_EQ(command.RecipientList(), (std::vector<int32_t>{4, -7}));

  std::string wire;
  ASSERT_TRUE(SaveBlockToStr(kRecordVersion, TUserCommandBlob::Tag,
                             [&](TStream& s, uint16_t v) { command.WriteToStream(s, v); }, wire));
  TUserCommandBlob back;
  ASSERT_TRUE(LoadBlockFromStr(wire, rtUserCommand, [&](TStream& s, uint16_t v) { back.ReadFromStream(s, v); }));
  EXPECT_EQ(back, command);
  TUserChat payload;
  ASSERT_TRUE(LoadBlockFromStr(back.Payload, rtChatPayload,
                               [&](TStream& s, uint16_t v) { payload.ReadFromStream(s, v); }));
  EXPECT_EQ(payload, chat);

  TUserCommandBlob odd;
  // Five bytes hold one whole 32-bit value. The fifth byte is dropped rather than read as part of
  // a second recipient.
  odd.Recipients = "12345";  // a stray byte is not a session
  EXPECT_EQ(odd.RecipientList().size(), 1u);
}

}  // namespace
