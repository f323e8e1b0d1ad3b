// The checks the random-event tests and the fuzz target run on a history
// view after every step: each row and node points at a record its
// collection still holds, a tree's folders hold exactly their node's
// children and are never empty, and a tours tree mirrors its tours' entries
// in order. Each answers "" or what is wrong; no test framework, so the
// fuzz target uses them as they are.
#pragma once

#include <QTreeWidget>
#include <set>
#include <string>
#include <vector>

#include "core/records/EnumTours.h"
#include "workspace/HistoryListProxy.h"
#include "workspace/ItemTree.h"
#include "workspace/ToursTVProxy.h"

namespace historycheck {

template <class C>
bool ListHolds(const C& list, const void* rec) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i) == rec) return true;
  return false;
}

// Every row of the list is a record `holds` accepts; with `complete` (no
// open bracket) the view shows as many rows.
template <class Holds>
std::string ListProblem(const THistoryListProxy& proxy, const QListView& view, bool complete, Holds holds) {
  for (const void* row : proxy.Rows())
    if (!holds(row)) return "a row of a record its list does not hold";
  if (complete && view.model() && view.model()->rowCount() != static_cast<int>(proxy.Rows().size()))
    return "the view shows " + std::to_string(view.model()->rowCount()) + " rows of " +
           std::to_string(proxy.Rows().size());
  return {};
}

// The folders of a tree's top level (or a root's children) against the
// adapter's folder objects; their items' records go to `items`.
inline std::string FolderProblem(const QTreeWidget& tree, const QTreeWidgetItem* root, TItemTree& nodes,
                                 const IProxyInfo* owner, std::vector<TProxyRecord>& items) {
  items.clear();
  const int count = root ? root->childCount() : tree.topLevelItemCount();
  if (static_cast<size_t>(count) != nodes.Folders().size()) return "top nodes and folders differ in number";
  for (int i = 0; i < count; ++i) {
    const QTreeWidgetItem* node = root ? root->child(i) : tree.topLevelItem(i);
    const TNodeFolder* folder = TItemTree::RecordOf(node).Folder();
    if (!folder) return "a top node without its folder";
    if (folder->Node != node || folder->ProxyInfo != owner) return "folder " + folder->Name + " names another node";
    if (node->childCount() == 0) return "an empty folder " + folder->Name;
    if (static_cast<size_t>(node->childCount()) != folder->Children.size())
      return "folder " + folder->Name + " and its node differ in children";
    for (int c = 0; c < node->childCount(); ++c) {
      if (folder->Children[c] != node->child(c)) return "folder " + folder->Name + " lists its children out of order";
      const TProxyRecord record = TItemTree::RecordOf(node->child(c));
      if (record.Empty() || record.Folder()) return "an item node without its record in " + folder->Name;
      if (nodes.ItemNode(record.Ptr) != node->child(c)) return "the item index misses a node of " + folder->Name;
      items.push_back(record);
    }
  }
  if (static_cast<size_t>(nodes.ItemCount()) != items.size()) return "the item index holds nodes the tree lacks";
  return {};
}

// The tours tree: one node per tour not marked deleted, each with its
// tour's entries in tour order, every entry a live entry of a live tour.
// `entries` receives the number of entry nodes.
inline std::string TourProblem(const QTreeWidget& tree, const TEnumTours& tours, TToursTVProxy& proxy, int& entries) {
  entries = 0;
  std::set<int32_t> shown, live;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* node = tree.topLevelItem(i);
    const TNodeFolder* folder = TItemTree::RecordOf(node).Folder();
    if (!folder) return "a tour node without its folder";
    shown.insert(folder->Key);
    const TEnumTour* tour = tours.ItemById(folder->Key);
    if (!tour) return "a node of a tour the list does not hold";
    if (static_cast<size_t>(node->childCount()) != tour->Sites.size() || folder->Children.size() != tour->Sites.size())
      return "tour " + tour->Name + " shows another number of entries";
    for (int c = 0; c < node->childCount(); ++c) {
      const TTourSiteRef* ref = TItemTree::RecordOf(node->child(c)).TourSite();
      if (!ref) return "an entry node without its entry";
      if (ref->Tour != tour || ref->Site != tour->Sites[c].get()) return "tour " + tour->Name + " shows another entry";
      if (proxy.EntryIndex(ref->Site) != c) return "the entry list misplaces an entry of " + tour->Name;
      ++entries;
    }
  }
  for (int i = 0; i < tours.Count(); ++i)
    if (!(tours.GetItem(i)->Flags & tfDeleted)) live.insert(tours.GetItem(i)->Id);
  if (shown != live) return "the tour nodes are not the live tours";
  if (proxy.GetCount() != entries) return "the count is not the entry nodes";
  return {};
}

}  // namespace historycheck
