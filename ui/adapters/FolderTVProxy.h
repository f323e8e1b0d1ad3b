// TFolderTVProxy: the client's folder and project tree in a tree widget.
//
// Each tree item stands for one folder node (its id and state); the adapter
// finds an item by id through its own index. Siblings are ordered by the
// sort mode (0 by kind; 1 projects and folders by name A to Z, placed in the
// kind order where the lowest of their kinds stands; 2 the same Z to A; any
// other mode keeps the order of arrival); changes inside an update bracket
// are sorted once when the bracket ends.
//
// GUI thread only. The tree widget and the folder tree are not owned.
#pragma once

#include <QIcon>
#include <QTreeWidget>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/adapters/FolderAdapterBase.h"

// How a fill of a large tree is cut into turns of the event loop: a tree of
// up to AtOnce folders fills in one call; a larger one places folders until
// BudgetMs have passed, then gives the loop a turn, and shows the nodes
// (sorted, in one insertion) when the last is placed.
struct TFolderFillSlicing {
  int32_t AtOnce = 2000;
  int32_t BudgetMs = 8;
};

class TFolderTVProxy : public TFolderAdapterBase {
 public:
  TFolderTVProxy(QTreeWidget* tree, const TBrowserClient* client);
  ~TFolderTVProxy() override;

  void SetGrayed(bool grayed);
  // The kind-1 top folder shows its own name instead of "Personal Projects".
  void SetShowPersonalName(bool show) { fShowPersonalName = show; }
  void SetSortMode(int32_t mode);
  int32_t SortMode() const { return fSortMode; }

  const TEnumFolder* GetSelected() const;
  int32_t GetSelectedId() const;
  bool IsSelectedEnabled() const;
  // While a sliced fill is under way the choice waits for its end.
  void SelectFolder(int32_t id);
  void Fill() override;
  bool Filling() const { return fFilling; }
  TFolderFillSlicing Slicing;

  QTreeWidgetItem* FindNode(int32_t id) const;
  // The state of the node's item; -1 when it has none.
  int32_t StateOf(int32_t id) const;
  QTreeWidgetItem* UpdateRow(const TEnumFolder& folder, bool forced);

  // Orders two sibling nodes by the sort mode (negative: a first).
  int Compare(const TEnumFolder* a, const TEnumFolder* b) const;
  int CompareKeys(uint8_t kindA, const QString& nameA, uint8_t kindB, const QString& nameB) const;

 protected:
  void PlaceRow(const TEnumFolder& folder, bool forced) override { UpdateRow(folder, forced); }
  void RemoveNode(const TEnumFolder& folder) override;
  void ClearControl() override;
  void ControlUpdateBegins() override;
  void ControlUpdateEnds() override;

 private:
  class TFolderItem;
  QTreeWidgetItem* Place(const TEnumFolder& folder, bool forced, int depth);
  void Unplace(QTreeWidgetItem* item);
  void Attach(QTreeWidgetItem* item, QTreeWidgetItem* parent);
  // Takes the item from its parent (or the top) without deleting it.
  void Detach(QTreeWidgetItem* item);
  static void SortDetached(std::vector<QTreeWidgetItem*>& siblings);
  void FillSlice();
  void StopFill();
  void Refresh(TFolderItem* item, const TEnumFolder& folder, int32_t state);
  const QIcon& NodeIcon(const TEnumFolder& folder);
  const TEnumFolder* FolderOf(const QTreeWidgetItem* item) const;

  QTreeWidget* fTree;
  bool fGrayed = false;
  bool fShowPersonalName = false;
  int32_t fSortMode = 1;
  std::unordered_map<int32_t, QTreeWidgetItem*> fNodes;
  // Node icons by (closed image, open image, overlay): a tree of thousands
  // of folders draws each of its few pictures once, not once a node.
  std::map<std::tuple<int, int, int>, QIcon> fIcons;
  // Nodes placed since the current update bracket began.
  std::unordered_set<int32_t> fPlacedInFill;
  // An update bracket that began on an empty tree builds its top nodes
  // here, off the view, and shows them sorted when it ends.
  bool fBuildingDetached = false;
  std::vector<QTreeWidgetItem*> fDetachedTop;
  // A sliced fill: the ids it still has to place (by id, so folders that
  // come or go meanwhile neither shift nor lose a place), and the folder to
  // select once it ends.
  bool fFilling = false;
  std::vector<int32_t> fFillIds;
  size_t fFillNext = 0;
  int32_t fSelectAfterFill = 0;
};
