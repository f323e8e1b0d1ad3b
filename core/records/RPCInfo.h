// The hello records of a connection: TRPCClientInfo, which a client sends
// when it connects, and TRPCServerInfo, the server's answer. Both have the
// same fields in the same order and no version gates.
//
// The client's hello travels in the older unframed form (u32 version 120,
// then the fields) so that a server of any version reads it; the server's
// answer is an enveloped record of type 41.
#pragma once

#include <cstdint>
#include <string>

#include "core/Guid.h"
#include "core/Streams.h"
#include "core/records/RecordTags.h"

struct TRPCInfo {
  std::string ComputerName;  // name of the computer that sends it
  std::string ProductName;   // "Corvallumen Browser"
  uint16_t FormatVersion = 0;  // record format version of the sender (120)
  uint16_t Build = 0;          // build number of the sender
  // Client: its UTC time minus its local time, in days; server: when it started (UTC).
  double Time = 0;
  uint32_t Session = 0;  // server info: the receiving client's session handle; client info: 0
  TGuid ProductId;       // the same in every copy of this program
  TGuid VariantId;       // the variant of the sender; carried unchanged
  std::string VersionText;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TRPCInfo& source) { *this = source; }
  friend bool operator==(const TRPCInfo&, const TRPCInfo&) = default;
};

struct TRPCClientInfo : TRPCInfo {
  // The unframed hello: u32 version, then the fields.
  std::string ToHello() const;
  bool FromHello(const std::string& bytes);
};

struct TRPCServerInfo : TRPCInfo {
  static constexpr uint16_t Tag = rtServerInfo;
};
