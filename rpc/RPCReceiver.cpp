/*
 * Switches between two states told apart by fPacket: null while the 8 header bytes collect in
 * fHeader, set while the rest of a packet fills its own block. A caller asks NextSpan for room,
 * writes there and reports the count to Commit, which deciphers what it can and changes state
 * through HeaderDone or PacketDone. Feed runs the same loop over a buffer.
 */
#include "rpc/RPCReceiver.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cstring>

#include "core/ErrorRec.h"
#include "rpc/RPCErrors.h"

uint8_t* TRPCReceiver::NextSpan(size_t max, size_t& length) {
  if (!fPacket) {
    length = std::min(max, sizeof fHeader - fHeaderPos);
    return fHeader + fHeaderPos;
  }
  const uint32_t want = static_cast<uint32_t>(std::min<size_t>(max, fLength - fPos));
  if (fPacket->Capacity() < fPos + want) {
    // Grow with what arrives (at most doubling), never ahead to the announced Length.
    const uint64_t grown = std::max<uint64_t>(uint64_t{fPos} + want, uint64_t{fPos} * 2);
    // The cap stops doubling at the packet's end: fPos 4096, want 100 and fLength 6000 give 8192,
    // cut to 6000.
    fPacket->Reallocate(static_cast<uint32_t>(std::min<uint64_t>(grown, fLength)), false);
  }
  length = want;
  return fPacket->Data() + fPos;
}

bool TRPCReceiver::Commit(size_t n) {
  if (n == 0) return true;
  if (!fPacket) {
    fHeaderPos += n;
    return fHeaderPos < sizeof fHeader || HeaderDone();
  }
  fPos += static_cast<uint32_t>(n);
  if (fKeyed) {
    // At fPos 29 whole is 24, and the 5 odd bytes wait for the rest of their block.
    const uint32_t whole = fPos - fPos % TBlowFish::kBlockSize;
    if (whole > fClear) {
      fCipher.DecryptCBC(fPacket->Data() + fClear, whole - fClear);
      fClear = whole;
    }
  }
  return fPos < fLength || PacketDone();
}

bool TRPCReceiver::Feed(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    size_t length = 0;
    uint8_t* span = NextSpan(n, length);
    std::memcpy(span, p, length);
    p += length;
    n -= length;
    if (!Commit(length)) return false;
  }
  return true;
}

bool TRPCReceiver::HeaderDone() {
  fHeaderPos = 0;
  if (fKeyed) fCipher.DecryptCBC(fHeader, sizeof fHeader);
  uint32_t length;
  std::memcpy(&length, fHeader, 4);
  if (length > kRPCMaxPacket) {
    SetLastErr(erRPCReceive, 0, fmt::sprintf(rpctext::HeaderOver, fPeer));
    return false;
  }
  if (const uint32_t most = fMaxLength.load(); length > most) {
    SetLastErr(erRPCReceive, 0, fmt::sprintf(rpctext::HeaderOverLimit, length, fPeer, most));
    return false;
  }
  // This bound also leaves bytes to wait for after the 8 already held; with none, NextSpan would
  // keep giving empty spans and Feed would not end.
  if (length < kRPCHeaderSize) {
    SetLastErr(erRPCReceive, 0, fmt::sprintf(rpctext::HeaderUnder, fPeer));
    return false;
  }
  if (fKeyed && length % TBlowFish::kBlockSize != 0) {
    // Honest senders pad; these bytes cannot be deciphered.
    SetLastErr(erRPCReceive, 0, fmt::sprintf(rpctext::NotWholeBlocks, fPeer, length));
    return false;
  }
  fLength = length;
  fPacket.reset(new TRPCData(static_cast<uint32_t>(sizeof fHeader), kRPCHeaderSize));
  std::memcpy(fPacket->Data(), fHeader, sizeof fHeader);
  fPos = sizeof fHeader;
  fClear = sizeof fHeader;
  return true;
}

bool TRPCReceiver::PacketDone() {
  // The receiver is back between packets before the sink runs, so a key the sink sets applies from
  // the next header.
  std::unique_ptr<TRPCData> packet = std::move(fPacket);
  const uint32_t length = fLength;
  fPos = 0;
  fLength = 0;
  fClear = 0;
  if (packet->Capacity() != length) packet->Reallocate(length);
  return !fSink || fSink(std::move(packet));
}

bool TRPCReceiver::SetKey(std::string_view key) {
  if (key.empty()) {
    fKeyed = false;
    return true;
  }
  if (!fCipher.SetKey(key)) return false;
  fKeyed = true;
  return true;
}

void TRPCReceiver::Reset() {
  fPacket.reset();
  fHeaderPos = 0;
  fPos = 0;
  fLength = 0;
  fClear = 0;
}
