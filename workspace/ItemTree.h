// TItemTree: the folder and item nodes one tree adapter keeps in a tree
// widget, either filling the whole tree (own-tree mode) or only the
// children of a root node that a host gives (root-node mode).
//
// Invariants:
//   - every node says what it carries (RecordOf): a folder node carries its
//     TNodeFolder, an item node its record with the record's kind; the root
//     carries the adapter's own TNodeFolder;
//   - folder nodes are the adapter's top level (the root's children, or the
//     tree's top-level items), kept in folder order: Folders() and the nodes
//     are in the same order, positions found with BinarySearch. A tree that
//     shows its folders in order of arrival (AppendFolder) keeps Folders()
//     in folder order all the same and never asks for a sorted place;
//   - a folder's Children are exactly its node's children, in display
//     order; an item's place is found with BinarySearch under ItemOrder, so
//     a new item goes before the items it equals;
//   - a folder exists only while it has children, unless the adapter keeps
//     it (RegroupFolder decides);
//   - the tree core raises no adapter event; it moves the tree's selection
//     only while Quiet() is set, so the adapter can ignore those changes.
//
// GUI thread only. The tree widget and the root node are not owned.
#pragma once

#include <QString>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "workspace/HistoryProxy.h"

class TItemTree {
 public:
  // Negative when folder a sorts before folder b.
  using TFolderOrder = std::function<int(const TNodeFolder& a, const TNodeFolder& b)>;
  // Negative when the existing item sorts before the one being placed (the
  // placed one goes after it).
  using TItemOrder = std::function<int(const TProxyRecord& existing, const TProxyRecord& placed)>;

  // What a node carries: its record's kind and address (RecordOf).
  static constexpr int kKindRole = Qt::UserRole;
  static constexpr int kPointerRole = Qt::UserRole + 1;
  // The image numbers a node shows (the dumps read them too).
  static constexpr int kImageRole = Qt::UserRole + 2;
  static constexpr int kOverlayRole = Qt::UserRole + 3;
  static constexpr int kClosedFolderImage = 0;
  static constexpr int kOpenFolderImage = 1;

  TItemTree(QTreeWidget* tree, QTreeWidgetItem* root, IProxyInfo* owner);
  ~TItemTree();
  TItemTree(const TItemTree&) = delete;
  TItemTree& operator=(const TItemTree&) = delete;

  QTreeWidget* Tree() const { return fTree; }
  QTreeWidgetItem* Root() const { return fRoot; }
  bool OwnsTree() const { return fRoot == nullptr; }

  // The window's folder for a record: false (or a blank name) for none.
  using TFolderNamer =
      std::function<bool(const TProxyRecord& record, std::string& name, int32_t& builtIn, int32_t& key)>;

  TFolderOrder FolderOrder;
  TItemOrder ItemOrder;
  TFolderNamer NameFolder;

  // --- node data
  static TProxyRecord RecordOf(const QTreeWidgetItem* node);
  static TNodeFolder* FolderOf(const QTreeWidgetItem* node);
  // The folder an item node sits in (null for folders and foreign nodes).
  static TNodeFolder* FolderOfItem(const QTreeWidgetItem* node) { return node ? FolderOf(node->parent()) : nullptr; }
  // The image a node shows and its state overlay (-1: none).
  static int ImageOf(const QTreeWidgetItem* node);
  static int OverlayOf(const QTreeWidgetItem* node);
  void SetImage(QTreeWidgetItem* node, int image, int overlay = -1) const;
  // A node caption: the text cut to 255 characters (never inside a UTF-8 letter).
  static QString Caption(const std::string& text);

  // --- folders
  const std::vector<TNodeFolder*>& Folders() const { return fFolders; }
  // The folder equal to {name, key, builtIn} under FolderOrder, creating
  // it at its place when there is none.
  TNodeFolder* FindOrAddFolder(const std::string& name, int32_t key, int32_t builtIn);
  // A new folder node after the adapter's last one, entered into Folders()
  // at its place in folder order.
  TNodeFolder* AppendFolder(const std::string& name, int32_t key, int32_t builtIn);
  // The folder equal to the probe in folder order; null when none.
  TNodeFolder* FindFolder(const TNodeFolder& probe) const;
  // The first folder with the key.
  TNodeFolder* FolderByKey(int32_t key) const;
  // New caption and Name, and the folder moved to its new place.
  void RenameFolder(TNodeFolder* folder, const std::string& name);
  // The folder with the key takes the name when its caption differs (a
  // renamed category), moving to its new place.
  void RenameKeyedFolder(int32_t key, const std::string& name);
  // The folder and its node go; its items must have left it.
  void DeleteFolder(TNodeFolder* folder);

