// The 28 stream classes: one per kind of result or transfer, each with its
// constants (Kind: operation, channel, broadcast key, first batch, record
// type of a chunk, first-chunk header) and the step kind it runs
// (server/AsyncStreamSteps.h).
//
// ObjectId: the project for the project-bound kinds, 1 for the server-wide
// blocked-URL list, the given id for tasks, the user for access times, 0
// (every object) for the rest.
//
// Classes whose content comes with later operations are complete in their
// constants and step; where their table's fill routine does not exist yet,
// their Fill says by which operations it is filled, and the stream ends at
// once without touching what the client holds.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "core/HookIds.h"
#include "core/records/BannedUrls.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/EnumURLs.h"
#include "core/records/EnumUser.h"
#include "core/records/ForumPosts.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "core/records/Permissions.h"
#include "core/records/RecordTags.h"
#include "core/records/ServerBackups.h"
#include "core/records/ServerStatus.h"
#include "core/records/UserCommandChats.h"
#include "server/AsyncStreamSteps.h"
#include "server/ProjectSearch.h"
#include "server/ServerCore.h"
#include "server/UserStore.h"

constexpr int32_t kFileChunkBytes = 4096;

// ---- Projects ---------------------------------------------------------------

class TAsyncEnumProjects final : public TAsyncCursorOf<TEnumProjects> {
 public:
  static constexpr TStreamKind Kind{29, chProjects, bkProjects, 20, {rtProjects}, 0, 0, TStepKind::Cursor};
  TAsyncEnumProjects(TBrowserSClient* session, uint32_t handle, int32_t userId, double since)
      : TAsyncBatchOf(session, Kind, handle, 0), UserId(userId), Since(since) {}
  const int32_t UserId;
  const double Since;

 private:
  bool Fill() override { return Server().UserStore().FillProjects(*this); }
};

class TAsyncProject final : public TAsyncSingleAnswer {
 public:
  static constexpr TStreamKind Kind{29, chProjects, bkProjects, 0, {rtProject}, 0, scChanged, TStepKind::Single};
  TAsyncProject(TBrowserSClient* session, uint32_t handle, int32_t projectId)
      : TAsyncSingleAnswer(session, Kind, handle, 0), ProjectId(projectId) {}
  const int32_t ProjectId;

 private:
  bool Answer(std::string& text) override;
};

class TAsyncEnumCategories final : public TAsyncSingleAnswer {
 public:
  static constexpr TStreamKind Kind{91, chCategories, bkCategories, 0, {rtProjectCategories}, 0, scAnswer,
                                    TStepKind::Single};
  TAsyncEnumCategories(TBrowserSClient* session, uint32_t handle, int32_t projectId)
      : TAsyncSingleAnswer(session, Kind, handle, projectId) {}

 private:
  bool Answer(std::string& text) override;
};

// ---- Project content: id-range walks over the project's tables -------------

class TAsyncEnumBookmarks final : public TAsyncIdRangeOf<TEnumBookmarks> {
 public:
  static constexpr TStreamKind Kind{20, chBookmarks, bkBookmarks, 20, {rtBookmarks}, 0x8400, 0, TStepKind::IdRange};
  TAsyncEnumBookmarks(TBrowserSClient* session, uint32_t handle, int32_t projectId, const TCacheWindow& cache)
      : TAsyncBatchOf(session, Kind, handle, projectId, cache) {}

 private:
  bool Fill() override;
};

class TAsyncEnumResources final : public TAsyncIdRangeOf<TEnumResources> {
 public:
  static constexpr TStreamKind Kind{34, chResources, bkResources, 20, {rtResources}, 0x8200, 0, TStepKind::IdRange};
  TAsyncEnumResources(TBrowserSClient* session, uint32_t handle, int32_t projectId, const TCacheWindow& cache)
      : TAsyncBatchOf(session, Kind, handle, projectId, cache) {}

 private:
  bool Fill() override;
};

