/*
 * Answers one set of questions about a project record whichever class the Record variant holds.
 * GetKind is the base of it all: it folds the empty state and null pointers into pikNone, so the
 * getters can rule out "no record" first and then dereference without further tests. User ids
 * become text in UserText, and category ids in CategoryText, which reads the list set with
 * UseCategories or else the one held from the cache. The cursor keeps no copy of a record's data,
 * so an answer is as fresh as the record it points at, and the record must still be alive when the
 * question is asked.
 */
#include "ui/adapters/ProjectItem.h"

#include <QImage>
#include <QPainter>

#include "core/TimeUtils.h"
#include "core/records/BannedUrls.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/EnumUser.h"
#include "core/records/ForumPosts.h"
#include "core/records/ToDoListItem.h"
#include "rpc/CollectionDisplay.h"
#include "ui/adapters/ResourceRVProxy.h"
#include "ui/pictures/images.h"

namespace {
const char* const kUnknownUser = "(unknown)";
const char* const kUnknownCategory = "Unknown";
// The overlay slot that DrawIcon fills just before it draws. Bookmark states and blocked URLs
// share it, so a draw that needs a mark must set it again.
constexpr int kOverlay = 3;

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

// Joins several lambdas into one callable by inheriting all their call operators, so std::visit
// picks the branch by overload resolution. A lambda that names a pointer class wins over a generic
// const auto* one, which lets the generic one serve as the branch for the remaining classes.
template <class... F>
struct TOverloaded : F... {
  using F::operator()...;
};
// Lets TOverloaded{...} deduce its lambda types from the braces; C++17 does not deduce them for an
// aggregate without this guide.
template <class... F>
TOverloaded(F...) -> TOverloaded<F...>;
}  // namespace

// No category list is held until SetProject runs. Neither pointer is owned.
TProjectItem::TProjectItem(TClientCategories* cache, const TEnumUsers* users) : fCache(cache), fUsers(users) {}

// Gives back the hold that SetProject took, so the cache has to outlive a cursor that holds a
// list.
TProjectItem::~TProjectItem() {
  if (fCache && fCategories) fCache->Release(fCategories);
}

// The project id is stored even without a cache, because TProjectItems::Add reads it from the
// cursor to address its requests. The result is what Acquire reports, and false without a cache.
bool TProjectItem::SetProject(int32_t projectId) {
  fProjectId = projectId;
  if (!fCache) return false;
  if (fCategories) fCache->Release(fCategories);
  return fCache->Acquire(projectId, fCategories);
}

// The variant says which class is held, and a null pointer of that class still counts as no
// record. The other methods rely on this when they call std::get: a kind other than pikNone proves
// both the class and a non-null pointer.
int TProjectItem::GetKind() const {
  return std::visit(TOverloaded{
                        [](std::monostate) { return int{pikNone}; },
                        [](const TEnumResource* r) { return r ? int{pikResource} : int{pikNone}; },
                        [](const TEnumSnippet* s) { return s ? int{pikSnippet} : int{pikNone}; },
                        [](const TEnumBookmark* b) {
                          // The two bookmark kinds share one class and are told apart by the
                          // status bit at the time of the call, so the same record can change from
                          // kind 2 to kind 3 between two questions.
                          return !b ? int{pikNone} : (b->Status & kBookmarked) ? int{pikBookmark} : int{pikUnbookmarked};
                        },
                        [](const TEnumUser* u) { return u ? int{pikUser} : int{pikNone}; },
                        [](const TToDoListItem* t) { return t ? int{pikTask} : int{pikNone}; },
                        [](const TBannedURL* b) { return b ? int{pikBlockedUrl} : int{pikNone}; },
                        [](const TEnumTour* t) { return t ? int{pikTour} : int{pikNone}; },
                        [](const TForumPost* p) { return p ? int{pikForumPost} : int{pikNone}; },
                    },
                    Record);
}

// Each question visits the record; a null pointer of any kind is no record.
#define CV_NO_RECORD(result)                    \
  if (GetKind() == pikNone) return result;

