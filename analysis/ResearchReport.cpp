#include "analysis/ResearchReport.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>

#include "analysis/StatsRounding.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "core/records/ProjectModifier.h"
#include "ui/controls/ORichText.h"

namespace {

constexpr int kCourierNew = 105, kPoints = 8, kBoldWeight = 200;
constexpr int kBlack = 0, kNavy = 1, kGreenText = 2, kRedText = 3;
// Column at which the value starts in the OneRowPerLine layout. Padding is done with spaces, so
// columns line up only in a fixed-width font.
constexpr size_t kLabelColumn = 22;
// Width budget of one cell in the Cells layout; FormatRow pads shorter cells up to it so that
// cells on successive lines stand under each other.
constexpr size_t kCellWidth = 33;
// One second as a fraction of a day, the unit in which dates are held here.
constexpr double kSecondPart = 1.0 / 86400.0;
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};


// Percentage of `count` in `of`, rounded to a whole number; an empty total gives 0 instead of a
// division by zero. For example, 1 of 8 is 12.5, and the half goes to the even neighbour, 12.
int64_t Share(int64_t count, int64_t of) { return of == 0 ? 0 : RoundHalfEven(static_cast<double>(count) / of * 100.0); }

std::string Navy(const std::string& text) { return RtfFormat("%ft%fs%cl%st", {kCourierNew, kPoints, kNavy, text}); }
std::string BoldNavy(const std::string& text) {
  return RtfFormat("%ft%fs%sl%cl%st", {kCourierNew, kPoints, kBoldWeight, kNavy, text});
}

// Gives every line its own paragraph. The space after \par ends the RTF control word and is not
// shown; without it the following text could be read as part of the word.
std::string Legend(const std::vector<const char*>& lines) {
  std::string out;
  for (const char* line : lines) out += Navy(line) + "\\par ";
  return out;
}

// Explains the terms of the project report. The names are padded by hand so that the colons line
// up, and nothing ties them to the labels passed to Cell, so a renamed label has to be changed
// here as well.
const std::vector<const char*> kProjectLegend = {
    "Research Time            : Sum of time spent reviewing each browser page (surf time)",
    "Active Time              : Sum of time a project has been open and in use",
    "Open Time                : Sum of time a project has been open (including paused time)",
    "Pages visited            : Number of pages visited",
    "Bookmarked               : Sum of bookmarks visited per user",
    "Unbookmarked             : Number of pages visited which were not bookmarked at that time",
    "Bookmarks added          : Number of bookmarks created per user",
    "Page AutoRank (ave.)     : Sum of page AutoRank values / Total number visited",
    "Page relevance (ave.)    : Sum of bookmarked page relevance ratings / Total number rated",
    "Time/Page (ave.)         : Research Time / Number of pages viewed",
    "Time/Bookmark (ave.)     : Bookmark Time / Total number of bookmarks visited",
    "Billing Charge           : Project Active Time * (User Billing Charge / Billing Time Units)"};

// The user report's counterpart, kept apart because some terms differ: active time here covers all
// projects, not one.
const std::vector<const char*> kUserLegend = {
    "Research Time            : Sum of time spent reviewing each browser page (surf time)",
    "Active Time              : Sum of time all projects have been open and in use",
    "Billing Charge           : Project Active Time * (User Billing Charge / Billing Time Units)",
    "Focus quotient           : Performance indicator of user research focus",
    "Research ratio           : Personal research time / (Personal research time + Work research time)",
    "Active ratio             : Personal active time / (Personal active time + Work active time)",
    "Page AutoRank (ave.)     : Sum of page auto-ranking values / Total number visited",
    "Page relevance (ave.)    : Sum of bookmarked page relevance ratings / Total number rated",
    "Pages visited            : Number of pages visited (includes files and downloaded URLs)",
    "Non-bookmarks visited    : Number of pages visited which were not bookmarked at that time",
    "Bookmarks visited        : Sum of bookmarks visited per user",
    "Bookmarks added          : Number of bookmarks created per user",
    "Time/Bookmark (ave.)     : Bookmark Time / Total number of bookmarks visited",
    "Time/Page (ave.)         : Research Time / Number of pages viewed"};