class TAsyncEnumSnippets final : public TAsyncIdRangeOf<TEnumSnippets> {
 public:
  static constexpr TStreamKind Kind{65, chSnippets, bkSnippets, 20, {rtSnippets}, 0x8200, 0, TStepKind::IdRange};
  TAsyncEnumSnippets(TBrowserSClient* session, uint32_t handle, int32_t projectId, const TCacheWindow& cache)
      : TAsyncBatchOf(session, Kind, handle, projectId, cache) {}

 private:
  bool Fill() override;
};

// Navigation entries never change once written: the client's highest id is
// all it describes (the request's time when it gives none).
class TAsyncUrls final : public TAsyncIdRangeOf<TEnumURLs> {
 public:
  static constexpr TStreamKind Kind{10, chURLs, bkURLs, 20, {rtUrls}, 0x8100, 0, TStepKind::IdRange};
  TAsyncUrls(TBrowserSClient* session, uint32_t handle, int32_t projectId, const TCacheWindow& cache);

 private:
  bool Fill() override;
};

// Chat lines: while the download runs, only changes with a sub-code reach
// the client (plain additions would arrive twice).
class TAsyncChats final : public TAsyncIdRangeOf<TUserCommandChats> {
 public:
  static constexpr TStreamKind Kind{118, chChats, bkChats, 20, {rtChats}, 0x8100, 0, TStepKind::IdRange};
  TAsyncChats(TBrowserSClient* session, uint32_t handle, int32_t projectId, int32_t highestId);
  void Send(int32_t code, const std::string& text) override;
  const int32_t HighestId;  // the highest chat id the client holds

 private:
  bool Fill() override;
};

class TAsyncEnumForumPosts final : public TAsyncIdRangeOf<TForumPosts> {
 public:
  static constexpr TStreamKind Kind{136, chForumPosts, bkForumPosts, 20, {rtForumPosts}, 0x8100, 0,
                                    TStepKind::IdRange};
  TAsyncEnumForumPosts(TBrowserSClient* session, uint32_t handle, int32_t projectId, const TCacheWindow& cache)
      : TAsyncBatchOf(session, Kind, handle, projectId, cache) {}

 private:
  bool Fill() override;
};

class TAsyncBannedUrls final : public TAsyncCursorOf<TBannedUrls> {
 public:
  static constexpr TStreamKind Kind{33, chBannedURLs, bkBannedURLs, 20, {rtBannedUrls}, 0x8000, 0,
                                    TStepKind::Cursor};
  // The blocked-URL list is the server's, whatever project asks.
  TAsyncBannedUrls(TBrowserSClient* session, uint32_t handle, bool pendingDeletedOnly)
      : TAsyncBatchOf(session, Kind, handle, 1), PendingDeletedOnly(pendingDeletedOnly) {}
  const bool PendingDeletedOnly;
  bool RowsRemain = false;  // set by the fill routine

 private:
  bool Fill() override;
  bool MoreFollow(const TChunk& chunk) const override { return RowsRemain && !Done; }
};

class TAsyncEnumTours final : public TAsyncCursorOf<TEnumTours> {
 public:
  static constexpr TStreamKind Kind{98, chTours, bkTours, 5, {rtTours}, 0, 0, TStepKind::Cursor};
  TAsyncEnumTours(TBrowserSClient* session, uint32_t handle, int32_t projectId, int32_t flags)
      : TAsyncBatchOf(session, Kind, handle, projectId), Flags(flags) {
    FixedBatch = true;
  }
  const int32_t Flags;  // bit 0: the deleted tours
  // Set by the fill routine (SnippetTourFillers.cpp): the last tour id read,
  // and whether rows follow it.
  int32_t LastTourId = 0;
  bool RowsRemain = false;

 private:
  bool Fill() override;
  bool MoreFollow(const TChunk&) const override { return RowsRemain && !Done; }
};

