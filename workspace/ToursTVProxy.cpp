/*
 * Shows a project's tours as folders of a tree with their entries as children, and steps through
 * those entries. Tour events add, rename or remove folders, entry events do the same for children,
 * and events of the bookmark, resource and snippet lists refresh the entries that name the changed
 * item. fEntries owns one record per shown entry, which its node points to, and fItemIndex leads
 * from an item's kind and id to the nodes naming it; both must change together with the tree.
 * Next, previous, hints and selection queries all start from the selected node.
 */
#include "workspace/ToursTVProxy.h"

#include <algorithm>
#include <cstring>
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/TextUtils.h"
#include "rpc/ReplicasProject.h"
#include "workspace/ItemIcons.h"
#include "workspace/ItemTips.h"

namespace {

const TTreeTexts kToursTreeTexts = {{}, {}, "Finished searching tours", {}};
constexpr const char* kUnavailable = "(unavailable)";

// The slot a listener was registered under is passed to ItemEvent, where it tells which list spoke
// and what type its data has.
enum TListenSlot { lsEntries = 0, lsBookmarks = 1, lsResources = 2, lsSnippets = 3 };
enum TEntryKind : uint8_t { ekBookmark = 1, ekResource = 2, ekSnippet = 3 };

std::string TourCaption(const TEnumTour& tour) { return fmt::sprintf("Tour : %s", tour.Name); }

// The node step places away under the same parent, or at the top level if there is no parent. Null
// past either end: step 1 from the last child gives nothing rather than moving into the next
// folder.
QTreeWidgetItem* Sibling(QTreeWidgetItem* node, int step) {
  QTreeWidgetItem* parent = node ? node->parent() : nullptr;
  if (!node) return nullptr;
  QTreeWidget* tree = node->treeWidget();
  const int index = (parent ? parent->indexOfChild(node) : tree->indexOfTopLevelItem(node)) + step;
  const int count = parent ? parent->childCount() : tree->topLevelItemCount();
  if (index < 0 || index >= count) return nullptr;
  return parent ? parent->child(index) : tree->topLevelItem(index);
}

}  // namespace

TToursTVProxy::TToursTVProxy(QTreeWidget* tree, QTreeWidgetItem* root, THooks* hub)
    : THistoryTreeProxy(tree, root, 0, kToursTreeTexts, TChangeRules::Trees, hub) {}

TToursTVProxy::~TToursTVProxy() {
  // With the callback gone, SetTours(nullptr) ends the listeners, whose lambdas hold this, and
  // clears the view while fEntries and fItemIndex still exist.
  THubAdapter::OnChange = nullptr;
  SetTours(nullptr);
}

int32_t TToursTVProxy::GetSourceKey() { return fTours ? fTours->ProjectId() : 0; }

const std::vector<std::string>& TToursTVProxy::GetUserFilter() {
  // The result is a reference, so the empty list has to outlive the call.
  static const std::vector<std::string> kNone;
  return kNone;
}

// ---- lists -------------------------------------------------------------------

void TToursTVProxy::SetTours(const TEnumTours2* tours) {
  // Listeners for the previous list end first, also when tours is null. The view is then cleared
  // before Attach, since its entry records still point into the old list.
  for (int slot : {lsEntries, lsBookmarks, lsResources, lsSnippets}) StopListening(slot);
  fTours = tours;
  if (tours) {
    ListenAlways(hidTourSites, lsEntries, [this](void* sender, int32_t code, intptr_t data, const std::string& text) {
      EntryEvent(sender, code, data, text);
    });
    const std::pair<int32_t, int> items[] = {{hidBookmarks, lsBookmarks}, {hidResources, lsResources},
                                             {hidSnippets, lsSnippets}};
    // The init capture makes slot a plain variable of the lambda; a structured binding cannot be
    // captured directly before C++20.
    for (const auto& [hookId, slot] : items)
      ListenAlways(hookId, slot, [this, slot = slot](void* sender, int32_t code, intptr_t data, const std::string&) {
        ItemEvent(slot, sender, code, data);
      });
  }
  ClearView();
  Attach(tours, tours && tours->HookId ? static_cast<int32_t>(tours->HookId) : hidTours);
}

void TToursTVProxy::ClearView() {
  // Entry records and the index go before the nodes they point to.
  fEntries.clear();
  fItemIndex.clear();
  THistoryTreeProxy::ClearView();
}

