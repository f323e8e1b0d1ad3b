// A contacts file written by any program: reading always ends; every entry
// has a name, no line breaks in its texts; a card written back for an entry
// reads back as the same name and address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "collab/VCard.h"

namespace {

bool OneLine(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const TAddressEntry& entry : ParseVCards(bytes)) {
    if (entry.Name.empty() || !OneLine(entry.Name) || !OneLine(entry.Address) || !OneLine(entry.HomePage)) std::abort();
    if (entry.Type != aeMailUser && entry.Type != aeDistributionList) std::abort();
    if (entry.Address.empty()) continue;
    const auto again = ParseVCards(VCardOf(entry.Name, entry.Address));
    if (again.size() != 1 || again[0].Name != entry.Name || again[0].Address != entry.Address) std::abort();
  }
  return 0;
}
