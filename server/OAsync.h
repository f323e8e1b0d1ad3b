// TAsyncEnum: the server's side of one result stream.
//
// Every result that may be large (a list, a file, search hits) and every
// upload travels as a stream: server messages that all carry one request
// handle the client chose, sent one chunk at a time and paced by the
// client's AsyncStep. A stream lives in its session's AsyncList; once its
// last chunk is out it stays there and carries every later change of its
// broadcast key (for its object) to its client under the same handle, until
// the client cancels it or the session ends.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TBrowserSClient;

class TAsyncEnum {
 public:
  TAsyncEnum(TBrowserSClient* session, int32_t handle, int32_t channel, int32_t key, int32_t objectId)
      : ObjectId(objectId), Key(key), Session(session), Handle(handle), Channel(channel) {}
  virtual ~TAsyncEnum() = default;
  TAsyncEnum(const TAsyncEnum&) = delete;
  TAsyncEnum& operator=(const TAsyncEnum&) = delete;

  // Produces and sends the next chunk.
  virtual void Step() {}
  // Takes one upload chunk.
  virtual void Data(const std::string&) {}
  // One message on the stream's channel with its handle as value.
  void Send(int32_t code, const std::string& text);
  // Notes a range of ids found missing (nothing when high < low).
  void AddRange(int32_t low, int32_t high) {
    if (high >= low) DeletedRanges.emplace_back(low, high);
  }

  int32_t ObjectId;
  int32_t Key;
  TBrowserSClient* Session;
  int32_t Handle;
  int32_t Channel;
  int32_t FirstId = 0, LastId = 0;
  bool Done = false;
  int32_t LastSeenId = 0;
  std::vector<std::pair<int32_t, int32_t>> DeletedRanges;
};
