// A ".url" file as a stranger left it on a drive: any bytes are read without
// fault by both shortcut readers; the values stay inside one line and the
// section is found only where a line names it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileUtils.h"
#include "core/InternetShortcut.h"
#include "core/LineScanner.h"
#include "core/TextCase.h"

namespace {

bool OneLine(const std::string& text) { return text.find('\r') == std::string::npos && text.find('\n') == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bool named = false;
  for (const std::string& line : SplitTextLines(text)) named = named || SameText(line, "[InternetShortcut]");

  TInternetShortcut shortcut;
  const bool found = shortcut.LoadFromText(text);
  if (found != named) abort();
  if (!OneLine(shortcut.Url) || !OneLine(shortcut.BaseUrl)) abort();
  if (shortcut.GetUrl() != (shortcut.Url.empty() ? shortcut.BaseUrl : shortcut.Url)) abort();
  if (!found && !shortcut.Url.empty()) abort();

  std::string url;
  if (InternetShortcutURL(text, url) && (url.empty() || !OneLine(url))) abort();
  return 0;
}
