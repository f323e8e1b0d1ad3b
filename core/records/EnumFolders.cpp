/*
 * Streams folder nodes in their two forms and answers questions about the tree. Parent links alone
 * define the tree for these queries: they scan or follow ParentId and do not consult the stored
 * Children lists. Upward walks look up each parent by id, and a missing parent ends them.
 */
#include "core/records/EnumFolders.h"

#include "core/TextCase.h"
#include "core/records/IdListIO.h"
#include "core/records/RecordIO.h"

using namespace recio;

void TEnumFolder::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, Id);
  Put(s, Kind);
  Put(s, Flags);
  Put(s, Name);
  Put(s, ParentId);
  Put(s, OwnerId);
  Put(s, Modified);
}

void TEnumFolder::ReadFromStream(TStream& s, uint16_t version) {
  Get(s, Id);
  Get(s, Kind);
  Get(s, Flags);
  Get(s, Name);
  Get(s, ParentId);
  Get(s, OwnerId);
  ReadSince(s, version, 90, Modified);
}

void TEnumFolder::WriteTableBlob(TStream& s, uint16_t version) const {
  Put(s, Kind);
  Put(s, Flags);
  Put(s, Name);
  Put(s, ParentId);
  Put(s, OwnerId);
  PutIds<uint16_t>(s, Children);
}

// Id and Modified keep their previous values, so the caller must supply them.
void TEnumFolder::ReadTableBlob(TStream& s, uint16_t version) {
  Get(s, Kind);
  Get(s, Flags);
  Get(s, Name);
  Get(s, ParentId);
  Get(s, OwnerId);
  GetIds<uint16_t>(s, Children);
}

TEnumFolder* TEnumFolders::FindChildByName(int32_t parentId, const std::string& name) const {
  // Looks at direct children only; parent 0 searches the top nodes.
  for (const auto& node : fItems)
    if (node->ParentId == parentId && !node->IsDeleted() && SameText(node->Name, name)) return node.get();
  return nullptr;
}

int TEnumFolders::CountChildren(int32_t parentId) const {
  int count = 0;
  for (const auto& node : fItems)
    if (node->ParentId == parentId && !node->IsDeleted()) ++count;
  return count;
}

int TEnumFolders::FolderKind(int32_t nodeId) const {
  const TEnumFolder* node = ItemById(nodeId);
  if (!node) return -1;
  for (size_t steps = 0; steps <= fItems.size(); ++steps) {
    if (node->Kind == fkBriefcase) return fkBriefcase;
    const TEnumFolder* parent = node->ParentId ? ItemById(node->ParentId) : nullptr;
    // Both a top node and a parent that is not in the list end the walk here, keeping the last
    // node's kind. A folder (16) in a project (3) below a top node (0) gives 0; below a briefcase
    // it gives 2.
    if (!parent) break;
    node = parent;
  }
  return node->Kind;
}

bool TEnumFolders::HasRootPath(const TEnumFolder* node) const {
  if (!node) return false;
  // A chain without a loop visits each node at most once, so this bound cannot cut off a valid
  // path.
  for (size_t steps = 0; steps <= fItems.size(); ++steps) {
    if (node->ParentId == 0) return true;
    node = ItemById(node->ParentId);
    if (!node) return false;
  }
  return false;  // the parents form a loop
}

bool TEnumFolders::IsAncestorOf(int32_t a, int32_t b) const {
  // Compared before any lookup, so equal ids give true even when no such node is held.
  if (a == b) return true;
  int32_t id = b;
  for (size_t steps = 0; steps <= fItems.size(); ++steps) {
    const TEnumFolder* node = ItemById(id);
    if (!node) return false;
    id = node->ParentId;
    if (id == 0) return false;
    // The id is matched before its node is fetched, so a itself need not be in the list. With 7
    // under 4 under 1, asking for 1 and 7 steps to 4, then 1, and returns true. Asking for 0 and 7
    // gives false, as the top is no node.
    if (id == a) return true;
  }
  return false;  // the parents form a loop
}
