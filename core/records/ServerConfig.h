// TServerConfig (record type 31): the project server's configuration, kept
// in its configuration table and sent to every client after the server
// information. Every field starts at zero or empty.
//
// Limits are per project: history entries, resource bytes, snippet bytes;
// while LimitsOn is 0 the getters answer the built-in limits.
#pragma once

#include <cstdint>
#include <string>

#include "core/Guid.h"
#include "core/Streams.h"
#include "core/records/RecordTags.h"

struct TServerLimits {
  uint8_t LimitsOn = 0;
  uint32_t NavHistoryLimit = 0;  // entries per project
  uint32_t ResourcesLimit = 0;   // bytes per project
  uint32_t SnippetsLimit = 0;    // bytes per project
  friend bool operator==(const TServerLimits&, const TServerLimits&) = default;
};

// Flags bits.
constexpr uint32_t scfLocalOnly = 1;     // accept connections from this computer only
constexpr uint32_t scfAllowGuests = 2;   // allow guest accounts
constexpr uint32_t scfClearedAtStart = 4;

class TServerConfig {
 public:
  static constexpr uint16_t Tag = rtServerConfig;
  static constexpr uint32_t DefaultNavHistoryLimit = 10000;
  static constexpr uint32_t DefaultResourcesLimit = 10000000;
  static constexpr uint32_t DefaultSnippetsLimit = 5000000;

  std::string ServerName;
  std::string SmtpServer;
  uint8_t EncodeType = 0;  // 1 UUEncode, 2 MIME
  uint8_t CharSet = 0;     // 1 US-ASCII, 2 ISO 8859
  TGuid ServerId;
  uint32_t BillingUnitMinutes = 0;  // from 34
  std::string CurrencySymbol;       // from 34
  uint32_t BillingDecimals = 0;     // from 34
  TServerLimits Limits;             // from 47
  uint16_t Port = 0;                // from 51
  uint32_t Flags = 0;               // from 76
  std::string PortList;             // from 94
  uint32_t WelcomeProjectId = 0;    // from 102
  uint32_t CommunityFolderId = 0;   // from 114
  uint32_t ExtranetPort = 0;        // from 114
  uint8_t ExtranetHttps = 0;        // from 116
  std::string HttpsKey;             // from 116; the server's own setting, kept by Assign
  std::string ExtranetPorts;        // from 117
  std::string ServerPorts;          // from 117

  uint8_t Changed = 0;  // set after every change until saved; not stored

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  // Every stored field except HttpsKey, which this object keeps.
  void Assign(const TServerConfig& source);

  uint32_t NavHistoryLimit() const;
  uint32_t ResourcesLimit() const;
  uint32_t SnippetsLimit() const;

  friend bool operator==(const TServerConfig&, const TServerConfig&) = default;
};
