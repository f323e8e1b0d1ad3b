/*
 * Turns the processor list in an environment variable into a CPU set that the child applies to
 * itself between fork and exec. The parent's own affinity stays as it is, and a malformed list is
 * refused before anything is forked.
 */
#include "testsupport/ProcessorPinning.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

namespace {

// "6,7", "6-7", "0,4-5" into `set`; false when it is not such a list or
// names none.
bool ParseCpuList(const std::string& list, cpu_set_t& set) {
  CPU_ZERO(&set);
  size_t at = 0;
  while (at < list.size()) {
    const size_t comma = std::min(list.find(',', at), list.size());
    const std::string item = list.substr(at, comma - at);
    const size_t dash = item.find('-');
    char* end = nullptr;
    const long first = std::strtol(item.c_str(), &end, 10);
    // A single number must fill the whole item, while a range's first number must end right at its
    // dash: "-3" fails because strtol reads past the dash at 0.
    if (end == item.c_str() || (dash == std::string::npos ? *end != '\0' : end != item.c_str() + dash)) return false;
    long last = first;
    if (dash != std::string::npos) {
      const char* from = item.c_str() + dash + 1;
      last = std::strtol(from, &end, 10);
      if (end == from || *end != '\0') return false;
    }
    if (first < 0 || last < first || last >= CPU_SETSIZE) return false;
    for (long cpu = first; cpu <= last; ++cpu) CPU_SET(static_cast<int>(cpu), &set);
    // For "0,4-5" this goes from 0 to 2 to 6, past the end; a trailing comma passes, an empty item
    // between commas does not.
    at = comma + 1;
  }
  return CPU_COUNT(&set) > 0;
}

}  // namespace

bool PinToProcessorsOf(QProcess& process, const char* variable, std::string& why) {
  const char* cpus = std::getenv(variable);
  if (!cpus || !*cpus) return true;
  // Captured by value below, because the child uses it after this function has returned.
  cpu_set_t set;
  if (!ParseCpuList(cpus, set)) {
    why = std::string(variable) + "=\"" + cpus + "\" is no list of processors";
    return false;
  }
  // In the child between fork and exec: only what is safe there.
  process.setChildProcessModifier([set] {
    if (::sched_setaffinity(0, sizeof set, &set) == 0) return;
    static const char kWhy[] = "the processors to run on could not be set\n";
    [[maybe_unused]] const ssize_t written = ::write(2, kWhy, sizeof kWhy - 1);
    ::_exit(127);
  });
  return true;
}

}  // namespace testsupport