// The figures both reports derive from a summary.
struct TAverages {
  // Whole-number averages, rounded half to even. Each one is 0 when its count is not positive, so
  // a project or user without visits prints zeros and never divides by zero. The times are in
  // seconds, ready for HMS.
  int64_t AutoRank, Relevance, TimePerPage, TimePerBookmark;
  explicit TAverages(const TStatsSummary& s)
      : AutoRank(s[ssEntryCount] <= 0 ? 0 : RoundHalfEven(static_cast<double>(s[ssMeasureSums + 4]) / s[ssEntryCount])),
        Relevance(s[ssRatedCount] <= 0 ? 0 : RoundHalfEven(static_cast<double>(s[ssRatingSum]) / s[ssRatedCount])),
        TimePerPage(s[ssEntryCount] < 1 ? 0 : RoundHalfEven(static_cast<double>(s[ssEntrySeconds]) / s[ssEntryCount])),
        TimePerBookmark(s[ssFlaggedCount] < 1 ? 0
                                              : RoundHalfEven(static_cast<double>(s[ssFlaggedSeconds]) / s[ssFlaggedCount])) {}
};

}  // namespace

// Widens the period to whole days, with 0 on either side meaning no limit there. The start drops
// to midnight; the end rises to the next midnight less one second, so 45000.5 becomes the last
// second of day 45000. An end that is already a whole number is not raised and gives the last
// second of the day before.
void TResearchReport::SetPeriod(double start, double end) {
  Stats.PeriodStart = start != 0 ? std::floor(start) : 0;
  Stats.PeriodEnd = end != 0 ? std::ceil(end) - kSecondPart : 0;
}

// A complete document that needs no statistics, so it can be shown before there are any.
std::string TResearchReport::Placeholder() {
  return RtfDocument(RtfFormat("%ft%fs%cl%st", {kCourierNew, kPoints, kNavy, std::string("Processing latest statistics...")}));
}

// Hours are neither padded nor wrapped at a day, because these are durations: with ":" as
// separator, 90061 seconds gives 25:01:01.
std::string TResearchReport::HMS(int64_t seconds) const {
  const auto& sep = fDir.TimeSeparator;
  return fmt::sprintf("%d%s%.2d%s%.2d", seconds / 3600, sep, (seconds / 60) % 60, sep, seconds % 60);
}

// Expects local time, so callers holding a UTC value convert it with fDir.ToLocal first. The
// result looks like 05Mar2024 09:07:03; the date always comes first and fills nine characters for
// a four-digit year, which UserReportBody relies on when it cuts off the time. Clamping the month
// keeps the index inside kMonths.
std::string TResearchReport::StampText(double local) const {
  const TDateFields f = DecodeDateTime(local);
  const auto& sep = fDir.TimeSeparator;
  return fmt::sprintf("%.2d%s%.4d %.2d%s%.2d%s%.2d", f.Day, kMonths[std::clamp(f.Month, 1, 12) - 1], f.Year, f.Hour, sep,
                      f.Minute, sep, f.Second);
}

