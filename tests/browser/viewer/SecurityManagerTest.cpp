// The security manager: its record (type 70) byte for byte, the defaults
// from the engine's zone policies, the policy function and what it makes of
// the engine's profile.
#include "browser/viewer/SecurityManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "FakeBrowserEngine.h"
#include "FakeOpenTabsPort.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"

namespace {

using opentabstest::BrowserFixture;

// Zone policies answering from a table; actions without an answer fail.
class TTableZones final : public IZonePolicies {
 public:
  explicit TTableZones(std::map<uint32_t, uint32_t> answers) : fAnswers(std::move(answers)) {}
  bool Query(uint32_t action, uint32_t& policy) override {
    auto it = fAnswers.find(action);
    if (it == fAnswers.end()) return false;
    policy = it->second;
    return true;
  }

 private:
  std::map<uint32_t, uint32_t> fAnswers;
};

TZonePoliciesFactory ZonesAnswering(std::map<uint32_t, uint32_t> answers) {
  return [answers] { return std::make_unique<TTableZones>(answers); };
}

std::string SecurityRecordOf(const TSecurityManager& manager) {
  std::string record;
  EXPECT_TRUE(SaveSecuritySettings(manager.Settings(), record));
  return record;
}

TSecuritySettings CustomSecurity(int32_t activeX, int32_t scripting, int32_t java) {
  TSecuritySettings s;
  s.UseIESettings = false;
  s.ActiveX = activeX;
  s.Scripting = scripting;
  s.Java = java;
  return s;
}

}  // namespace

// The program's zones answer nothing, so every call gives the failure
// values: the same 23 bytes each time.
TEST(SecurityManager, ProgramDefaultsAreTheGoldenRecordOnEveryCall) {
  const std::string golden = BrowserFixture("security-defaults.rec");
  ASSERT_EQ(golden.size(), 23u);
  TSecurityManager manager;
  EXPECT_EQ(SecurityRecordOf(manager), golden);
  manager.Settings() = {false, false, kUrlActionDisallow, kUrlActionDisallow, jpCustom, true};
  manager.LoadDefaults();
  EXPECT_EQ(SecurityRecordOf(manager), golden);
  manager.LoadDefaults();
  EXPECT_EQ(SecurityRecordOf(manager), golden);

  TMemoryStream written;
  manager.WriteToStream(written);
  EXPECT_EQ(written.Data(), golden.substr(8));
}

TEST(SecurityManager, OldRecordsAndAnEmptyPayload) {
  // Version 109 ends before BlockPopups: a held 1 stays.
  TSecurityManager manager;
  manager.Settings().BlockPopups = true;
  ASSERT_TRUE(manager.Load(BrowserFixture("security-v109.rec")));
  EXPECT_EQ(manager.Settings(), (TSecuritySettings{false, false, 2, 2, 3, true}));

  // Version 110 carries it.
  ASSERT_TRUE(manager.Load(BrowserFixture("security-v110.rec")));
  EXPECT_EQ(manager.Settings(), (TSecuritySettings{false, false, 2, 2, 3, false}));

  // An empty payload loads the defaults, from the zones of this manager.
  TSecurityManager zoned(ZonesAnswering({{kActionScriptRun, kPolicyDisallow}}));
  zoned.Settings() = CustomSecurity(2, 0, 4);
  ASSERT_TRUE(zoned.Load(BrowserFixture("security-empty.rec")));
  EXPECT_EQ(zoned.Settings(), (TSecuritySettings{true, true, 0, 2, 1, false}));

  // The same through the stream reader.
  zoned.Settings() = CustomSecurity(2, 0, 4);
  TMemoryStream empty;
  zoned.ReadFromStream(empty, kRecordVersion);
  EXPECT_EQ(zoned.Settings(), (TSecuritySettings{true, true, 0, 2, 1, false}));
}