// A blocked URL has its pattern for a name. The lambdas return copies, so the text stays valid
// after the cursor moves on.
std::string TProjectItem::GetName() const {
  CV_NO_RECORD(std::string());
  return std::visit(TOverloaded{
                        [](std::monostate) { return std::string(); },
                        [](const TEnumResource* r) { return r->Description; },
                        [](const TEnumSnippet* s) { return s->Caption; },
                        [](const TEnumBookmark* b) { return b->Description; },
                        [](const TEnumUser* u) { return u->UserName; },
                        [](const TToDoListItem* t) { return t->Description; },
                        [](const TBannedURL* b) { return b->UrlPattern; },
                        [](const TEnumTour* t) { return t->Name; },
                        [](const TForumPost* p) { return p->Title; },
                    },
                    Record);
}

// The deletion mark sits in a different place per class: a bit in Flags, a bit in a bookmark's
// Status, or a method of the record. A new record class needs its own branch here, or the visit
// does not compile.
bool TProjectItem::IsDeleted() const {
  CV_NO_RECORD(false);
  return std::visit(TOverloaded{
                        [](std::monostate) { return false; },
                        [](const TEnumResource* r) { return (r->Flags & 0x02) != 0; },
                        [](const TEnumSnippet* s) { return (s->Flags & sfDeletedPending) != 0; },
                        [](const TEnumBookmark* b) { return (b->Status & kBookmarkMarked) != 0; },
                        [](const TEnumUser* u) { return (u->Flags & ufDeleted) != 0; },
                        [](const TToDoListItem* t) { return t->IsDeleted(); },
                        [](const TBannedURL* b) { return (b->Flags & 1) != 0; },
                        [](const TEnumTour* t) { return t->IsDeleted(); },
                        [](const TForumPost* p) { return (p->Flags & fpDeleted) != 0; },
                    },
                    Record);
}

// Without a record the current time is returned, not zero, so a caller cannot tell "no record"
// from the date alone. The monostate branch exists because std::visit demands a result for it; the
// guard above it has already returned.
double TProjectItem::GetModifiedTime() const {
  CV_NO_RECORD(NowUTC());
  return std::visit(TOverloaded{
                        [](std::monostate) { return NowUTC(); },
                        [](const TEnumResource* r) { return r->Modified; },
                        [](const TEnumSnippet* s) { return s->Modified; },
                        [](const TEnumBookmark* b) { return b->LastModified; },
                        [](const TEnumUser* u) { return u->LastModified; },
                        [](const TToDoListItem* t) { return t->LastModified; },
                        [](const TBannedURL* b) { return b->Modified; },
                        [](const TEnumTour* t) { return t->Modified; },
                        [](const TForumPost* p) { return p->Modified; },
                    },
                    Record);
}

// Users and blocked URLs answer with their modification time here, so for them this equals
// GetModifiedTime.
double TProjectItem::GetCreatedTime() const {
  CV_NO_RECORD(NowUTC());
  return std::visit(TOverloaded{
                        [](std::monostate) { return NowUTC(); },
                        [](const TEnumResource* r) { return r->Created; },
                        [](const TEnumSnippet* s) { return s->Created; },
                        [](const TEnumBookmark* b) { return b->CreatedTime; },
                        [](const TEnumUser* u) { return u->LastModified; },
                        [](const TToDoListItem* t) { return t->Created; },
                        [](const TBannedURL* b) { return b->Modified; },
                        [](const TEnumTour* t) { return t->Created; },
                        [](const TForumPost* p) { return p->Created; },
                    },
                    Record);
}

// The id behind the "created by" texts. A task gives its assignor, a blocked URL its last
// modifier, and a user record its own id.
int32_t TProjectItem::GetPioneerId() const {
  CV_NO_RECORD(0);
  return std::visit(TOverloaded{
                        [](std::monostate) { return int32_t{0}; },
                        [](const TEnumResource* r) { return r->CreatorId; },
                        [](const TEnumSnippet* s) { return s->CreatorId; },
                        [](const TEnumBookmark* b) { return b->CreatorId; },
                        [](const TEnumUser* u) { return u->Id; },
                        [](const TToDoListItem* t) { return t->Assignor; },
                        [](const TBannedURL* b) { return b->ModifierId; },
                        [](const TEnumTour* t) { return t->CreatorId; },
                        [](const TForumPost* p) { return p->AuthorId; },
                    },
                    Record);
}

// Needs no guard of its own: without a record the id is 0, which UserText turns into "(unknown)".
std::string TProjectItem::GetPioneerName() const { return UserText(GetPioneerId()); }

