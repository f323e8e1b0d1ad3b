// Helpers of the result-stream tests: a logged-on recorded session, a
// client loop that acknowledges chunks until the last one, and readers of
// the stream messages (header, deleted ranges, list records).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "SessionTestUtil.h"
#include "core/Streams.h"
#include "server/AsyncStreams.h"

namespace servertest {

using TRanges = std::vector<std::pair<int32_t, int32_t>>;

inline bool IsChunk(const TMessage& m, int32_t channel) { return (m.Code & 0xFFFF) == (scChunk | channel); }
inline bool HasMore(const TMessage& m) { return (m.Code & mcMoreChunks) != 0; }
inline bool IsFirst(const TMessage& m) { return (m.Code & mcFirstChunk) != 0; }

// {FirstId, LastId} of a header message.
inline std::pair<int32_t, int32_t> HeaderOf(const std::string& text) {
  TMemoryStream s(text);
  int32_t first = ReadI32(s);
  int32_t last = ReadI32(s);
  EXPECT_EQ(s.Remaining(), 0);
  return {first, last};
}

inline TRanges RangesOf(const std::string& text) {
  EXPECT_EQ(text.size() % 8, 0u);
  TMemoryStream s(text);
  TRanges out;
  while (s.Remaining() >= 8) {
    int32_t low = ReadI32(s);
    out.emplace_back(low, ReadI32(s));
  }
  return out;
}

// The records of a chunk's list record.
template <class List>
std::unique_ptr<List> ListOf(const std::string& text) {
  auto list = std::make_unique<List>();
  TMemoryStream s(text);
  EXPECT_TRUE(list->LoadFromStream(s)) << LastErr().Text;
  return list;
}

inline std::vector<TMessage> WithValue(const TMessageLog& log, uint32_t handle) {
  std::vector<TMessage> out;
  for (const TMessage& m : log.All())
    if (m.Value == static_cast<int32_t>(handle)) out.push_back(m);
  return out;
}

class StreamTest : public SessionTest {
 protected:
  // A session logged on as a new account of its own.
  TRecordedSession* LoggedOn(std::shared_ptr<TMessageLog>& log, bool administrator = false) {
    static int counter = 0;
    TRecordedSession* session = NewSession(&log);
    SetSessionUser(session, NewUser("streamer" + std::to_string(++counter), "pw", administrator));
    log->Clear();
    return session;
  }
  // Acts as the client: acknowledges every chunk with the "more" bit until
  // the last one; every message of the stream, in order. The first chunk
  // must have been sent already.
  std::vector<TMessage> Drive(TRecordedSession* session, TMessageLog& log, uint32_t handle, int32_t channel) {
    for (int steps = 0; steps < 10000; ++steps) {
      std::vector<TMessage> all = WithValue(log, handle);
      const TMessage* last = nullptr;
      for (const TMessage& m : all)
        if (IsChunk(m, channel)) last = &m;
      if (!last) {
        ADD_FAILURE() << "no chunk on channel " << channel;
        return all;
      }
      if (!HasMore(*last)) return all;
      OnServer([&] { session->AsyncStep(handle, 1); });
    }
    ADD_FAILURE() << "the stream never ended";
    return WithValue(log, handle);
  }
  // The ids of a server table in id order, read through the server.
  std::vector<int32_t> TableIds(TServerTable table, const char* idField) {
    std::vector<int32_t> ids;
    OnServer([&] {
      TTableHold t = Server->Table(table);
      ASSERT_TRUE(t);
      t->SetIndexFieldNames(idField);
      for (int32_t row = 1; row <= t->RecordCount(); ++row)
        if (t->SetRecNo(row)) ids.push_back(static_cast<int32_t>(t->GetFieldValue(idField).AsInteger()));
    });
    return ids;
  }
  std::vector<TMessage> Chunks(const std::vector<TMessage>& messages, int32_t channel) {
    std::vector<TMessage> out;
    for (const TMessage& m : messages)
      if (IsChunk(m, channel)) out.push_back(m);
    return out;
  }
};

}  // namespace servertest
