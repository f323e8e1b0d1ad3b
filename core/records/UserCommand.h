// Commands users send each other through the server: a chat message, an
// alert, or a request that sessions disconnect.
//
// TUserCommandBlob (record type 30): Kind u32 (1 chat, 5 disconnect; others
// relayed unchanged), SenderSession u32, Recipients (a string of int32
// session references, 4 bytes each), Time f64 (UTC, set by the server when
// it relays), CommandFlags u32 (bit 0: every connected session too), Payload
// (a complete versioned record in a string), ProjectId u32 (where a chat
// message is stored; 0 = not stored).
// TUserChat (record type 61): ChatText, ChatKind u8 (2 = not stored).
// TUserAlert (record type 68): AlertKind u8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "core/records/RecordTags.h"

// Command kinds and flags.
constexpr uint32_t ucChat = 1;
constexpr uint32_t ucDisconnect = 5;
constexpr uint32_t ucfEveryone = 0x01;
constexpr uint8_t ckNotStored = 2;  // ChatKind of a message the project's chat does not keep

struct TUserCommandBlob {
  static constexpr uint16_t Tag = rtUserCommand;
  uint32_t Kind = 0;
  uint32_t SenderSession = 0;
  std::string Recipients;  // int32 session references
  double Time = 0;
  uint32_t CommandFlags = 0;
  std::string Payload;
  uint32_t ProjectId = 0;

  std::vector<int32_t> RecipientList() const;
  void SetRecipientList(const std::vector<int32_t>& sessions);
  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TUserCommandBlob& other) { *this = other; }
  bool operator==(const TUserCommandBlob&) const = default;
};

struct TUserChat {
  static constexpr uint16_t Tag = rtChatPayload;
  std::string ChatText;
  uint8_t ChatKind = 0;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TUserChat& other) { *this = other; }
  bool operator==(const TUserChat&) const = default;
};

struct TUserAlert {
  static constexpr uint16_t Tag = rtAlertPayload;
  uint8_t AlertKind = 0;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TUserAlert& other) { *this = other; }
  bool operator==(const TUserAlert&) const = default;
};