// Formats one label and value for the current Layout. OneRowPerLine ends the paragraph itself,
// while Cells leaves line breaks to the caller; the project report therefore adds its own \par
// after a group of cells, and the user report mostly counts on the row's own. A bold label is navy
// whatever `colour` says, which then affects the value alone.
std::string TResearchReport::FormatRow(const std::string& label, const std::string& valueText, int colour, bool bold,
                                       bool hasValue) const {
  const std::string shown = Layout == Cells && !label.empty() ? label + ": " : label;
  std::string labelPiece;
  if (!label.empty())
    labelPiece = bold ? BoldNavy(shown) : RtfFormat("%ft%fs%cl%st", {kCourierNew, kPoints, colour, shown});
  // `hasValue` is separate from the text so that a heading can go without a value and, in
  // OneRowPerLine, without the colon too.
  const std::string valuePiece = hasValue ? RtfFormat("%ft%fs%cl%st", {kCourierNew, kPoints, colour, valueText}) : "";
  if (Layout == OneRowPerLine) {
    // The padding is counted from the plain label, since labelPiece also holds RTF codes that take
    // no room on screen. A label of 22 characters or more gets none.
    std::string out = labelPiece + std::string(label.size() < kLabelColumn ? kLabelColumn - label.size() : 0, ' ');
    if (hasValue) out += ": " + valuePiece;
    return out + "\\par ";
  }
  // Counts visible text plus one, and two more for the ": " added to a label. "Pages visited" with
  // "120" gives 13 + 1 + 2 + 3 = 19, hence 14 spaces and a cell 32 characters wide. A cell that is
  // already too wide gets no spaces, so the next one follows directly.
  const size_t width = label.size() + 1 + (label.empty() ? 0 : 2) + (hasValue ? valueText.size() : 0);
  return labelPiece + valuePiece + std::string(width < kCellWidth ? kCellWidth - width : 0, ' ');
}

// Ignores Layout: it neither pads nor ends the line, so the caller supplies the breaks.
std::string TResearchReport::FormatHeading(const std::string& label, const std::string& value, int colour) const {
  return BoldNavy(label) + ": " + RtfFormat("%ft%fs%cl%st", {kCourierNew, kPoints, colour, value});
}

// `kind` decides which argument counts: Seconds, Percent and Number read `number`, Text reads
// `text`, and None shows the label alone. An empty Text also drops to a bare label, which is how a
// charge that does not apply is left blank.
std::string TResearchReport::Cell(const std::string& label, int kind, int64_t number, const std::string& text,
                                  int colour, bool bold) const {
  switch (kind) {
    case Seconds: return FormatRow(label, HMS(number), colour, bold, true);
    case Percent: return FormatRow(label, fmt::format("{}%", number), colour, bold, true);
    case Text: return FormatRow(label, text, colour, bold, !text.empty());
    case Number: return FormatRow(label, std::to_string(number), colour, bold, true);
    default: return FormatRow(label, {}, colour, bold, false);
  }
}

// Keeps the "by ..." phrases complete when the user is unknown or no lookup is set.
std::string TResearchReport::FullName(int32_t id) const {
  const TEnumUser* user = fDir.User ? fDir.User(id) : nullptr;
  return user ? user->FullName : "??";
}

// External users are not charged. For others the seconds are first turned into billing units, and
// those are priced at the user's own unit cost.
std::string TResearchReport::UserCharge(const TEnumUser& user, int64_t seconds) const {
  if (user.Flags & kUserExternal) return "(n/a)";
  const TResearchStats billing(fDir.Billing);
  return billing.ChargeText(static_cast<double>(billing.BillingUnits(seconds)) * user.BillingUnitCost);
}

// Sums the charge user by user, because each has a unit cost of their own; the project's total
// time could not be priced in one step. Contributors without a user record add nothing, as no cost
// is known for them.
std::string TResearchReport::ProjectCharge() const {
  const TResearchStats billing(fDir.Billing);
  double charge = 0;
  for (size_t i = 0; i < Stats.Contributors.Count(); ++i) {
    const int32_t id = Stats.Contributors[i];
    const TEnumUser* user = fDir.User ? fDir.User(id) : nullptr;
    if (!user) continue;
    charge += static_cast<double>(billing.BillingUnits(Stats.ActiveSeconds(id, Stats.ProjectId))) * user->BillingUnitCost;
  }
  return billing.ChargeText(charge);
}

// Any kind other than ProjectReport yields the user report.
std::string TResearchReport::BuildReport() const {
  return ReportKind == ProjectReport ? ProjectReportBody() : UserReportBody();
}

