// TRPCReceiver: cuts one direction's byte stream into TRPCData packets.
//
// The stream is a run of packets, each announcing its own Length in its
// first four bytes. Bytes go straight into the block of the packet under way
// (NextSpan / Commit), so a packet is copied once on its way in. Memory is
// bounded by what arrived: a packet's block grows with the bytes received
// (at most doubling), never to an announced Length ahead of them.
//
// Once keyed (a key packet has arrived on this direction), every later byte
// is one Blowfish-CBC chain from a zero start value: the 8-byte header block
// is deciphered as soon as it is complete, the rest of the packet block by
// block as it arrives (while the bytes are still in the cache); a packet is
// handed on only when all of it is deciphered.
//
// Framing errors (thread's last error, Commit returns false; the connection
// closes):
//   1009 a Length above 1,024,000 (or above the lower limit set with
//        SetMaxLength), a Length below 10, or, when keyed, a Length that is
//        not a whole number of 8-byte blocks.
// One thread only (the socket thread), but for SetMaxLength and MaxLength.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/OBlowFish.h"
#include "rpc/ORPCData.h"

class TRPCReceiver {
 public:
  // Takes each complete packet; false stops the receiver (its last error says why).
  using TSink = std::function<bool(std::unique_ptr<TRPCData> packet)>;

  explicit TRPCReceiver(TSink sink) : fSink(std::move(sink)) {}

  void SetPeerName(std::string name) { fPeer = std::move(name); }
  // The largest Length taken from the next header on, at most 1,024,000;
  // any thread.
  void SetMaxLength(uint32_t bytes) { fMaxLength = bytes < kRPCMaxPacket ? bytes : kRPCMaxPacket; }
  uint32_t MaxLength() const { return fMaxLength.load(); }

  // Where the next bytes go: `length` is at most `max` and never reaches past
  // the header or the packet under way.
  uint8_t* NextSpan(size_t max, size_t& length);
  // `n` bytes were written at the last span.
  bool Commit(size_t n);
  // Copies bytes in through the spans (tests, fuzzing, replay).
  bool Feed(const void* data, size_t n);

  // Switches the cipher of the bytes still to come: a key of 8 to 65 bytes
  // (one chain from zero), or none (clear). False with the cipher's error
  // for a key of another length; the state is then unchanged.
  bool SetKey(std::string_view key);
  bool Keyed() const { return fKeyed; }

  // Drops a packet under way and expects a header; the key state stays.
  void Reset();
  void ClearKey() { fKeyed = false; }
  // Bytes of the packet (or header) under way.
  size_t Pending() const { return fPacket ? fPos : fHeaderPos; }
  // The Length its header announced of the packet under way; 0 between packets.
  uint32_t Expected() const { return fPacket ? fLength : 0; }

 private:
  bool HeaderDone();
  bool PacketDone();

  TSink fSink;
  std::string fPeer;
  uint8_t fHeader[8] = {};
  size_t fHeaderPos = 0;
  std::unique_ptr<TRPCData> fPacket;
  uint32_t fLength = 0;  // of the packet under way
  uint32_t fPos = 0;     // bytes of it received
  uint32_t fClear = 0;   // bytes of it deciphered (keyed) or taken as they are
  bool fKeyed = false;
  TBlowFish fCipher;
  std::atomic<uint32_t> fMaxLength{kRPCMaxPacket};
};
