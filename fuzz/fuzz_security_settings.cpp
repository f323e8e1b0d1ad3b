// The user's security settings record (type 70) as the server hands it over
// inside the user's GUI record: read by the view frame's security manager,
// then asked for every kind of policy. A refused record must leave the
// settings exactly as they were; an accepted one must write back and read
// again to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/viewer/SecurityManager.h"

namespace {

void AskEveryPolicy(const TSecurityManager& manager) {
  uint8_t buffer[16];
  for (uint32_t action : {kActionActiveXRun, kActionScriptRun, 0x15FFu, kActionJavaPermissions, 0x1000u})
    for (size_t size : {0u, 1u, 2u, 3u, 4u, 16u}) {
      std::memset(buffer, 0xAA, sizeof buffer);
      manager.ProcessUrlAction(action, buffer, size);
      for (size_t i = size; i < sizeof buffer; ++i)
        if (buffer[i] != 0xAA) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string record(reinterpret_cast<const char*>(data), size);
  TSecurityManager manager;
  manager.Settings() = {false, false, kUrlActionDisallow, kUrlActionAsk, jpCustom, true};
  const TSecuritySettings before = manager.Settings();
  if (!manager.Load(record)) {
    if (!(manager.Settings() == before)) std::abort();
    return 0;
  }
  AskEveryPolicy(manager);
  std::string written;
  if (!SaveSecuritySettings(manager.Settings(), written)) std::abort();
  TSecurityManager again;
  if (!again.Load(written) || !(again.Settings() == manager.Settings())) std::abort();
  return 0;
}