  // The record's folder as NameFolder names it, created at its place when
  // missing; null when none is named.
  TNodeFolder* FolderFor(const TProxyRecord& record);
  // The folder's items go to the folder now named for its first item; the
  // folder goes when they moved or when it was empty. A namer that names no
  // folder moves nothing and keeps the folder.
  void Regroup(TNodeFolder* folder);

  // --- items
  QTreeWidgetItem* ItemNode(const void* record) const;
  int ItemCount() const { return static_cast<int>(fItems.size()); }
  // A new item node at its place in the folder.
  QTreeWidgetItem* InsertItem(TNodeFolder* folder, const TProxyRecord& record, const QString& caption);
  // A new item node as the folder's last child.
  QTreeWidgetItem* AppendItem(TNodeFolder* folder, const TProxyRecord& record, const QString& caption);
  // An item node not yet in the tree, whose looks cost no signal yet;
  // AppendNodes puts such nodes after the folder's last child in one call
  // (a long list in order: one insertion, not one per node).
  QTreeWidgetItem* NewItemNode(const TProxyRecord& record, const QString& caption) const;
  void AppendNodes(TNodeFolder* folder, const QList<QTreeWidgetItem*>& nodes);
  // The node moves within its folder to the index (clamped to the folder).
  void PlaceItemAt(QTreeWidgetItem* node, int index);
  // The node moves, keeping its selection, to its place in the target.
  void MoveItem(QTreeWidgetItem* node, TNodeFolder* target);
  // Takes the node out of its folder and the index and deletes it; returns
  // the folder it sat in (possibly empty now). A selected node leaves no
  // selection behind.
  TNodeFolder* DeleteItem(QTreeWidgetItem* node);
  // Deletes the record's node (if any) and regroups a folder it emptied.
  void RemoveRecord(const void* record);

  // Every folder object freed and every node of the adapter taken out of
  // the tree; the nodes are deleted a share on each spare turn of the event
  // loop (freeing tens of thousands at once would stand it still).
  void Clear();
  // Room for `records` nodes in the index, made at once: growing it while
  // a long list is added would rehash it all in one step.
  void Reserve(size_t records) { fItems.reserve(records); }

  // --- expansion kept across rebuilds
  std::vector<int32_t> ExpandedKeys() const;
  void ExpandKeys(const std::vector<int32_t>& keys);
  void SetExpanded(QTreeWidgetItem* node, bool expanded);
  // Own-tree mode: a folder shows the open image while expanded.
  void ShowExpansion(QTreeWidgetItem* node);

  // --- the adapter's nodes in tree order (folders and items alike)
  QTreeWidgetItem* FirstNode() const;
  QTreeWidgetItem* LastNode() const;
  QTreeWidgetItem* NextNode(const QTreeWidgetItem* node) const;      // null after the last
  QTreeWidgetItem* PreviousNode(const QTreeWidgetItem* node) const;  // null before the first
  bool IsMine(const QTreeWidgetItem* node) const;

  // --- selection
  QTreeWidgetItem* Selected() const;
  // Selects quietly (null clears the selection).
  void Select(QTreeWidgetItem* node);
  bool Quiet() const { return fQuiet > 0; }

  // Nested update brackets of the widget.
  void BeginUpdate();
  void EndUpdate();

 private:
  int FolderPlace(const TNodeFolder& probe, bool& found) const;
  int ItemPlace(const TNodeFolder& folder, const TProxyRecord& record) const;
  void PlaceFolderNode(TNodeFolder* folder, int place);
  void SetRecord(QTreeWidgetItem* node, const TProxyRecord& record) const;
  int TopCount() const;
  QTreeWidgetItem* TopAt(int index) const;

  QTreeWidget* fTree;
  QTreeWidgetItem* fRoot;
  IProxyInfo* fOwner;
  TNodeFolder* fRootFolder = nullptr;
  std::vector<TNodeFolder*> fFolders;  // owned
  std::unordered_map<const void*, QTreeWidgetItem*> fItems;
  int fQuiet = 0;
  int fUpdates = 0;
};
