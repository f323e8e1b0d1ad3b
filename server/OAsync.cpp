// TAsyncEnum's messages and the session's stream list.
//
// The list is sorted by handle (compared as the client's u32 request ids)
// and searched with the one binary search of core/BinarySearch.h. Stepping,
// cancelling and upload data need no logon: they act only on streams the
// session already holds, and unknown handles are ignored. The list changes
// under the server lock, which every broadcast holds while it walks the
// sessions' lists.
#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "core/BinarySearch.h"
#include "core/Streams.h"
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {

// Index of the handle in the sorted list, or its insertion place.
bool FindHandle(const std::vector<std::unique_ptr<TAsyncEnum>>& list, int32_t handle, int& index) {
  return BinarySearch(0, static_cast<int>(list.size()) - 1, index, [&](int i) {
    return CompareInt(static_cast<uint32_t>(list[i]->Handle), static_cast<uint32_t>(handle));
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// The stream's messages

void TAsyncEnum::Send(int32_t code, const std::string& text) {
  if (Session) Session->SendMessage(code | Channel, Handle, text);
}

void TAsyncEnum::SendHeader(int32_t code) {
  TMemoryStream s;
  WriteI32(s, FirstId);
  WriteI32(s, LastId);
  Send(code, s.TakeData());
}

void TAsyncEnum::SendDeletedRanges() {
  if (DeletedRanges.empty()) return;
  TMemoryStream s;
  for (const auto& [low, high] : DeletedRanges) {
    WriteI32(s, low);
    WriteI32(s, high);
  }
  DeletedRanges.clear();
  Send(scDeletedRanges, s.TakeData());
}

void TAsyncEnum::SendFailure(const TDoErrorRec& error) { Send(scFailed, ErrorRecToStr(error)); }

int32_t TAsyncEnum::AdaptBatch(int32_t batch, size_t bytes) {
  if (bytes == 0 || batch <= 0) return std::max<int32_t>(batch, 1);
  const double next = std::ceil(static_cast<double>(kChunkTargetBytes) / static_cast<double>(bytes) * batch);
  return static_cast<int32_t>(std::clamp(next, 1.0, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

// ---------------------------------------------------------------------------
// Starting

bool StartStream(TBrowserSClient& session, std::unique_ptr<TAsyncEnum> stream) {
  const int32_t handle = stream->Handle;
  const int32_t channel = stream->Channel;
  if (stream->TransferOpen() && session.RefuseTransferPastBound(channel, handle)) return false;
  if (!session.AsyncAdd(std::move(stream))) {
    // The running stream keeps the handle; this request alone is refused.
    const auto id = static_cast<uint32_t>(handle);
    TDoErrorRec refusal{srverr::kStreamHandleInUse, 0, fmt::sprintf(srverr::kStreamHandleInUseText, id)};
    session.SendMessage(scFailed | channel, handle, ErrorRecToStr(refusal));
    return false;
  }
  session.AsyncStep(static_cast<uint32_t>(handle), 1);
  return true;
}

void EndStreamEmpty(TBrowserSClient& session, int32_t channel, uint32_t handle) {
  session.SendMessage(scChunk | channel, static_cast<int32_t>(handle), {});
}

// ---------------------------------------------------------------------------
// The session's list

bool TBrowserSClient::AsyncAdd(std::unique_ptr<TAsyncEnum> stream) {
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  int index;
  if (!stream || FindHandle(AsyncList, stream->Handle, index)) return false;
  AsyncList.insert(AsyncList.begin() + index, std::move(stream));
  return true;
}

bool TBrowserSClient::RefuseTransferPastBound(int32_t channel, int32_t handle) {
  // Each open transfer holds a file: one session may not run the server
  // out of descriptors or disk. The count is taken from the list itself,
  // so a stream that ended or was freed no longer holds a place.
  const uint32_t bound = fServer.Settings.TransfersPerSession;
  const auto open = std::count_if(AsyncList.begin(), AsyncList.end(),
                                  [](const std::unique_ptr<TAsyncEnum>& stream) { return stream->TransferOpen(); });
  if (static_cast<uint32_t>(open) < bound) return false;
  TDoErrorRec refusal{srverr::kTransfersFull, 0, fmt::sprintf(srverr::kTransfersFullText, static_cast<int>(bound))};
  SendMessage(scFailed | channel, handle, ErrorRecToStr(refusal));
  return true;
}

TAsyncEnum* TBrowserSClient::FindAsync(int32_t handle) const {
  int index;
  return FindHandle(AsyncList, handle, index) ? AsyncList[index].get() : nullptr;
}

void TBrowserSClient::NotifyAsync(int32_t key, int32_t context, const std::string& data, int32_t code) {
  if (key == 0) return;  // key 0 streams never take broadcasts
  for (const std::unique_ptr<TAsyncEnum>& stream : AsyncList)
    if (stream->Key == key) stream->Notify(code, data, context);
}

bool TBrowserSClient::TakesBroadcasts(int32_t key) const {
  return key != 0 && std::any_of(AsyncList.begin(), AsyncList.end(),
                                 [key](const std::unique_ptr<TAsyncEnum>& stream) { return stream->Key == key; });
}

void TBrowserSClient::AsyncStep(uint32_t requestId, uint8_t aContinue) {
  int index;
  if (!FindHandle(AsyncList, static_cast<int32_t>(requestId), index)) return;
  if (aContinue != 0) {
    AsyncList[index]->Step();
  } else {
    std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
    AsyncList.erase(AsyncList.begin() + index);
  }
}

void TBrowserSClient::AsyncCancel(uint32_t requestId) {
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  int index;
  if (FindHandle(AsyncList, static_cast<int32_t>(requestId), index)) AsyncList.erase(AsyncList.begin() + index);
}

void TBrowserSClient::AsyncData(uint32_t requestId, const std::string& data) {
  if (TAsyncEnum* stream = FindAsync(static_cast<int32_t>(requestId))) stream->Data(data);
}
