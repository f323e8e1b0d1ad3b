// The site-item model: what a record's site is, the sorted lists per site,
// following the three collections, and the sliced fill both views share.
#include "workspace/SiteItems.h"

#include <QElapsedTimer>
#include <algorithm>
#include <functional>

#include "core/HookIds.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/UrlUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumUser.h"
#include "core/records/ResourceFields.h"
#include "rpc/CollectionDisplay.h"
#include "ui/adapters/HubAdapter.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/adapters/ProjectItem.h"
#include "ui/pictures/images.h"
#include "workspace/ItemIcons.h"
#include "workspace/ItemTips.h"
#include "workspace/ItemTree.h"

namespace {

// A bookmark the link checker found broken.
constexpr uint8_t kLinkBroken = 0x08;
// A resource kept out of the project's lists (a project document).
constexpr uint8_t kResourceHidden = 0x80;

// The search text and the URLs it is matched against both pass through here, which makes the match
// ignore case. QString lowers letters beyond ASCII too.
std::string LowerText(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

bool StartsWithWww(const std::string& host) { return host.size() >= 4 && SameText(host.substr(0, 4), "www."); }

}  // namespace

// ---- the site of a URL ---------------------------------------------------------

std::string SiteKey(const std::string& url, bool stripWww) {
  const std::string trimmed = Trim(url);
  TURLParts parts;
  if (trimmed.empty() || !CrackURL(trimmed, parts)) return {};
  std::string site = UrlSiteName(parts);
  if (stripWww && StartsWithWww(site)) site.erase(0, 4);
  return site;
}

// Listed is worked out apart from Site: an unlisted record still gets its site, which AddOrUpdate
// needs to find the list it must leave.
TItemSite ItemSite(const TProxyRecord& record) {
  TItemSite out;
  if (const TEnumBookmark* bookmark = record.Bookmark()) {
    out.Url = bookmark->Url;
    out.Listed = (bookmark->Status & (kBookmarkMarked | kLinkBroken)) == 0;
  } else if (const TEnumSnippet* snippet = record.Snippet()) {
    out.Url = snippet->SourceUrl;
    out.Listed = (snippet->Flags & sfDeletedPending) == 0;
  } else if (const TEnumResource* resource = record.Resource()) {
    out.Url = ResourceSourceUrl(*resource);
    out.Listed = (resource->Flags & (rfMarked | kResourceHidden)) == 0;
  } else {
    return out;
  }
  out.Site = SiteKey(out.Url, true);
  return out;
}

std::string SiteAddress(const std::string& url) {
  const std::string trimmed = Trim(url);
  TURLParts parts;
  // The typed text itself must have "://" right after the scheme, so an address that merely cracks
  // without one gives an empty result.
  if (!CrackURL(trimmed, parts) || trimmed.compare(parts.Scheme.size(), 3, "://") != 0) return {};
  // The same host without a port carries the scheme's own.
  TURLParts own;
  CrackURL(parts.Scheme + "://" + parts.Host + "/", own);
  std::string address = parts.Scheme + "://" + parts.Host;
  if (parts.Port != own.Port) address += ":" + std::to_string(parts.Port);
  return address + "/";
}

std::vector<std::string> SplitUrlPath(const std::string& url, bool searchMode) {
  std::vector<std::string> segments;
  TURLParts parts;
  if (!CrackURL(Trim(url), parts)) return segments;
  std::string path = parts.Path;
  // Drops the drive or server before the slashes are unified, since the cut looks for a backslash:
  // "C:\docs\a.htm" becomes "docs/a.htm", and "\\server\share\a.htm" becomes "share/a.htm".
  if (SameText(parts.Scheme, "file")) {
    if (path.rfind("\\\\", 0) == 0) path.erase(0, 2);
    const size_t slash = path.find('\\');
    if (slash != std::string::npos) path.erase(0, slash + 1);
    std::replace(path.begin(), path.end(), '\\', '/');
  }
  if (searchMode) {
    std::string host = parts.Host;
    if (StartsWithWww(host)) host.erase(0, 4);
    if (!host.empty()) segments.push_back(host);
  }
  // A segment counts only when a slash follows it, so "/docs/api/index.html" gives "docs" and
  // "api" and the page name stays behind in path. The empty pieces from a leading or doubled slash
  // are skipped.
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/')) {
    const std::string segment = Trim(path.substr(0, slash));
    if (!segment.empty()) segments.push_back(segment);
    path.erase(0, slash + 1);
  }
  return segments;
}

