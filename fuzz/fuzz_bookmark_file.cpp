// A bookmark file as another browser or a stranger left it on a drive: any
// bytes are read without fault, in memory and from a stream alike; an entry
// comes from each line holding a list item and nothing else, its texts stay
// inside one line, and the range check holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/BookmarkFile.h"
#include "core/LineScanner.h"
#include "core/Streams.h"

namespace {

bool OneLine(const std::string& text) {
  return text.find('\r') == std::string::npos && text.find('\n') == std::string::npos &&
         text.size() <= TLineScanner::kMaxLine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = SplitTextLines(text);
  int entries = 0;
  for (const std::string& line : lines) {
    if (!OneLine(line)) abort();
    if (line.find("<LI>") != std::string::npos || line.find("<DT>") != std::string::npos) ++entries;
  }

  TBookmarks fromText;
  fromText.LoadFromText(text);
  if (fromText.Count() != entries) abort();
  TBookmarks fromStream;
  TMemoryStream stream{std::string(text)};
  fromStream.LoadFromStream(stream);
  if (fromStream.Count() != entries || fromStream.LastCheckIndex != fromText.LastCheckIndex) abort();
  for (int i = 0; i < entries; ++i) {
    const TBookmark* a = fromText.GetItems(i);
    const TBookmark* b = fromStream.GetItems(i);
    if (!a || !b || a->Url != b->Url || a->Title != b->Title || !OneLine(a->Url) || !OneLine(a->Title)) abort();
    if (a->Status > 4 || a->AddDate != b->AddDate) abort();
  }
  if (fromText.GetItems(entries) || fromText.GetItems(-1)) abort();

  // Handed over one by one, the same entries come.
  TBookmarks streamed;
  int handed = 0;
  streamed.OnItem = [&](const TBookmark& item) {
    if (item.Url != fromText.GetItems(handed)->Url) abort();
    ++handed;
  };
  streamed.LoadFromText(text);
  if (handed != entries || streamed.Count() != 0) abort();
  return 0;
}
