/*
 * Builds the note that describes a captured page and decides whether two addresses mean the same
 * page. BuildPageInfoNote collects labelled items in a fixed order, leaves out those without a
 * value and joins the rest with "<BR>". Its helpers return an empty string for a date they cannot
 * read or a META name the page lacks, and that is what drops the item.
 */
#include "snippets/PageInfoNote.h"

#include <QDir>
#include <QUrl>
#include <fmt/format.h>
#include <regex>

#include "core/HtmlScan.h"
#include "core/TextUtils.h"
#include "core/UrlUtils.h"
#include "snippets/PageSanitiser.h"

namespace {

// The mark must not be empty: an empty one would be found again at the same place without end.
std::string RemoveEveryMark(std::string text, std::string_view what) {
  size_t at = 0;
  while ((at = text.find(what, at)) != std::string::npos) text.erase(at, what.size());
  return text;
}

std::string UrlWithoutFragment(std::string_view url) {
  const size_t hash = url.find('#');
  return std::string(url.substr(0, hash));
}

// Changes only the letters a to z, so the bytes of UTF-8 characters stay intact and the locale
// plays no part.
std::string UpperAsciiCopy(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

}  // namespace

// Reads month/day/year with an optional time: "3/7/2024 14:05:09" gives "07Mar2024 14:05". Seconds
// are accepted but dropped, and a missing time becomes 00:00. The pattern limits the digits of
// each number, so stoi cannot overflow.
std::string FormatPageDate(std::string_view lastModified) {
  static const std::regex kDate(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{2}|\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)");
  std::cmatch m;
  const std::string text(lastModified.substr(0, 64));
  if (!std::regex_match(text.c_str(), m, kDate)) return {};
  const int month = std::stoi(m[1]), day = std::stoi(m[2]);
  int year = std::stoi(m[3]);
  // Two-digit years below 50 belong to the 2000s: 49 becomes 2049, 50 becomes 1950.
  if (m[3].length() == 2) year += year < 50 ? 2000 : 1900;
  const int hour = m[4].matched ? std::stoi(m[4]) : 0, minute = m[5].matched ? std::stoi(m[5]) : 0;
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || hour > 23 || minute > 59) return {};
  // The table allows 29 days in February, so leap years are checked here: 29 February passes for
  // 2000 but not for 1900.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return {};
  return fmt::format("{:02}{}{:04} {:02}:{:02}", day, kMonths[month - 1], year, hour, minute);
}

// A page may repeat a META name; the contents are joined in page order, so "a" and "b" give "a,
// b". Names are compared trimmed and without regard to ASCII case.
std::string MetaValues(const TCapturePageFacts& page, std::string_view name) {
  const std::string wanted = UpperAsciiCopy(Trim(name));
  std::string joined;
  for (const auto& [metaName, content] : page.Metas) {
    if (UpperAsciiCopy(Trim(metaName)) != wanted) continue;
    if (!joined.empty()) joined += ", ";
    joined += CrLfToBlanks(content);
  }
  return joined;
}

std::string BuildPageInfoNote(const TCapturePageFacts& page, std::string_view metaTagList) {
  std::vector<std::string> items;
  const std::string date = FormatPageDate(page.LastModified);
  if (!date.empty()) items.push_back("Page Date: " + date);
  if (!Trim(page.Referrer).empty()) items.push_back("Referring Page: " + HtmlEscaped(Trim(page.Referrer)));
  auto addMeta = [&](std::string_view label, std::string_view name) {
    const std::string values = MetaValues(page, name);
    if (!values.empty()) items.push_back(fmt::format("{}: {}", label, HtmlEscaped(values)));
  };
  addMeta("Description", "description");
  addMeta("Keywords", "keywords");
  size_t start = 0;
  // The last entry has no comma, so the end of the list stands in for one, and the step past it
  // ends the loop. Blank entries are skipped: "author, ,robots" adds two names.
  while (start <= metaTagList.size()) {
    size_t comma = metaTagList.find(',', start);
    if (comma == std::string_view::npos) comma = metaTagList.size();
    const std::string metaName = Trim(metaTagList.substr(start, comma - start));
    // The label is escaped because it becomes markup, while the lookup needs the name as the page
    // writes it.
    if (!metaName.empty()) addMeta(HtmlEscaped(metaName), metaName);
    start = comma + 1;
  }
  std::string note;
  for (const std::string& item : items) {
    if (!note.empty()) note += "<BR>";
    note += item;
  }
  return RemoveEveryMark(RemoveEveryMark(RemoveEveryMark(note, "<I>"), "</I>"), "\r\n");
}

// Ignores the part from "#" on and the case of ASCII letters, in the path too. An empty address
// equals nothing, not even another empty one.
bool SameSnippetUrl(std::string_view a, std::string_view b) {
  const std::string left = UpperAsciiCopy(NormaliseURL(UrlWithoutFragment(a)));
  const std::string right = UpperAsciiCopy(NormaliseURL(UrlWithoutFragment(b)));
  if (left.empty() || right.empty()) return false;
  // Two file addresses are compared as cleaned local paths, so "." and ".." steps and doubled
  // slashes make no difference.
  if (IsFileURL(left) && IsFileURL(right)) {
    auto path = [](const std::string& url) {
      return QDir::cleanPath(QUrl(QString::fromStdString(url)).toLocalFile()).toUpper();
    };
    return path(left) == path(right);
  }
  // Resolves dot segments first, so "/a/../b" and "/b" on the same host are equal.
  return QUrl(QString::fromStdString(left)).adjusted(QUrl::NormalizePathSegments) ==
         QUrl(QString::fromStdString(right)).adjusted(QUrl::NormalizePathSegments);
}
