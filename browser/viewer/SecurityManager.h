// The view frame's security manager: the one policy function the page
// engine's settings are made from, over the user's security settings. Unless
// the user keeps the engine's own settings, it decides whether pages may run
// ActiveX controls, scripts and Java, and it carries whether refused blocked
// URLs are announced and whether pop-up windows are closed.
//
// The engine asks nothing itself: ApplySecurityToEngine turns the answers
// into the engine's profile settings (scripts) at logon and after the
// settings dialog; the hosted browsers ask BlockPopups through the view
// frame. ActiveX and Java live in the record only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "browser/viewer/SecuritySettings.h"

class IBrowserEngine;
class TStream;

// Answers of the policy function, as the engine mapping reads them.
constexpr int32_t kPolicyOk = 0;                                        // S_OK
constexpr int32_t kPolicyFalse = 1;                                     // S_FALSE
constexpr int32_t kPolicyFail = static_cast<int32_t>(0x80004005u);      // E_FAIL
constexpr int32_t kPolicyDefault = static_cast<int32_t>(0x800C0011u);  // INET_E_DEFAULT_ACTION

// Actions: the ActiveX and scripting groups, and the Java permissions.
constexpr uint32_t kActionActiveXFirst = 0x1200, kActionActiveXLast = 0x13FF;
constexpr uint32_t kActionScriptFirst = 0x1400, kActionScriptLast = 0x15FF;
constexpr uint32_t kActionActiveXRun = 0x1200;
constexpr uint32_t kActionScriptRun = 0x1400;
constexpr uint32_t kActionJavaPermissions = 0x1C00;

// Policies written for the ActiveX and scripting groups.
constexpr uint8_t kPolicyAllow = 0x00, kPolicyQuery = 0x01, kPolicyDisallow = 0x03;
// Java policies, in the order of TJavaPermission.
constexpr uint32_t kJavaPolicies[] = {0x00000000, 0x00010000, 0x00020000, 0x00030000, 0x00800000};

// The engine's default policies of the Internet zone: one 4-byte answer per
// action, which may fail.
class IZonePolicies {
 public:
  virtual ~IZonePolicies() = default;
  virtual bool Query(uint32_t action, uint32_t& policy) = 0;
};
// Makes the zone policies; null when they cannot be made.
using TZonePoliciesFactory = std::function<std::unique_ptr<IZonePolicies>()>;
// The program's: our engine has no zones, so every question fails.
std::unique_ptr<IZonePolicies> NewProgramZonePolicies();

class TSecurityManager {
 public:
  // Starts with the defaults.
  explicit TSecurityManager(TZonePoliciesFactory zones = NewProgramZonePolicies);

  TSecuritySettings& Settings() { return fSettings; }
  const TSecuritySettings& Settings() const { return fSettings; }
  bool BlockPopups() const { return fSettings.BlockPopups; }

  // Engine settings on, blocked URLs announced, pop-ups allowed; ActiveX,
  // Scripting and Java from the zone's defaults (kept when there are none).
  void LoadDefaults();
  // The payload of a record of the given version; an empty one loads the
  // defaults.
  void ReadFromStream(TStream& s, uint16_t version);
  void WriteToStream(TStream& s) const { WriteSecuritySettings(s, fSettings); }
  // The record of type 70 (the user's GUI record's security text). An empty
  // text keeps the settings; a refused record changes nothing and fails.
  bool Load(const std::string& record);

  // The policy for one action written into `policy` (`size` bytes); the
  // answer as the engine reads it.
  int32_t ProcessUrlAction(uint32_t action, void* policy, size_t size) const;

 private:
  void LoadDefaultsInto(TSecuritySettings& settings) const;

  TZonePoliciesFactory fZones;
  TSecuritySettings fSettings;
};

// Page scripts of every host as the manager decides: the engine's own
// default (on) while the engine's settings are kept, else on unless the
// script action is refused. The frame script runs regardless.
void ApplySecurityToEngine(const TSecurityManager& manager, IBrowserEngine& engine);
