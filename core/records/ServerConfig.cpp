/*
 * Streams the server configuration, copies it between objects and answers the limits in force. The
 * reader follows the writer's field order and uses the record version to tell where an older
 * stream ends. Assign keeps two members of the target, and the three limit getters choose between
 * stored and built-in values by one switch.
 */
#include "core/records/ServerConfig.h"

#include "core/records/RecordIO.h"

using namespace recio;

namespace {
constexpr uint8_t kLimitsPadding[3] = {0, 0, 0};
}

void TServerConfig::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, ServerName);
  Put(s, SmtpServer);
  Put(s, EncodeType);
  Put(s, CharSet);
  Put(s, ServerId);
  Put(s, BillingUnitMinutes);
  Put(s, CurrencySymbol);
  Put(s, BillingDecimals);
  // 16 bytes: the on-switch, three bytes of alignment, three limits.
  Put(s, Limits.LimitsOn);
  WriteBuffer(s, kLimitsPadding, sizeof kLimitsPadding);
  Put(s, Limits.NavHistoryLimit);
  Put(s, Limits.ResourcesLimit);
  Put(s, Limits.SnippetsLimit);
  Put(s, Port);
  Put(s, Flags);
  Put(s, PortList);
  Put(s, WelcomeProjectId);
  Put(s, CommunityFolderId);
  Put(s, ExtranetPort);
  Put(s, ExtranetHttps);
  Put(s, HttpsKey);
  Put(s, ExtranetPorts);
  Put(s, ServerPorts);
}

void TServerConfig::ReadFromStream(TStream& s, uint16_t version) {
  Get(s, ServerName);
  Get(s, SmtpServer);
  Get(s, EncodeType);
  Get(s, CharSet);
  Get(s, ServerId);
  // The version gates rise in stream order, so an old record is a prefix of a new one: a version
  // 100 stream ends after PortList.
  ReadSince(s, version, 34, BillingUnitMinutes);
  ReadSince(s, version, 34, CurrencySymbol);
  ReadSince(s, version, 34, BillingDecimals);
  // Below 47 the stream has no limits block, and Limits keeps what it held.
  if (version >= 47) {
    Get(s, Limits.LimitsOn);
    Skip(s, sizeof kLimitsPadding);
    Get(s, Limits.NavHistoryLimit);
    Get(s, Limits.ResourcesLimit);
    Get(s, Limits.SnippetsLimit);
  }
  ReadSince(s, version, 51, Port);
  ReadSince(s, version, 76, Flags);
  ReadSince(s, version, 94, PortList);
  ReadSince(s, version, 102, WelcomeProjectId);
  ReadSince(s, version, 114, CommunityFolderId);
  ReadSince(s, version, 114, ExtranetPort);
  ReadSince(s, version, 116, ExtranetHttps);
  ReadSince(s, version, 116, HttpsKey);
  ReadSince(s, version, 117, ExtranetPorts);
  ReadSince(s, version, 117, ServerPorts);
}

void TServerConfig::Assign(const TServerConfig& source) {
  // Set aside before the whole-object copy, which would overwrite both the key and the mark of
  // unsaved changes.
  std::string keep = std::move(HttpsKey);
  uint8_t changed = Changed;
  *this = source;
  HttpsKey = std::move(keep);
  Changed = changed;
}

uint32_t TServerConfig::NavHistoryLimit() const {
  // With LimitsOn at 0 a stored 500 is ignored and 10000 answered; with it on, a stored 0 is
  // returned as 0.
  return Limits.LimitsOn ? Limits.NavHistoryLimit : DefaultNavHistoryLimit;
}
uint32_t TServerConfig::ResourcesLimit() const {
  return Limits.LimitsOn ? Limits.ResourcesLimit : DefaultResourcesLimit;
}
uint32_t TServerConfig::SnippetsLimit() const {
  return Limits.LimitsOn ? Limits.SnippetsLimit : DefaultSnippetsLimit;
}
