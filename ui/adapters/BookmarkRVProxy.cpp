/*
 * Turns bookmark records into the texts, sort keys, group captions and icons that a report view
 * asks for through the overrides below. Records arrive as untyped pointers, which Rec turns back
 * into TEnumBookmark. Field numbers tie the methods together: 0 is the icon, and 1 to 11 mean the
 * same in FieldTable, FieldText and SortKey, so a new field must be added to them in step. The
 * research flag decides which records pass, while the user, rating and keyword modes decide which
 * part of a record a field shows and sorts by.
 */
#include "ui/adapters/BookmarkRVProxy.h"

#include <QPainter>

#include <fmt/printf.h>

#include "rpc/CollectionDisplay.h"
#include "ui/adapters/KeywordFind.h"
#include "ui/pictures/images.h"

namespace {
// The rating mode that stands for the bookmark's own rating; other modes are indexes into
// Measures.
constexpr uint8_t kUserRelevance = 255;
constexpr int kStateOverlay = 3;
}  // namespace

// The first matching test wins, so the order matters: flags 0x14 hold both 0x04 and 0x10 and give
// "project resource", not "search engine".
std::string SiteTypeText(uint8_t flags) {
  if (flags & 0x04) return "project resource";
  if (flags & 0x10) return "search engine";
  if (flags & 0x20) return "snippets";
  if (flags & 0x08) return "file";
  if (flags & 0x80) return "web site (frame set)";
  return "web site";
}

TBookmarkRVProxy::TBookmarkRVProxy(TReportView* view, THooks* hub) : TCollectionReportAdapter(view, hub) {
  Construct();
  // The icons the first field draws are loaded with the pane, not in its
  // first paint: loading them takes most of a frame, and that paint already
  // comes with the first rows of a download.
  (void)ProjectImages();
}

TBookmarkRVProxy::~TBookmarkRVProxy() { Shutdown(); }

void TBookmarkRVProxy::SetData(const TEnumBookmarks* bookmarks, const TProjectCategories* categories) {
  Attach2(bookmarks, hidBookmarks, categories);
}

// The position gives the field number less one: "Description" at index 0 is field 1, "Rating" at
// index 8 is field 9. Reordering entries would put titles over the wrong texts.
std::vector<TReportAdapter::TFieldSpec> TBookmarkRVProxy::FieldTable() const {
  return {{"Description", 180}, {"Keywords", 100},  {"URL", 150},      {"Visits", 45},
          {"User", 45},         {"Time (min)", 60}, {"Site Type", 65}, {"Category", 100},
          {"Rating", 51},       {"Last Modified", 105}, {"Comments", 300}};
}

void TBookmarkRVProxy::SetupView(TReportViewDef& view) const {
  // Index 1 makes Filter pass visited pages that are not bookmarked; index 0 holds it to real
  // bookmarks.
  view.FilterIndex = fResearch ? 1 : 0;
  view.DefaultSortColumn = 0;
}

void TBookmarkRVProxy::SetDefaultColumns() {
  // Set before the base call, so that a SetupView reached from there already sees the new mode.
  fResearch = false;
  TReportAdapter::SetDefaultColumns();
}

void TBookmarkRVProxy::SetResearchColumns() {
  fResearch = true;
  TReportAdapter::SetDefaultColumns();
}

void TBookmarkRVProxy::ResetColumns() {
  // Goes through the setter of the current mode, so a reset never switches research on or off.
  if (fResearch)
    SetResearchColumns();
  else
    SetDefaultColumns();
}

void TBookmarkRVProxy::SetUserMode(uint8_t mode) { SetMode(fUserMode, mode); }

void TBookmarkRVProxy::SetRatingMode(uint8_t mode) { SetMode(fRatingMode, mode); }

void TBookmarkRVProxy::SetKeywordMode(uint8_t mode) { SetMode(fKeywordMode, mode); }

// The same rule as Filter, but read from fResearch instead of the view's filter index. The two
// must stay alike, or "select all" would take other records than the rows on show.
bool TBookmarkRVProxy::Shows(const TEnumBookmark& b) const {
  if (b.Status & kBookmarkMarked) return false;
  return fResearch || (b.Status & kBookmarked);
}

bool TBookmarkRVProxy::Filter(const void* rec, int filterIndex) const {
  const TEnumBookmark& b = Rec(rec);
  if (b.Status & kBookmarkMarked) return false;
  return filterIndex == 1 || (b.Status & kBookmarked);
}

// Mode 0 gives the automatic keywords, 1 the user's, and the default 2 or above both. The "+" is
// put in even when one side is empty: "maps" with no automatic keywords reads "maps+".
std::string TBookmarkRVProxy::KeywordText(const TEnumBookmark& b) const {
  switch (fKeywordMode) {
    case 0:
      return b.AutoKeywords;
    case 1:
      return b.Keywords;
    default:
      return b.Keywords + "+" + b.AutoKeywords;
  }
}