class TAsyncEnumTodo final : public TAsyncCursorEnum {
 public:
  static constexpr TStreamKind Kind{94, chTasks, bkTasks, 20, {rtToDoList}, 0, 0, TStepKind::Cursor};
  TAsyncEnumTodo(TBrowserSClient* session, uint32_t handle, int32_t objectId, int32_t userId)
      : TAsyncCursorEnum(session, Kind, handle, objectId), UserId(userId) {}
  const int32_t UserId;
  bool OpenOnly = false;

  // A stream named by its user follows his tasks in every project: the
  // changes of tasks he sees, and the removal of those he no longer sees.
  bool UserStream() const { return ObjectId == UserId; }
  void Notify(int32_t code, const std::string& text, int32_t context) override;

 private:
  TChunk FillChunk() override;
};

// ---- The server's lists ------------------------------------------------------

class TAsyncEnumFolders final : public TAsyncIdRangeOf<TEnumFolders> {
 public:
  static constexpr TStreamKind Kind{89, chFolders, bkFolders, 20, {rtFolders}, 0x8200, 0, TStepKind::IdRange};
  TAsyncEnumFolders(TBrowserSClient* session, uint32_t handle, int32_t userId, const TCacheWindow& cache)
      : TAsyncBatchOf(session, Kind, handle, 0, cache), UserId(userId) {}
  const int32_t UserId;

 private:
  bool Fill() override { return Server().UserStore().FillFolders(*this); }
};

class TAsyncEnumUsers final : public TAsyncCursorOf<TEnumUsers> {
 public:
  static constexpr TStreamKind Kind{55, chUsers, bkUsers, 20, {rtUsers}, 0, 0, TStepKind::Cursor};
  TAsyncEnumUsers(TBrowserSClient* session, uint32_t handle, double since, bool disabledOnly)
      : TAsyncBatchOf(session, Kind, handle, 0), Since(since), DisabledOnly(disabledOnly) {
    FixedBatch = true;
  }
  const double Since;
  const bool DisabledOnly;  // only accounts with flag 0x0002

 private:
  bool Fill() override { return Server().UserStore().FillUsers(*this); }
};

class TAsyncEnumPermissions final : public TAsyncCursorOf<TPermissions> {
 public:
  static constexpr TStreamKind Kind{49, chPermissions, bkPermissions, 400, {rtPermissions}, 0, 0, TStepKind::Cursor};
  TAsyncEnumPermissions(TBrowserSClient* session, uint32_t handle) : TAsyncBatchOf(session, Kind, handle, 0) {}

 private:
  bool Fill() override { return Server().UserStore().FillPermissions(*this); }
};

class TAsyncEnumGroups final : public TAsyncCursorOf<TPermissionGroups> {
 public:
  static constexpr TStreamKind Kind{50, chPermissionGroups, bkWorkgroups, 400, {rtPermissionGroups}, 0, 0,
                                    TStepKind::Cursor};
  TAsyncEnumGroups(TBrowserSClient* session, uint32_t handle) : TAsyncBatchOf(session, Kind, handle, 0) {}

 private:
  bool Fill() override { return Server().UserStore().FillGroups(*this); }
};

class TAsyncEnumUserGroups final : public TAsyncCursorOf<TPermUserGroups> {
 public:
  static constexpr TStreamKind Kind{59, chPermUserGroups, bkMemberships, 400, {rtPermUserGroups}, 0, 0,
                                    TStepKind::Cursor};
  TAsyncEnumUserGroups(TBrowserSClient* session, uint32_t handle) : TAsyncBatchOf(session, Kind, handle, 0) {}

 private:
  bool Fill() override { return Server().UserStore().FillUserGroups(*this); }
};

class TAsyncEnumConnections final : public TAsyncCursorEnum {
 public:
  static constexpr TStreamKind Kind{84, chConnections, bkConnections, 20, {rtConnections}, 0, 0, TStepKind::Cursor};
  TAsyncEnumConnections(TBrowserSClient* session, uint32_t handle, int32_t flag)
      : TAsyncCursorEnum(session, Kind, handle, 0), Flag(flag) {}
  const int32_t Flag;  // kept as the client sent it

