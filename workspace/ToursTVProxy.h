// TToursTVProxy: the open project's tours, one folder node per tour
// ("Tour : name") with a node per tour entry (a stop: a bookmark, resource
// or snippet of the project), followed live on the hub: the tours (186),
// their entries (187), and the bookmarks (148), resources (147) and
// snippets (132) the entries name, so captions and images follow them.
//
// Tours show in order of arrival; entries in tour order. An entry shows its
// item's caption, trimmed, or "(unavailable)" when the item is not in the
// client's lists, with the tour list's image for it. Most settings have no
// meaning here and do nothing; the rating mode rebuilds. The owner walks a
// tour with GoNext/GoPrevious (AutoCycle starts it again at its end) and
// searches entries; a search step at the end reports success, so the
// window never says "not found" for tours. Empty tours are passed over by
// a search.
//
// Removing a tour node, or refreshing its entries, unlinks every entry node
// from the entry list and the item index before the nodes go.
//
// GUI thread only. The tree, the root node and the lists are not owned.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/records/EnumTours.h"
#include "workspace/HistoryTreeProxy.h"

class TEditResources;
class TEnumTours2;

class TToursTVProxy : public THistoryTreeProxy {
 public:
  TToursTVProxy(QTreeWidget* tree, QTreeWidgetItem* root, THooks* hub = nullptr);
  ~TToursTVProxy() override;

  // Set by the window while its tours auto-cycle runs.
  bool AutoCycle = false;
  // Where a resource entry's own icon comes from, and the categories its
  // bookmark tips name (null: none).
  const TEditResources* Editor = nullptr;
  const TProjectCategories* Categories = nullptr;

  void SetTours(const TEnumTours2* tours);
  // The selected tour, or the tour of the selected entry.
  const TEnumTour* GetSelectedTour();
  void SelectTour(const TEnumTour& tour);
  // The entry's place among its tour's entries; -1 without a node.
  int EntryIndex(const TEnumTourSite* site);

  // --- IHistoryProxy: most settings mean nothing for tours
  void SetUserFilterOn(bool) override {}
  bool GetUserFilterOn() override { return false; }
  void SetUserFilter(const std::vector<std::string>&) override {}
  const std::vector<std::string>& GetUserFilter() override;
  void SetViewMode(int32_t) override {}
  int32_t GetViewMode() override { return 0; }
  void SetControl(QWidget*) override {}
  QWidget* GetControl() override { return nullptr; }
  void SetSortMode(int32_t) override {}
  int32_t GetSortMode() override { return 0; }
  void GetSelection(TProxySelection&) override {}
  void SetSelection(const TProxySelection&) override {}
  void AssignSettings(IHistoryProxy*) override {}
  bool HasUser(int32_t) override { return false; }
  int32_t GetSourceKey() override;

  void GoNext() override;
  void GoPrevious() override;
  void GetNextHint(std::string& text) override;
  void GetPreviousHint(std::string& text) override;
  bool OpenSelected(void* param) override;

 protected:
  // Tour events (the main collection).
  void ItemAdded(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void Rebuild() override;
  void ClearView() override;
  bool DeletesFolders() const override { return true; }
  QTreeWidgetItem* FindStep(QTreeWidgetItem* cursor, bool forward) override;

  bool NameFolder(const TProxyRecord&, std::string&, int32_t&, int32_t&) override { return false; }
  int32_t RecordTotal() override { return 0; }
  void AddEvery(const std::function<void()>&) override {}
  std::string UrlOf(const TProxyRecord& record) override;
  std::string HintOf(const TProxyRecord&, bool) override { return {}; }
  std::string ItemTipOf(const TProxyRecord& record) override;
  std::string FolderTipOf(const TNodeFolder& folder) override;
  void RememberSelection(const TProxyRecord&) override {}
  int CompareFolders(const TNodeFolder& a, const TNodeFolder& b) override;
  int CompareItems(const TProxyRecord&, const TProxyRecord&) override { return 0; }

 private:
  // An entry node's record: the tour and the entry, kept while the node lives.
  struct TEntry {
    TTourSiteRef Ref;
    QTreeWidgetItem* Node = nullptr;
  };
  using TItemKey = std::pair<uint8_t, uint32_t>;  // entry kind, item id

  void EntryEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void ItemEvent(int slot, void* sender, int32_t code, intptr_t data);
  void ItemChanged(uint8_t kind, uint32_t itemId);

  TNodeFolder* TourFolder(int32_t tourId);
  TNodeFolder* FindOrAddTourNode(const TEnumTour& tour);
  void AddTourNode(const TEnumTour& tour);
  void RemoveTourNode(const TEnumTour& tour);
  void RefreshTour(const TEnumTour& tour);
  void AddEntryNode(TEnumTour* tour, TEnumTourSite* site);
  void RemoveEntryNode(const TEnumTourSite* site);
  // Unlinks the entry node from the entry list and the item index and deletes it.
  void DropEntry(TEntry& entry);
  void DropTourEntries(TNodeFolder* folder);

  std::string EntryCaption(const TEnumTourSite& site, const void** item) const;
  std::string TourNameOf(const QTreeWidgetItem* tourNode) const;
  QTreeWidgetItem* TourNodeOfSelection();
  QTreeWidgetItem* NextEntryNode();
  QTreeWidgetItem* PreviousEntryNode();
  void OpenFirstEntry(QTreeWidgetItem* tourNode);
  void ReportTourEnd(bool start);
  // The bookmark, resource or snippet an entry names; empty when missing.
  TProxyRecord ItemOfEntry(const TProxyRecord& record) const;
  std::string EntryHint(QTreeWidgetItem* node, const std::string& tour);
  void TourHint(std::string& text, bool next);

  const TEnumTours2* fTours = nullptr;
  std::map<const TEnumTourSite*, std::unique_ptr<TEntry>> fEntries;
  std::map<TItemKey, std::vector<QTreeWidgetItem*>> fItemIndex;
};
