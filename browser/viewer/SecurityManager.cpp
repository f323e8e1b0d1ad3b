/*
 * Answers whether an action such as running scripts is permitted, from settings that come from a
 * stored record or from zone defaults. A request passes the engine-settings switch first, then
 * goes by its action number to the ActiveX and scripting rule or the Java rule, which write a
 * policy into the caller's buffer and return an answer. The answer and the buffer belong together:
 * after kPolicyDefault or kPolicyFail nothing has been written. ApplySecurityToEngine reads only
 * the answer, so it has to run again after the settings change.
 */
#include "browser/viewer/SecurityManager.h"

#include <cstring>

#include "core/Streams.h"
#include "web/host/BrowserHost.h"

namespace {

class TNoZonePolicies final : public IZonePolicies {
 public:
  bool Query(uint32_t, uint32_t&) override { return false; }
};

// A zone's ActiveX or scripting policy as a setting; a failed question
// allows, a policy of another kind leaves the setting as it is.
void RunSettingFromPolicy(bool asked, uint32_t policy, int32_t& setting) {
  // A zone policy of "query" also becomes allow, so kUrlActionAsk never comes from the defaults.
  if (!asked || policy == kPolicyAllow || policy == kPolicyQuery) {
    setting = kUrlActionAllow;
  } else if (policy == kPolicyDisallow) {
    setting = kUrlActionDisallow;
  }
}

void JavaFromPolicy(bool asked, uint32_t policy, int32_t& setting) {
  if (!asked) {
    setting = jpHigh;
    return;
  }
  // The table index is the setting: policy 0x00020000 sits at index 2, so the setting becomes 2. A
  // policy not in the table changes nothing.
  for (int32_t value = jpProhibit; value <= jpCustom; ++value)
    if (kJavaPolicies[value] == policy) setting = value;
}

// The policy byte of an ActiveX or scripting setting, and the answer.
int32_t RunPolicy(int32_t setting, uint8_t& policy) {
  switch (setting) {
    case kUrlActionAllow:
      policy = kPolicyAllow;
      return kPolicyOk;
    case kUrlActionAsk:
      policy = kPolicyQuery;
      return kPolicyOk;
    case kUrlActionDisallow:
      policy = kPolicyDisallow;
      return kPolicyFalse;
    default:
      return kPolicyDefault;  // a value no dialog writes: the engine decides
  }
}

// Sizes 1, 2 and 4 take the value whole; any other size is zeroed and gets
// the policy in its first byte.
void WritePolicy(uint8_t value, void* buffer, size_t size) {
  if (size == 1) {
    *static_cast<uint8_t*>(buffer) = value;
  } else if (size == 2) {
    // Widened in a local and copied by memcpy, since the caller's buffer need not be aligned for
    // the wider type.
    const uint16_t wide = value;
    std::memcpy(buffer, &wide, 2);
  } else if (size == 4) {
    const uint32_t wide = value;
    std::memcpy(buffer, &wide, 4);
  } else {
    std::memset(buffer, 0, size);
    *static_cast<uint8_t*>(buffer) = value;
  }
}

}  // namespace

std::unique_ptr<IZonePolicies> NewProgramZonePolicies() { return std::make_unique<TNoZonePolicies>(); }

TSecurityManager::TSecurityManager(TZonePoliciesFactory zones) : fZones(std::move(zones)) { LoadDefaults(); }

void TSecurityManager::LoadDefaults() { LoadDefaultsInto(fSettings); }

// Fills the settings it is given, so Load can have defaults made without touching fSettings
// itself. With NewProgramZonePolicies each question fails, which gives ActiveX and scripting allow
// and Java jpHigh.
void TSecurityManager::LoadDefaultsInto(TSecuritySettings& settings) const {
  settings.UseIESettings = true;
  settings.ShowBlockedMessages = true;
  settings.BlockPopups = false;
  std::unique_ptr<IZonePolicies> zones = fZones ? fZones() : nullptr;
  if (!zones) return;
  uint32_t policy = 0;
  // One policy variable serves three questions and may hold an earlier answer after a failure, so
  // the helpers test asked first.
  bool asked = zones->Query(kActionActiveXRun, policy);
  RunSettingFromPolicy(asked, policy, settings.ActiveX);
  asked = zones->Query(kActionScriptRun, policy);
  RunSettingFromPolicy(asked, policy, settings.Scripting);
  asked = zones->Query(kActionJavaPermissions, policy);
  JavaFromPolicy(asked, policy, settings.Java);
}

void TSecurityManager::ReadFromStream(TStream& s, uint16_t version) {
  if (s.Remaining() > 0) {
    ReadSecuritySettings(s, version, fSettings);
  } else {
    LoadDefaults();
  }
}

bool TSecurityManager::Load(const std::string& record) {
  return LoadSecuritySettings(record, fSettings, [this](TSecuritySettings& settings) { LoadDefaultsInto(settings); });
}

int32_t TSecurityManager::ProcessUrlAction(uint32_t action, void* policy, size_t size) const {
  if (fSettings.UseIESettings) return kPolicyDefault;
  const bool activeX = action >= kActionActiveXFirst && action <= kActionActiveXLast;
  const bool script = action >= kActionScriptFirst && action <= kActionScriptLast;
  if (activeX || script) {
    uint8_t value = 0;
    const int32_t answer = RunPolicy(activeX ? fSettings.ActiveX : fSettings.Scripting, value);
    // Tested before the buffer, so an unknown setting yields the default answer even without one.
    if (answer == kPolicyDefault) return answer;
    // Nowhere to write the policy: the answer alone would be misread.
    if (size == 0 || !policy) return kPolicyFail;
    // With scripting disallowed, action 0x1400 and a 4-byte buffer, this writes 3 and the answer
    // is kPolicyFalse.
    WritePolicy(value, policy, size);
    return answer;
  }
  if (action == kActionJavaPermissions) {
    if (size < 4 || !policy) return kPolicyFail;
    // Guards the table index below against a value outside the five policies.
    if (fSettings.Java < jpProhibit || fSettings.Java > jpCustom) return kPolicyDefault;
    std::memset(policy, 0, size);
    std::memcpy(policy, &kJavaPolicies[fSettings.Java], 4);
    return kPolicyOk;
  }
  return kPolicyDefault;
}

void ApplySecurityToEngine(const TSecurityManager& manager, IBrowserEngine& engine) {
  uint32_t policy = 0;
  const int32_t answer = manager.ProcessUrlAction(kActionScriptRun, &policy, sizeof policy);
  // Only a refusal turns scripts off; the default answer and "ask" both leave them on.
  engine.SetScriptsEnabled(answer != kPolicyFalse);
}
