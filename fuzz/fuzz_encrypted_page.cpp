// The encrypted-page reader over arbitrary bytes, fed in pieces the input
// itself chooses: it never delivers more than a page's announced length,
// never more than it was given for a page that is not ours, and gives the
// same bytes whatever the split.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/EncryptedPage.h"

namespace {

std::string ReadInPieces(std::string_view page, std::string_view splits, const char* password,
                         TEncryptedPageReader::TState& state, uint32_t& length) {
  TPageKeys keys;
  keys.Project = TGuid{0x1A2B3C4D, 0x5E6F, 0x4071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
  TEncryptedPageReader reader(keys);
  std::string out;
  size_t at = 0, turn = 0;
  while (at < page.size()) {
    size_t n = splits.empty() ? page.size() : 1 + static_cast<uint8_t>(splits[turn++ % splits.size()]);
    if (n > page.size() - at) n = page.size() - at;
    reader.Feed(page.substr(at, n), out);
    at += n;
  }
  reader.Finish(out);
  if (reader.State() == TEncryptedPageReader::TState::NeedPassword && !reader.TryPassword(password, out))
    reader.Refuse(out);
  reader.Finish(out);
  state = reader.State();
  length = reader.Length();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte says how many of the next bytes choose the piece sizes.
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t splitBytes = std::min<size_t>(static_cast<uint8_t>(input[0]) % 16, size - 1);
  const std::string_view splits = input.substr(1, splitBytes);
  const std::string_view page = input.substr(1 + splitBytes);
  TEncryptedPageReader::TState state, wholeState;
  uint32_t length = 0, wholeLength = 0;
  const std::string out = ReadInPieces(page, splits, "s3cret", state, length);
  const std::string whole = ReadInPieces(page, {}, "s3cret", wholeState, wholeLength);
  if (out != whole || state != wholeState) __builtin_trap();
  switch (state) {
    case TEncryptedPageReader::TState::Plain:
      if (out != page) __builtin_trap();
      break;
    case TEncryptedPageReader::TState::Body:
      if (out.size() > length || out.size() > page.size()) __builtin_trap();
      break;
    case TEncryptedPageReader::TState::Refused:
      if (out != kEncryptedPageRefused) __builtin_trap();
      break;
    default: __builtin_trap();  // every page ends decided
  }
  return 0;
}