void TToursTVProxy::Rebuild() {
  ClearView();
  if (!fTours) return;
  Nodes().BeginUpdate();
  for (int i = 0; i < fTours->Count(); ++i) {
    const TEnumTour* tour = fTours->GetItem(i);
    if (!(tour->Flags & tfDeleted)) AddTourNode(*tour);
  }
  Nodes().EndUpdate();
}

// ---- tour events -------------------------------------------------------------------

void TToursTVProxy::ItemAdded(intptr_t data) {
  const auto* tour = reinterpret_cast<const TEnumTour*>(data);
  if (!tour) return;
  // An add event can carry a tour already marked deleted; it then takes the node away instead of
  // making one.
  if (tour->Flags & tfDeleted) {
    RemoveTourNode(*tour);
  } else {
    AddTourNode(*tour);
  }
}

void TToursTVProxy::ItemDeleted(intptr_t data) {
  if (const auto* tour = reinterpret_cast<const TEnumTour*>(data)) RemoveTourNode(*tour);
}

// Folders are told apart by tour id alone, so a renamed tour keeps its node and two tours may
// share a name.
int TToursTVProxy::CompareFolders(const TNodeFolder& a, const TNodeFolder& b) { return CompareKeys(a.Key, b.Key); }

TNodeFolder* TToursTVProxy::TourFolder(int32_t tourId) {
  // The id is all the probe needs, because CompareFolders looks at nothing else.
  TNodeFolder probe;
  probe.Key = tourId;
  return Nodes().FindFolder(probe);
}

TNodeFolder* TToursTVProxy::FindOrAddTourNode(const TEnumTour& tour) {
  if (TNodeFolder* folder = TourFolder(tour.Id)) return folder;
  TNodeFolder* folder = Nodes().AppendFolder(tour.Name, tour.Id, 0);
  // The folder keeps the bare tour name, which the tip uses, while its node shows the name with
  // the "Tour : " prefix.
  folder->Node->setText(0, TItemTree::Caption(TourCaption(tour)));
  return folder;
}

void TToursTVProxy::AddTourNode(const TEnumTour& tour) {
  // A tour already shown only has its name and caption renewed, and its entries stay as they are.
  // If it is selected, the selection is raised again so that listeners pick up the new name.
  if (TNodeFolder* folder = TourFolder(tour.Id)) {
    folder->Name = tour.Name;
    folder->Node->setText(0, TItemTree::Caption(TourCaption(tour)));
    if (Nodes().Selected() == folder->Node) RaiseNodeSelected(folder->Node);
    return;
  }
  FindOrAddTourNode(tour);
  RefreshTour(tour);
}

void TToursTVProxy::RemoveTourNode(const TEnumTour& tour) {
  TNodeFolder* folder = TourFolder(tour.Id);
  if (!folder) return;
  // The entries go first, through fEntries and fItemIndex; deleting the folder alone would leave
  // both pointing to dead nodes.
  DropTourEntries(folder);
  Nodes().DeleteFolder(folder);
}

void TToursTVProxy::RefreshTour(const TEnumTour& tour) {
  if (tour.Flags & tfDeleted) return;
  Nodes().BeginUpdate();
  // The entries are dropped and added again in the order of Sites, because AddEntryNode appends
  // new nodes and would not move old ones. A selected entry loses its selection on the way.
  DropTourEntries(FindOrAddTourNode(tour));
  auto* owned = const_cast<TEnumTour*>(&tour);
  for (const std::unique_ptr<TEnumTourSite>& site : owned->Sites) AddEntryNode(owned, site.get());
  Nodes().EndUpdate();
}

// ---- entry events --------------------------------------------------------------

