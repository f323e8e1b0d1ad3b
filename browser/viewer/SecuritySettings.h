// The user's security settings for pages of a project: what the page engine
// may run, whether refused blocked URLs are announced and whether pop-ups
// are closed. They travel as a record of type 70 inside the user's GUI
// record: u8 UseIESettings, u8 ShowBlockedMessages, i32 ActiveX,
// i32 Scripting, i32 Java permissions, u8 BlockPopups.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TStream;

// Values of ActiveX and Scripting.
constexpr int32_t kUrlActionAllow = 0;
constexpr int32_t kUrlActionAsk = 1;
constexpr int32_t kUrlActionDisallow = 2;

// Values of the Java permissions.
enum TJavaPermission : int32_t { jpProhibit = 0, jpHigh = 1, jpMedium = 2, jpLow = 3, jpCustom = 4 };

struct TSecuritySettings {
  // True leaves every decision to the page engine's own defaults.
  bool UseIESettings = true;
  bool ShowBlockedMessages = true;
  int32_t ActiveX = kUrlActionAllow;
  int32_t Scripting = kUrlActionAllow;
  int32_t Java = jpHigh;
  bool BlockPopups = false;

  bool operator==(const TSecuritySettings&) const = default;
};

// The payload in record order. Records before version 110 end before
// BlockPopups, which the reader then leaves as it is.
void WriteSecuritySettings(TStream& s, const TSecuritySettings& settings);
void ReadSecuritySettings(TStream& s, uint16_t version, TSecuritySettings& settings);

// Fills in the defaults where a record carries no settings at all.
using TSecurityDefaults = std::function<void(TSecuritySettings& settings)>;

// The record of type 70; false (and the thread's error) when it fails.
bool SaveSecuritySettings(const TSecuritySettings& settings, std::string& out);
// An empty text keeps the settings as they are and succeeds. The record is
// read into a copy taken whole, so a broken one leaves them untouched and
// fails. A record with an empty payload gets the defaults (none given: the
// values of a fresh TSecuritySettings).
bool LoadSecuritySettings(const std::string& bytes, TSecuritySettings& settings,
                          const TSecurityDefaults& defaults = {});