// Binary search by address alone; the record is not read, so this also works for one that is
// already gone. std::less gives unrelated pointers a total order, which a plain < does not
// promise.
int TSiteItems::Find(const void* record, bool& found) const {
  const auto at = std::lower_bound(Items.begin(), Items.end(), record, [](const TProxyRecord& item, const void* key) {
    return std::less<const void*>()(item.Ptr, key);
  });
  found = at != Items.end() && at->Ptr == record;
  return static_cast<int>(at - Items.begin());
}

// ---- following one collection -------------------------------------------------------

// One collection of the model on the hub; the model does the rest.
class TSiteKindFollower : public THubAdapter {
 public:
  using TEach = std::function<std::vector<TProxyRecord>()>;
  TSiteKindFollower(TSiteItemsProxy& model, TProxyRecordKind kind, THooks* hub)
      : THubAdapter(hub), fModel(model), fKind(kind) {}
  ~TSiteKindFollower() override { Shutdown(); }

  void Follow(const void* collection, int32_t hookId, TEach each) {
    // Set before Attach, so that a Loaded arriving from then on reads the new collection.
    fEach = std::move(each);
    Attach(collection, hookId);
  }

 protected:
  // Adding and updating take the same path: a record reported twice is updated in place, and an
  // update for an unknown one adds it.
  void ItemAdded(intptr_t data) override { fModel.AddOrUpdate(Record(data)); }
  void ItemUpdated(intptr_t data) override { fModel.AddOrUpdate(Record(data)); }
  void ItemDeleted(intptr_t data) override { fModel.Remove(Record(data)); }
  // Attaching, detaching and the clear event: the records may be gone
  // already, so only this kind's entries are dropped, by address.
  void Cleared() override {
    fModel.RemoveKind(fKind);
    fModel.RaiseChange();
  }
  // The three followers share one counter. If bookmarks and snippets are both in a batch it stands
  // at 2, and OnChange waits until the second one ends.
  void BeginUpdate() override {
    ++fModel.fNesting;
    fModel.ViewBeginUpdate();
  }
  void EndUpdate() override {
    // An unmatched end must not take the counter below zero, as RaiseChange fires only at exactly
    // 0.
    if (fModel.fNesting > 0) --fModel.fNesting;
    fModel.ViewEndUpdate();
    fModel.RaiseChange();
  }
  void Loaded() override { fModel.Reload(fKind, fEach ? fEach() : std::vector<TProxyRecord>{}); }
  void OtherChange(int32_t change, intptr_t, const std::string&) override {
    if (change == ccPreClear) Cleared();
  }

 private:
  // Zero data gives an empty record, which AddOrUpdate and Remove ignore.
  TProxyRecord Record(intptr_t data) const {
    TProxyRecord record;
    record.Kind = data ? fKind : TProxyRecordKind::None;
    if (data) {
      // Built through the typed constructors so the kind always fits the pointer.
      switch (fKind) {
        case TProxyRecordKind::Bookmark:
          return TProxyRecord(reinterpret_cast<const TEnumBookmark*>(data));
        case TProxyRecordKind::Snippet:
          return TProxyRecord(reinterpret_cast<const TEnumSnippet*>(data));
        case TProxyRecordKind::Resource:
          return TProxyRecord(reinterpret_cast<const TEnumResource*>(data));
        default:
          break;
      }
    }
    return {};
  }

  TSiteItemsProxy& fModel;
  TProxyRecordKind fKind;
  TEach fEach;
};

namespace {

template <class C>
std::vector<TProxyRecord> RecordsOf(const C* collection) {
  std::vector<TProxyRecord> out;
  if (!collection) return out;
  // The lock spans the count and the reads, so the indexes stay valid. The result holds pointers
  // to the collection's records, not copies of them.
  collection->Lock();
  const int count = collection->Count();
  out.reserve(count);
  for (int i = 0; i < count; ++i) out.emplace_back(collection->GetItem(i));
  collection->Unlock();
  return out;
}

}  // namespace

// ---- the model ---------------------------------------------------------------------

TSiteItemsProxy::TSiteItemsProxy(THooks* hub)
    : fBookmarks(std::make_unique<TSiteKindFollower>(*this, TProxyRecordKind::Bookmark, hub)),
      fSnippets(std::make_unique<TSiteKindFollower>(*this, TProxyRecordKind::Snippet, hub)),
      fResources(std::make_unique<TSiteKindFollower>(*this, TProxyRecordKind::Resource, hub)) {}

