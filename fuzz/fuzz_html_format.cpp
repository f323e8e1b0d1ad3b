// "HTML Format" blocks from any program: offsets are bounded by the block,
// the results are UTF-8, and a document the program wraps reads back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzDrop.h"
#include "ui/dragdrop/HtmlClipFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const TGlobalHandle block = MakeGlobal(bytes);
  const std::string html = HtmlFormatToHtml(block);
  const std::string url = HtmlFormatSourceURL(block);
  CheckUtf8(html);
  CheckUtf8(url);
  // Every malformed byte may become a 3-byte replacement character.
  if (html.size() > 3 * size || url.size() > 3 * size) abort();

  const std::string document = bytes.substr(0, bytes.find('\0'));
  if (ValidUtf8(document) == document) {
    const TGlobalHandle wrapped = MakeGlobal(MakeHtmlFormat(document, "https://example.org/"));
    if (HtmlFormatToHtml(wrapped) != document) abort();
    if (HtmlFormatSourceURL(wrapped) != "https://example.org/") abort();
  }
  return 0;
}