// Same scheme as GetPioneerId with the modifier's id. For users and blocked URLs both methods pick
// the same id, so both names agree.
std::string TProjectItem::GetLastUserName() const {
  CV_NO_RECORD(kUnknownUser);
  const int32_t id = std::visit(TOverloaded{
                                    [](std::monostate) { return int32_t{0}; },
                                    [](const TEnumResource* r) { return r->ModifierId; },
                                    [](const TEnumSnippet* s) { return s->ModifierId; },
                                    [](const TEnumBookmark* b) { return b->ModifierId; },
                                    [](const TEnumUser* u) { return u->Id; },
                                    [](const TToDoListItem* t) { return t->ModifiedBy; },
                                    [](const TBannedURL* b) { return b->ModifierId; },
                                    [](const TEnumTour* t) { return t->ModifierId; },
                                    [](const TForumPost* p) { return p->ModifierId; },
                                },
                                Record);
  // A record that stores modifier id 0 ends as "(unknown)" here, just like no record.
  return UserText(id);
}

// With creator 3 and modifier 8, a deleted snippet names user 8 but a deleted tour names user 3.
std::string TProjectItem::GetDeletedBy() const {
  CV_NO_RECORD(kUnknownUser);
  const int kind = GetKind();
  // Tasks, tours and posts name their creator; the rest their last user.
  if (kind == pikTask || kind == pikTour || kind == pikForumPost) return GetPioneerName();
  return GetLastUserName();
}

// The generic branch gives -1 to users, tasks, blocked URLs, tours and posts. Id 0 is passed on as
// an ordinary value, so callers must test for -1 and not for 0.
int32_t TProjectItem::GetCategoryId() const {
  CV_NO_RECORD(-1);
  return std::visit(TOverloaded{
                        [](std::monostate) { return int32_t{-1}; },
                        [](const TEnumResource* r) { return r->CategoryId; },
                        [](const TEnumSnippet* s) { return s->CategoryId; },
                        [](const TEnumBookmark* b) { return b->CategoryId; },
                        [](const auto*) { return int32_t{-1}; },
                    },
                    Record);
}

// Resources, snippets and both bookmark kinds look their id up in the category list. A task
// carries its category as text of its own, so no list is needed for it.
std::string TProjectItem::GetCategoryName() const {
  switch (GetKind()) {
    case pikResource:
    case pikSnippet:
    case pikUnbookmarked:
    case pikBookmark:
      return CategoryText(GetCategoryId());
    case pikTask:
      return std::get<const TToDoListItem*>(Record)->Category;
    case pikForumPost:
      return {};
    // Users, blocked URLs, tours and the case of no record end here.
    default:
      return kUnknownCategory;
  }
}

// Kinds without an address read "-", the same as an empty address, so the column is not left
// blank.
std::string TProjectItem::GetURL() const {
  CV_NO_RECORD("-");
  return std::visit(TOverloaded{
                        [](std::monostate) { return std::string("-"); },
                        [](const TEnumResource* r) {
                          // The source address comes first, then the file name, then the dash: an
                          // empty source with the file name "plan.pdf" gives "plan.pdf", and both
                          // empty give "-".
                          return OrDash(ResourceSourceUrl(*r).empty() ? ResourceFileName(*r) : ResourceSourceUrl(*r));
                        },
                        [](const TEnumSnippet* s) { return OrDash(s->SourceUrl); },
                        [](const TEnumBookmark* b) { return OrDash(b->Url); },
                        [](const TBannedURL* b) { return OrDash(b->UrlPattern); },
                        [](const auto*) { return std::string("-"); },
                    },
                    Record);
}

// No record gives an empty text, while a kind without keywords, or a record whose keywords are
// empty, gives "-".
std::string TProjectItem::GetKeywords() const {
  CV_NO_RECORD(std::string());
  switch (GetKind()) {
    case pikUnbookmarked:
    case pikBookmark:
      return OrDash(std::get<const TEnumBookmark*>(Record)->Keywords);
    case pikSnippet:
      return OrDash(std::get<const TEnumSnippet*>(Record)->AutoKeywords);
    default:
      return "-";
  }
}

