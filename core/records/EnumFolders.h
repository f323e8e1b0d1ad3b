// The tree of folders and projects: TEnumFolder nodes (record type 13) in
// TEnumFolders (list type 52), ascending by id (client hook id 142). A
// project's node id is its project id.
//
// The record form has no children; the table-blob form has the children (u16
// count, int32 ids) but no Id and no Modified. Children stay sorted ascending
// and distinct (AddChild, RemoveChild); a stored list keeps its stored order.
//
// Walks towards the top stop after as many steps as there are nodes, so a
// damaged tree whose parents form a loop cannot hang a caller.
#pragma once

#include <cstdint>
#include <string>

#include "core/records/GrowArray.h"
#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

// Node kinds the server creates.
enum TFolderKind : uint8_t {
  fkTop0 = 0,
  fkTop1 = 1,
  fkBriefcase = 2,
  fkProject = 3,
  fkUserHome = 5,
  fkSearchResults = 6,
  fkScrapbook = 7,
  fkPersonal = 8,
  fkCommunity = 9,
  fkFolder = 16,
};

// The folder kinds that are projects.
inline bool IsProjectKind(uint8_t kind) {
  return kind == fkProject || kind == fkSearchResults || kind == fkScrapbook || kind == fkCommunity;
}

constexpr uint8_t ffDeleted = 0x02;

class TEnumFolder {
 public:
  static constexpr uint16_t Tag = rtFolder;

  int32_t Id = 0;
  uint8_t Kind = 0;
  uint8_t Flags = 0;  // ffDeleted; other bits as the server sets them
  std::string Name;
  int32_t ParentId = 0;  // 0 = top
  int32_t OwnerId = 0;   // 0 = shared
  double Modified = 0;   // from 90
  TSortedIds<int32_t> Children;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version);
  void Assign(const TEnumFolder& source) { *this = source; }

  bool AddChild(int32_t id) { return Children.Add(id); }        // false when present
  bool RemoveChild(int32_t id) { return Children.Remove(id); }  // false when absent
  bool IsDeleted() const { return (Flags & ffDeleted) != 0; }

  friend bool operator==(const TEnumFolder&, const TEnumFolder&) = default;
};

class TEnumFolders : public TRecordCollection<TEnumFolder> {
 public:
  static constexpr uint16_t Tag = rtFolders;
  TEnumFolders() : TRecordCollection(rtFolders, rtFolder) { fTexts.Clear = "clear"; }

  // The first node of this parent, not flagged deleted, with this name
  // (without regard to case).
  TEnumFolder* FindChildByName(int32_t parentId, const std::string& name) const;
  int CountChildren(int32_t parentId) const;  // not flagged deleted
  // The kind of the first briefcase met walking up from the node, else the
  // kind of the last node reached; -1 for an unknown node.
  int FolderKind(int32_t nodeId) const;
  // Every ancestor is held, up to a node whose parent is 0.
  bool HasRootPath(const TEnumFolder* node) const;
  // a equals b or is one of b's ancestors.
  bool IsAncestorOf(int32_t a, int32_t b) const;

 protected:
  void WriteListHead(TStream& s, uint16_t version) const override {}
  void ReadListHead(TStream& s, uint16_t version) override {}
};
