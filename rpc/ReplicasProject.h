// The client's live copies of per-project lists that keep no cache table:
// categories (`TProjectCategories2`, channel 41, hook id 146), tours
// (`TEnumTours2`, channel 45, hook id 186, 188 in the deleted-items log),
// the project chat (`TUserCommandChats2`, channel 50, hook id 208, with a
// whole-file cache "chat") and the blocked URLs (`TBannedURLs2`, channel 17,
// hook id 173, 154 in the deleted-items log, with a whole-file cache "bu").
//
// Each is bound with SetProject(projectId[, cacheFileName]) and stopped with
// SetProject(0[, ""]); binding to the current project does nothing. Binding
// stops the running request first (cancel, unsubscribe, drop the transfer
// entry, write and close a cache) and clears the list.
//
// The whole-file caches are only ever shown after the server has accepted
// the enumeration: they are read when the server's id-window message
// arrives, never at binding. A cache file that cannot be read is deleted and
// the list is downloaded in full.
#pragma once

#include <cstdint>
#include <string>

#include "core/Guid.h"
#include "core/records/BannedUrls.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/ProjectCategories.h"
#include "core/records/UserCommandChats.h"
#include "rpc/ReplicasCommon.h"


class TProjectCategories2 : public TProjectCategories {
 public:
  explicit TProjectCategories2(const TReplicaContext& env);
  ~TProjectCategories2() override;

  void SetProject(int32_t projectId);
  int32_t ProjectId() const { return fProjectId; }
  uint32_t RequestId() const { return fLink.RequestId(); }
  void ServerEvent(void* sender, int32_t code, intptr_t data, const std::string& text);

 private:
  TReplicaLink fLink;
  int32_t fProjectId = 0;
};

class TEnumTours2 : public TEnumTours {
 public:
  // deletedList: mirror the project's deleted tours (the deleted-items log).
  explicit TEnumTours2(const TReplicaContext& env, bool deletedList = false);
  ~TEnumTours2() override;

  void SetProject(int32_t projectId);
  int32_t ProjectId() const { return fProjectId; }
  uint32_t RequestId() const { return fLink.RequestId(); }
  bool DeletedList() const { return fDeletedList; }
  void ServerEvent(void* sender, int32_t code, intptr_t data, const std::string& text);

  // The current project's lists the tour entries point into (set by the
  // main window's project switch with the lists it holds; null: none held).
  const TEnumBookmarks* Bookmarks = nullptr;
  const TEnumResources* Resources = nullptr;
  const TEnumSnippets* Snippets = nullptr;
  // The record a tour entry refers to (kind 1 bookmark, 2 resource, 3
  // snippet) and its caption (a bookmark's description or else its URL, a
  // resource's description or else its file name, a snippet's caption);
  // null and "" for other kinds or a missing record.
  const void* GetSiteItem(const TEnumTourSite& site, std::string& caption) const;
  // 2 without a current project or target; kind 1 the URL's image, kind 2
  // the resource's, kind 3 36.
  int32_t SiteImageIndex(const TEnumTourSite& site) const;

 private:
  TReplicaLink fLink;
  int32_t fProjectId = 0;
  bool fDeletedList;
};

class TUserCommandChats2 : public TUserCommandChats {
 public:
  explicit TUserCommandChats2(const TReplicaContext& env);
  ~TUserCommandChats2() override;

  // Binding reads only the highest chat id from the cache file and asks the
  // server for the lines above it (servers whose second version number is
  // below 10 are not asked).
  void SetProject(int32_t projectId, const std::string& cacheFileName);
  int32_t ProjectId() const { return fProjectId; }
  uint32_t RequestId() const { return fLink.RequestId(); }
  bool DownloadComplete() const { return fDownloadComplete; }
  void ServerEvent(void* sender, int32_t code, intptr_t data, const std::string& text);

  // The cache file's payload: u32 highest chat id, then the chat list.
  static bool WriteCachePayload(TStream& s, const TUserCommandChats& chats);
  // Reads the payload into `chats` (its window applies) and the highest id;
  // false when it is damaged.
  static bool ReadCachePayload(TStream& s, TUserCommandChats& chats, uint32_t& highest);
  // Puts "Project: %s, %d of %d received (%d%%)" on the transfer entry.
  void RefreshTransferText();

 private:
  void SaveCache();
  TReplicaLink fLink;
  int32_t fProjectId = 0;
  std::string fCacheFileName;
  bool fCacheChanged = false;
  bool fCacheLoaded = false;  // the cached window is in the list (or nothing was cached)
  bool fDownloadComplete = false;
};

class TBannedURLs2 : public TBannedUrls {
 public:
  explicit TBannedURLs2(const TReplicaContext& env, bool deletedList = false);
  ~TBannedURLs2() override;

  void SetProject(int32_t projectId, const std::string& cacheFileName);
  int32_t ProjectId() const { return fProjectId; }
  uint32_t RequestId() const { return fLink.RequestId(); }
  // "%d of %d received (%d%%)" for the transfer list.
  std::string ProgressText() const { return ReceivedText(Count(), MaxCount); }
  void ServerEvent(void* sender, int32_t code, intptr_t data, const std::string& text);

  // The "bu" file's payload: f64 latest modification time, then the list.
  static bool WriteCachePayload(TStream& s, const TBannedUrls& list);
  static bool ReadCachePayload(TStream& s, TBannedUrls& list);
  void RefreshTransferText();

 private:
  void SaveCache();
  TReplicaLink fLink;
  int32_t fProjectId = 0;
  std::string fCacheFileName;
  bool fDeletedList;
  bool fCacheChanged = false;
  int32_t fWindowLow = 0, fWindowHigh = 0;
};