// A queued slice captures this and must not run after the model is gone.
TSiteItemsProxy::~TSiteItemsProxy() { TTurnQueue::Gui().Cancel(this); }

void TSiteItemsProxy::SetData(const TEnumBookmarks* bookmarks, const TEnumSnippets* snippets,
                              const TEnumResources* resources) {
  // Emptied before the first follower moves, so no entry of the old collections remains while the
  // new ones are attached one by one.
  ClearAll();
  SetBookmarks(bookmarks);
  SetSnippets(snippets);
  SetResources(resources);
}

void TSiteItemsProxy::SetBookmarks(const TEnumBookmarks* bookmarks) {
  // A collection's own hook id wins; a null collection or a zero id falls back to the general one.
  // The lambda below keeps the bare pointer, so the collection must outlive the following.
  const int32_t hook = bookmarks && bookmarks->HookId ? static_cast<int32_t>(bookmarks->HookId) : hidBookmarks;
  static_cast<TSiteKindFollower&>(*fBookmarks).Follow(bookmarks, hook, [bookmarks] { return RecordsOf(bookmarks); });
}

void TSiteItemsProxy::SetSnippets(const TEnumSnippets* snippets) {
  const int32_t hook = snippets && snippets->HookId ? static_cast<int32_t>(snippets->HookId) : hidSnippets;
  static_cast<TSiteKindFollower&>(*fSnippets).Follow(snippets, hook, [snippets] { return RecordsOf(snippets); });
}

void TSiteItemsProxy::SetResources(const TEnumResources* resources) {
  const int32_t hook = resources && resources->HookId ? static_cast<int32_t>(resources->HookId) : hidResources;
  static_cast<TSiteKindFollower&>(*fResources).Follow(resources, hook, [resources] { return RecordsOf(resources); });
}

void TSiteItemsProxy::ClearAll() {
  Clear();
  fFound.reset();
  // fShown points into fFound or fSites and must not outlast them. With null, a slice that is
  // still queued returns at once.
  fShown = nullptr;
  fSites.clear();
  fFiledUnder.clear();
}

TSiteItems* TSiteItemsProxy::SiteList(const std::string& site) const {
  if (site.empty()) return nullptr;
  // The search must use the same CompareText order as the insertion in SiteListMaking, or existing
  // lists would be missed.
  const auto at = std::lower_bound(fSites.begin(), fSites.end(), site,
                                   [](const auto& list, const std::string& key) { return CompareText(list->Name, key) < 0; });
  return at != fSites.end() && CompareText((*at)->Name, site) == 0 ? at->get() : nullptr;
}

TSiteItems& TSiteItemsProxy::SiteListMaking(const std::string& site) {
  const auto at = std::lower_bound(fSites.begin(), fSites.end(), site,
                                   [](const auto& list, const std::string& key) { return CompareText(list->Name, key) < 0; });
  if (at != fSites.end() && CompareText((*at)->Name, site) == 0) return **at;
  auto list = std::make_unique<TSiteItems>();
  list->Name = site;
  // Inserting at the lower bound keeps fSites sorted. The lists sit behind unique_ptr, so fShown
  // stays valid when the vector grows; a list that runs empty is kept until ClearAll.
  return **fSites.insert(at, std::move(list));
}

TSiteItems* TSiteItemsProxy::CurrentSiteItems() const {
  return fPageUrl.empty() ? nullptr : SiteList(SiteKey(fPageUrl, true));
}

bool TSiteItemsProxy::HasItems() const {
  const TSiteItems* list = CurrentSiteItems();
  return list && !list->Items.empty();
}

// ---- changes -------------------------------------------------------------------------

void TSiteItemsProxy::TakeOut(TSiteItems& list, const TProxyRecord& taken) {
  // A copy: the caller's reference may be the entry that is erased.
  const TProxyRecord record = taken;
  bool found = false;
  const int index = list.Find(record.Ptr, found);
  if (!found) return;
  // Decided before the erase, while index and fLaidOut still describe the same list. With 100 of
  // 300 items laid out, taking out item 40 deletes its row and leaves 99 laid out; item 150 has no
  // row yet and only leaves the list.
  const bool shown = ViewShows(list) && index < fLaidOut;
  list.Items.erase(list.Items.begin() + index);
  if (!shown) return;
  --fLaidOut;
  ViewDelete(list, record, index);
}

