// Any search text through the search bar's encoding into any template:
// the encoded text holds no control byte, no blank and nothing above 126,
// and a template filled with it gains none of those either.
//
// Input: the template up to the first NUL byte, then the search text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/UrlUtils.h"
#include "core/records/SearchSettings.h"

namespace {

bool Clean(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) > 126) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  const std::string_view command = input.substr(0, cut);
  const std::string_view text = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  const std::string encoded = URLEncode(text);
  if (!Clean(encoded)) std::abort();

  TSearchRequest request;
  if (FillSearchTemplate("http://127.0.0.1/find?q=<SEARCHTEXT>", encoded, request) &&
      (!Clean(request.Address) || !request.FormBody.empty()))
    std::abort();
  if (FillSearchTemplate("POST:http://127.0.0.1/find?a=<PARAM1>&b=<PARAM2>", encoded, request) &&
      (!Clean(request.Address) || !Clean(request.FormBody)))
    std::abort();
  // A clean template stays clean whatever the text.
  const bool filled = FillSearchTemplate(command, encoded, request);
  if (filled != HasSearchPlaceholder(command)) std::abort();
  if (filled && Clean(command) && (!Clean(request.Address) || !Clean(request.FormBody))) std::abort();
  return 0;
}