TEST(SecurityManager, RefusedRecordsChangeNothing) {
  const std::string golden = BrowserFixture("security-defaults.rec");
  std::string wrongTag = golden;
  wrongTag[6] = 71;
  std::string v110Short = BrowserFixture("security-v110.rec");
  v110Short.pop_back();  // claims BlockPopups, lacks it
  std::string longer = golden;
  longer[2] = 0x40;  // length beyond the bytes
  const std::string cases[] = {golden.substr(0, 12), wrongTag, v110Short, longer, std::string("\x78\x00\x03\x00", 4)};
  for (const std::string& record : cases) {
    TSecurityManager manager;
    manager.Settings() = CustomSecurity(2, 1, 3);
    const TSecuritySettings before = manager.Settings();
    EXPECT_FALSE(manager.Load(record));
    EXPECT_EQ(manager.Settings(), before);
  }
  // No text at all: nothing stored yet, nothing to change.
  TSecurityManager manager;
  manager.Settings() = CustomSecurity(2, 1, 3);
  EXPECT_TRUE(manager.Load(""));
  EXPECT_EQ(manager.Settings(), CustomSecurity(2, 1, 3));
}

TEST(SecurityManager, DefaultsFromTheZonePolicies) {
  struct TCase {
    std::map<uint32_t, uint32_t> Answers;
    int32_t ActiveX, Scripting, Java;
  };
  const TCase cases[] = {
      // Scripting refused, ActiveX allowed.
      {{{kActionActiveXRun, kPolicyAllow}, {kActionScriptRun, kPolicyDisallow}}, 0, 2, 1},
      // "Query" allows; each Java policy gives its setting.
      {{{kActionActiveXRun, kPolicyQuery}, {kActionScriptRun, kPolicyQuery}, {kActionJavaPermissions, 0}}, 0, 0, 0},
      {{{kActionActiveXRun, kPolicyDisallow}, {kActionJavaPermissions, 0x10000}}, 2, 0, 1},
      {{{kActionJavaPermissions, 0x20000}}, 0, 0, 2},
      {{{kActionJavaPermissions, 0x30000}}, 0, 0, 3},
      {{{kActionJavaPermissions, 0x800000}}, 0, 0, 4},
      // A policy of another kind leaves the held value.
      {{{kActionActiveXRun, 0x02}, {kActionScriptRun, 0xFF}, {kActionJavaPermissions, 0x40000}}, 2, 1, 3},
  };
  for (const TCase& c : cases) {
    TSecurityManager manager(ZonesAnswering(c.Answers));
    manager.Settings() = CustomSecurity(2, 1, 3);
    manager.LoadDefaults();
    const TSecuritySettings& s = manager.Settings();
    EXPECT_TRUE(s.UseIESettings);
    EXPECT_TRUE(s.ShowBlockedMessages);
    EXPECT_FALSE(s.BlockPopups);
    EXPECT_EQ(s.ActiveX, c.ActiveX);
    EXPECT_EQ(s.Scripting, c.Scripting);
    EXPECT_EQ(s.Java, c.Java);
  }
  // Zones that cannot be made keep the three values held.
  TSecurityManager manager([] { return std::unique_ptr<IZonePolicies>(); });
  manager.Settings() = CustomSecurity(2, 1, 3);
  manager.Settings().BlockPopups = true;
  manager.LoadDefaults();
  EXPECT_EQ(manager.Settings(), (TSecuritySettings{true, true, 2, 1, 3, false}));
}

