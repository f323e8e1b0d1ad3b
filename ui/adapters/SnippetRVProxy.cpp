/*
 * Supplies a report view with the text, sort keys, group captions and icon of each snippet.
 * Methods share the field numbers 1 to 9 set by the order of FieldTable, while field 0 is the
 * icon. The view's records arrive as untyped pointers, which Rec turns back into snippets.
 */
#include "ui/adapters/SnippetRVProxy.h"

#include <fmt/printf.h>

#include "core/HtmlScan.h"
#include "ui/adapters/KeywordFind.h"
#include "ui/pictures/images.h"

namespace {
constexpr int kSnippetImage = 36;
}

// Counts the bytes that are not continuation bytes (binary 10xxxxxx). An e with an acute accent is
// C3 A9: C3 counts, A9 does not, giving 1.
int Utf8Length(const std::string& text) {
  int n = 0;
  for (unsigned char ch : text) n += (ch & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

TSnippetRVProxy::TSnippetRVProxy(TReportView* view, THooks* hub) : TCollectionReportAdapter(view, hub) { Construct(); }

// Shutdown is called while this class's overrides are still in force; in the base destructor
// virtual calls would no longer reach them.
TSnippetRVProxy::~TSnippetRVProxy() { Shutdown(); }

void TSnippetRVProxy::SetData(const TEnumSnippets* snippets, const TProjectCategories* categories) {
  Attach2(snippets, hidSnippets, categories);
}

// The first entry is field 1, so inserting or moving one shifts the numbers used in FieldText,
// SortKey, GroupField and DefaultColumns.
std::vector<TReportAdapter::TFieldSpec> TSnippetRVProxy::FieldTable() const {
  return {{"Title", 180}, {"URL", 200},      {"Annotation", 200}, {"Keywords", 100}, {"User", 60},
          {"Category", 60}, {"Created", 95}, {"Modified", 95},    {"Size", 45}};
}

void TSnippetRVProxy::SetUserMode(uint8_t mode) { SetMode(fUserMode, mode); }

void TSnippetRVProxy::SetRatingMode(uint8_t mode) { SetMode(fRatingMode, mode); }

std::string TSnippetRVProxy::FieldText(const void* rec, int field) const {
  const TEnumSnippet& s = Rec(rec);
  switch (field) {
    case 1: return s.Caption;
    case 2: return s.SourceUrl;
    case 3: return DecodeHtmlText(s.NoteText, false);
    case 4: return s.AutoKeywords;
    case 5: return UserName(fUserMode == 0 ? s.CreatorId : s.ModifierId);
    case 6: return CategoryName(s.CategoryId);
    case 7: return DateText(s.Created);
    case 8: return DateText(s.Modified);
    case 9: return std::to_string(Utf8Length(s.Content));
    default: return {};
  }
}

TReportSortKey TSnippetRVProxy::SortKey(const void* rec, int field) const {
  const TEnumSnippet& s = Rec(rec);
  switch (field) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    // These fields sort by the text they show, so the User key follows fUserMode too.
    case 6: return TextKey(FieldText(rec, field));
    case 7: return NewestFirstKey(s.Created);
    case 8: return NewestFirstKey(s.Modified);
    // Compared as a number: as text, size 10 would come before size 9.
    case 9: return NumberKey(Utf8Length(s.Content));
    // Field 0, the default sort column, lands here and sorts by id.
    default: return NumberKey(s.Id);
  }
}

std::string TSnippetRVProxy::GroupCaption(const void* first, int, int count) const {
  const auto id = static_cast<int32_t>(GroupRef(first, 6));
  // The longer caption is used only when this adapter shows the open project's own snippets and
  // the category is found there; otherwise the plain count below is used. The snippet count is the
  // group's, the other two come from the category record.
  if (OpenProject && OpenProject->Snippets == Collection())
    if (const TProjectCategoryRec* c = OpenProjectCategory(id))
      return c->Name + fmt::sprintf(" (Bookmarks: %d,  Snippets: %d,  Resources: %d)", c->BookmarkCount, count,
                                    c->ResourceCount);
  return fmt::sprintf("%s (Snippets: %d)", CategoryName(id), count);
}

void TSnippetRVProxy::DrawField(QPainter& painter, const QRect& rect, const void*, int field) const {
  if (field == 0) ProjectImages().Draw(painter, rect.left(), rect.top(), kSnippetImage);
}

bool TSnippetRVProxy::Matches(const void* rec) const {
  const TEnumSnippet& s = Rec(rec);
  // Keywords are matched against the decoded text, as the Annotation column shows it. It needs a
  // named local because its address is passed on.
  const std::string annotation = DecodeHtmlText(s.NoteText, false);
  return KeywordsFoundIn(FindHelper, {&s.SourceUrl, &annotation, &s.Caption});
}
