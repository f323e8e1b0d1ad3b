// The categories into which a project's bookmarks, snippets and resources
// are sorted: TProjectCategoryRec entries (record type 60 when written alone)
// in TProjectCategories (record type 34), in insertion order (client hook id
// 146).
//
// Category 0 holds the unbookmarked navigation entries and category 1 is the
// default; neither is ever deleted. NextId is the highest id handed out; Clear
// leaves it. Events differ from the common ones: add and update carry the
// entry, delete carries the category id itself, a rename that changes more
// than letter case also fires 0x8000 (ccCategoryNameChanged).
//
// Stream (payload of type 34): u32 count, the entries (type 60), u32 NextId.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

struct TProjectCategoryRec {
  static constexpr uint16_t Tag = rtProjectCategory;

  uint16_t Id = 0;
  std::string Name;
  uint32_t SnippetCount = 0;   // from 73
  uint32_t ResourceCount = 0;  // from 73
  uint32_t BookmarkCount = 0;  // from 73

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);  // zeroes the entry first
  void Assign(const TProjectCategoryRec& source) { *this = source; }
  friend bool operator==(const TProjectCategoryRec&, const TProjectCategoryRec&) = default;
};

// An entry as a versioned record (type 60, version 120) in a string, and back.
std::string CategoryToStr(const TProjectCategoryRec& entry);
bool StrToCategory(const std::string& bytes, TProjectCategoryRec& entry);

struct TCategoryById {
  using Key = int32_t;
  static constexpr bool Sorted = false;
  static Key KeyOf(const TProjectCategoryRec& rec) { return rec.Id; }
  static int Compare(const TProjectCategoryRec& rec, Key key) { return CompareValues<int32_t>(rec.Id, key); }
  static bool Valid(const TProjectCategoryRec&) { return true; }  // category 0 is a real one
};

// Kinds counted per category.
enum TCategoryItemKind { ckResource = 0, ckSnippet = 1, ckBookmark = 2 };

class TProjectCategories : public TRecordCollection<TProjectCategoryRec, TCategoryById> {
 public:
  static constexpr uint16_t Tag = rtProjectCategories;
  static constexpr const char* kUnbookmarkedName = "Unbookmarked navigation list";
  static constexpr const char* kUnknownName = "Unknown";

  int32_t NextId = 0;

  TProjectCategories() : TRecordCollection(rtProjectCategories, rtProjectCategory) {}

  // Replace the entries (no clear events), then loaded.
  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TProjectCategories& source);
  // Begin update, u32 count, each entry merged, end update.
  void MergeFromStream(TStream& s, uint16_t version);

  int CountCustom() const;  // entries whose id is above 1
  // The first entry with the trimmed name, without regard to case; null for
  // a name that is empty once trimmed.
  TProjectCategoryRec* FindByName(const std::string& name) const;
  // The entry with this name (false), or a new entry NextId + 1 (add, true);
  // -1 and false for an empty name.
  bool FindOrAdd(const std::string& name, int32_t& id);
  // Adds {id, name} when neither the id nor the name is taken and the name is
  // not empty; raises NextId to the id.
  bool AddWithId(const std::string& name, int32_t id);
  // Copies the entry in: add for an unknown id; pre-update, name-changed
  // (when the name changed beyond letter case) and update for a known one.
  TProjectCategoryRec* Merge(const TProjectCategoryRec& entry);
  TProjectCategoryRec* Rename(int32_t id, const std::string& name);
  // Category 0 is kept; the delete event carries the id.
  bool DeleteId(int32_t id);
  void DeleteIds(std::span<const int32_t> ids);
  // Entry 0 for id 0; the entry with the id; else entry 1 (null when none).
  TProjectCategoryRec* ItemOrDefault(int32_t id) const;
  std::string NameOf(int32_t id) const;
  uint32_t ItemCount(int kind, int32_t id) const;

  friend bool operator==(const TProjectCategories& a, const TProjectCategories& b);

 protected:
  void ResetCounters() override {}
  void WriteListHead(TStream& s, uint16_t version) const override {}
  void ReadListHead(TStream& s, uint16_t version) override {}
  void WriteListTail(TStream& s, uint16_t version) const override;
  void ReadListTail(TStream& s, uint16_t version) override;
};
