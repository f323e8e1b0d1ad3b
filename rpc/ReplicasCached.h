// The client's live copies that keep a cache table (rpc/ReplicatedCollection.h):
//
// | Class             | Channel | Hook id (deleted log) | Header | Slice      | Bound by            |
// |-------------------|---------|-----------------------|--------|------------|---------------------|
// | `TEnumFolders2`   | 40      | 142                   | 264    | 400 / 1 s  | SetActive           |
// | `TEnumURLS2`      | 6       | 145                   | 261    | 400 / 1 s  | SetProject          |
// | `TEnumResources2` | 3       | 147 (152)             | 262    | 200 / 2 s  | SetProject          |
// | `TEnumSnippets2`  | 26      | 132 (153)             | 263    | 200 / 2 s  | SetProject          |
// | `TForumPosts2`    | 56      | 220 (221)             | 265    | 400 / 1 s  | SetProject          |
//
// Stopping: SetActive(false) for the folder tree, SetProject(0, "") for the
// others; both cancel the request, write the cache header and close the
// cache, and empty the list.
//
// Each departs from the bookmark model in its own messages (see each class);
// the id-window message that starts the cache load is 0x8200 for folders,
// resources and snippets and 0x8100 for navigation and forum posts.
#pragma once

#include <cstdint>
#include <string>

#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "core/records/ForumPosts.h"
#include "rpc/ReplicatedCollection.h"
#include "rpc/ReplicasCommon.h"

// ---- folder and project tree ------------------------------------------------

class TEnumFolders2 : public TReplicatedCollection<TEnumFolders> {
 public:
  explicit TEnumFolders2(TReplicaContext context = {});
  ~TEnumFolders2() override { Unbind(); }
  static TReplicaOptions DefaultOptions();

  // Stops a running download and empties the tree; then, when active, starts
  // a new one (a running replica is restarted) with this cache table file.
  void SetActive(bool active, const std::string& cacheFileName = {});
  bool Active() const { return ProjectId != 0; }

  // The user of the first home folder (kind 5) met walking up from the node; 0 when none.
  int32_t GetHomeUserId(int32_t nodeId) const;
  // "parent\...\name" up to the top or the first parent not held; "<Unknown>" for a missing node.
  std::string GetPath(int32_t nodeId) const;
  std::string GetName(int32_t nodeId) const;

 protected:
  void SendEnum() override;
  double ModifiedOf(const TEnumFolder& rec) const override { return rec.Modified; }
  void OtherMessage(int32_t code, const std::string& s) override;
};

// ---- navigation history -----------------------------------------------------

// Records are kept by id; an incoming entry always replaces the held one. A
// pushed single entry (0x0000 add, 0x0100 update) is taken only when the
// message value is the request id and, for an add, equals the number of
// entries held, for an update, lies below it.
class TEnumURLS2 : public TReplicatedCollection<TEnumURLs> {
 public:
  explicit TEnumURLS2(TReplicaContext context = {});
  ~TEnumURLS2() override;
  static TReplicaOptions DefaultOptions();

  void SetProject(int32_t projectId, const std::string& cacheFileName) override;
  void SingleEntry(void* sender, int32_t code, intptr_t data, const std::string& text);

 protected:
  void SendEnum() override;
  // Always "newer" than the held copy: the incoming entry wins.
  double ModifiedOf(const TEnumUrl& rec) const override;
  bool DecodeItem(const std::string&, TEnumUrl&) override { return false; }  // SingleEntry takes them
  bool DecodeCacheRow(const std::string& blob, TEnumUrl& rec) override;
  void WriteCacheHeader(TStream& s) const override;
  void ReadCacheHeader(TStream& s) override;
  void OtherMessage(int32_t code, const std::string& s) override;
  // The chunk's maximum count follows its entries.
  void ReadListHead(TStream& s, uint16_t version) override;
  TItemRead ReadListItem(TStream& s, uint16_t version, TEnumUrl& rec) override;