 private:
  TChunk FillChunk() override;
};

class TAsyncEnumBackups final : public TAsyncIdRangeOf<TServerBackups> {
 public:
  static constexpr TStreamKind Kind{123, chBackups, bkBackups, 20, {rtServerBackups}, 0x1400, 0, TStepKind::IdRange};
  TAsyncEnumBackups(TBrowserSClient* session, uint32_t handle) : TAsyncBatchOf(session, Kind, handle, 0, {}) {}

 private:
  bool Fill() override;
};

// The status log as it stood when the stream started (lines after `since`);
// later lines reach the client as broadcasts only.
class TAsyncEnumServerStatus final : public TAsyncListStreamEnum {
 public:
  static constexpr TStreamKind Kind{104, chServerStatus, bkStatus, 20, {rtServerStatus}, 0, 0,
                                    TStepKind::ListStream};
  TAsyncEnumServerStatus(TBrowserSClient* session, uint32_t handle, double since);
  ~TAsyncEnumServerStatus() override;
  const double Since;

 private:
  std::string WriteEntries(int32_t start, int32_t count, int32_t& written) override;
  std::unique_ptr<TServerStatus> fLines;
};

class TAsyncEnumBriefcase final : public TAsyncListStreamEnum {
 public:
  static constexpr TStreamKind Kind{110, chBriefcase, bkBriefcase, 20, {rtBriefcaseList}, 0, 0,
                                    TStepKind::ListStream};
  TAsyncEnumBriefcase(TBrowserSClient* session, uint32_t handle, double since)
      : TAsyncListStreamEnum(session, Kind, handle, 0), Since(since) {}
  const double Since;

 private:
  std::string WriteEntries(int32_t start, int32_t count, int32_t& written) override;
};

class TAsyncEnumAccessTimes final : public TAsyncBatchEnum {
 public:
  static constexpr TStreamKind Kind{107, chAccessTimes, bkAccessTimes, 0, {}, 0, 0, TStepKind::ChangesOnly};
  // The handler sends the rules itself; the stream only carries changes.
  TAsyncEnumAccessTimes(TBrowserSClient* session, uint32_t handle, int32_t userId)
      : TAsyncBatchEnum(session, Kind, handle, userId) {}
  void Step() override { Done = true; }
};

// ---- Search ---------------------------------------------------------------

// A project search (server/ProjectSearch.h, SearchStream.cpp): a step with
// no hits waiting searches on (TBrowserServer::SearchStep) until 50 hits,
// 1000 ms or the end, sending progress (0x0A00) as it enters each project;
// then one kind's waiting hits go out: bookmarks 0x0700, else resources
// 0x8100, else snippets 0x8000. With a results project the hits are stored
// there and the chunks are empty. The "more" bit stays while hits wait or
// the search goes on.
class TAsyncSearch final : public TAsyncBatchEnum {
 public:
  static constexpr TStreamKind Kind{8, chProjectSearch, 0, 0, {rtBookmarks, rtResources, rtSnippets}, 0, 0,
                                    TStepKind::Search};
  // `searchBlob`: the settings record (block type 51); one that cannot be
  // read searches with the default settings and no words, finding nothing.
  TAsyncSearch(TBrowserSClient* session, uint32_t handle, int32_t targetProjectId, const std::string& searchBlob);
  ~TAsyncSearch() override;
  void Step() override;

  // The results project's category named `label` (found or added), with
  // one more item of the kind counted (none without a kind) and the
  // category remembered for BroadcastCategories; -1 when it cannot be had.
  int32_t ResultCategory(const std::string& label, std::optional<TCategoryItemKind> counted);
  // Lets go of the project being searched; the row cursors start again.
  void ReleaseProject();
  // Every remembered category of the results project (key 13, 0x100), then
  // the project is stored.
  void BroadcastCategories();
  const int32_t TargetProjectId;  // 0: the hits go to the client
  TSearchState State;

