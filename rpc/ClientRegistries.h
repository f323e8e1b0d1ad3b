// The client's per-project registries: one per kind of per-project data.
// Windows that show the same project share one object: the first Acquire
// creates it (and starts its download), later ones count a reference, and
// the last Release frees it, except project records and category lists,
// which stay for the rest of the connection (acquired again, they come back
// at once, without a new fetch). Clear frees everything (on detach).
//
// A registry is a TClientRegistry<Obj, Key> with a factory that creates and
// starts an object for a key; the concrete registries below give the
// factories. TClientProjectReplicas<R> and TClientKeptReplicas<R> make a
// registry of any replica class R with R(const TReplicaContext&), HookId and
// SetProject(projectId, cacheFileName) (or SetProject(projectId) for the
// kept kind), so that each kind is one line where the client declares it.
//
// GUI thread only; no locks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/records/EnumProject.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicatedCollection.h"

// Names a project's cache file of a kind (TBrowserClient::GetCacheFileName).
using TCacheNamer = std::function<std::string(int32_t projectId, const std::string& kind)>;

template <class Obj, class Key = int32_t>
class TClientRegistry {
 public:
  // Creates the object for a new key and starts it.
  using TFactory = std::function<std::unique_ptr<Obj>(const Key& key)>;

  TClientRegistry(TFactory factory, bool ascending, bool keepAtZero)
      : fFactory(std::move(factory)), fAscending(ascending), fKeep(keepAtZero) {}
  virtual ~TClientRegistry() { Clear(); }
  TClientRegistry(const TClientRegistry&) = delete;
  TClientRegistry& operator=(const TClientRegistry&) = delete;

  // The object of the key, created when there is none; true when it existed.
  bool Acquire(const Key& key, Obj*& object) {
    size_t at;
    if (Search(key, at)) {
      ++fEntries[at].References;
      object = fEntries[at].Object.get();
      return true;
    }
    if (fEntries.size() == fEntries.capacity()) fEntries.reserve(fEntries.size() + 16);
    fEntries.insert(fEntries.begin() + static_cast<std::ptrdiff_t>(at), TEntry{key, nullptr, 1});
    std::unique_ptr<Obj> created = fFactory(key);
    // The factory may have run code that changed the array: look again.
    Search(key, at);
    fEntries[at].Object = std::move(created);
    object = fEntries[at].Object.get();
    return false;
  }
  // Drops one reference; always true, the reference cleared. An object the
  // registry does not hold only clears the reference.
  bool Release(Obj*& object) {
    Obj* target = object;
    object = nullptr;
    if (!target) return true;
    for (size_t i = 0; i < fEntries.size(); ++i) {
      if (fEntries[i].Object.get() != target) continue;
      if (fEntries[i].References > 0) --fEntries[i].References;
      if (fEntries[i].References == 0 && !fKeep) {
        std::unique_ptr<Obj> gone = std::move(fEntries[i].Object);
        fEntries.erase(fEntries.begin() + static_cast<std::ptrdiff_t>(i));
        gone.reset();  // its destructor cancels the download and closes the cache
      }
      break;
    }
    return true;
  }
  // Frees every object, in array order.
  void Clear() {
    std::vector<TEntry> entries = std::move(fEntries);
    fEntries.clear();
    for (TEntry& e : entries) e.Object.reset();
  }

  int Count() const { return static_cast<int>(fEntries.size()); }
  // The object of the key without touching its count; null when none.
  Obj* Peek(const Key& key) const {
    size_t at;
    return Search(key, at) ? fEntries[at].Object.get() : nullptr;
  }
  int References(const Key& key) const {
    size_t at;
    return Search(key, at) ? fEntries[at].References : 0;
  }
  // The key of an object the registry holds.
  bool KeyOf(const Obj* object, Key& key) const {
    for (const TEntry& e : fEntries)
      if (e.Object.get() == object) {
        key = e.K;
        return true;
      }
    return false;
  }

 protected:
  struct TEntry {
    Key K;
    std::unique_ptr<Obj> Object;
    int32_t References = 0;
  };
  // Binary search; `at` is the position or the insertion point.
  bool Search(const Key& key, size_t& at) const {
    size_t lo = 0, hi = fEntries.size();
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      const Key& k = fEntries[mid].K;
      bool before = fAscending ? k < key : key < k;
      if (before) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    at = lo;
    return lo < fEntries.size() && !(fEntries[lo].K < key) && !(key < fEntries[lo].K);
  }

  std::vector<TEntry> fEntries;

 private:
  TFactory fFactory;
  bool fAscending;
  bool fKeep;
};

// A registry of replicas keyed by project id (descending), freed at the last
// release, each with its cache file of `kind` ("" = none).
template <class R>
class TClientProjectReplicas : public TClientRegistry<R, int32_t> {
 public:
  TClientProjectReplicas(TReplicaContext context, TCacheNamer namer, std::string kind, int32_t hookId)
      : TClientRegistry<R, int32_t>(
            [context, namer, kind, hookId](const int32_t& projectId) {
              auto replica = std::make_unique<R>(context);
              replica->HookId = hookId;
              replica->SetProject(projectId, kind.empty() || !namer ? std::string() : namer(projectId, kind));
              return replica;
            },
            false, false) {}
};