 private:
  uint32_t fChunkLeft = 0;
  uint16_t fChunkVersion = 0;
  THooks* fSingleHub = nullptr;
};

// ---- resources ----------------------------------------------------------------

// Resources are listed by (id, revision); the replica finds a record by its
// id and the revision it carries, deletions by id take the first revision.
class TResourceReplicaList : public TEnumResources {
 public:
  TEnumResource* Find(int32_t id, int& index) const;

 protected:
  mutable int32_t fPendingRevision = 0;  // revision of the record about to be merged
};

class TEnumResources2 : public TReplicatedCollection<TResourceReplicaList> {
 public:
  explicit TEnumResources2(TReplicaContext context = {}, bool deletedList = false);
  ~TEnumResources2() override { Unbind(); }
  static TReplicaOptions DefaultOptions();

 protected:
  void SendEnum() override;
  double ModifiedOf(const TEnumResource& rec) const override { return rec.Modified; }
  bool DecodeItem(const std::string& text, TEnumResource& rec) override;
  bool DecodeCacheRow(const std::string& blob, TEnumResource& rec) override;
  TItemRead ReadListItem(TStream& s, uint16_t version, TEnumResource& rec) override;
  int FindSameRecord(const TEnumResource&) const override;
  void OtherMessage(int32_t code, const std::string& s) override;
  // 0x0F00 with "EnumEnd" and the project id.
  void FireComplete() override;
};

// ---- snippets -----------------------------------------------------------------

class TSnippetReplicaList : public TEnumSnippets {
 public:
  // The model's search, which also prepares the update event's text: the
  // held snippet's category (4 bytes) when the incoming one differs.
  TEnumSnippet* Find(int32_t id, int& index) const;

 protected:
  mutable bool fPending = false;
  mutable int32_t fPendingCategory = 0;
};

// Flags of the request: 1 the deleted list, 2 no cache file.
constexpr int32_t kSnippetsDeleted = 1;
constexpr int32_t kSnippetsNoCache = 2;

class TEnumSnippets2 : public TReplicatedCollection<TSnippetReplicaList> {
 public:
  explicit TEnumSnippets2(TReplicaContext context = {}, int32_t flags = 0);
  ~TEnumSnippets2() override { Unbind(); }
  static TReplicaOptions DefaultOptions();

  int32_t Flags = 0;
  // A cache file is not used with flag 2.
  void SetProject(int32_t projectId, const std::string& cacheFileName) override;

 protected:
  void SendEnum() override;
  double ModifiedOf(const TEnumSnippet& rec) const override { return rec.Modified; }
  bool DecodeItem(const std::string& text, TEnumSnippet& rec) override;
  bool DecodeCacheRow(const std::string& blob, TEnumSnippet& rec) override;
  TItemRead ReadListItem(TStream& s, uint16_t version, TEnumSnippet& rec) override;
  int FindSameRecord(const TEnumSnippet&) const override;
  void OtherMessage(int32_t code, const std::string& s) override;
};

// ---- forum posts --------------------------------------------------------------

class TForumPosts2 : public TReplicatedCollection<TForumPosts> {
 public:
  explicit TForumPosts2(TReplicaContext context = {}, bool deletedList = false);
  ~TForumPosts2() override { Unbind(); }
  static TReplicaOptions DefaultOptions();

 protected:
  // Not sent to a server whose second version number is below 23.
  void SendEnum() override;
  double ModifiedOf(const TForumPost& rec) const override { return rec.Modified; }
  void OtherMessage(int32_t code, const std::string& s) override;
};

// The first entry of a bulk message that carries {u8 state, i32 user, f64
// time, i32 n, n ids} (deletion marks) or {i32 category, i32 user, f64 time,
// i32 n, n ids} (category changes): false when the count is negative or the
// bytes cannot hold it.
struct TMarkMessage {
  uint8_t State = 0;
  int32_t Category = 0;
  int32_t User = 0;
  double Time = 0;
  std::vector<int32_t> Ids;
};
bool ReadMarkMessage(const std::string& text, bool category, TMarkMessage& out);