std::string TResearchReport::ProjectReportBody() const {
  // Without a project the result is an empty string, not an empty RTF document; callers have to
  // expect that.
  const TEnumProject* project = Stats.HasProject() && fDir.Project ? fDir.Project(Stats.ProjectId) : nullptr;
  if (!project) return {};
  std::string body = RtfFormat("%ft%fs%sl%cl%al%st",
                               {kCourierNew, 12, kBoldWeight, kNavy, 300,
                                fmt::sprintf("Project Statistics %s", StampText(fDir.NowLocal()))});
  body += "\\par \\par ";
  body += ProjectBlock(*project);
  for (const auto& [key, rec] : Stats.ProjectUserStatsList) body += UserBlock(*rec);
  body += History();
  body += Properties(*project);
  body += "\\par \\par \\par ";
  body += Navy("Note: Active session and billing data exclude current billing unit interval if project in use.");
  body += "\\par " + BoldNavy("Legend") + "\\par " + Legend(kProjectLegend);
  return RtfDocument(body);
}

// Totals for the whole project. Visit figures come from the summary, while active and open time
// are added up here from the users' time records.
std::string TResearchReport::ProjectBlock(const TEnumProject& project) const {
  TStatsSummary s = Stats.Summary();
  s[ssBookmarkCount] = Stats.BookmarkCount;
  int64_t active = 0, open = 0;
  for (const auto& [key, rec] : Stats.UserProjectTimeList) {
    const TEnumUser* user = fDir.User ? fDir.User(static_cast<int32_t>(rec->UserId)) : nullptr;
    // Only users known to be external are left out, matching the "(n/a)" their own blocks show.
    // Time of a user whose record is not found still counts.
    if (user && (user->Flags & kUserExternal)) continue;
    active += Stats.ActiveSeconds(static_cast<int32_t>(rec->UserId), Stats.ProjectId);
    open += Stats.OpenSeconds(static_cast<int32_t>(rec->UserId), Stats.ProjectId);
  }
  const TAverages avg(s);
  const int64_t pages = s[ssEntryCount];
  std::string out = Cell("Project", Text, 0, project.Name, kBlack, true) + "\\par ";
  out += Cell("Research time", Seconds, s[ssEntrySeconds], {}, kBlack, true) +
         Cell("Active time", Seconds, active, {}, kBlack, true) + Cell("Open time", Seconds, open, {}, kBlack, true) +
         "\\par ";
  out += Cell("Pages visited", Number, pages) +
         Cell("- bookmarked", Text, 0, fmt::sprintf("%d (%d%%)", s[ssFlaggedCount], Share(s[ssFlaggedCount], pages))) +
         Cell("- unbookmarked", Text, 0, fmt::sprintf("%d (%d%%)", s[ssOtherCount], Share(s[ssOtherCount], pages))) +
         "\\par ";
  out += Cell("Bookmarks added", Number, Stats.BookmarkCount) + Cell("Page AutoRank (ave.)", Percent, avg.AutoRank) +
         Cell("Page relevance (ave.)", Percent, avg.Relevance) + "\\par ";
  // The charge is worked out only if the summary carries this project's id; otherwise the empty
  // text leaves the label without a value.
  const std::string charge = s[ssId] == Stats.ProjectId ? ProjectCharge() : std::string();
  out += Cell("Time/Page (ave.)", Seconds, avg.TimePerPage) + Cell("Time/Bookmark (ave.)", Seconds, avg.TimePerBookmark) +
         Cell("Billing charge", Text, 0, charge, kBlack, true);
  return out;
}

