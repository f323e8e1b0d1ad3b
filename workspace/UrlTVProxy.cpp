/*
 * Hangs navigation entries under tree folders that a window callback names, and keeps nodes and
 * captions in step as entries change. Entries from a full fill, a sliced fill or an add notice all
 * end in AddOrUpdate, which filters the entry, finds its folder and then inserts, moves or
 * refreshes its node. The selected entry's Id is kept in fSelection, so the selection can be set
 * again once its node exists.
 */
#include "workspace/UrlTVProxy.h"

#include <fmt/printf.h>

#include "core/TextCase.h"
#include "rpc/CollectionDisplay.h"
#include "workspace/ItemTips.h"

namespace {

const TTreeTexts kUrlTreeTexts = {
    "You have reached the end of project navigation history",
    "You have reached the start of project navigation history",
    "Finished searching navigation trail",
    "Refreshing folders...",
};

// Two dashes per frame level: an entry at level 2 titled News reads "----News"; without a title
// the URL follows the dashes.
std::string EntryCaption(const TEnumUrl& entry) {
  return std::string(2 * static_cast<size_t>(entry.FrameLevel), '-') + (entry.Title.empty() ? entry.Url : entry.Title);
}

}  // namespace

TUrlTVProxy::TUrlTVProxy(QTreeWidget* tree, QTreeWidgetItem* root, THooks* hub)
    : THistoryTreeProxy(tree, root, vmByDate, kUrlTreeTexts, TChangeRules::Trees, hub) {}

TUrlTVProxy::~TUrlTVProxy() {
  // Detached here while this class's overrides still exist; after this destructor virtual calls no
  // longer reach them.
  DetachCollection();
}

void TUrlTVProxy::SetOnGetFolder(TGetFolder handler) {
  fOnGetFolder = std::move(handler);
  Rebuild();
}

void TUrlTVProxy::SetUrls(const TEnumURLs* urls) {
  // Set before attaching, because RecordTotal and both fill methods read fUrls.
  fUrls = urls;
  AttachItems(urls, hidURLs, nullptr);
}

const TEnumUrl* TUrlTVProxy::GetSelectedUrlEntry() { return TItemTree::RecordOf(Nodes().Selected()).Url(); }

// ---- records -----------------------------------------------------------------

void TUrlTVProxy::AddOrUpdate(const TEnumUrl& entry) {
  AddUser(entry.UserId);
  bool accept = true;
  if (OnFilter) OnFilter(entry, accept);
  if (!accept) {
    // An entry shown earlier can fail the filter after a change, so its node has to go.
    RemoveRecord(&entry, true);
    return;
  }
  const TProxyRecord record(&entry);
  QTreeWidgetItem* node = Nodes().ItemNode(&entry);
  TNodeFolder* folder = GetFolder(record);
  // Without a folder nothing is placed, and a node the entry already has keeps its place and
  // caption.
  if (!folder) return;
  const QString caption = NodeCaption(EntryCaption(entry));
  if (node) {
    TNodeFolder* old = TItemTree::FolderOfItem(node);
    if (old != folder) {
      Nodes().MoveItem(node, folder);
      if (old && old->Children.empty()) Refolder(old);
    }
  } else {
    node = Nodes().InsertItem(folder, record, caption);
  }
  // A change to the selected entry is raised as a selection again, though the selected node is the
  // same.
  if (Nodes().Selected() == node) RaiseSelect(record);
  if (node->text(0) != caption) node->setText(0, caption);
  Nodes().SetImage(node, UrlImageIndex(entry.Url, entry.Flags));
}

void TUrlTVProxy::ItemAdded(intptr_t data) {
  if (const auto* entry = reinterpret_cast<const TEnumUrl*>(data)) AddOrUpdate(*entry);
}

void TUrlTVProxy::ItemDeleted(intptr_t data) {
  // The selected entry going is announced, as the other trees do.
  if (data) RemoveRecord(reinterpret_cast<const void*>(data), true);
}

int32_t TUrlTVProxy::RecordTotal() { return fUrls ? fUrls->Count() : 0; }