TEST(SecurityManager, PolicyAnswersAndBufferSizes) {
  TSecurityManager manager;
  // The engine's own settings: every action, Java too, is left to the engine.
  uint32_t policy = 0xAAAAAAAA;
  for (uint32_t action : {kActionActiveXRun, 0x13FFu, kActionScriptRun, kActionJavaPermissions, 0x1000u})
    EXPECT_EQ(manager.ProcessUrlAction(action, &policy, 4), kPolicyDefault) << action;
  EXPECT_EQ(policy, 0xAAAAAAAAu);

  struct TCase {
    int32_t ActiveX, Scripting;
    uint32_t Action;
    uint8_t Policy;
    int32_t Answer;
  };
  const TCase cases[] = {
      {0, 2, kActionScriptRun, kPolicyDisallow, kPolicyFalse},
      {2, 0, 0x15FF, kPolicyAllow, kPolicyOk},
      {1, 2, kActionActiveXRun, kPolicyQuery, kPolicyOk},
      {2, 0, 0x13FF, kPolicyDisallow, kPolicyFalse},
  };
  for (const TCase& c : cases) {
    manager.Settings() = CustomSecurity(c.ActiveX, c.Scripting, jpHigh);
    // Sizes 1, 2 and 4 take the value whole; others are zeroed with it in
    // the first byte; the bytes after the buffer stay.
    for (size_t size : {1u, 2u, 3u, 4u, 8u}) {
      uint8_t buffer[12];
      std::memset(buffer, 0xAA, sizeof buffer);
      EXPECT_EQ(manager.ProcessUrlAction(c.Action, buffer, size), c.Answer) << c.Action << " " << size;
      EXPECT_EQ(buffer[0], c.Policy);
      for (size_t i = 1; i < size; ++i) EXPECT_EQ(buffer[i], 0) << i;
      for (size_t i = size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0xAA) << i;
    }
    // Nowhere to write: nothing written, a failure.
    uint8_t untouched = 0xAA;
    EXPECT_EQ(manager.ProcessUrlAction(c.Action, &untouched, 0), kPolicyFail);
    EXPECT_EQ(untouched, 0xAA);
  }

  // Java: 4 bytes of its policy, the rest zeroed; below 4 bytes a failure.
  const uint32_t javaPolicies[] = {0, 0x10000, 0x20000, 0x30000, 0x800000};
  for (int32_t java = jpProhibit; java <= jpCustom; ++java) {
    manager.Settings() = CustomSecurity(0, 0, java);
    uint8_t buffer[8];
    std::memset(buffer, 0xAA, sizeof buffer);
    ASSERT_EQ(manager.ProcessUrlAction(kActionJavaPermissions, buffer, 6), kPolicyOk);
    uint32_t written = 0;
    std::memcpy(&written, buffer, 4);
    EXPECT_EQ(written, javaPolicies[java]);
    EXPECT_EQ(buffer[4], 0);
    EXPECT_EQ(buffer[5], 0);
    EXPECT_EQ(buffer[6], 0xAA);
  }
  uint16_t small = 0x5555;
  EXPECT_EQ(manager.ProcessUrlAction(kActionJavaPermissions, &small, 2), kPolicyFail);
  EXPECT_EQ(small, 0x5555);
  // Other actions are the engine's.
  EXPECT_EQ(manager.ProcessUrlAction(0x1800, &policy, 4), kPolicyDefault);
  EXPECT_EQ(manager.ProcessUrlAction(0x11FF, &policy, 4), kPolicyDefault);
}

// Page scripts follow the script action: refused turns them off, "ask"
// acts as allowed, the engine's own settings keep them on.
TEST(SecurityManager, ScriptingReachesTheEngineProfile) {
  TFakeEngine engine;
  TSecurityManager manager;
  const struct {
    bool UseEngine;
    int32_t Scripting;
    bool ScriptsOn;
  } cases[] = {{false, kUrlActionDisallow, false}, {false, kUrlActionAsk, true}, {false, kUrlActionAllow, true},
               {true, kUrlActionDisallow, true}};
  for (const auto& c : cases) {
    manager.Settings() = CustomSecurity(kUrlActionDisallow, c.Scripting, jpHigh);
    manager.Settings().UseIESettings = c.UseEngine;
    engine.SetScriptsEnabled(!c.ScriptsOn);
    ApplySecurityToEngine(manager, engine);
    EXPECT_EQ(engine.ScriptsEnabled(), c.ScriptsOn) << c.Scripting << " " << c.UseEngine;
    EXPECT_EQ(manager.Settings().Scripting, c.Scripting) << "the record keeps the value";
  }
}
