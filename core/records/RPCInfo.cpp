/*
 * Writes and reads the connection hello as a fixed run of fields, and wraps the client's copy into
 * a version-prefixed byte string.
 */
#include "core/records/RPCInfo.h"

#include "core/VersionedRecord.h"
#include "core/records/RecordIO.h"

using namespace recio;

void TRPCInfo::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, ComputerName);
  Put(s, ProductName);
  Put(s, FormatVersion);
  Put(s, Build);
  Put(s, Time);
  Put(s, Session);
  Put(s, ProductId);
  Put(s, VariantId);
  Put(s, VersionText);
}

void TRPCInfo::ReadFromStream(TStream& s, uint16_t version) {
  // The order must match WriteToStream exactly, since nothing in the stream marks where a field
  // begins.
  Get(s, ComputerName);
  Get(s, ProductName);
  Get(s, FormatVersion);
  Get(s, Build);
  Get(s, Time);
  Get(s, Session);
  Get(s, ProductId);
  Get(s, VariantId);
  Get(s, VersionText);
}

std::string TRPCClientInfo::ToHello() const {
  std::string bytes;
  SaveToVerStr(kRecordVersion, [this](TStream& s, uint16_t v) { WriteToStream(s, v); }, bytes);
  return bytes;
}

bool TRPCClientInfo::FromHello(const std::string& bytes) {
  // Fields are filled in place, so a failed read can leave some already replaced.
  return LoadFromVerStr(bytes, [this](TStream& s, uint16_t v) { ReadFromStream(s, v); });
}