void TToursTVProxy::EntryEvent(void* sender, int32_t code, intptr_t data, const std::string& text) {
  // Addresses are compared as the base class TEnumTours, since a pointer to a derived object can
  // differ from the one to its base part.
  if (!fTours || sender != static_cast<const void*>(static_cast<const TEnumTours*>(fTours))) return;
  const auto* ref = reinterpret_cast<const TTourSiteRef*>(data);
  // An event may name a tour this list does not hold (another user's tour
  // never sent here, or a copy): nodes keep pointers to their tour, so only
  // the list's own tours may enter or refresh.
  if (ref && ref->Tour && fTours->ItemById(ref->Tour->Id) != ref->Tour) return;
  // Only the second byte of the code tells the kind of change: 0x0203 would count as 0x0200.
  switch (code & 0xFF00) {
    case ccAdd:
      if (ref) AddEntryNode(ref->Tour, ref->Site);
      break;
    case ccUpdate: {
      if (!ref || !ref->Site) break;
      // An update comes in two forms: without text the entry itself changed, and with text of
      // exactly four bytes it moved to the index held there.
      if (text.empty()) {
        AddEntryNode(ref->Tour, ref->Site);
      } else if (text.size() == sizeof(int32_t)) {
        int32_t index;
        // The text's bytes need not be aligned for an int32_t, so they are copied rather than read
        // through a cast pointer. The index is in the machine's own byte order.
        std::memcpy(&index, text.data(), sizeof index);
        auto it = fEntries.find(ref->Site);
        if (it != fEntries.end()) Nodes().PlaceItemAt(it->second->Node, index);
      }
      break;  // an index text of another length names no place
    }
    case ccDelete:
      if (ref) RemoveEntryNode(ref->Site);
      break;
    case ccBeginUpdate:
      Nodes().BeginUpdate();
      break;
    case ccEndUpdate:
      Nodes().EndUpdate();
      break;
    case ccLoaded:
      // One tour's entries again (the event's tour, no entry).
      if (ref && ref->Tour) RefreshTour(*ref->Tour);
      break;
    default:
      break;
  }
}

void TToursTVProxy::ItemEvent(int slot, void* sender, int32_t code, intptr_t data) {
  if (!fTours) return;
  const void* list = slot == lsBookmarks   ? static_cast<const void*>(fTours->Bookmarks)
                     : slot == lsResources ? static_cast<const void*>(fTours->Resources)
                                           : static_cast<const void*>(fTours->Snippets);
  if (!list || sender != list) return;
  const int32_t change = code & 0xFF00;
  if (change == ccLoaded) {
    // The items the entries name came (again): every caption is looked up anew.
    Nodes().BeginUpdate();
    // These entries are already in fEntries, so AddEntryNode only refreshes them and adds nothing
    // to the map being walked.
    for (auto& [site, entry] : fEntries) AddEntryNode(entry->Ref.Tour, entry->Ref.Site);
    Nodes().EndUpdate();
    return;
  }
  // A deletion is followed for snippets only; for bookmarks and resources it leaves the entry
  // nodes as they are.
  const bool changed = change == ccAdd || change == ccUpdate || (slot == lsSnippets && change == ccDelete);
  if (!changed || !data) return;
  switch (slot) {
    case lsBookmarks:
      ItemChanged(ekBookmark, static_cast<uint32_t>(reinterpret_cast<const TEnumBookmark*>(data)->Id));
      break;
    case lsResources:
      ItemChanged(ekResource, static_cast<uint32_t>(reinterpret_cast<const TEnumResource*>(data)->Id));
      break;
    default:
      ItemChanged(ekSnippet, static_cast<uint32_t>(reinterpret_cast<const TEnumSnippet*>(data)->Id));
      break;
  }
}

void TToursTVProxy::ItemChanged(uint8_t kind, uint32_t itemId) {
  auto it = fItemIndex.find({kind, itemId});
  if (it == fItemIndex.end()) return;
  // One item can stand in several tours: with bookmark 7 in two of them, the key {1, 7} leads to
  // two nodes. The loop runs over a copy, apart from the index that AddEntryNode and DropEntry
  // write to.
  const std::vector<QTreeWidgetItem*> nodes = it->second;
  for (QTreeWidgetItem* node : nodes) {
    const TTourSiteRef* ref = TItemTree::RecordOf(node).TourSite();
    const TNodeFolder* folder = TItemTree::FolderOfItem(node);
    // The tour is looked up again by the folder's id, and a node whose tour is no longer in the
    // list is passed over.
    TEnumTour* tour = folder ? fTours->ItemById(folder->Key) : nullptr;
    if (ref && tour) AddEntryNode(tour, ref->Site);
  }
}

std::string TToursTVProxy::EntryCaption(const TEnumTourSite& site, const void** item) const {
  std::string caption;
  const void* found = fTours ? fTours->GetSiteItem(site, caption) : nullptr;
  if (item) *item = found;
  // An entry whose item cannot be found stays in the tree under a fixed caption, so it can still
  // be selected or removed.
  return found ? Trim(caption) : std::string(kUnavailable);
}

