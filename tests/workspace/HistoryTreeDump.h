// Text dumps of the history trees for golden comparisons: one line per
// node in tree order, indented two blanks a level:
//   caption [image/overlay] key=K (folders) +(expanded, with children) *(selected)
// and what the tree adapters' events reported, one line per event.
#pragma once

#include <QTreeWidget>
#include <string>
#include <vector>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "workspace/HistoryProxy.h"
#include "workspace/ItemTree.h"

namespace historytest {

inline void DumpNode(const QTreeWidgetItem* node, int depth, std::string& out) {
  out += std::string(2 * depth, ' ') + node->text(0).toStdString();
  const int image = TItemTree::ImageOf(node), overlay = TItemTree::OverlayOf(node);
  out += " [" + std::to_string(image);
  if (overlay >= 0) out += "/" + std::to_string(overlay);
  out += "]";
  if (const TNodeFolder* folder = TItemTree::RecordOf(node).Folder()) out += " key=" + std::to_string(folder->Key);
  if (node->isExpanded() && node->childCount() > 0) out += " +";
  if (node->isSelected()) out += " *";
  out += "\n";
  for (int i = 0; i < node->childCount(); ++i) DumpNode(node->child(i), depth + 1, out);
}

// The whole tree, or only the root's children.
inline std::string DumpTree(const QTreeWidget& tree, const QTreeWidgetItem* root = nullptr) {
  std::string out;
  if (root) {
    for (int i = 0; i < root->childCount(); ++i) DumpNode(root->child(i), 0, out);
  } else {
    for (int i = 0; i < tree.topLevelItemCount(); ++i) DumpNode(tree.topLevelItem(i), 0, out);
  }
  return out;
}

// What a record shows as in event logs.
inline std::string RecordName(const TProxyRecord& record) {
  if (record.Empty()) return "nil";
  if (const TNodeFolder* folder = record.Folder()) return "folder " + folder->Name;
  if (const TEnumBookmark* b = record.Bookmark()) return "bookmark " + std::to_string(b->Id);
  if (const TEnumUrl* u = record.Url()) return "url " + std::to_string(u->Id);
  if (const TEnumResource* r = record.Resource()) return "resource " + std::to_string(r->Id);
  if (const TEnumSnippet* s = record.Snippet()) return "snippet " + std::to_string(s->Id);
  return "other";
}

}  // namespace historytest
