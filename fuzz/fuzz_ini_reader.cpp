// An INI file as an administrator hands it to the automatic set-up: any
// bytes must parse, every name the reader lists must be found again with the
// value it holds, and the port lists in its values must come out whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/PortList.h"
#include "core/TextUtils.h"
#include "server/IniFile.h"

namespace {

bool Trimmed(const std::string& text) { return Trim(text) == text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TIniFile ini;
  ini.Parse(text);
  for (const std::string& section : ini.SectionNames()) {
    if (!ini.SectionExists(section) || !Trimmed(section)) abort();
    for (const std::string& key : ini.KeyNames(section)) {
      if (key.empty() || !Trimmed(key) || !ini.ValueExists(section, key)) abort();
      const std::string value = ini.ReadString(section, key, "\x01missing");
      if (!Trimmed(value) || value.find_first_of("\r\n") != std::string::npos) abort();
      std::string packed;
      if (ParsePortNumbers(value, packed)) {
        if (packed.empty() || packed.size() % 4 != 0) abort();
        std::string again;
        if (!ParsePortNumbers(PortNumbersToStr(packed), again) || again != packed) abort();
      }
    }
  }
  return 0;
}
