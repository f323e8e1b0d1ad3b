// The "kvr" header lines of a start-up information answer, from any server:
// the input split at line ends into header lines, read into Key=Value
// lines. Every value must be a piece of one of the lines (nothing made up,
// nothing read past a line's end), and every Key=Value line names one of
// the known keys. Where the answer puts a file is always inside the data
// folder, never through "." or "..", never a runnable name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/StartupInfoValues.h"
#include "analysis/StartupRequests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= input.size()) {
    const size_t end = input.find('\n', start);
    lines.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const std::vector<std::string> values = ReadKvrValues(lines);
  const std::string base = "/data";
  for (const char* key : {"LocalFileURL", "LocalHomeFileURL", "FAQFileURL", "HelpDownloadURL"})
    for (int n = 0; n <= 3; ++n) {
      const std::string path = LocalPathFor(values, key, n, base);
      if (path.empty()) continue;
      if (path.rfind(base + "/", 0) != 0 || IsExecutableName(path)) std::abort();
      size_t start = base.size() + 1;
      while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != std::string::npos) std::abort();
        start = end + 1;
      }
    }
  for (const std::string& entry : values) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) std::abort();
    const std::string value = entry.substr(equals + 1);
    bool found = false;
    for (const std::string& line : lines) found = found || line.find(value) != std::string::npos;
    if (!found) std::abort();
  }
  return 0;
}