// One user's part of the project report; a user without a record is left out entirely. The layout
// of the figures follows ProjectBlock so that the two can be compared.
std::string TResearchReport::UserBlock(TUserStats& stats) const {
  const TEnumUser* user = fDir.User ? fDir.User(stats.OwnerId) : nullptr;
  if (!user) return {};
  const TStatsSummary& s = stats.GetSummary();
  const bool external = (user->Flags & kUserExternal) != 0;
  // Tags add up, but the last matching test sets the colour: a de-activated user who is accessing
  // the project gets both tags in green, not red. History decides the other way round.
  std::string tags;
  int tagColour = kBlack;
  if (fDir.Accessing && fDir.Accessing(user->Id, Stats.ProjectId)) {
    tags += "[currently accessing project]";
    tagColour = kRedText;
  }
  if (user->Flags & kUserDeactivated) {
    tags += "[de-activated user]";
    tagColour = kGreenText;
  }
  if (external) {
    tags += "[external user]";
    tagColour = kGreenText;
  }
  const std::string name = fmt::sprintf("%s (%s)", user->FullName, user->Email) + (tags.empty() ? "" : " " + tags);
  const int64_t pages = s[ssEntryCount];
  const int64_t active = Stats.ActiveSeconds(user->Id, Stats.ProjectId);
  const TAverages avg(s);
  // Hides times of external users behind "(n/a)", so that a zero or partial figure is not taken
  // for a measured one.
  auto timeCell = [&](const char* label, int64_t seconds) {
    return external ? Cell(label, Text, 0, "(n/a)", kBlack, true) : Cell(label, Seconds, seconds, {}, kBlack, true);
  };
  std::string out = "\\par \\par " + FormatHeading("User", name, tagColour) + "\\par ";
  out += timeCell("Research time", s[ssEntrySeconds]) + timeCell("Active time", active) +
         timeCell("Open time", Stats.OpenSeconds(user->Id, Stats.ProjectId)) + "\\par ";
  out += Cell("Pages visited", Number, pages) +
         Cell("- bookmarked", Text, 0, fmt::sprintf("%d (%d%%)", s[ssFlaggedCount], Share(s[ssFlaggedCount], pages))) +
         Cell("- unbookmarked", Text, 0, fmt::sprintf("%d (%d%%)", s[ssOtherCount], Share(s[ssOtherCount], pages))) +
         "\\par ";
  // The user's own additions against the project's bookmark count, for example "4 of 20".
  out += Cell("Bookmarks added", Text, 0, fmt::sprintf("%d of %d", s[ssBookmarkCount2], Stats.BookmarkCount)) +
         Cell("Page AutoRank (ave.)", Percent, avg.AutoRank) + Cell("Page relevance (ave.)", Percent, avg.Relevance) +
         "\\par ";
  out += Cell("Time/Page (ave.)", Seconds, avg.TimePerPage) + Cell("Time/Bookmark (ave.)", Seconds, avg.TimePerBookmark) +
         Cell("Billing charge", Text, 0, UserCharge(*user, active), kBlack, true);
  return out;
}

std::string TResearchReport::History() const {
  std::string out = "\\par \\par " + Cell("User last access history", None, 0, {}, kBlack, true) + "\\par ";
  std::vector<TUserStats*> users = Stats.PerUserStats();
  // Latest activity first. Users who never logged on have 0 and so come after those with a date,
  // and the stable sort keeps equal entries in their given order. Only this local list of pointers
  // is reordered.
  std::stable_sort(users.begin(), users.end(),
                   [](const TUserStats* a, const TUserStats* b) { return a->LatestActivity > b->LatestActivity; });
  const int64_t total = Stats.TotalResearchSeconds();
  for (TUserStats* rec : users) {
    const TEnumUser* user = fDir.User ? fDir.User(rec->OwnerId) : nullptr;
    const int64_t research = rec->GetSummary()[ssEntrySeconds];
    // Share of the project's research time in percent: 900 of 3600 seconds gives 25. The test on
    // `total` also keeps the divisor from being zero.
    const int64_t share = rec->LatestActivity > 0 && research > 0 && total > 0 ? MulDiv(research, 100, total) : 0;
    int colour = kBlack;
    // Current access wins over the external and de-activated states here, so red is tested first.
    if (fDir.Accessing && fDir.Accessing(rec->OwnerId, Stats.ProjectId))
      colour = kRedText;
    else if (user && (user->Flags & (kUserExternal | kUserDeactivated)))
      colour = kGreenText;
    const std::string when = rec->LatestActivity == 0 ? "never logged on" : StampText(fDir.ToLocal(rec->LatestActivity));
    // Empty labels give plain columns without colons. In the Cells layout a stamp of 18 characters
    // gets 14 spaces and "never logged on", with 15, gets 17, so the names start at the same
    // column in both cases.
    out += Cell({}, Text, 0, when) +
           Cell({}, Text, 0,
                fmt::sprintf("%s [%d session(s), %d%% of project time]", user ? user->FullName : "??",
                             rec->Sessions.size(), share),
                colour) +
           "\\par ";
  }
  const TResearchStats billing(fDir.Billing);
  out += "\\par " + Cell("Current billing setup", None, 0, {}, kBlack, true) +
         Cell(billing.BillingRateText(0), None, 0, {}, kBlack, true) + "\\par ";
  return out;
}

