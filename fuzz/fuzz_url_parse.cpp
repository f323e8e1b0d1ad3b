// Text from outside that the URL, port-list and shortcut routines take
// apart. Each must cope with any bytes; encoding then decoding must give the
// text back, and a split URL's parts must be pieces of the URL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/PortList.h"
#include "core/TextUtils.h"
#include "core/UrlUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  TURLParts parts;
  if (CrackURL(text, parts)) {
    for (const std::string* piece : {&parts.Scheme, &parts.Host, &parts.User, &parts.Password, &parts.Path, &parts.Extra})
      if (text.find(*piece) == std::string::npos) abort();
    if (parts.Port < 0 || parts.Port > 65535) abort();
  }
  NormaliseURL(text);
  TitleFromURL(text, text);
  URLHostAndPath(text);

  std::string decoded;
  URLDecode(text, decoded);
  if (!URLDecode(URLEncode(text), decoded) || decoded != text) abort();
  TMailtoParts mail;
  ParseMailtoURL(text, mail);

  std::string packed;
  if (ParsePortNumbers(text, packed) && packed.size() % 4 != 0) abort();
  PortNumbersToStr(text);
  std::vector<TPortRec> ports;
  ParsePortList(text, ports);
  for (const TPortRec& p : ports)
    if (p.Port < 0 || p.Port > 65535) abort();

  std::string url;
  InternetShortcutURL(text, url);
  UTF8ToWide(text);
  const size_t split = text.find('\n');
  if (split != std::string::npos && split < 64) MatchWildcard(text.substr(split + 1), text.substr(0, split));
  return 0;
}
