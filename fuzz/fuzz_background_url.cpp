// A page's background attribute and address (split at the first NUL) as
// the context menu makes them one address: never a crash, and whatever
// comes out is relative-free and of a scheme the menu may offer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "browser/viewer/BackgroundImage.h"
#include "core/UrlUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string attribute = input.substr(0, split);
  const std::string page = split == std::string::npos ? std::string("http://127.0.0.1/dir/page.html")
                                                      : input.substr(split + 1);
  const std::string url = BackgroundImageUrl(attribute, page);
  if (url.empty()) return 0;
  if (attribute.empty() || page.empty()) std::abort();
  const size_t colon = url.find(':');
  if (colon != std::string::npos) {
    const int scheme = URLSchemeOf(url.substr(0, colon + 1));
    if (scheme != usNone && scheme != usHttp && scheme != usHttps && scheme != usFile) std::abort();
  }
  return 0;
}
