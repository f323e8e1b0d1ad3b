/*
 * Checks a tool's command line against its table of switches, stopping at the first argument that
 * fits neither the table nor the allowance of plain ones.
 */
#include "tools/ToolSwitches.h"

#include <strings.h>

#include <string>

#include "core/OCmdLine.h"

namespace {

// An empty argument or a lone "-" counts as plain.
bool IsSwitch(const std::string& arg) { return arg.size() >= 2 && (arg[0] == '-' || arg[0] == '/'); }

// For a value switch the leading letters suffice: Name "ports" accepts "-ports=1" and "/PORTS1".
// Without a value, "hex" refuses "-hex1".
bool Matches(const std::string& arg, const TToolSwitch& known) {
  const std::string name = arg.substr(1);
  const size_t length = std::char_traits<char>::length(known.Name);
  if (!known.TakesValue) return strcasecmp(name.c_str(), known.Name) == 0;
  return name.size() >= length && strncasecmp(name.c_str(), known.Name, length) == 0;
}

}  // namespace

bool ToolArgumentsUsable(const std::vector<TToolSwitch>& known, size_t plainArguments) {
  if (CmdLine().HelpAsked()) return false;
  size_t plain = 0;
  for (const std::string& arg : CmdLine().Arguments()) {
    if (!IsSwitch(arg)) {
      if (++plain > plainArguments) return false;
      continue;
    }
    bool found = false;
    for (const TToolSwitch& s : known) found = found || Matches(arg, s);
    if (!found) return false;
  }
  return true;
}
