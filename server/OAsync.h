// TAsyncEnum: the server's side of one result stream.
//
// Every result that may be large (a list, a file, search hits) and every
// upload travels as a stream: server messages that all carry one request
// handle the client chose, sent one chunk at a time and paced by the
// client's AsyncStep. A stream lives in its session's AsyncList; once its
// last chunk is out it stays there and carries every later change of its
// broadcast key (for its object) to its client under the same handle, until
// the client cancels it or the session ends.
//
// Every message of a stream has the stream's channel in its low byte and its
// handle as value. A first chunk may be preceded by a header {FirstId,
// LastId} (8 bytes) and by the deleted id ranges (0x1500, int32 pairs).
//
// Threads: streams live on the server thread with their session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ErrorRec.h"

class TBrowserSClient;

// Sub-codes of a stream's messages, beside scChunk and scFailed
// (rpc/BrowserClientIntf.h).
constexpr int32_t scAnswer = 0x0900;           // a single complete answer
constexpr int32_t scSearchProgress = 0x0A00;   // text
constexpr int32_t scUploadProcessed = 0x0F00;  // int32 result
constexpr int32_t scDownloadSize = 0x1300;     // int32 size of the file that follows
constexpr int32_t scDeletedRanges = 0x1500;    // int32 pairs {low, high}
constexpr int32_t scUploadAck = 0x8000;        // an upload chunk was stored

// What a chunk of records aims at; batch sizes adapt toward it.
constexpr size_t kChunkTargetBytes = 5000;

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
  // One message on the stream's channel with its handle as value; nothing
  // without a session.
  virtual void Send(int32_t code, const std::string& text);
  // A broadcast of a change in `context` (a project, 0 for the whole
  // server): streams bound to that object or to none send it on.
  virtual void Notify(int32_t code, const std::string& text, int32_t context) {
    if (ObjectId == 0 || ObjectId == context) Send(code, text);
  }
  // A transfer (a download, an export, an upload) holds a file on the
  // server from its start until it ends, finished or failed; a session may
  // have TransfersPerSession of them open at once.
  virtual bool TransferOpen() const { return false; }
  // Notes a range of ids found missing (nothing when high < low).
  void AddRange(int32_t low, int32_t high) {
    if (high >= low) DeletedRanges.emplace_back(low, high);
  }

  // The first chunk's header: FirstId and LastId under `code`.
  void SendHeader(int32_t code);
  // DeletedRanges as one 0x1500 message, then emptied; nothing when empty.
  void SendDeletedRanges();
  // A failure of the stream: 0x0B00 with the serialised error record.
  void SendFailure(const TDoErrorRec& error);
  // The batch that brings a chunk of `bytes` bytes, made of `batch`
  // records, toward kChunkTargetBytes (at least 1).
  static int32_t AdaptBatch(int32_t batch, size_t bytes);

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

// Every enumeration handler starts its stream here: a handle that is still
// registered in the session, and a transfer past the session's open ones
// (TransfersPerSession), are refused with 0x0B00 and an error record (the
// running streams go on); otherwise the stream is added and its first
// chunk sent at once. False when refused.
bool StartStream(TBrowserSClient& session, std::unique_ptr<TAsyncEnum> stream);
// A stream that is not started: one empty final chunk (0x0700, the handle,
// no text) so that the client's download ends.
void EndStreamEmpty(TBrowserSClient& session, int32_t channel, uint32_t handle);