// Project times are stored in UTC and converted for display by `when`.
std::string TResearchReport::Properties(const TEnumProject& project) const {
  auto when = [&](double utc) { return StampText(fDir.ToLocal(utc)); };
  auto line = [&](const char* label, const std::string& text) { return Cell(label, Text, 0, text); };
  std::string out = "\\par " + Cell("Project properties", None, 0, {}, kBlack, true) + "\\par ";
  if (project.Flags & kProjectImported)
    out += line("Imported", fmt::sprintf("%s by %s", when(project.Time3), FullName(project.EditorId))) + "\\par ";
  // The creation time is read from the field called Modified; the time of the last change is in
  // LastModified, used further down.
  std::string created = fmt::sprintf("%s by %s", when(project.Modified), FullName(project.OwnerId));
  if (project.Flags & kProjectFromTemplate) {
    // The template may have no name to show, for instance when no FolderName lookup is set; the
    // line then just says "from template".
    const std::string source = fDir.FolderName ? fDir.FolderName(project.TemplateId) : std::string();
    created += !source.empty() ? fmt::sprintf(" from template project '%s'", source) : std::string(" from template");
  }
  out += line("Created", created) + "\\par ";
  const int32_t modifier = ProjectLastModifier(project);
  out += line("Last modified", fmt::sprintf("%s by %s", when(project.LastModified), FullName(modifier))) + "\\par ";
  out += line("Billing ref", project.BillingRef.empty() ? "-" : project.BillingRef) + "\\par ";
  out += line("Folio ref", project.FolioRef.empty() ? "-" : project.FolioRef) + "\\par ";
  out += line("Project description", project.Description) + "\\par ";
  out += line("Project keywords", project.Keywords);
  return out;
}