void TSiteItemsProxy::PutIn(TSiteItems& list, const TProxyRecord& record) {
  bool found = false;
  const int index = list.Find(record.Ptr, found);
  if (found) {
    // The record keeps its place, because the order depends on its address and not on its
    // contents. An item not laid out yet needs no update: the fill reads it later.
    if (ViewShows(list) && index < fLaidOut) ViewUpdate(list, record, index);
    return;
  }
  // A row goes in now when it lands in the part already laid out (all of
  // it, outside a fill); later ones are the fill's to lay out.
  const bool shown = ViewShows(list) && (index < fLaidOut || fLaidOut == static_cast<int>(list.Items.size()));
  // The test above needs the size before this insert. With 100 of 300 laid out, index 40 gets its
  // row now and index 100 waits for the fill; with all 300 laid out, index 300 gets its row here,
  // as no slice is left to make it.
  list.Items.insert(list.Items.begin() + index, record);
  if (!shown) return;
  ++fLaidOut;
  ViewInsert(list, record, index);
}

// Callers need not know whether the record is in the list: taking out an absent one does nothing,
// and putting in a present one updates it.
void TSiteItemsProxy::PutOrTake(TSiteItems& list, const TProxyRecord& record, bool listed) {
  if (listed)
    PutIn(list, record);
  else
    TakeOut(list, record);
}

// The order matters: the record leaves its old site, then the search results are corrected, and
// only then is it filed under the new site. A record whose URL no longer gives a site stops after
// the second step and stays unfiled.
void TSiteItemsProxy::AddOrUpdate(const TProxyRecord& record) {
  if (record.Empty()) return;
  const TItemSite site = ItemSite(record);
  // Filed under another site before (its URL changed): it leaves that list.
  const auto filed = fFiledUnder.find(record.Ptr);
  if (filed != fFiledUnder.end() && CompareText(filed->second.Site, site.Site) != 0) {
    if (TSiteItems* old = SiteList(filed->second.Site)) TakeOut(*old, record);
    fFiledUnder.erase(filed);
  }
  if (fFound && !fFilter.empty())
    PutOrTake(*fFound, record,
              site.Listed && !site.Site.empty() && LowerText(site.Url).find(fFilter) != std::string::npos);
  if (site.Site.empty()) return;
  TSiteItems& list = SiteListMaking(site.Site);
  // Unlisted records are filed too, so a later change of URL or a delete still finds their entry.
  fFiledUnder[record.Ptr] = {list.Name, record.Kind};
  // The page's site may have had no list when SetSite ran, so nothing was shown. The list just
  // made for its first record becomes the shown one here; being empty with fLaidOut at 0, it
  // counts as fully laid out, and PutIn adds the row at once if the view is filled.
  if (!fShown && fFilter.empty()) {
    fShown = CurrentSiteItems();
    fLaidOut = 0;
  }
  PutOrTake(list, record, site.Listed);
}

void TSiteItemsProxy::Remove(const TProxyRecord& record) {
  if (record.Empty()) return;
  if (fFound) TakeOut(*fFound, record);
  const auto filed = fFiledUnder.find(record.Ptr);
  if (filed == fFiledUnder.end()) return;
  // Looked up before the erase, which destroys the name filed refers to. The record's present URL
  // plays no part, as it may differ from the one it was filed by.
  TSiteItems* list = SiteList(filed->second.Site);
  fFiledUnder.erase(filed);
  if (!list) return;
  if (!fShown && fFilter.empty()) {
    fShown = CurrentSiteItems();
    fLaidOut = 0;
  }
  TakeOut(*list, record);
}

void TSiteItemsProxy::RemoveKind(TProxyRecordKind kind) {
  ViewBeginUpdate();
  auto takeKind = [this, kind](TSiteItems& list) {
    // Backwards, so that the erase in TakeOut does not shift entries still to be visited.
    for (int i = static_cast<int>(list.Items.size()) - 1; i >= 0; --i)
      if (list.Items[i].Kind == kind) TakeOut(list, list.Items[i]);
  };
  for (const auto& list : fSites) takeKind(*list);
  if (fFound) takeKind(*fFound);
  // Also drops the unlisted records, which are in no list. A stale entry would make a new record
  // at the same address look as if it were filed already.
  std::erase_if(fFiledUnder, [kind](const auto& entry) { return entry.second.Kind == kind; });
  ViewEndUpdate();
}

