/*
 * Turns the hub's notifications into row changes. An addition or deletion touches the rows of one
 * entry, an update takes the row out and adds it anew, and a load refills the box from fUrls.
 * Removal looks for the id stored in the row, because sorting leaves a row's position unrelated to
 * the entry's place in the list.
 */
#include "collab/BannedUrlsLBProxy.h"

#include "collab/BlockedUrlText.h"
#include "core/records/BannedUrls.h"

namespace {
constexpr int32_t kRepaint = 0xE00;
}

TBannedUrlsLBProxy::TBannedUrlsLBProxy(QListWidget* list, const TBannedUrls& urls, THooks* hub)
    : THubAdapter(hub), fList(list), fUrls(urls) {
  fList->setSortingEnabled(true);
  fList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Attach(&fUrls, fUrls.HookId ? static_cast<int32_t>(fUrls.HookId) : hidBannedURLs);
}

// Shutdown is called here, while the overrides of this class can still be reached; in the base
// destructor they no longer could.
TBannedUrlsLBProxy::~TBannedUrlsLBProxy() { Shutdown(); }

int32_t TBannedUrlsLBProxy::IdAt(int index) const {
  const QListWidgetItem* item = fList->item(index);
  return item ? item->data(kBannedUrlIdRole).toInt() : 0;
}

int32_t TBannedUrlsLBProxy::FocusedId() const {
  const QListWidgetItem* item = fList->currentItem();
  return item ? item->data(kBannedUrlIdRole).toInt() : 0;
}

std::vector<int32_t> TBannedUrlsLBProxy::SelectedIds() const {
  std::vector<int32_t> ids;
  for (int i = 0; i < fList->count(); ++i)
    if (fList->item(i)->isSelected()) ids.push_back(IdAt(i));
  return ids;
}

bool TBannedUrlsLBProxy::Lists(const std::string& text) const {
  return !fList->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty();
}

void TBannedUrlsLBProxy::Add(const void* data) {
  const auto* entry = static_cast<const TBannedURL*>(data);
  if (!entry || (entry->Flags & kBannedDeleted)) return;
  auto* item = new QListWidgetItem(QString::fromStdString(BlockedUrlItemText(*entry)));
  item->setData(kBannedUrlIdRole, entry->Id);
  fList->addItem(item);
}

void TBannedUrlsLBProxy::Remove(int32_t id) {
  // Runs backwards because taking a row out moves the later ones up. takeItem gives up ownership,
  // so the item is deleted here.
  for (int i = fList->count() - 1; i >= 0; --i)
    if (IdAt(i) == id) delete fList->takeItem(i);
}

void TBannedUrlsLBProxy::ItemAdded(intptr_t data) { Add(reinterpret_cast<const void*>(data)); }

void TBannedUrlsLBProxy::ItemUpdated(intptr_t data) {
  const auto* entry = reinterpret_cast<const TBannedURL*>(data);
  if (!entry) return;
  // An entry updated to deleted loses its row for good, as Add then refuses it.
  Remove(entry->Id);
  Add(entry);
}

void TBannedUrlsLBProxy::ItemDeleted(intptr_t data) {
  if (const auto* entry = reinterpret_cast<const TBannedURL*>(data)) Remove(entry->Id);
}

void TBannedUrlsLBProxy::Cleared() { fList->clear(); }

void TBannedUrlsLBProxy::BeginUpdate() { fList->setUpdatesEnabled(false); }

void TBannedUrlsLBProxy::EndUpdate() {
  if (!InUpdate()) fList->setUpdatesEnabled(true);
}

void TBannedUrlsLBProxy::Loaded() {
  fList->setUpdatesEnabled(false);
  fList->clear();
  for (int i = 0; i < fUrls.Count(); ++i) Add(fUrls.GetItem(i));
  // A load within an open update leaves painting off, for EndUpdate to turn on.
  fList->setUpdatesEnabled(!InUpdate());
}

void TBannedUrlsLBProxy::OtherChange(int32_t change, intptr_t, const std::string&) {
  if (change == kRepaint) fList->viewport()->update();
}
