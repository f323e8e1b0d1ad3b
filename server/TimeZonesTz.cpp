/*
 * Turns the system's tz data into zone records by using just the POSIX rule text that ends a
 * compiled zone file, so the transition tables before it are not read. Lookups by id, the zone
 * list and the process's own zone all meet in one path: file bytes, footer text, parsed rule, then
 * a record with a display name built from the parsed bias. Parsing goes into a temporary block, so
 * a rule that fails leaves the caller's zone unchanged. UTC is built from a literal rule and needs
 * no files, which makes it the fallback.
 */
#include "server/TimeZonesTz.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/Paths.h"
#include "core/records/EnumTimeZones.h"

namespace {

constexpr size_t kNameChars = 32;
constexpr size_t kMaxFileBytes = 1 << 20;

// Copied in the machine's byte order; memcpy is used because `at` need not be aligned.
void Put32(TZoneInfoBlock& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Put16(TZoneInfoBlock& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
// Relies on a zeroed block: at most 31 characters are written, so the last of the 32 stays 0 as
// terminator.
void PutName(TZoneInfoBlock& b, size_t at, const std::string& ascii) {
  for (size_t i = 0; i < ascii.size() && i < kNameChars - 1; ++i) Put16(b, at + 2 * i, static_cast<uint8_t>(ascii[i]));
}

struct TRule {
  bool Valid = false;
  int Month = 0, Week = 0, Day = 0;
  int Seconds = 2 * 3600;  // 02:00 when not given
};

// A forward-only cursor over the text, which it holds by reference, so the string must outlive the
// parser. A method that returns false may already have moved the cursor; callers then give up on
// the whole text.
class TParser {
 public:
  explicit TParser(const std::string& text) : s(text) {}
  bool AtEnd() const { return i >= s.size(); }
  bool Peek(char c) const { return i < s.size() && s[i] == c; }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++i;
    return true;
  }
  // An abbreviation: three or more letters, or "<...>" with signs and digits.
  bool Name(std::string& name) {
    name.clear();
    if (Take('<')) {
      while (i < s.size() && s[i] != '>') name += s[i++];
      return Take('>') && name.size() >= 3;
    }
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) name += s[i++];
    return name.size() >= 3;
  }
  // [+-]hh[:mm[:ss]] in seconds.
  bool Time(int& seconds, int maxHours) {
    int sign = 1;
    if (Take('-')) sign = -1;
    else Take('+');
    int parts[3] = {0, 0, 0};
    for (int p = 0; p < 3; ++p) {
      // Minutes and seconds are optional, but a colon must be followed by digits. "-5:30" gives
      // -(5 * 3600 + 30 * 60) = -19800, the sign covering all parts.
      if (p > 0 && !Take(':')) break;
      // Three digits at most: enough for a rule's 167 hours and too few to overflow.
      int digits = 0, value = 0;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && digits < 3) value = value * 10 + (s[i++] - '0'), ++digits;
      if (digits == 0) return false;
      parts[p] = value;
    }
    if (parts[0] > maxHours || parts[1] > 59 || parts[2] > 59) return false;
    seconds = sign * (parts[0] * 3600 + parts[1] * 60 + parts[2]);
    return true;
  }
  bool Number(int& value) {
    int digits = 0;
    value = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && digits < 3) value = value * 10 + (s[i++] - '0'), ++digits;
    return digits > 0;
  }
  // Mm.w.d[/time]; Julian forms are read and reported as not expressible.
  bool Rule(TRule& rule) {
    rule = TRule{};
    if (Take('M')) {
      if (!Number(rule.Month) || !Take('.') || !Number(rule.Week) || !Take('.') || !Number(rule.Day)) return false;
      if (rule.Month < 1 || rule.Month > 12 || rule.Week < 1 || rule.Week > 5 || rule.Day > 6) return false;
      rule.Valid = true;
    } else {
      // The day number is consumed so that the rest of the text can still be checked; Valid stays
      // false, which later drops daylight time.
      Take('J');
      int day = 0;
      if (!Number(day)) return false;
    }
    if (Take('/') && !Time(rule.Seconds, 167)) return false;
    return true;
  }

 private:
  const std::string& s;
  size_t i = 0;
};

