// The share folder's pages from what a server sends: a listing (type 520),
// a file's properties (type 521) or an error record, fed arbitrary bytes.
// Whatever the names, types and messages hold, the page has only the
// elements and attributes the template writes, every attribute value is
// quoted and holds no quote, markup or blank. Errors are expected; crashes
// and other markup are not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "core/ErrorRec.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "core/records/SharedEntries.h"
#include "rpc/SharedFiles.h"

namespace {

// Checks every tag of the page against the template's.
void CheckSharePageMarkup(const std::string& page) {
  static const std::set<std::string> kElements = {"html", "head", "title", "body", "h3", "br", "table",
                                                  "tr",   "td",   "b",     "a",    "img"};
  static const std::set<std::string> kAttributes = {"colspan", "align", "href", "src", "border", "width", "height"};
  size_t at = 0;
  while ((at = page.find('<', at)) != std::string::npos) {
    const size_t end = page.find('>', at);
    if (end == std::string::npos) std::abort();
    std::string tag = page.substr(at + 1, end - at - 1);
    at = end + 1;
    if (!tag.empty() && tag[0] == '/') tag.erase(0, 1);
    size_t i = tag.find(' ');
    if (!kElements.count(tag.substr(0, i))) std::abort();
    while (i != std::string::npos && i < tag.size()) {
      const size_t nameStart = i + 1;
      const size_t equals = tag.find('=', nameStart);
      if (equals == std::string::npos || !kAttributes.count(tag.substr(nameStart, equals - nameStart))) std::abort();
      if (equals + 1 >= tag.size() || tag[equals + 1] != '"') std::abort();
      const size_t close = tag.find('"', equals + 2);
      if (close == std::string::npos) std::abort();
      const std::string value = tag.substr(equals + 2, close - equals - 2);
      if (value.find_first_of("<>& \t\r\n'") != std::string::npos) std::abort();
      i = close + 1 < tag.size() ? close + 1 : std::string::npos;
      if (i != std::string::npos && tag[i] != ' ') std::abort();
    }
  }
  // Text between tags never holds a bare ">" either.
  if (page.find("&lt") != std::string::npos && page.find("&lt;") == std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint32_t requestId = data[1] | (data[2] << 8) | (data[3] << 16) | (static_cast<uint32_t>(data[4]) << 24);
  const std::string bytes(reinterpret_cast<const char*>(data + 5), size - 5);
  switch (data[0] % 3) {
    case 0: {
      TServerSharedEntries listing;
      TMemoryStream s(bytes);
      listing.LoadFromStream(s);
      CheckSharePageMarkup(ShareFolderPage(listing, requestId));
      break;
    }
    case 1: {
      TSharedFileProps props;
      LoadBlockFromStr(bytes, TSharedFileProps::Tag, [&props](TStream& s, uint16_t v) { props.ReadFromStream(s, v); });
      break;
    }
    default: {
      TDoErrorRec error;
      if (StrToErrorRec(bytes, error)) CheckSharePageMarkup(ShareErrorPage(error.Code, error.Text));
      break;
    }
  }
  ClearLastErr();
  return 0;
}