void TUrlTVProxy::AddEvery(const std::function<void()>& step) {
  if (!fUrls) return;
  for (int i = 0; i < fUrls->Count(); ++i) {
    AddOrUpdate(*fUrls->GetItem(i));
    step();
  }
}

bool TUrlTVProxy::AddFrom(TFillCursor& cursor, const std::function<bool()>& step) {
  return FeedFrom(fUrls, cursor, step, [this](const TEnumUrl& entry) { AddOrUpdate(entry); });
}

// ---- the window's callbacks ----------------------------------------------------

bool TUrlTVProxy::NameFolder(const TProxyRecord& record, std::string& name, int32_t&, int32_t& key) {
  const TEnumUrl* entry = record.Url();
  if (!fOnGetFolder || !entry) return false;
  fOnGetFolder(*entry, name, key);
  return true;
}

// By category or site the name leads and the key breaks ties; by visit or date the key leads. Keys
// 9 and 10 thus compare as numbers, where as text "10" would come before "9". In other modes
// folders tie.
int TUrlTVProxy::CompareFolders(const TNodeFolder& a, const TNodeFolder& b) {
  switch (GetViewMode()) {
    case vmByCategory:
    case vmBySite:
      if (int byName = CompareText(a.Name, b.Name)) return byName;
      return CompareKeys(a.Key, b.Key);
    case vmByVisit:
    case vmByDate:
      if (int byKey = CompareKeys(a.Key, b.Key)) return byKey;
      return CompareText(a.Name, b.Name);
    default:
      return 0;
  }
}

int TUrlTVProxy::CompareItems(const TProxyRecord& existing, const TProxyRecord& placed) {
  int32_t result = 0;
  if (OnCompare && existing.Url() && placed.Url()) OnCompare(*existing.Url(), *placed.Url(), result);
  return result;
}

// ---- selection -------------------------------------------------------------------

void TUrlTVProxy::GetSelection(TProxySelection& selection) {
  const TEnumUrl* entry = GetSelectedUrlEntry();
  // -1 means nothing is selected; SetSelection ignores negative Ids, so handing it back changes
  // nothing.
  selection.Id = entry ? entry->Id : -1;
}

void TUrlTVProxy::SetSelection(const TProxySelection& selection) {
  if (!fUrls || selection.Id < 0) return;
  // Stored before the lookup: when the entry has no node yet, SelectRemembered can try the same Id
  // later.
  fSelection = selection;
  const TEnumUrl* entry = fUrls->FindById(selection.Id);
  QTreeWidgetItem* node = entry ? Nodes().ItemNode(entry) : nullptr;
  if (!node) return;
  Nodes().Select(node);
  RaiseSelect(TProxyRecord(entry));
}

void TUrlTVProxy::RememberSelection(const TProxyRecord& record) {
  if (const TEnumUrl* entry = record.Url()) fSelection.Id = entry->Id;
}

// ---- texts -------------------------------------------------------------------

std::string TUrlTVProxy::UrlOf(const TProxyRecord& record) { return record.Url() ? record.Url()->Url : std::string(); }

std::string TUrlTVProxy::HintOf(const TProxyRecord& record, bool) {
  return record.Url() ? fmt::sprintf("Visit %s", record.Url()->Title) : std::string();
}

std::string TUrlTVProxy::ItemTipOf(const TProxyRecord& record) {
  return record.Url() ? UrlTipText(*record.Url(), kUrlTipTemplate, GetRatingMode(), Users) : std::string();
}

// Only site and date folders get a tip: a site folder example.org with 3 children gives "URLs
// visited at site example.org - 3 url(s)".
std::string TUrlTVProxy::FolderTipOf(const TNodeFolder& folder) {
  const char* label = nullptr;
  if (GetViewMode() == vmBySite) label = "URLs visited at site";
  if (GetViewMode() == vmByDate) label = "URLs visited starting week";
  if (!label) return {};
  return fmt::sprintf("%s %s - %d url(s)", label, folder.Name, static_cast<int>(folder.Children.size()));
}