// The number behind the rating column, used for sorting as well. A measure the bookmark does not
// have gives -1: with three measures, mode 2 reads the last and mode 3 gives -1. An unknown rating
// of its own counts as 0 here; only RatingText tells it from a real 0.
int TBookmarkRVProxy::RatingValue(const TEnumBookmark& b) const {
  if (fRatingMode == kUserRelevance) return b.RatingUnknown ? 0 : b.Rating;
  return fRatingMode < b.Measures.size() ? b.Measures[fRatingMode] : -1;
}

std::string TBookmarkRVProxy::RatingText(const TEnumBookmark& b) const {
  if (fRatingMode == kUserRelevance) return b.RatingUnknown ? "Unknown" : fmt::sprintf("%d%%", b.Rating);
  const int value = RatingValue(b);
  return value == -1 ? "-" : fmt::sprintf("%d%%", value);
}

std::string TBookmarkRVProxy::FieldText(const void* rec, int field) const {
  const TEnumBookmark& b = Rec(rec);
  switch (field) {
    case 1: return b.Description;
    case 2: return KeywordText(b);
    case 3: return b.Url;
    case 4: return std::to_string(b.Visits);
    // User mode 0 names who created the bookmark, any other mode who last changed it.
    case 5: return UserName(fUserMode == 0 ? b.CreatorId : b.ModifierId);
    case 6: return std::to_string(b.Seconds / 60);
    case 7: return SiteTypeText(b.PageFlags);
    case 8: return CategoryName(b.CategoryId);
    case 9: return RatingText(b);
    case 10: return DateText(b.LastModified);
    case 11: return b.GetCommentsText();
    default: return {};
  }
}

TReportSortKey TBookmarkRVProxy::SortKey(const void* rec, int field) const {
  const TEnumBookmark& b = Rec(rec);
  switch (field) {
    case 1: return TextKey(b.Description);
    case 3: return TextKey(b.Url);
    case 2:
    case 5:
    // These texts depend on a mode or on a name lookup, so the key is made from the text the row
    // shows.
    case 8: return TextKey(FieldText(rec, field));
    case 4: return NumberKey(b.Visits);
    case 6: return NumberKey(b.Seconds);
    // Sorts by the flag bits, not by the words: 0x04 and 0x0C both read "project resource", yet
    // 0x08, "file", lies between them.
    case 7: return NumberKey(b.PageFlags);
    case 9: return NumberKey(RatingValue(b));
    case 10: return NewestFirstKey(b.LastModified);
    case 11: return TextKey(b.GetCommentsText());
    default: return NumberKey(b.Id);
  }
}

std::string TBookmarkRVProxy::GroupCaption(const void* first, int, int count) const {
  const auto id = static_cast<int32_t>(GroupRef(first, 8));
  // The snippet and resource counts belong to the open project's categories, so they are used only
  // when this view shows that same project's bookmarks. Otherwise, or when the category is not
  // found, the shorter caption below serves.
  if (OpenProject && OpenProject->Bookmarks == Collection()) {
    if (const TProjectCategoryRec* c = OpenProjectCategory(id)) {
      if (id == 0) return c->Name + fmt::sprintf(" (Unbookmarked: %d)", count);
      return c->Name + fmt::sprintf(" (Bookmarks: %d,  Snippets: %d,  Resources: %d)", count, c->SnippetCount,
                                    c->ResourceCount);
    }
  }
  return fmt::sprintf("%s (Bookmarks: %d)", CategoryName(id), count);
}

void TBookmarkRVProxy::DrawField(QPainter& painter, const QRect& rect, const void* rec, int field) const {
  if (field != 0) return;
  const TEnumBookmark& b = Rec(rec);
  TImageList& images = ProjectImages();
  const int state = BookmarkStateImageIndex(b);
  int overlay = 0;
  // The overlay slot belongs to the shared image list, so it is set anew for each row just before
  // the draw. Without a state image, or when the slot cannot be set, overlay stays 0.
  if (state != kNoStateImage && images.SetOverlay(state, kStateOverlay)) overlay = kStateOverlay;
  images.Draw(painter, rect.left(), rect.top(), UrlImageIndex(b.Url, b.PageFlags), overlay);
}

bool TBookmarkRVProxy::Matches(const void* rec) const {
  const TEnumBookmark& b = Rec(rec);
  if (!fResearch && !(b.Status & kBookmarked)) return false;
  // Kept in a local because the search takes the addresses of its texts, and this one is built on
  // demand.
  const std::string comments = b.GetCommentsText();
  return KeywordsFoundIn(FindHelper, {&b.Description, &b.Url, &comments, &b.AutoKeywords});
}