// Adds the entry or, if fEntries already has it, refreshes its caption, image and icon in place.
// That makes it fit for add, update and reload events alike. The tour's folder is made if it is
// missing.
void TToursTVProxy::AddEntryNode(TEnumTour* tour, TEnumTourSite* site) {
  if (!tour || !site || (tour->Flags & tfDeleted)) return;
  const QString caption = TItemTree::Caption(EntryCaption(*site, nullptr));
  TNodeFolder* folder = FindOrAddTourNode(*tour);
  auto it = fEntries.find(site);
  TEntry* entry;
  if (it == fEntries.end()) {
    auto made = std::make_unique<TEntry>();
    made->Ref = {tour, site};
    // The node's record points to Ref inside the heap object. Moving the unique_ptr into fEntries
    // below leaves that address unchanged.
    made->Node = Nodes().AppendItem(folder, TProxyRecord(static_cast<const TTourSiteRef*>(&made->Ref)), caption);
    // DropEntry computes this key again from the site, so the site's kind and id must still be the
    // same then, or the node would stay behind in the index.
    fItemIndex[{site->ItemKind, site->ItemId}].push_back(made->Node);
    entry = made.get();
    fEntries.emplace(site, std::move(made));
  } else {
    entry = it->second.get();
    // Only the tour pointer is renewed; the node remains in the folder it was added to.
    entry->Ref.Tour = tour;
  }
  QTreeWidgetItem* node = entry->Node;
  if (Nodes().Selected() == node) RaiseNodeSelected(node);
  if (node->text(0) != caption) node->setText(0, caption);
  Nodes().SetImage(node, fTours->SiteImageIndex(*site));
  node->setIcon(0, TourSiteNodeIcon(Editor, *fTours, *site));
}

void TToursTVProxy::RemoveEntryNode(const TEnumTourSite* site) {
  auto it = fEntries.find(site);
  if (it == fEntries.end()) return;
  // The empty selection is announced while the node and its record still exist.
  if (Nodes().Selected() == it->second->Node) RaiseSelect(TProxyRecord());
  DropEntry(*it->second);
}

void TToursTVProxy::DropEntry(TEntry& entry) {
  // Site and node are copied out because the last line destroys the entry they come from. The site
  // must still be alive, as its kind and id form the index key. The node goes before the record it
  // points to.
  const TEnumTourSite* site = entry.Ref.Site;
  QTreeWidgetItem* node = entry.Node;
  auto index = fItemIndex.find({site->ItemKind, site->ItemId});
  if (index != fItemIndex.end()) {
    std::erase(index->second, node);
    if (index->second.empty()) fItemIndex.erase(index);
  }
  Nodes().DeleteItem(node);
  fEntries.erase(site);
}

void TToursTVProxy::DropTourEntries(TNodeFolder* folder) {
  if (!folder) return;
  // A copy is walked, since each removal takes a child out of the folder.
  const std::vector<QTreeWidgetItem*> children = folder->Children;
  for (QTreeWidgetItem* child : children)
    if (const TTourSiteRef* ref = TItemTree::RecordOf(child).TourSite()) RemoveEntryNode(ref->Site);
}

// ---- selection ---------------------------------------------------------------

QTreeWidgetItem* TToursTVProxy::TourNodeOfSelection() {
  QTreeWidgetItem* node = Nodes().Selected();
  if (!node) return nullptr;
  // A tour's node stands for itself, an entry for the tour above it.
  return TItemTree::RecordOf(node).Folder() ? node : node->parent();
}

const TEnumTour* TToursTVProxy::GetSelectedTour() {
  const TNodeFolder* folder = TItemTree::FolderOf(TourNodeOfSelection());
  return folder && fTours ? fTours->ItemById(folder->Key) : nullptr;
}

void TToursTVProxy::SelectTour(const TEnumTour& tour) {
  if (TNodeFolder* folder = TourFolder(tour.Id)) SelectByUser(folder->Node);
}

// The entry's position among the shown children of its tour, counted from 0, so the third gives 2;
// -1 if it has no node.
int TToursTVProxy::EntryIndex(const TEnumTourSite* site) {
  auto it = fEntries.find(site);
  if (it == fEntries.end()) return -1;
  const TNodeFolder* folder = TItemTree::FolderOfItem(it->second->Node);
  if (!folder) return -1;
  auto at = std::find(folder->Children.begin(), folder->Children.end(), it->second->Node);
  return at == folder->Children.end() ? -1 : static_cast<int>(at - folder->Children.begin());
}