// A registry of per-project lists that stay (and stay current) after the
// last release: R(const TReplicaContext&), HookId, SetProject(projectId).
template <class R>
class TClientKeptReplicas : public TClientRegistry<R, int32_t> {
 public:
  TClientKeptReplicas(TReplicaContext context, int32_t hookId)
      : TClientRegistry<R, int32_t>(
            [context, hookId](const int32_t& projectId) {
              auto replica = std::make_unique<R>(context);
              replica->HookId = hookId;
              replica->SetProject(projectId);
              return replica;
            },
            false, true) {}
};

// Bookmark replicas, cache kind "bmark", hook id 148.
class TClientBookmarks : public TClientProjectReplicas<TEnumBookmarks2> {
 public:
  TClientBookmarks(TReplicaContext context, TCacheNamer namer)
      : TClientProjectReplicas(std::move(context), std::move(namer), "bmark", hidBookmarks) {}
};

// Project records, ascending by id, kept at the last release; fetched with
// ProjectEnum under a request id of their own, answered on channel 1, which
// the registry follows for its whole life.
class TClientProjects : public TClientRegistry<TEnumProject, int32_t> {
 public:
  explicit TClientProjects(TReplicaContext context, int32_t hookId = hidProjects);
  ~TClientProjects() override;

  const int32_t HookId;
  TReplicaContext Context;

  // The cached record without touching its count; `index` its position.
  bool Find(int32_t projectId, int& index) const;
  TEnumProject* FindProject(int32_t projectId) const { return Peek(projectId); }
  // The request id a record's fetch went out with (0 when unknown).
  uint32_t HandleOf(const TEnumProject* project) const;

  // Hub handler of channel 1.
  void ServerEvent(void* sender, int32_t code, intptr_t data, const std::string& s);

 private:
  THooks* Hub() const { return ServerMessageHubOf(Context); }
  void Subscribe();
  void Unsubscribe();
  std::unique_ptr<TEnumProject> Fetch(int32_t projectId);
  TEnumProject* ByHandle(intptr_t data) const;
  void ProjectAnswer(TEnumProject& project, const std::string& s);
  void ProjectFlags(const std::string& s);
  void ProjectUsage(const std::string& s);
  void AnnounceKeywords(const TEnumProject& project);

  std::map<uint32_t, int32_t> fHandles;  // request id -> project id
  THooks* fSubscribed = nullptr;
  bool fSubscribedIsMain = false;
};

// The keyword announcement's code: the projects hook with the high byte 0x86.
constexpr int32_t kProjectKeywordsCode = 0x8600 | hidProjects;

// The registries of the further replicas, where their classes exist.
#if __has_include("rpc/ReplicasCached.h") && __has_include("rpc/ReplicasProject.h")
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasProject.h"
#define CV_HAVE_CLIENT_REPLICA_KINDS 1

// Snippet replicas keyed on (project id, flags), descending: flag 1 the
// deleted list, flag 2 no cache file; cache kind "snip", hook id 132.
class TClientSnippets : public TClientRegistry<TEnumSnippets2, std::pair<int32_t, int32_t>> {
 public:
  TClientSnippets(TReplicaContext context, TCacheNamer namer)
      : TClientRegistry(
            [context, namer](const std::pair<int32_t, int32_t>& key) {
              auto replica = std::make_unique<TEnumSnippets2>(context, key.second);
              replica->HookId = hidSnippets;
              replica->Flags = key.second;
              replica->SetProject(key.first, (key.second & 2) || !namer ? std::string() : namer(key.first, "snip"));
              return replica;
            },
            false, false) {}
  bool Acquire(int32_t projectId, int32_t flags, TEnumSnippets2*& object) {
    return TClientRegistry::Acquire({projectId, flags}, object);
  }
};

class TClientResources : public TClientProjectReplicas<TEnumResources2> {
 public:
  TClientResources(TReplicaContext context, TCacheNamer namer)
      : TClientProjectReplicas(std::move(context), std::move(namer), "res", hidResources) {}
};
class TClientURLs : public TClientProjectReplicas<TEnumURLS2> {
 public:
  TClientURLs(TReplicaContext context, TCacheNamer namer)
      : TClientProjectReplicas(std::move(context), std::move(namer), "navhist", hidURLs) {}
};
class TClientChats : public TClientProjectReplicas<TUserCommandChats2> {
 public:
  TClientChats(TReplicaContext context, TCacheNamer namer)
      : TClientProjectReplicas(std::move(context), std::move(namer), "chat", hidChats) {}
};
class TClientForumPosts : public TClientProjectReplicas<TForumPosts2> {
 public:
  TClientForumPosts(TReplicaContext context, TCacheNamer namer)
      : TClientProjectReplicas(std::move(context), std::move(namer), "forum", hidForumPosts) {}
};
// Category lists stay, and stay current, after the last release.
class TClientCategories : public TClientKeptReplicas<TProjectCategories2> {
 public:
  explicit TClientCategories(TReplicaContext context) : TClientKeptReplicas(std::move(context), hidCategories) {}
};
#endif
