/*
 * Turns records into the texts the views show: tips, week folders and site names. The tip routines
 * gather a record's fields, look up names and ratings, and pass them all through one formatter
 * that survives an unfit template. Week folders are worked out in whole local day numbers, which
 * serve both as sort keys and as the source of the captions. Nothing is kept between calls.
 */
#include "workspace/ItemTips.h"

#include <fmt/printf.h>

#include <cctype>
#include <cmath>

#include "core/TimeUtils.h"
#include "core/UrlUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "core/records/EnumUser.h"
#include "core/records/ProjectCategories.h"
#include "rpc/CollectionDisplay.h"
#include "workspace/HistoryProxy.h"

namespace {

std::string UserName(const TEnumUsers* users, int32_t id) { return users ? users->FullNameOf(id) : "??"; }

// A caller's template that does not take the fields gives no tip rather
// than an exception in a paint or hint path.
template <class... A>
std::string FormatTip(const std::string& tmpl, const A&... args) {
  // With too few arguments or a wrong conversion, fmt throws format_error; other exceptions still
  // reach the caller.
  try {
    return fmt::sprintf(tmpl, args...);
  } catch (const fmt::format_error&) {
    return {};
  }
}

// A local whole day as text: noon of the day is formatted, so no change of
// the clock at midnight moves it to another day.
std::string FormatDay(const char* format, int32_t day) {
  return FormatLocalDateTime(format, LocalToUTC(static_cast<double>(day) + 0.5));
}

// Monday 0 ... Sunday 6.
int WeekdayFromMonday(int32_t day) { return (DecodeDateTime(static_cast<double>(day) + 0.5).DayOfWeek + 6) % 7; }

}  // namespace

int32_t BookmarkRating(const TEnumBookmark& bookmark, int32_t ratingMode) {
  // The mode is checked before it indexes Measures, so a mode outside the measures gives the
  // user's own rating.
  if (bookmark.RatingUnknown && ratingMode >= rmFrequency && ratingMode <= rmAutoRank)
    return bookmark.Measures[ratingMode];
  return bookmark.Rating;
}

std::string RatingText(int32_t rating) { return rating < 0 ? "unrated" : std::to_string(rating); }

int32_t UrlRating(const TEnumUrl& entry, int32_t ratingMode) {
  return ratingMode >= rmFrequency && ratingMode <= rmAutoRank ? entry.Measures[ratingMode] : -1;
}

std::string BookmarkTipText(const TEnumBookmark& bookmark, const std::string& tmpl, int32_t ratingMode,
                            const TEnumUsers* users, const TProjectCategories* categories) {
  // The argument order is the contract with the callers' templates. The rating goes in as text,
  // because it may read "unrated", so its place needs %s; the tip of a navigation entry passes a
  // number for %d instead.
  return FormatTip(tmpl, bookmark.Description, bookmark.Url, UserName(users, bookmark.CreatorId),
                   RatingText(BookmarkRating(bookmark, ratingMode)), bookmark.Visits,
                   categories ? categories->NameOf(bookmark.CategoryId) : std::string());
}

std::string UrlTipText(const TEnumUrl& entry, const std::string& tmpl, int32_t ratingMode, const TEnumUsers* users) {
  return FormatTip(tmpl, entry.Title, entry.Url, UserName(users, entry.UserId), UrlRating(entry, ratingMode));
}

std::string ResourceTipText(const TEnumResource& resource, const std::string& tmpl, const TEnumUsers* users) {
  return FormatTip(tmpl, resource.Description, UserName(users, resource.CreatorId));
}

std::string SnippetTipText(const TEnumSnippet& snippet, const std::string& tmpl, const TEnumUsers* users) {
  return FormatTip(tmpl, snippet.Caption, UserName(users, snippet.CreatorId));
}

// The fraction is the time of day, so 45000.75 gives day 45000.
int32_t LocalDayOf(double localTime) { return static_cast<int32_t>(std::trunc(localTime)); }

void WeekFolderName(double utcTime, int32_t& key, std::string& caption, int32_t today) {
  const int32_t day = LocalDayOf(UTCToLocal(utcTime));
  // Goes back from today to the Monday that starts the current week.
  const int32_t monday = today - WeekdayFromMonday(today);
  if (day == today) {
    key = today;
    caption = fmt::sprintf("%s (%s)", "Today", FormatDay("dddd ddmmmyyyy", today));
  } else if (day >= monday) {
    key = day;
    caption = fmt::sprintf("%s (%s)", FormatDay("dddd", day), FormatDay("ddmmmyyyy", day));
  } else {
    // Rounds up to whole weeks. With this week's Monday at day 100, days 93 to 99 give 1 and key
    // 93, while day 92 gives (8 + 6) / 7 = 2 and key 86.
    const int32_t weeks = (monday - day + 6) / 7;
    key = monday - 7 * weeks;
    const std::string start = FormatDay("dddd ddmmmyyyy", key);
    caption = weeks == 1 ? fmt::sprintf("Last Week (%s)", start) : fmt::sprintf("%d weeks ago (%s)", weeks, start);
  }
}

// Reads the clock on each call. To group a whole list by one and the same day, even across
// midnight, use the overload that takes the day.
void WeekFolderName(double utcTime, int32_t& key, std::string& caption) {
  WeekFolderName(utcTime, key, caption, LocalDayOf(UTCToLocal(NowUTC())));
}

std::string UrlSiteName(const TURLParts& parts) {
  if (parts.SchemeNo != usFile) return parts.Host;
  // "file:///C:/a", "file:///C|/a", "file:C:\a": the drive.
  std::string_view path = parts.Path;
  while (!path.empty() && (path.front() == '/' || path.front() == '\\')) path.remove_prefix(1);
  // The letter keeps its case and a bar becomes a colon, so "/c|/a" gives "c:".
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && (path[1] == ':' || path[1] == '|'))
    return std::string(1, path[0]) + ":";
  if (!parts.Host.empty()) return parts.Host;
  return "localhost";
}