// "M10.5.0/3" is stored as month 10, weekday 0, occurrence 5, 03:00:00. A time of "/-1" becomes
// 00:00:00 and "/24" becomes 23:59:59.
void PutRule(TZoneInfoBlock& b, size_t at, const TRule& rule) {
  int seconds = std::clamp(rule.Seconds, 0, 24 * 3600 - 1);
  Put16(b, at + 0, 0);  // every year
  Put16(b, at + 2, static_cast<uint16_t>(rule.Month));
  Put16(b, at + 4, static_cast<uint16_t>(rule.Day));
  Put16(b, at + 6, static_cast<uint16_t>(rule.Week));
  Put16(b, at + 8, static_cast<uint16_t>(seconds / 3600));
  Put16(b, at + 10, static_cast<uint16_t>(seconds / 60 % 60));
  Put16(b, at + 12, static_cast<uint16_t>(seconds % 60));
}

bool ReadSmallFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return bytes.size() <= kMaxFileBytes;
}

std::string OffsetText(int32_t bias) {
  // Bias counts minutes west of UTC, so the sign flips: -330 gives "(UTC+05:30)". The sign is
  // split off first because / and % on a negative value would each give a negative part.
  int32_t east = -bias;
  char sign = east < 0 ? '-' : '+';
  if (east < 0) east = -east;
  return fmt::format("(UTC{}{:02d}:{:02d})", sign, east / 60, east % 60);
}

bool ZoneFromRule(const std::string& id, const std::string& rule, TEnumTimeZone& zone) {
  TZoneInfoBlock info{};
  if (!ParsePosixTimeZone(rule, info)) return false;
  zone.ZoneInfo = info;
  zone.StandardName = id;
  zone.DisplayName = OffsetText(ZoneBias(info)) + " " + id;
  return true;
}

// Ids in the tz folder are plain relative paths.
bool SafeZoneId(const std::string& id) {
  return !id.empty() && id[0] != '/' && id.find("..") == std::string::npos && id.size() < 128;
}

}  // namespace

bool ParsePosixTimeZone(const std::string& text, TZoneInfoBlock& info) {
  // Clearing first gives names their terminators and leaves daylight fields zero on the early
  // returns below. On false the block may be partly filled.
  info.fill(0);
  if (text.size() > 200) return false;
  TParser p(text);
  std::string stdName, dstName;
  int stdOffset = 0;
  if (!p.Name(stdName) || !p.Time(stdOffset, 24)) return false;
  Put32(info, tzBias, stdOffset / 60);
  PutName(info, tzStdName, stdName);
  if (p.AtEnd()) return true;
  if (!p.Name(dstName)) return false;
  // Without its own offset, daylight time is one hour ahead of standard. For "CET-1CEST" that is
  // -3600 - 3600 = -7200, so the daylight bias below is -60.
  int dstOffset = stdOffset - 3600;
  if (!p.AtEnd() && !p.Peek(',') && !p.Time(dstOffset, 24)) return false;
  TRule start, end;
  if (p.Take(',')) {
    if (!p.Rule(start) || !p.Take(',') || !p.Rule(end) || !p.AtEnd()) return false;
  } else if (p.AtEnd()) {
    // No rule given: the usual one of the POSIX default (second Sunday of
    // March to first Sunday of November) is not assumed; no daylight time.
    return true;
  } else {
    return false;
  }
  if (!start.Valid || !end.Valid) return true;  // Julian days: no annual rule
  PutName(info, tzDstName, dstName);
  Put32(info, tzStdBias, 0);
  Put32(info, tzDstBias, (dstOffset - stdOffset) / 60);
  PutRule(info, tzDstDate, start);
  PutRule(info, tzStdDate, end);
  return true;
}

