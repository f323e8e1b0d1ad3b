/*
 * Turns client records into what a view can show: date texts, image indexes and menu models. Both
 * date functions end in one recursive formatter, which walks the format letter by letter and
 * relies on its caller for valid month and weekday numbers. The image functions are ordered tests
 * in which the first match wins. The tours menu clears its model, lets the shared level builder
 * fill in the sorted names, then adds its own closing entries at the top level.
 */
#include "rpc/CollectionDisplay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/TimeUtils.h"
#include "core/UrlUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumTours.h"

namespace {

constexpr const char* kDefaultDateTimeFormat = "yyyy-mm-dd hh:nn:ss";
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The cast matters because tolower is undefined for negative values, which a plain char can hold
// for bytes above 127.
char Lower(char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); }

// The length of the run of the same letter (either case) at `at`.
size_t RunLength(const std::string& format, size_t at) {
  size_t end = at + 1;
  while (end < format.size() && Lower(format[end]) == Lower(format[at])) ++end;
  return end - at;
}

// Appends to `out` and leaves what is there. `depth` is 0 for the caller's format and 1 inside the
// expansion of "c", so the recursion ends after one step. Month must be 1..12 and DayOfWeek 0..6,
// as both index name tables unchecked.
void AppendFormatted(std::string& out, const std::string& format, const TDateFields& d, int depth) {
  bool afterHour = false;  // "m" right after an hour means minutes
  size_t i = 0;
  while (i < format.size()) {
    const char ch = format[i];
    const char lower = Lower(ch);
    if (ch == '\'' || ch == '"') {
      const size_t close = format.find(ch, i + 1);
      // A quote that is never closed runs to the end of the format, and the text after it is still
      // copied.
      const size_t end = close == std::string::npos ? format.size() : close;
      out.append(format, i + 1, end - i - 1);
      i = end == format.size() ? end : end + 1;
      continue;
    }
    // Tested before the letter runs, or the "m" in it would be taken for a month or minutes. The
    // case of the first letter picks the case of the output.
    if (format.compare(i, 5, "am/pm") == 0 || format.compare(i, 5, "AM/PM") == 0) {
      const bool pm = d.Hour >= 12;
      out += std::isupper(static_cast<unsigned char>(ch)) ? (pm ? "PM" : "AM") : (pm ? "pm" : "am");
      i += 5;
      continue;
    }
    // Letters are taken as a whole run, so "yyyy" is one field; any other character counts alone,
    // which keeps `run` at least 1 and the loop moving.
    const size_t run = std::isalpha(static_cast<unsigned char>(ch)) ? RunLength(format, i) : 1;
    switch (lower) {
      case 'y':
        out += run <= 2 ? fmt::format("{:02d}", d.Year % 100) : fmt::format("{:04d}", d.Year);
        afterHour = false;
        break;
      case 'm':
        // Separators leave afterHour set, so in "hh:mm" the "mm" is minutes, while in "yyyy-mm" it
        // is the month. A run of three or more is a month name even after an hour.
        if (afterHour && run <= 2) {
          out += run == 1 ? fmt::format("{}", d.Minute) : fmt::format("{:02d}", d.Minute);
        } else if (run >= 4) {
          out += kMonthNames[d.Month - 1];
        } else if (run == 3) {
          out += std::string(kMonthNames[d.Month - 1], 3);
        } else {
          out += run == 1 ? fmt::format("{}", d.Month) : fmt::format("{:02d}", d.Month);
        }
        afterHour = false;
        break;
      case 'd':
        if (run >= 4)
          out += kDayNames[d.DayOfWeek];
        else if (run == 3)
          out += std::string(kDayNames[d.DayOfWeek], 3);
        else
          out += run == 1 ? fmt::format("{}", d.Day) : fmt::format("{:02d}", d.Day);
        afterHour = false;
        break;
      case 'h': {
        // With am/pm later in the format the hour runs 1..12.
        const bool twelve = format.find("am/pm", i) != std::string::npos || format.find("AM/PM", i) != std::string::npos;
        // On the 12-hour clock 0 and 12 both give 12, and 13 gives 1. Only an am/pm found after
        // this hour counts.
        const int hour = twelve ? (d.Hour % 12 == 0 ? 12 : d.Hour % 12) : d.Hour;
        out += run == 1 ? fmt::format("{}", hour) : fmt::format("{:02d}", hour);
        afterHour = true;
        break;
      }
      case 'n':
        out += run == 1 ? fmt::format("{}", d.Minute) : fmt::format("{:02d}", d.Minute);
        afterHour = false;
        break;
      case 's':
        out += run == 1 ? fmt::format("{}", d.Second) : fmt::format("{:02d}", d.Second);
        afterHour = false;
        break;
      case 'z':
        out += run >= 3 ? fmt::format("{:03d}", d.Millis) : fmt::format("{}", d.Millis);
        afterHour = false;
        break;
      case 'c':
        if (depth == 0) AppendFormatted(out, kDefaultDateTimeFormat, d, depth + 1);
        afterHour = false;
        break;
      // Does not clear afterHour, so an "m" behind the colon still means minutes.
      case ':':
        out += LocaleTimeSeparator();
        break;
      default:
        out.append(format, i, run);
        break;
    }
    i += run;
  }
}

// A name sorted as the menus list them: without regard to case, then as written.
bool NameBefore(const std::pair<std::string, int32_t>& a, const std::pair<std::string, int32_t>& b) {
  // Names equal but for case, such as "News" and "news", fall back to a plain byte comparison, so
  // their order does not depend on the input.
  const int byText = CompareText(a.first, b.first);
  return byText != 0 ? byText < 0 : a.first < b.first;
}