// Needs both a statistics entry and a user record for UserId. If either is missing the figures are
// skipped, but a valid document with the legend is still returned, unlike the project report's
// empty string.
std::string TResearchReport::UserReportBody() const {
  std::string body;
  const auto found = Stats.UserStatsList.find(TProjectStats2::Key(UserId));
  const TEnumUser* user = fDir.User ? fDir.User(UserId) : nullptr;
  if (found != Stats.UserStatsList.end() && user) {
    const TStatsSummary& s = found->second->GetSummary();
    std::string title = fmt::sprintf("User Statistics - %s", StampText(fDir.NowLocal()));
    if (Stats.PeriodStart > 0 || Stats.PeriodEnd > 0) {
      // Keeps the date part of the stamp, such as 05Mar2024. The bounds are printed as SetPeriod
      // left them, with no conversion to local time.
      auto day = [&](double d) { return StampText(d).substr(0, 9); };
      title += fmt::sprintf(" (range: %s to %s)", day(Stats.PeriodStart), day(Stats.PeriodEnd));
    }
    body += Cell(title, None, 0, {}, kBlack, true);
    body += Cell("User", Text, 0, fmt::sprintf("%s (%s), email: %s", user->FullName, user->UserName, user->Email));
    body += Cell("Description", Text, 0, user->Description);
    std::string groups;
    if (fDir.GroupsOf)
      for (int32_t group : fDir.GroupsOf(UserId)) {
        std::string name = fDir.GroupName ? fDir.GroupName(group) : std::string();
        groups += (groups.empty() ? "" : ", ") + (name.empty() ? std::string("??") : name);
      }
    body += Cell("Workgroups", Text, 0, groups);
    const TResearchStats billing(fDir.Billing);
    body += Cell("Cost/Billing Unit", Text, 0, billing.BillingRateText(user->BillingUnitCost));
    body += "\\par ";
    body += Cell("Research time (work):", Seconds, s[ssEntrySeconds]);
    body += (user->Flags & kUserExternal) ? Cell("Active time", Text, 0, "(n/a)")
                                          : Cell("Active time", Seconds, s[ssActiveSeconds]);
    body += Cell("Billing charge", Text, 0, UserCharge(*user, s[ssActiveSeconds]));
    // Quotient holds the bit pattern of a float, so it is reinterpreted, not converted; a numeric
    // cast would give an unrelated number. A stored 0.75 prints as 75. Without an entry the row is
    // omitted.
    if (auto q = Stats.FocusQuotientList.find(TProjectStats2::Key(UserId)); q != Stats.FocusQuotientList.end())
      body += Cell("Focus quotient", Number, RoundHalfEven(std::bit_cast<float>(q->second->Quotient) * 100.0));
    const auto personal = Stats.PersonalTimeList.find(TProjectStats2::Key(UserId));
    const bool hasPersonal = personal != Stats.PersonalTimeList.end();
    if (hasPersonal) {
      // Personal time is kept in days and work time in seconds, so the former is converted before
      // the two are added. With 0.125 days (10800 seconds) personal and 32400 seconds work, r is
      // 10800 / 43200 and prints as "0.250 (25%)". No time on either side gives 0.
      auto ratio = [&](double days, int64_t work) {
        const int64_t p = RoundHalfEven(days * 86400.0);
        const double r = p + work > 0 ? static_cast<double>(p) / static_cast<double>(p + work) : 0.0;
        return fmt::sprintf("%.3f (%d%%)", r, RoundHalfEven(r * 100.0));
      };
      body += "\\par " + Cell("Personal:Work ratios", None, 0, {}, kBlack, true);
      body += Cell("Research time ratio", Text, 0, ratio(personal->second->ProjectTime, s[ssEntrySeconds]));
      body += Cell("Active time ratio", Text, 0, ratio(personal->second->OwnTime, s[ssActiveSeconds]));
    }
    const TAverages avg(s);
    body += "\\par " + Cell("Bookmark statistics", None, 0, {}, kBlack, true);
    body += Cell("Page AutoRank (ave.)", Percent, avg.AutoRank) + Cell("Page relevance (ave.)", Percent, avg.Relevance);
    body += Cell("Pages visited", Number, s[ssEntryCount]) + Cell("Non-bookmarks visited", Number, s[ssOtherCount]) +
            Cell("Bookmarks visited", Number, s[ssFlaggedCount]) + Cell("Bookmarks added", Number, s[ssBookmarkCount2]) +
            Cell("Time/Bookmark (ave.)", Seconds, avg.TimePerBookmark) +
            Cell("Total bookmark time", Seconds, s[ssFlaggedSeconds]);
    if (hasPersonal) {
      body += "\\par " + Cell("Personal projects", None, 0, {}, kBlack, true);
      body += Cell("Research time", Seconds, RoundHalfEven(personal->second->ProjectTime * 86400.0));
      body += Cell("Active time", Seconds, RoundHalfEven(personal->second->OwnTime * 86400.0));
    }
    const double latest = found->second->LatestActivity;
    body += "\\par " + Cell("User last access history", None, 0, {}, kBlack, true);
    // The whole sentence is passed as the label with kind None, so no colon or value follows it.
    body += Cell(fmt::sprintf("%s [%d project session(s)]", latest == 0 ? "never logged on" : StampText(fDir.ToLocal(latest)),
                              found->second->Sessions.size()),
                 None, 0);
  }
  body += "\\par \\par " + BoldNavy("Legend - includes data for ALL projects user has accessed") + "\\par ";
  body += Legend(kUserLegend);
  return RtfDocument(body);
}
