/*
 * Turns the lines of a bookmark HTML file into TBookmark records. A file, a string and a stream
 * all end up as a TLineScanner, whose lines ReadLines hands to ReadLine one at a time. A flag
 * carried from line to line remembers the last DOCTYPE, because it decides how the dates after it
 * are read. Finished items go to OnItem when that is set, otherwise into the list. Setting Cancel
 * ends the reading between two lines and keeps the items read so far.
 */
#include "core/BookmarkFile.h"

#include <cerrno>
#include <cmath>
#include <charconv>

#include "core/ErrorRec.h"
#include "core/LineScanner.h"
#include "core/Streams.h"
#include "core/TextCase.h"
#include "core/TimeUtils.h"

namespace bookmark_file {

constexpr double kSecondsPerDay = 86400.0;

// The text after `name="` up to the next quote or the end of the line;
// empty when the attribute is not on the line.
std::string_view AttributeValue(std::string_view line, std::string_view name) {
  size_t at = 0;
  for (;;) {
    at = line.find(name, at);
    if (at == std::string_view::npos) return {};
    const size_t after = at + name.size();
    // A hit counts only when an equals sign and a quote follow directly. A search for CONTENT thus
    // passes over CONTENT_LENGTH="5" and goes on to a later CONTENT="7".
    if (line.substr(after, 2) == "=\"") {
      const std::string_view rest = line.substr(after + 2);
      return rest.substr(0, rest.find('"'));
    }
    at = after;
  }
}

template <class T>
bool ParseWhole(std::string_view text, T& value) {
  // from_chars takes no leading plus. It also stops quietly at the first foreign character, so the
  // end is compared below and "12abc" is refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

int32_t IntOr(std::string_view text, int32_t fallback) {
  int32_t value = 0;
  return ParseWhole(text, value) ? value : fallback;
}

// Two to four digits at a fixed place; false for anything else.
bool DigitsAt(std::string_view text, size_t at, size_t count, int& value) {
  // Reads without a bounds check: the text must have at least at + count characters.
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Needs 19 characters laid out like 2024-03-05 14:07:09. The separators are skipped unread, and 0
// stands for no date.
double FixedPlacesDate(std::string_view text) {
  TDateFields fields;
  double value = 0;
  if (!DigitsAt(text, 0, 4, fields.Year) || !DigitsAt(text, 5, 2, fields.Month) ||
      !DigitsAt(text, 8, 2, fields.Day) || !DigitsAt(text, 11, 2, fields.Hour) ||
      !DigitsAt(text, 14, 2, fields.Minute) || !DigitsAt(text, 17, 2, fields.Second) ||
      !TryEncodeDateTime(fields, value))
    return 0;
  return value;
}

// Behind the line's first `">` (or at its second character) up to the first
// </A>; empty when there is no </A> behind that.
std::string TitleOf(std::string_view line) {
  // The fallback start of 1 steps over the line's first character when no tag ends in a quote.
  const size_t pair = line.find("\">");
  const size_t start = pair == std::string_view::npos ? 1 : pair + 2;
  const size_t end = line.find("</A>");
  if (end == std::string_view::npos || end <= start) return {};
  return std::string(line.substr(start, end - start));
}

}  // namespace bookmark_file

using namespace bookmark_file;

// Returns days as a double, or 0 for a missing or unreadable value. In classic files 86400 is one
// day after the Unix epoch, before the shift to local time.
double BookmarkFileDate(std::string_view value, bool classic) {
  if (classic) {
    int64_t seconds = 0;
    if (!ParseWhole(value, seconds)) return 0;
    // Seconds since 1970 are UTC; the program shows local times.
    return UTCToLocal(static_cast<double>(seconds) / kSecondsPerDay + kUnixEpochDays);
  }
  // The length alone picks the format: exactly 19 characters are a written date, anything else a
  // plain number of days.
  if (value.size() == 19) return FixedPlacesDate(value);
  double days = 0;
  return ParseWhole(value, days) && std::isfinite(days) ? days : 0;
}

const TBookmark* TBookmarks::GetItems(int index) const {
  if (index < 0 || index >= Count()) {
    SetLastErr(0, 0, kBookmarksRangeError);
    return nullptr;
  }
  // The list keeps ownership; Clear, which each load runs first, makes the pointer invalid.
  return fItems[static_cast<size_t>(index)].get();
}

void TBookmarks::Clear() { fItems.clear(); }

bool TBookmarks::Load() {
  // Clearing comes before the open, so a failed load leaves an empty list and not the previous
  // file's items.
  Clear();
  TFileStream file(FileName, TFileStream::OpenRead);
  if (!file.IsOpen()) {
    std::string reason;
    SysErrorText(file.Errno(), reason);
    SetLastErr(0, 0, "Unable to open file '" + FileName + "' (" + reason + ")");
    return false;
  }
  TLineScanner lines(file);
  ReadLines(lines);
  return true;
}

void TBookmarks::LoadFromText(std::string_view text) {
  Clear();
  TLineScanner lines(text);
  ReadLines(lines);
}

void TBookmarks::LoadFromStream(TStream& source) {
  Clear();
  TLineScanner lines(source);
  ReadLines(lines);
}

void TBookmarks::ReadLines(TLineScanner& lines) {
  bool classic = false;
  std::string line;
  while (!Cancel.load(std::memory_order_relaxed) && lines.Next(line)) ReadLine(line, classic);
}

void TBookmarks::ReadLine(const std::string& text, bool& classic) {
  const std::string_view line(text);
  // A later DOCTYPE without NETSCAPE switches the flag off again.
  if (line.find("<!DOCTYPE") != std::string_view::npos) classic = line.find("NETSCAPE") != std::string_view::npos;
  if (line.find("<META") != std::string_view::npos) {
    const std::string_view name = AttributeValue(line, "NAME");
    const std::string_view content = AttributeValue(line, "CONTENT");
    if (SameText(name, "Last Check"))
      LastCheck = BookmarkFileDate(content, classic);
    else if (SameText(name, "Last Check Index"))
      LastCheckIndex = IntOr(content, 0);
  }
  if (line.find("<LI>") == std::string_view::npos && line.find("<DT>") == std::string_view::npos) return;
  auto item = std::make_unique<TBookmark>();
  item->Url = std::string(AttributeValue(line, "HREF"));
  item->AddDate = BookmarkFileDate(AttributeValue(line, "ADD_DATE"), classic);
  item->LastVisit = BookmarkFileDate(AttributeValue(line, "LAST_VISIT"), classic);
  item->LastModified = BookmarkFileDate(AttributeValue(line, "LAST_MODIFIED"), classic);
  const int32_t status = IntOr(AttributeValue(line, "STATUS"), 0);
  // Values outside 1 to 4 become 0, the same as a missing status.
  item->Status = status >= 1 && status <= 4 ? static_cast<uint8_t>(status) : 0;
  item->BookmarkId = IntOr(AttributeValue(line, "BOOKMARK_ID"), -1);
  item->ContentLength = IntOr(AttributeValue(line, "CONTENT_LENGTH"), 0);
  item->Title = TitleOf(line);
  // With a callback the item is destroyed when this method returns, so the callback must copy what
  // it wants to keep.
  if (OnItem)
    OnItem(*item);
  else
    fItems.push_back(std::move(item));
}
