/*
 * Turns the security settings into a tagged, versioned record and back. Writer and reader must go
 * through the same fields in the same order and widths, because the payload carries no field
 * names.
 */
#include "browser/SecuritySettings.h"

#include "core/VersionedRecord.h"
#include "core/records/RecordTags.h"

bool SaveSecuritySettings(const TSecuritySettings& settings, std::string& out) {
  return SaveBlockToStr(kRecordVersion, rtSecuritySettings, [&](TStream& s, uint16_t) {
    WriteU8(s, settings.UseIESettings ? 1 : 0);
    WriteU8(s, settings.ShowBlockedMessages ? 1 : 0);
    WriteI32(s, settings.ActiveX);
    WriteI32(s, settings.Scripting);
    WriteI32(s, settings.Java);
    WriteU8(s, settings.BlockPopups ? 1 : 0);
  }, out);
}

bool LoadSecuritySettings(const std::string& bytes, TSecuritySettings& settings) {
  // No bytes counts as success and leaves the caller's settings as they were.
  if (bytes.empty()) return true;
  // Fields are read into a local first, so a failed load changes nothing for the caller.
  TSecuritySettings read;
  if (!LoadBlockFromStr(bytes, rtSecuritySettings, [&](TStream& s, uint16_t) {
        read.UseIESettings = ReadU8(s) != 0;
        read.ShowBlockedMessages = ReadU8(s) != 0;
        read.ActiveX = ReadI32(s);
        read.Scripting = ReadI32(s);
        read.Java = ReadI32(s);
        read.BlockPopups = ReadU8(s) != 0;
      }))
    return false;
  settings = read;
  return true;
}