 private:
  bool fStarted = false;
};

// ---- Transfers ---------------------------------------------------------------

class TAsyncGetResource final : public TAsyncFileDownload {
 public:
  static constexpr TStreamKind Kind{36, chResourceDownload, 0, kFileChunkBytes, {}, 0, 0, TStepKind::Download};
  // `start`: where the content begins, after the stored file's header.
  TAsyncGetResource(TBrowserSClient* session, uint32_t handle, std::string path, int64_t start = 0)
      : TAsyncFileDownload(session, Kind, handle, 0, std::move(path)), Start(start) {}
  const int64_t Start;

 private:
  bool Open() override;  // (ResourceOps.cpp)
};

// Sends the file opened when it was checked (`checked`), never one opened
// again by its name; without one, the file at `path`.
class TAsyncGetSharedFile final : public TAsyncFileDownload {
 public:
  static constexpr TStreamKind Kind{139, chSharedFiles, 0, kFileChunkBytes, {}, 0, 0, TStepKind::Download};
  TAsyncGetSharedFile(TBrowserSClient* session, uint32_t handle, std::string path,
                      std::unique_ptr<TFileStream> checked = nullptr)
      : TAsyncFileDownload(session, Kind, handle, 0, std::move(path)), fChecked(std::move(checked)) {}

 private:
  bool Open() override {
    if (!fChecked) return TAsyncFileDownload::Open();
    fFile = std::move(fChecked);
    return true;
  }
  std::unique_ptr<TFileStream> fChecked;
};

// The export file: its size goes first, and the file is deleted with the
// stream.
class TAsyncExportProject final : public TAsyncFileDownload {
 public:
  static constexpr TStreamKind Kind{44, chExportJob, 0, kFileChunkBytes, {}, scDownloadSize, 0, TStepKind::Download};
  TAsyncExportProject(TBrowserSClient* session, uint32_t handle, std::string path)
      : TAsyncFileDownload(session, Kind, handle, 0, std::move(path)) {}
  ~TAsyncExportProject() override;

 private:
  bool Open() override;
  void EndTransfer() override;
  TDoErrorRec OpenError(const std::string& reason) const override;
  bool fFileDeleted = false;
};

class TAsyncPutResource final : public TAsyncUpload {
 public:
  static constexpr TStreamKind Kind{37, chResourceUpload, 0, 0, {}, 0, 0, TStepKind::Upload};
  TAsyncPutResource(TBrowserSClient* session, uint32_t handle, int32_t projectId, std::string resource,
                    std::string category, int32_t flags)
      : TAsyncUpload(session, Kind, handle, 0),
        ProjectId(projectId),
        Resource(std::move(resource)),
        Category(std::move(category)),
        Flags(flags) {}
  const int32_t ProjectId;
  const std::string Resource;  // block type 16
  const std::string Category;
  const int32_t Flags;

 private:
  void Commit(TFileStream* file) override;
  TDoErrorRec TempFileError(const std::string& name, const std::string& reason) const override;
};

// The fields of an import request, kept until the upload is complete.
struct TImportRequest {
  int32_t ParentProjectId = 0;
  std::string Groups, Password, Title, Description;
  uint16_t Flags = 0;
  std::string ImportUserName, ImportPassword;
};

class TAsyncImportProject final : public TAsyncUpload {
 public:
  static constexpr TStreamKind Kind{45, chImportJob, 0, 0, {}, 0, 0, TStepKind::Upload};
  TAsyncImportProject(TBrowserSClient* session, uint32_t handle, TImportRequest request)
      : TAsyncUpload(session, Kind, handle, 0), Request(std::move(request)) {}
  const TImportRequest Request;

 private:
  void Commit(TFileStream* file) override;
};
