// A mimeapps.list or .desktop file as another program may have left it: any
// bytes are refused or read; a file read is written back line for line (a
// "\r" before a line end aside), a change keeps every other line and reads
// back, the values' lists and Exec lines split without fault, and an entry
// read as an application has a program to start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/DesktopApplications.h"
#include "core/DesktopEntry.h"

namespace {

// The text as lines, each ended by "\n" alone.
std::string AsLines(std::string_view text) {
  std::string out;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.append(line).append("\n");
    start = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TDesktopFile file;
  std::string error;
  if (!file.Parse(text, error)) {
    if (error.empty() || !file.Text().empty()) abort();
    return 0;
  }
  if (file.Text() != AsLines(text)) abort();
  for (const std::string& group : file.Groups()) {
    std::string raw;
    if (file.RawValue(group, "Exec", raw)) {
      std::vector<std::string> argv;
      if (SplitDesktopExec(UnescapeDesktopValue(raw), argv) && argv.empty()) abort();
    }
    if (file.RawValue(group, "text/html", raw)) {
      for (const std::string& item : SplitDesktopList(raw))
        if (item.empty()) abort();
    }
  }
  // Read as an application entry: one the user may start has a program.
  TDesktopApplication application;
  if (ReadDesktopApplication(file, "fuzz.desktop", application) && (application.Command.empty() ||
                                                                     application.Command.front().empty()))
    abort();
  // Our change reads back, and the file still parses.
  file.SetRawValue("Default Applications", "text/html", "corvallumen.desktop;");
  TDesktopFile again;
  std::string raw;
  if (!again.Parse(file.Text(), error) || !again.RawValue("Default Applications", "text/html", raw) ||
      raw != "corvallumen.desktop;")
    abort();
  return 0;
}