std::string TzifFooter(const std::string& bytes) {
  // Version 1 files have no footer; later versions carry a digit from '2' up here.
  if (bytes.size() < 6 || bytes.compare(0, 4, "TZif") != 0 || bytes[4] < '2') return {};
  if (bytes.back() != '\n') return {};
  // The footer sits between two newlines; the search starts before the closing one to find the
  // opening one.
  size_t start = bytes.rfind('\n', bytes.size() - 2);
  if (start == std::string::npos) return {};
  std::string footer = bytes.substr(start + 1, bytes.size() - start - 2);
  for (char c : footer)
    if (c < 0x20 || c > 0x7E) return {};
  return footer;
}

std::string TzFolder() {
  const char* dir = std::getenv("TZDIR");
  return dir && *dir ? dir : "/usr/share/zoneinfo";
}

bool ReadTimeZone(const std::string& zoneId, TEnumTimeZone& zone) {
  if (zoneId == "UTC") return ZoneFromRule("UTC", "UTC0", zone);
  if (!SafeZoneId(zoneId)) return false;
  std::string bytes;
  if (!ReadSmallFile(JoinPath(TzFolder(), zoneId), bytes)) return false;
  std::string rule = TzifFooter(bytes);
  return !rule.empty() && ZoneFromRule(zoneId, rule, zone);
}

void ReadSystemTimeZones(TEnumTimeZones& zones) {
  std::string list;
  // If neither list can be read, only UTC is offered.
  if (!ReadSmallFile(JoinPath(TzFolder(), "zone1970.tab"), list)) ReadSmallFile(JoinPath(TzFolder(), "zone.tab"), list);
  std::vector<std::string> ids{"UTC"};
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string codes, coordinates, id;
    // The third field ends at a tab or at the line's end, so rows without a comment column work
    // too.
    if (std::getline(fields, codes, '\t') && std::getline(fields, coordinates, '\t') && std::getline(fields, id, '\t'))
      ids.push_back(id);
  }
  for (const std::string& id : ids) {
    TEnumTimeZone zone;
    if (ReadTimeZone(id, zone)) zones.AddOrUpdate(zone.ZoneInfo, zone.DisplayName, zone.StandardName);
  }
}

TEnumTimeZone LocalTimeZone() {
  TEnumTimeZone zone;
  const char* tz = std::getenv("TZ");
  if (tz) {
    std::string text = tz;
    if (!text.empty() && text[0] == ':') text.erase(0, 1);
    if (text.empty() || text == "UTC") {
      ReadTimeZone("UTC", zone);
      return zone;
    }
    // A name is tried as a zone file before it is parsed as a rule. "EST5EDT" is both, and as bare
    // text, without change dates, it would lose its daylight time.
    if (text[0] == '/') {
      std::string bytes;
      if (ReadSmallFile(text, bytes) && ZoneFromRule(text, TzifFooter(bytes), zone)) return zone;
    } else if (ReadTimeZone(text, zone) || ZoneFromRule(text, text, zone)) {
      return zone;
    }
  } else {
    char target[512];
    // readlink adds no terminator, so the returned length bounds the text. When /etc/localtime is
    // not a link, the id stays "localtime".
    ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
    std::string id = "localtime";
    if (n > 0) {
      std::string link(target, static_cast<size_t>(n));
      size_t at = link.find("zoneinfo/");
      if (at != std::string::npos) id = link.substr(at + 9);
    }
    std::string bytes;
    if (ReadSmallFile("/etc/localtime", bytes) && ZoneFromRule(id, TzifFooter(bytes), zone)) return zone;
  }
  // Reached also when TZ is set but unusable; /etc/localtime is not consulted then.
  ReadTimeZone("UTC", zone);
  return zone;
}