// Menus take a single "&" as the mark of an access key, so "A&B" becomes "A&&B" to show the sign
// itself.
std::string MenuCaption(const std::string& name) {
  std::string caption;
  caption.reserve(name.size());
  for (char ch : name) {
    caption += ch;
    if (ch == '&') caption += '&';
  }
  return caption;
}

}  // namespace

std::string FormatLocalDateTime(const std::string& format, double value) {
  // Zero stands for no date and is tested before the conversion, since a shifted zero would no
  // longer be recognised.
  if (value == 0) return {};
  // A value outside the calendar has no local time and shows nothing.
  return FormatDateTimeAsStored(format, UTCToLocal(value));
}

std::string FormatDateTimeAsStored(const std::string& format, double value) {
  if (value == 0) return {};
  const TDateFields fields = DecodeDateTime(value);
  // Guards the name tables the formatter indexes with Month - 1 and DayOfWeek.
  if (fields.Month < 1 || fields.Month > 12 || fields.DayOfWeek < 0 || fields.DayOfWeek > 6) return {};
  std::string out;
  AppendFormatted(out, format.empty() ? std::string(kDefaultDateTimeFormat) : format, fields, 0);
  return out;
}

int32_t UrlImageIndex(const std::string& url, uint8_t flags) {
  // The flag wins over the scheme, so the URL is not even parsed when it is set.
  if (flags & 0x80) return 29;
  switch (URLSchemeOf(url)) {
    case usFtp:
    case usGopher:
      return 27;
    case usHttp:
    case usHttps:
      return 8;
    case usFile:
      return 26;
    case usNews:
      return 31;
    case usMailto:
      return 30;
    default:
      return 23;
  }
}

int32_t BookmarkStateImageIndex(const TEnumBookmark& bookmark) {
  if (bookmark.Status & 0x40) return 24;
  // The order decides between bits: Status 0x48 has already given 24 above, and an unvisited
  // bookmark with 0x08 gives 23, not 25.
  if (bookmark.Visits == 0 || (bookmark.Status & 0x20)) return 23;
  if (bookmark.Status & 0x08) return 25;
  if (bookmark.Status & 0x80) return 22;
  return kNoStateImage;
}

int32_t FolderImageIndex(const TEnumFolder& node, bool open) {
  switch (node.Kind) {
    case fkTop0:
    case fkCommunity:
      return 4;
    case fkTop1:
      return 15;
    case fkBriefcase:
      return 6;
    case fkProject:
      return 43;
    case fkUserHome:
      return 5;
    case fkSearchResults:
      return 11;
    case fkScrapbook:
      return 10;
    case fkPersonal:
      return 34;
    case fkFolder:
      return open ? 1 : 0;
    default:
      return 7;
  }
}

int32_t FolderStateImageIndex(const TEnumFolder& node) { return node.IsDeleted() ? 24 : kNoStateImage; }

int32_t ResourceImageIndex(const TEnumResource* resource) {
  if (!resource) return 38;
  if (resource->Flags & 0x20) return 21;
  const std::string& name = resource->FileName;
  // The length test comes first because size() - 4 would wrap for a shorter name and substr would
  // throw.
  if (name.size() >= 4 && SameText(std::string_view(name).substr(name.size() - 4), ".txw")) return 38;
  return kResourceIconImage;
}

void AddNamesByLevel(TMenuModelItem& menu, std::vector<std::pair<std::string, int32_t>> names,
                     const TMenuModelClick& onClick) {
  // `names` is this function's own copy, so sorting leaves the caller's order alone.
  std::stable_sort(names.begin(), names.end(), NameBefore);
  TMenuModelItem* level = &menu;
  int onLevel = 0;
  for (const auto& [name, id] : names) {
    // Checked before an entry is added, so "&More..." appears only when a name is left for it: 16
    // names stay on one level, 17 give 16 plus a sub-menu of one.
    if (onLevel == kToursPerMenuLevel) {
      TMenuModelItem more;
      more.Caption = "&More...";
      level->Items.push_back(std::move(more));
      // The pointer stays valid because nothing more is added to the parent level once filling has
      // moved into its last item.
      level = &level->Items.back();
      onLevel = 0;
    }
    TMenuModelItem item;
    item.Caption = MenuCaption(name);
    item.Tag = id;
    item.OnClick = onClick;
    level->Items.push_back(std::move(item));
    ++onLevel;
  }
}

void BuildToursMenu(TMenuModelItem& menu, const TEnumTours* tours, TMenuModelClick onNewTour,
                    TMenuModelClick onTourClick) {
  menu.Items.clear();
  std::vector<std::pair<std::string, int32_t>> names;
  if (tours) names = tours->GetNames();
  // Passes a copy, so `names` still tells below whether there was a tour.
  AddNamesByLevel(menu, names, onTourClick);

  if (!names.empty()) {
    TMenuModelItem separator;
    separator.Caption = "-";
    // Goes to the top level, after any "&More...", however deep the names went.
    menu.Items.push_back(std::move(separator));
  }
  TMenuModelItem newTour;
  newTour.Caption = "New Tour...";
  newTour.Tag = -1;
  newTour.ImageIndex = kNewTourImage;
  newTour.OnClick = std::move(onNewTour);
  menu.Items.push_back(std::move(newTour));
}
