/*
 * Feeds a report view with the resources of a collection: which records show, what their cells
 * say, how they sort and how category groups are captioned. SetData attaches the collection and
 * its categories; the other methods then answer for one record at a time, passed as an untyped
 * pointer that Rec reads as a TEnumResource. Field numbers tie them together: 1 to 11 are text
 * columns, 0 is the icon.
 */
#include "ui/adapters/ResourceRVProxy.h"

#include <QImage>
#include <QPainter>

#include <fmt/printf.h>

#include "ui/adapters/KeywordFind.h"
#include "ui/pictures/images.h"

namespace {
constexpr int kFlaggedImage = 21;
constexpr uint8_t kHidden = 0x80;
constexpr uint8_t kPendingDeletion = 0x02;
constexpr uint8_t kDrawnFlagged = 0x20;
}  // namespace

TResourceRVProxy::TResourceRVProxy(TReportView* view, THooks* hub) : TCollectionReportAdapter(view, hub) { Construct(); }

TResourceRVProxy::~TResourceRVProxy() { Shutdown(); }

void TResourceRVProxy::SetData(const TEnumResources* resources, const TProjectCategories* categories) {
  Attach2(resources, hidResources, categories);
}

// The order is binding: "Size" stands fourth here and is case 4 in FieldText and SortKey, so
// moving an entry means renumbering both.
std::vector<TReportAdapter::TFieldSpec> TResourceRVProxy::FieldTable() const {
  return {{"Category", 100}, {"Description", 200}, {"Filename", 100}, {"Size", 50},   {"Type", 100}, {"User", 80},
          {"Modified", 95},  {"Lock User", 80},    {"Editor", 100},   {"Created", 95}, {"URL", 100}};
}

void TResourceRVProxy::SetUserMode(uint8_t mode) { SetMode(fUserMode, mode); }

// A record without a line in the model leaves the current line as it was; ShowRecord's false is
// dropped.
void TResourceRVProxy::SelectItem(const TEnumResource* resource) { View()->ShowRecord(resource); }

void TResourceRVProxy::ItemUpdated(intptr_t data) {
  TReportAdapter::ItemUpdated(data);
  Model().Invalidate();
}

// Flags 0x02 pass with filter 0 but not with filter 1; 0x80 fails with either.
bool TResourceRVProxy::Filter(const void* rec, int filterIndex) const {
  const uint8_t flags = Rec(rec).Flags;
  if (flags & kHidden) return false;
  return filterIndex != 1 || !(flags & kPendingDeletion);
}

std::string TResourceRVProxy::FieldText(const void* rec, int field) const {
  const TEnumResource& r = Rec(rec);
  switch (field) {
    case 1: return CategoryName(r.CategoryId);
    case 2: return r.Description;
    case 3: return ResourceFileName(r);
    case 4: return std::to_string(r.Size);
    case 5: return r.TypeText;
    case 6: return UserName(fUserMode == 0 ? r.CreatorId : r.ModifierId);
    case 7: return DateText(r.Modified);
    case 8: return r.LockedBy <= 0 ? "[na]" : UserName(r.LockedBy);
    case 9: return r.Application;
    case 10: return DateText(r.Created);
    case 11: return ResourceSourceUrl(r).empty() ? "-" : ResourceSourceUrl(r);
    default: return {};
  }
}

TReportSortKey TResourceRVProxy::SortKey(const void* rec, int field) const {
  const TEnumResource& r = Rec(rec);
  switch (field) {
    // These cells show names looked up from ids, so they sort by the shown text; field 6 thus
    // follows the user mode as well.
    case 1:
    case 6:
    case 8: return TextKey(FieldText(rec, field));
    case 2: return TextKey(r.Description);
    case 3: return TextKey(ResourceFileName(r));
    case 5: return TextKey(r.TypeText);
    case 9: return TextKey(r.Application);
    case 11: return TextKey(ResourceSourceUrl(r));
    // Compared as a number, 9 comes before 10; as text it would come after.
    case 4: return NumberKey(r.Size);
    case 7: return NewestFirstKey(r.Modified);
    case 10: return NewestFirstKey(r.Created);
    default: return NumberKey(r.Id);
  }
}

std::string TResourceRVProxy::GroupCaption(const void* first, int, int count) const {
  const auto id = static_cast<int32_t>(GroupRef(first, 1));
  // Category ids are looked up in the open project only when its own resources are shown;
  // otherwise the caption does without the other two counts.
  if (OpenProject && OpenProject->Resources == Collection())
    if (const TProjectCategoryRec* c = OpenProjectCategory(id))
      return fmt::sprintf("%s (Bookmarks: %d,  Snippets: %d,  Resources: %d)", c->Name, c->BookmarkCount,
                          c->SnippetCount, count);
  return fmt::sprintf("%s (Resources: %d)", CategoryName(id), count);
}

void TResourceRVProxy::DrawField(QPainter& painter, const QRect& rect, const void* rec, int field) const {
  if (field != 0) return;
  const TEnumResource& r = Rec(rec);
  // This flag wins over the resource's own icon, which is then not even decoded.
  if (r.Flags & kDrawnFlagged) {
    ProjectImages().Draw(painter, rect.left(), rect.top(), kFlaggedImage);
    return;
  }
  const std::string& bytes = ResourceIconBytes(r);
  if (bytes.empty()) return;
  const QImage icon = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  if (!icon.isNull()) painter.drawImage(rect.topLeft(), icon);
}

bool TResourceRVProxy::Matches(const void* rec) const {
  const TEnumResource& r = Rec(rec);
  return KeywordsFoundIn(FindHelper, {&r.Description, &ResourceFileName(r), &r.Application, &r.TypeText});
}
