// The encrypted-resource reader over arbitrary bytes, fed in pieces the
// input chooses: plain data passes unchanged, a deciphered resource gives
// exactly its n bytes or is refused with 5072, never made up, and the split
// does not change the result.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ErrorRec.h"
#include "core/ExportHead.h"
#include "documents/crypt/EncryptedResource.h"

namespace {

TResourceDecipher ReadResourceInPieces(std::string_view file, std::string_view splits, std::string& out) {
  TEncryptedResourceReader reader(kDefaultExportKeyText, "s3cret");
  size_t at = 0, turn = 0;
  while (at < file.size()) {
    size_t n = splits.empty() ? file.size() : 1 + static_cast<uint8_t>(splits[turn++ % splits.size()]) * 64;
    if (n > file.size() - at) n = file.size() - at;
    reader.Feed(file.substr(at, n), out);
    at += n;
  }
  ClearLastErr();
  return reader.Finish(out, "fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t splitBytes = std::min<size_t>(static_cast<uint8_t>(input[0]) % 16, size - 1);
  const std::string_view file = input.substr(1 + splitBytes);
  std::string out, whole;
  const TResourceDecipher result = ReadResourceInPieces(file, input.substr(1, splitBytes), out);
  const TResourceDecipher wholeResult = ReadResourceInPieces(file, {}, whole);
  if (result != wholeResult) __builtin_trap();
  switch (result) {
    case TResourceDecipher::NotEncrypted:
      if (out != file || whole != file) __builtin_trap();
      break;
    case TResourceDecipher::Deciphered:
      if (out != whole || out.size() + kEncryptedResourceHeadSize > file.size()) __builtin_trap();
      break;
    case TResourceDecipher::WrongPassword:
      if (!out.empty()) __builtin_trap();
      break;
    case TResourceDecipher::Failed:
      if (LastErr().Code != kResourcePlainUncreatable) __builtin_trap();
      break;
  }
  return 0;
}