void TSiteItemsProxy::Reload(TProxyRecordKind kind, const std::vector<TProxyRecord>& records) {
  // Thousands of records: the model follows without the view, which is then
  // laid out again in slices.
  const bool refill = fFilled;
  // While this is set ViewShows is false, so TakeOut and PutIn change the lists and leave the rows
  // alone. The view is out of step until the Clear below.
  fQuiet = true;
  RemoveKind(kind);
  for (const TProxyRecord& record : records) AddOrUpdate(record);
  fQuiet = false;
  if (!refill) return;
  // Copied first and put back after Clear, so the page survives whatever the view's Clear does to
  // fPageUrl.
  const std::string page = fPageUrl;
  TSiteItems* list = fFilter.empty() ? nullptr : fFound.get();
  Clear();
  fPageUrl = fFilter.empty() ? page : fFilter;
  fFilled = true;
  // Looked up only now, since the reload may have made the page's list for the first time.
  if (fFilter.empty()) list = CurrentSiteItems();
  if (list) Fill(*list);
}

// ---- site and search ---------------------------------------------------------------

void TSiteItemsProxy::SetSite(const std::string& url, bool show) {
  // A page passed during a search is not remembered; it has to be set again once the filter is
  // empty.
  if (!fFilter.empty()) return;
  if (fFilled && SameText(SiteKey(url, true), SiteKey(fPageUrl, true))) return;
  Clear();
  fPageUrl = url;
  fFilled = show;
  // A hidden view just notes the page. With fFilled false, later changes reach the lists but not
  // the view.
  if (!show) return;
  if (TSiteItems* list = CurrentSiteItems()) Fill(*list);
}

void TSiteItemsProxy::SetFilter(const std::string& text) {
  const std::string lower = LowerText(text);
  // Compared after lowering, so retyping the same text in another case does not search again.
  if (lower == fFilter) return;
  fFilter = lower;
  Refilter();
}

void TSiteItemsProxy::Refilter() {
  if (fFound) {
    // The view lets go of the old results before their list is emptied.
    if (fShown == fFound.get()) Clear();
    fFound->Items.clear();
    fFound->Nodes.clear();
  }
  // Leaving search mode ends here with nothing filled; the next SetSite brings a site's items
  // back.
  if (fFilter.empty()) return;
  Clear();
  // In search mode fPageUrl holds the search text in place of a page address.
  fPageUrl = fFilter;
  if (!fFound) fFound = std::make_unique<TSiteItems>();
  fFound->Name = fFilter;
  // Every listed item whose URL holds the text, once.
  for (const auto& list : fSites)
    for (const TProxyRecord& record : list->Items) {
      const TItemSite site = ItemSite(record);
      if (LowerText(site.Url).find(fFilter) == std::string::npos) continue;
      bool found = false;
      // Inserting at the place Find returns keeps the results in address order, which later Find
      // calls on this list depend on.
      const int at = fFound->Find(record.Ptr, found);
      if (!found) fFound->Items.insert(fFound->Items.begin() + at, record);
    }
  fShown = fFound.get();
  if (OnBeginFill) OnBeginFill();
  fFilled = true;
  Fill(*fFound);
  // A fill that goes through StartLayOut returns after its first slice, so this can come while
  // Filling() is still true.
  if (OnEndFill) OnEndFill();
}

// ---- the sliced fill ------------------------------------------------------------------

int TSiteItemsProxy::LaidOutTarget() const {
  // With nothing shown or filled the target equals fLaidOut, which makes Filling() false.
  return fShown && fFilled ? static_cast<int>(fShown->Items.size()) : fLaidOut;
}

void TSiteItemsProxy::StartLayOut(TSiteItems& list) {
  // Drops a slice queued for the previous list; otherwise it would go on with the new one as a
  // second chain of turns.
  TTurnQueue::Gui().Cancel(this);
  fShown = &list;
  fLaidOut = 0;
  LayOutSlice();
}

void TSiteItemsProxy::StopLayOut() { TTurnQueue::Gui().Cancel(this); }

void TSiteItemsProxy::LayOutSlice() {
  if (!fShown) return;
  TSiteItems& list = *fShown;
  QElapsedTimer watch;
  watch.start();
  const int start = fLaidOut;
  constexpr int kStep = 50;
  // The size is read afresh on each pass. LayOut has to advance fLaidOut, or this loop would not
  // end.
  while (fLaidOut < static_cast<int>(list.Items.size())) {
    LayOut(list, std::min<int>(fLaidOut + kStep, static_cast<int>(list.Items.size())));
    // Both limits must be reached before the slice stops. With 100 records and 5 ms, a list of
    // 1000 gets at least 100 items, then steps of 50; if the time is up after 200, the other 800
    // wait for later turns.
    if (fLaidOut - start >= Slicing.MinRecords && watch.elapsed() >= Slicing.BudgetMs) break;
  }
  if (fLaidOut < static_cast<int>(list.Items.size())) {
    // The next turn resumes at fLaidOut, which TakeOut and PutIn keep in step with the rows when
    // items change in between.
    TTurnQueue::Gui().Request(this, [this] { LayOutSlice(); });
    return;
  }
  LayOutDone();
}

