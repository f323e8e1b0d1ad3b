/*
 * Turns a history record into what a report view shows: text, sort key, icon and keyword match.
 * Fields 1 to 8 follow the order of FieldTable, and kVisitedField and the switches in FieldText
 * and SortKey rely on it, so they must change together; field 0 is the icon. Sort keys come from
 * the raw values, so the indent of titles and URLs and the cut to whole minutes do not affect the
 * order.
 */
#include "ui/adapters/UrlsRVProxy.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include "core/TextCase.h"
#include "rpc/CollectionDisplay.h"
#include "ui/adapters/BookmarkRVProxy.h"
#include "ui/adapters/KeywordFind.h"
#include "ui/pictures/images.h"

namespace {
constexpr int kVisitedField = 6;
constexpr uint8_t kHiddenAtFilter1 = 0x20;

std::string Indent(const TEnumUrl& u) { return std::string(2u * u.FrameLevel, '-'); }
}  // namespace

TUrlsRVProxy::TUrlsRVProxy(TReportView* view, THooks* hub) : TCollectionReportAdapter(view, hub) { Construct(); }

TUrlsRVProxy::~TUrlsRVProxy() { Shutdown(); }

void TUrlsRVProxy::SetData(const TEnumURLs* urls) { Attach2(urls, hidURLs, nullptr); }

std::vector<TReportAdapter::TFieldSpec> TUrlsRVProxy::FieldTable() const {
  return {{"Description", 180}, {"Keywords", 100}, {"Rating", 51},   {"URL", 150},
          {"User", 45},         {"Visited", 105},  {"Duration", 60}, {"Site Type", 65}};
}

void TUrlsRVProxy::SetupView(TReportViewDef& view) const {
  // The sort column is a position among the shown columns, not a field number: with fields 1, 4
  // and 6 shown it becomes 2. Without field 6 the default stays as it was.
  for (size_t i = 0; i < view.ViewFields.size(); ++i)
    if (view.ViewFields[i].FieldIndex == kVisitedField) view.DefaultSortColumn = static_cast<int>(i);
}

void TUrlsRVProxy::SetRatingMode(uint8_t mode) { SetMode(fRatingMode, mode); }

bool TUrlsRVProxy::Filter(const void* rec, int filterIndex) const {
  return filterIndex != 1 || !(Rec(rec).Flags & kHiddenAtFilter1);
}

std::string TUrlsRVProxy::RatingText(const TEnumUrl& u) const {
  // The mode picks a measure by index; with two measures, mode 2 falls back to Rating.
  const int value = fRatingMode < u.Measures.size() ? u.Measures[fRatingMode] : u.Rating;
  return value == -1 ? "-" : fmt::sprintf("%d%%", value);
}

std::string TUrlsRVProxy::FieldText(const void* rec, int field) const {
  const TEnumUrl& u = Rec(rec);
  switch (field) {
    case 1: return Indent(u) + u.Title;
    case 2: return u.AutoKeywords;
    case 3: return RatingText(u);
    case 4: return Indent(u) + u.Url;
    case 5: return UserName(u.UserId);
    case 6: return DateText(u.Time);
    // Whole minutes, cut off: 119 seconds shows 1.
    case 7: return std::to_string(u.Seconds / 60);
    case 8: return SiteTypeText(u.Flags);
    default: return {};
  }
}

TReportSortKey TUrlsRVProxy::SortKey(const void* rec, int field) const {
  const TEnumUrl& u = Rec(rec);
  switch (field) {
    case 1: return TextKey(u.Title);
    case 2: return TextKey(u.AutoKeywords);
    case 4: return TextKey(u.Url);
    case 3: return NumberKey(fRatingMode < u.Measures.size() ? u.Measures[fRatingMode] : 0);
    case 5: {
      // The user's name, then the session, then the newest visit first; the
      // time is written offset-binary so that its digits sort as numbers.
      const auto newestFirst = static_cast<uint64_t>(NewestFirstKey(u.Time).Number) ^ (uint64_t{1} << 63);
      // The zero characters end the name and the session, so ANN sorts before ANNA whatever
      // follows. Padding makes digits compare as numbers, 00007 before 00042, and 20 digits hold
      // any unsigned 64-bit value.
      return {0, fmt::format("{}{}{:05}{}{:020}", UpperCase(UserName(u.UserId)), '\0', u.SessionNo, '\0', newestFirst)};
    }
    case 6: return NewestFirstKey(u.Time);
    case 7: return NumberKey(u.Seconds);
    case 8: return TextKey(SiteTypeText(u.Flags));
    // Field 0 has no text to sort by, so it goes by the record's id.
    default: return NumberKey(u.Id);
  }
}

void TUrlsRVProxy::DrawField(QPainter& painter, const QRect& rect, const void* rec, int field) const {
  if (field == 0) ProjectImages().Draw(painter, rect.left(), rect.top(), UrlImageIndex(Rec(rec).Url, Rec(rec).Flags));
}

bool TUrlsRVProxy::Matches(const void* rec) const {
  const TEnumUrl& u = Rec(rec);
  return KeywordsFoundIn(FindHelper, {&u.Url, &u.Title, &u.AutoKeywords});
}
