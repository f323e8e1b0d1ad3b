/*
 * Supplies the non-template part of the field types: passing trace lines to the debug log and
 * forming the text for times, durations and labels.
 */
#include "rpc/WireFields.h"

#include <cctype>
#include <cmath>

#include "core/TimeUtils.h"
#include "core/debug.h"

namespace wire {

bool Tracing() { return TraceOn; }
void TraceEnter(const std::string& line) { DE(line); }
void TraceLeave(const std::string& line) { DL(line); }
std::string TraceSize(const std::string& v) { return SizeText(v); }
std::string TraceBool(bool v) { return BoolText[v]; }

void ReportUnfit(const TRPCData& p, int32_t count) {
  DSA("Request %d refused: %d records do not fit", static_cast<int>(p.Function()), count);
}

std::string Time::Trace(double v) {
  const int seconds = TimeOfDayMs(v) / 1000;
  // 3725 seconds gives 01:02:05.
  return fmt::format("{:02d}:{:02d}:{:02d}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Half a day gives 43200; rounding keeps 59.9999 seconds from showing as 59.
std::string Span::Trace(double v) { return std::to_string(static_cast<int>(std::lround(v * 86400.0))); }

std::string TraceLabel(const char* name) {
  // "aDelete" becomes "delete", while "age" stays whole.
  if (name[0] != 'a' || !std::isupper(static_cast<unsigned char>(name[1]))) return name;
  std::string label(name + 1);
  label[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(label[0])));
  return label;
}

}  // namespace wire
