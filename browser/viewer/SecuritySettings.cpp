/*
 * Turns security settings into a record block and back. Saving uses one fixed layout, while
 * loading hands the block's own version to the field reader, so that shorter, older records still
 * parse. Nothing in the payload labels the fields, so the write and read routines must keep the
 * same order and widths.
 */
#include "browser/viewer/SecuritySettings.h"

#include "core/VersionedRecord.h"
#include "core/records/RecordTags.h"

namespace {

// The first format version whose records carry BlockPopups.
constexpr uint16_t kBlockPopupsVersion = 110;

}  // namespace

void WriteSecuritySettings(TStream& s, const TSecuritySettings& settings) {
  WriteU8(s, settings.UseIESettings ? 1 : 0);
  WriteU8(s, settings.ShowBlockedMessages ? 1 : 0);
  WriteI32(s, settings.ActiveX);
  WriteI32(s, settings.Scripting);
  WriteI32(s, settings.Java);
  WriteU8(s, settings.BlockPopups ? 1 : 0);
}

void ReadSecuritySettings(TStream& s, uint16_t version, TSecuritySettings& settings) {
  settings.UseIESettings = ReadU8(s) != 0;
  settings.ShowBlockedMessages = ReadU8(s) != 0;
  settings.ActiveX = ReadI32(s);
  settings.Scripting = ReadI32(s);
  settings.Java = ReadI32(s);
  // A record of version 109 ends after Java, so reading one more byte would run past its payload.
  if (version >= kBlockPopupsVersion) settings.BlockPopups = ReadU8(s) != 0;
}

bool SaveSecuritySettings(const TSecuritySettings& settings, std::string& out) {
  return SaveBlockToStr(kRecordVersion, rtSecuritySettings,
                        [&](TStream& s, uint16_t) { WriteSecuritySettings(s, settings); }, out);
}

bool LoadSecuritySettings(const std::string& bytes, TSecuritySettings& settings, const TSecurityDefaults& defaults) {
  if (bytes.empty()) return true;
  // Starting from the current values lets BlockPopups survive a load from a record that lacks it.
  TSecuritySettings read = settings;
  if (!LoadBlockFromStr(bytes, rtSecuritySettings, [&](TStream& s, uint16_t version) {
        if (s.Remaining() > 0) {
          ReadSecuritySettings(s, version, read);
        } else if (defaults) {
          defaults(read);
        } else {
          read = TSecuritySettings{};
        }
      }))
    return false;
  settings = read;
  return true;
}