// ---- what a row shows ------------------------------------------------------------------

QString TSiteItemsProxy::TitleOf(const TProxyRecord& record) {
  if (const TEnumBookmark* bookmark = record.Bookmark()) return TItemTree::Caption(bookmark->Description);
  if (const TEnumSnippet* snippet = record.Snippet()) return TItemTree::Caption(snippet->Caption);
  if (const TEnumResource* resource = record.Resource()) return TItemTree::Caption(resource->Description);
  return {};
}

// Bookmark records have two pictures, chosen by the kBookmarked bit; an empty record gives -1.
int TSiteItemsProxy::ImageOf(const TProxyRecord& record) {
  if (const TEnumBookmark* bookmark = record.Bookmark())
    return (bookmark->Status & kBookmarked) != 0 ? kBookmarkImage : kPageImage;
  if (record.Snippet()) return kSnippetImage;
  if (record.Resource()) return kResourceImage;
  return -1;
}

QIcon TSiteItemsProxy::IconOf(const TProxyRecord& record) const {
  if (const TEnumResource* resource = record.Resource()) return ResourceNodeIcon(Editor, *resource, kResourceImage);
  return ProjectImages().Icon(ImageOf(record));
}

// The stored measure is returned as it is, so -1 can come through, which ColumnsOf shows as a
// dash. Resources have no measure and give 0.
int TSiteItemsProxy::RatingOf(const TProxyRecord& record) {
  if (const TEnumBookmark* bookmark = record.Bookmark()) return bookmark->Measures[kRatingIndex];
  if (const TEnumSnippet* snippet = record.Snippet()) return snippet->Measures[kRatingIndex];
  return 0;
}

// Each kind returns six texts in the same order: keywords, rating, creation time, visits, minutes
// and user. What a kind lacks is filled with a fixed text to keep the positions; an empty record
// returns no texts at all.
std::vector<QString> TSiteItemsProxy::ColumnsOf(const TProxyRecord& record) const {
  auto orDash = [](const std::string& text) { return text.empty() ? QStringLiteral("-") : QString::fromStdString(text); };
  auto created = [](double utc) {
    // A time of zero or less counts as not set and shows a dash.
    return utc > 0 ? QString::fromStdString(FormatLocalDateTime("ddmmmyyyy hh:nn", utc)) : QStringLiteral("-");
  };
  auto user = [this](int32_t id) { return QString::fromStdString(Users ? Users->FullNameOf(id) : std::string("??")); };
  auto rating = [](int value) { return value == -1 ? QStringLiteral("-") : QString::asprintf("%d%%", value); };
  // Seconds are rounded to the nearest minute: 90 show as 2, and 29 show as 0.
  if (const TEnumBookmark* b = record.Bookmark())
    return {orDash(b->Keywords), rating(RatingOf(record)), created(b->CreatedTime), QString::number(b->Visits),
            QString::number(static_cast<int>(std::lround(b->Seconds / 60.0))), user(b->CreatorId)};
  if (const TEnumSnippet* s = record.Snippet())
    return {orDash(s->AutoKeywords), rating(RatingOf(record)), created(s->Created), "-", "-", user(s->CreatorId)};
  if (const TEnumResource* r = record.Resource())
    return {"-", "0%", created(r->Created), "-", "-", user(r->CreatorId)};
  return {};
}

// The node holds the kind and the bare address, not the record itself, so it must be removed or
// rewritten when the record goes.
void TSiteItemsProxy::SetNodeRecord(QTreeWidgetItem* node, const TProxyRecord& record) {
  node->setData(0, TItemTree::kKindRole, static_cast<int>(record.Kind));
  node->setData(0, TItemTree::kPointerRole, QVariant::fromValue(reinterpret_cast<quintptr>(record.Ptr)));
}

TProxyRecord TSiteItemsProxy::NodeRecord(const QTreeWidgetItem* node) { return TItemTree::RecordOf(node); }
