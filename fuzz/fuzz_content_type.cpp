// Response header lines as a stranger's server sends them, and the URL they
// came from: the content type read from them is trimmed, holds no ";", and
// is a piece of the first line that names one; the URL's place in messages
// stays short and begins on a whole character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/TextCase.h"
#include "documents/exchange/UrlFileInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }

  const std::string type = ContentTypeOfHeaders(lines);
  if (type.find(';') != std::string::npos) abort();
  if (!type.empty() &&
      (static_cast<unsigned char>(type.front()) <= 0x20 || static_cast<unsigned char>(type.back()) <= 0x20))
    abort();
  const std::string name = "Content-Type:";
  const std::string* first = nullptr;
  for (const std::string& line : lines)
    if (line.size() >= name.size() && SameText(line.substr(0, name.size()), name)) {
      first = &line;
      break;
    }
  if (!type.empty() && (!first || first->find(type, name.size()) == std::string::npos)) abort();

  std::string host;
  const std::string place = ShortUrlPlace(text, &host);
  if (place.size() > 43) abort();
  if (place.size() > 40 &&
      (place.compare(0, 3, "...") != 0 || (place.size() > 3 && (static_cast<unsigned char>(place[3]) & 0xC0) == 0x80)))
    abort();
  const std::string extension = UrlPathExtension(text);
  if (!extension.empty() && (extension[0] != '.' || extension.size() < 2 || extension.find('/') != std::string::npos))
    abort();
  (void)UrlMonErrorText(static_cast<int32_t>(size) - 64);
  return 0;
}