// True only when an entry was opened. On a tour the first call expands the node, and a call on one
// already expanded shows the message.
bool TToursTVProxy::OpenSelected(void* param) {
  QTreeWidgetItem* node = Nodes().Selected();
  const TProxyRecord record = TItemTree::RecordOf(node);
  if (record.Folder()) {
    if (!node->isExpanded()) {
      Nodes().SetExpanded(node, true);
    } else {
      DoError(0, erfInformation, "A tour must be selected first");
    }
    return false;
  }
  if (!record.TourSite()) return false;
  RaiseOpen(record, param);
  return true;
}

// ---- walking -----------------------------------------------------------------

QTreeWidgetItem* TToursTVProxy::NextEntryNode() {
  QTreeWidgetItem* node = Nodes().Selected();
  if (!node) return nullptr;
  if (!TItemTree::RecordOf(node).Folder()) return Sibling(node, 1);
  Nodes().SetExpanded(node, true);
  // From a tour the walk goes to its first entry, or stays on the tour if it is empty. TourHint
  // comes through here too, so asking for the next hint also expands the selected tour.
  return node->childCount() > 0 ? node->child(0) : node;
}

QTreeWidgetItem* TToursTVProxy::PreviousEntryNode() {
  QTreeWidgetItem* node = Nodes().Selected();
  if (!node) return nullptr;
  if (!TItemTree::RecordOf(node).Folder()) return Sibling(node, -1);
  Nodes().SetExpanded(node, true);
  return Sibling(node->childCount() > 0 ? node->child(node->childCount() - 1) : node, -1);
}

void TToursTVProxy::OpenFirstEntry(QTreeWidgetItem* tourNode) {
  if (!tourNode->isExpanded()) Nodes().SetExpanded(tourNode, true);
  // An empty tour is expanded and the selection stays where it was.
  if (tourNode->childCount() > 0) SelectAndOpen(tourNode->child(0));
}

void TToursTVProxy::ReportTourEnd(bool start) {
  const TEnumTour* tour = GetSelectedTour();
  if (!tour) {
    ReportViewEnd("Select a tour to start");
    return;
  }
  ReportViewEnd(fmt::sprintf(start ? "You have reached the start of tour '%s'" : "You have reached the end of tour '%s'",
                             tour->Name));
}

void TToursTVProxy::GoNext() {
  QTreeWidgetItem* selected = Nodes().Selected();
  // A closed tour is entered at its first entry. Otherwise the walk moves one entry on and never
  // leaves the tour: from the last of three entries NextEntryNode gives null, and the code below
  // either starts over or reports the end.
  if (selected && TItemTree::RecordOf(selected).Folder() && !selected->isExpanded()) {
    OpenFirstEntry(selected);
    return;
  }
  if (QTreeWidgetItem* next = NextEntryNode()) {
    SelectAndOpen(next);
    return;
  }
  // The cycle starts the tour again; without a tour it waits quietly for
  // one (its timer would otherwise stack a box on every tick).
  QTreeWidgetItem* tourNode = TourNodeOfSelection();
  if (AutoCycle && tourNode)
    OpenFirstEntry(tourNode);
  else if (!AutoCycle)
    ReportTourEnd(false);
}

void TToursTVProxy::GoPrevious() {
  QTreeWidgetItem* selected = Nodes().Selected();
  // The tour's own node counts as its start, so there is nothing before it to open.
  if (selected && TItemTree::RecordOf(selected).Folder()) {
    ReportTourEnd(true);
    return;
  }
  if (QTreeWidgetItem* previous = PreviousEntryNode()) {
    SelectAndOpen(previous);
  } else {
    ReportTourEnd(true);
  }
}

TProxyRecord TToursTVProxy::ItemOfEntry(const TProxyRecord& record) const {
  const TTourSiteRef* ref = record.TourSite();
  if (!ref || !fTours) return {};
  std::string caption;
  const void* item = fTours->GetSiteItem(*ref->Site, caption);
  if (!item) return {};
  // GetSiteItem returns an untyped pointer, and the entry's kind is what tells its real type; a
  // new kind needs its own case here. An unknown kind gives an empty record, the same as a missing
  // item.
  switch (ref->Site->ItemKind) {
    case ekBookmark:
      return TProxyRecord(static_cast<const TEnumBookmark*>(item));
    case ekResource:
      return TProxyRecord(static_cast<const TEnumResource*>(item));
    case ekSnippet:
      return TProxyRecord(static_cast<const TEnumSnippet*>(item));
    default:
      return {};
  }
}

