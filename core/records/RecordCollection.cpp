#include "core/records/RecordCollection.h"

#include <exception>
#include <mutex>
#include <shared_mutex>

#include <fmt/printf.h>

#include "core/ohooks.h"

namespace {
std::atomic<THooks*> gMainHub{nullptr};
// Held shared by a thread using the main hub, exclusively to replace it: the
// hub's owner cannot free it under another thread's announcement.
std::shared_mutex gMainHubUse;
constexpr uint16_t kReaderFailed = 6509;  // the record's own reader raised; its envelope was sound
}  // namespace

THooks* MainHub() { return gMainHub.load(std::memory_order_acquire); }

void SetMainHub(THooks* hub) {
  std::unique_lock<std::shared_mutex> replacing(gMainHubUse);
  gMainHub.store(hub, std::memory_order_release);
}

void WithdrawMainHub(THooks* hub) {
  std::unique_lock<std::shared_mutex> replacing(gMainHubUse);
  THooks* expected = hub;
  gMainHub.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

void PostToMainHub(void* sender, int32_t code, intptr_t data, const std::string& text) {
  std::shared_lock<std::shared_mutex> using_(gMainHubUse);
  if (THooks* hub = MainHub()) hub->PostFrom(sender, code, data, text);
}

void AnnounceChange(const void* sender, uint32_t hookId, int32_t change, intptr_t data, const std::string& text,
                    intptr_t queuedData) {
  if (hookId == 0) return;
  const int32_t code = static_cast<int32_t>(hookId) | change;
  std::shared_lock<std::shared_mutex> using_(gMainHubUse);
  THooks* hub = MainHub();
  if (!hub) return;
  if (!hub->IsOwnerThread()) {
    // A queued event outlives this call: it must not carry a record's address.
    hub->FireFrom(const_cast<void*>(sender), code, queuedData, text);
    return;
  }
  // On the hub's own thread nobody else frees it, and a handler may replace
  // the main hub: the hold ends before the handlers run.
  using_.unlock();
  hub->FireFrom(const_cast<void*>(sender), code, data, text);
}

namespace records_detail {

TItemRead ReadListEntry(TStream& s, uint16_t version, uint16_t tag, const TBlockReader& reader) {
  if (LoadBlockOrPlain(s, version, tag, reader)) return TItemRead::Taken;
  // Only an enveloped record whose own reader failed leaves the stream at the
  // next entry; a bare legacy payload or a broken envelope loses the position.
  if (version > kLastLegacyVersion && LastErr().Code == kReaderFailed) {
    ReportError(LastErr());
    return TItemRead::Skipped;
  }
  return TItemRead::Stop;
}

TItemRead ReadBareEntry(TStream& s, uint16_t version, const TBlockReader& reader) {
  try {
    reader(s, version);
  } catch (const std::exception&) {
    SetLastErr(kReaderFailed, 0, "Error reading data");
    return TItemRead::Stop;
  }
  return TItemRead::Taken;
}

TItemRead RefuseKeyless(uint16_t tag) {
  SetLastErr(kReaderFailed, 0, fmt::sprintf("Error reading data (record type %d without id)", tag));
  ReportError(LastErr());
  return TItemRead::Skipped;
}

}  // namespace records_detail

namespace recio {

void Skip(TStream& s, size_t count) {
  char buffer[256];
  while (count > 0) {
    size_t step = count < sizeof buffer ? count : sizeof buffer;
    ReadBuffer(s, buffer, step);
    count -= step;
  }
}

void SkipStr(TStream& s) {
  std::string dropped;
  ReadStr(s, dropped);
}

uint32_t CheckCount(TStream& s, uint32_t count, size_t minBytes) {
  if (static_cast<uint64_t>(count) * minBytes > static_cast<uint64_t>(s.Remaining())) {
    s.MarkFailed();
    throw EStreamError("Count larger than the data");
  }
  return count;
}

uint32_t GetCount(TStream& s, size_t minBytes) { return CheckCount(s, ReadU32(s), minBytes); }

void PutNested(TStream& s, uint16_t version, uint16_t tag, const TBlockWriter& writer) {
  if (!SaveBlock(s, version, tag, writer)) throw EStreamError(LastErr().Text);
}

void GetNested(TStream& s, uint16_t version, uint16_t tag, const TBlockReader& reader) {
  if (!LoadBlockOrPlain(s, version, tag, reader)) {
    s.MarkFailed();
    throw EStreamError(LastErr().Text);
  }
}

}  // namespace recio