// Follows the same rules as GetKeywords but reads the second keyword text of bookmarks and
// snippets.
std::string TProjectItem::GetAltKeywords() const {
  CV_NO_RECORD(std::string());
  switch (GetKind()) {
    case pikUnbookmarked:
    case pikBookmark:
      return OrDash(std::get<const TEnumBookmark*>(Record)->Text2);
    case pikSnippet:
      return OrDash(std::get<const TEnumSnippet*>(Record)->Text6);
    default:
      return "-";
  }
}

// Both bookmark kinds hold the same pointer class, so one std::get serves them. Other kinds, and
// no record, count as 0.
int32_t TProjectItem::GetVisits() const {
  const int kind = GetKind();
  return kind == pikBookmark || kind == pikUnbookmarked ? std::get<const TEnumBookmark*>(Record)->Visits : 0;
}

int32_t TProjectItem::GetDuration() const {
  const int kind = GetKind();
  return kind == pikBookmark || kind == pikUnbookmarked ? std::get<const TEnumBookmark*>(Record)->Seconds : 0;
}

// Ids are those of the record's own class: a snippet and a tour may share a number, so an id
// identifies an item only together with its kind.
int32_t TProjectItem::GetId() const {
  CV_NO_RECORD(-1);
  // One generic lambda covers all record classes, which requires that each of them has an Id
  // member that converts to int32_t.
  return std::visit(TOverloaded{
                        [](std::monostate) { return int32_t{-1}; },
                        [](const auto* rec) { return static_cast<int32_t>(rec->Id); },
                    },
                    Record);
}

#undef CV_NO_RECORD

std::string TProjectItem::UserText(int32_t id) const {
  if (id == 0 || GetKind() == pikNone) return kUnknownUser;
  return fUsers ? fUsers->FullNameOf(id) : "??";
}

// Reads through Categories(), so a list given with UseCategories takes the place of the cached one
// here too.
std::string TProjectItem::CategoryText(int32_t id) const {
  const TProjectCategories* list = Categories();
  if (!list) return kUnknownCategory;
  // Id 0 skips the lookup and is left to NameOf. Another id that the list lacks, such as that of a
  // category removed meanwhile, reads "Unknown".
  if (id != 0 && !list->ItemById(id)) return kUnknownCategory;
  return list->NameOf(id);
}

// The kind mode changes bookmarks alone; the other kinds draw the same picture in both modes.
// Without a record nothing is drawn.
void TProjectItem::DrawIcon(bool kindMode, QPainter& painter, const QPoint& at) const {
  TImageList& images = ProjectImages();
  switch (GetKind()) {
    case pikBookmark:
    case pikUnbookmarked: {
      const TEnumBookmark& b = *std::get<const TEnumBookmark*>(Record);
      if (kindMode) {
        images.Draw(painter, at.x(), at.y(), (b.Status & kBookmarked) ? 49 : 48);
        return;
      }
      // Outside kind mode the page's own image is drawn with the bookmark's state laid over it.
      const int state = BookmarkStateImageIndex(b);
      // The state is tested first, so kNoStateImage is not handed to SetOverlay. Overlay 0 means
      // no mark, both for a bookmark without a state and when the slot cannot be set.
      const int overlay = state != kNoStateImage && images.SetOverlay(state, kOverlay) ? kOverlay : 0;
      images.Draw(painter, at.x(), at.y(), UrlImageIndex(b.Url, b.PageFlags), overlay);
      return;
    }
    case pikResource: {
      // The icon is decoded from the record's bytes on each draw. Empty or unreadable bytes give a
      // null image, and then the place stays blank.
      const std::string& bytes = ResourceIconBytes(*std::get<const TEnumResource*>(Record));
      const QImage icon = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
      if (!icon.isNull()) painter.drawImage(at, icon);
      return;
    }
    case pikSnippet: images.Draw(painter, at.x(), at.y(), 36); return;
    case pikUser: images.Draw(painter, at.x(), at.y(), 5); return;
    case pikTask: images.Draw(painter, at.x(), at.y(), 39); return;
    case pikTour: images.Draw(painter, at.x(), at.y(), 44); return;
    case pikForumPost: images.Draw(painter, at.x(), at.y(), 50); return;
    case pikBlockedUrl: {
      // Set again here because a bookmark drawn earlier may have left its state image in the same
      // slot.
      const int overlay = images.SetOverlay(2, kOverlay) ? kOverlay : 0;
      images.Draw(painter, at.x(), at.y(), 8, overlay);
      return;
    }
    default: return;
  }
}