std::string TToursTVProxy::EntryHint(QTreeWidgetItem* node, const std::string& tour) {
  const TProxyRecord item = ItemOfEntry(TItemTree::RecordOf(node));
  if (const TEnumBookmark* b = item.Bookmark()) return fmt::sprintf("Visit %s (tour: '%s')", b->Description, tour);
  if (const TEnumResource* r = item.Resource())
    return fmt::sprintf("View resource %s (tour: '%s')", ResourceFileName(*r), tour);
  if (const TEnumSnippet* sn = item.Snippet()) return fmt::sprintf("View snippet %s (tour: '%s')", sn->Caption, tour);
  return {};
}

void TToursTVProxy::TourHint(std::string& text, bool next) {
  const TEnumTour* tour = GetSelectedTour();
  if (!tour) {
    text = "Select a tour to start";
    return;
  }
  QTreeWidgetItem* node = next ? NextEntryNode() : PreviousEntryNode();
  if (!node) {
    text = fmt::sprintf(next ? "You have reached the end of tour '%s'" : "You have reached the start of tour '%s'",
                        tour->Name);
    return;
  }
  const std::string hint = EntryHint(node, tour->Name);
  // An entry without an available item has no hint, and the caller's text is then left unchanged.
  if (!hint.empty()) text = hint;
}

void TToursTVProxy::GetNextHint(std::string& text) { TourHint(text, true); }

void TToursTVProxy::GetPreviousHint(std::string& text) { TourHint(text, false); }

// ---- find --------------------------------------------------------------------

QTreeWidgetItem* TToursTVProxy::FindStep(QTreeWidgetItem* cursor, bool forward) {
  TItemTree& nodes = Nodes();
  if (forward) {
    // A null cursor starts the search at the first node going forward, and at the last one going
    // back.
    cursor = cursor ? nodes.NextNode(cursor) : nodes.FirstNode();
    // A tour gives its first entry; an empty one is passed over.
    while (cursor && TItemTree::RecordOf(cursor).Folder() && cursor->childCount() == 0) cursor = nodes.NextNode(cursor);
    // The loop has passed over empty tours, so a folder left here has a first child. The result is
    // an entry or null, never a tour.
    return cursor && TItemTree::RecordOf(cursor).Folder() ? cursor->child(0) : cursor;
  }
  cursor = cursor ? nodes.PreviousNode(cursor) : nodes.LastNode();
  // A tour gives the last entry of the tour before it (empty ones passed over).
  while (cursor && TItemTree::RecordOf(cursor).Folder()) {
    // Going back from a first entry lands on its own tour, so the search goes on in the tour
    // before. With tours A (2 entries), B (none) and C (1), stepping back from C's entry reaches
    // C, skips B and gives the second entry of A.
    QTreeWidgetItem* before = Sibling(cursor, -1);
    while (before && before->childCount() == 0) before = Sibling(before, -1);
    cursor = before ? before->child(before->childCount() - 1) : nullptr;
  }
  return cursor;
}

// ---- texts -------------------------------------------------------------------

std::string TToursTVProxy::UrlOf(const TProxyRecord& record) {
  const TProxyRecord item = ItemOfEntry(record);
  if (const TEnumBookmark* b = item.Bookmark()) return b->Url;
  if (const TEnumSnippet* sn = item.Snippet()) return sn->SourceUrl;
  // Resources have no URL here, and neither do entries whose item is unavailable; both give an
  // empty string.
  return {};
}

std::string TToursTVProxy::ItemTipOf(const TProxyRecord& record) {
  const TProxyRecord item = ItemOfEntry(record);
  if (const TEnumBookmark* b = item.Bookmark())
    return BookmarkTipText(*b, kBookmarkTipTemplate, GetRatingMode(), Users, Categories);
  if (const TEnumResource* r = item.Resource()) return ResourceTipText(*r, kResourceTipTemplate, Users);
  if (const TEnumSnippet* sn = item.Snippet()) return SnippetTipText(*sn, kSnippetTipTemplate, Users);
  return {};
}

std::string TToursTVProxy::FolderTipOf(const TNodeFolder& folder) {
  // The number is that of the entry nodes now under the folder, not a count read from the tour.
  return fmt::sprintf("Tour: %s (%d entries)", folder.Name, static_cast<int>(folder.Children.size()));
}
