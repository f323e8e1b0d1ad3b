// TBrowserSClient: project resources: listing, download (optionally taking
// the edit lock), upload in chunks and its commit, locks, copies between
// projects, category changes, transfers, deletion, descriptions and clones.
//
// Every client operation needs a logged-on user and answers nothing without
// one; ResourcePutCommit, reached only from an upload's last chunk, from the
// copies below and from journal replays, relies on its callers for that.
// Rights are those of the Resources category. A download refuses on its
// channel (0x0B07), an upload on its own (0x0B10); the other operations
// answer a refusal on the error channel and change nothing. Deleting and
// restoring (ResourceDeletePend) leave the resources the project's author
// lock keeps from the caller as they are and tell how many (7822). QuickShare
// content alone needs no delete right, but Project Access [view] on its
// project (anywhere but in the community project, open to everybody). A
// QuickShare upload is a post: paced as chat lines are (PostAllowed).
//
// The edit lock holds for uploads too: while another user holds a
// resource's lock, its file is replaced only by an administrator. Locking
// and category changes need Resources [modify]; copies need Resources
// [view] on the project they copy from.
//
// Stored files are the common header (resource file type, version 120)
// followed by the content. Uploads, copies and commits carry the content
// only, standing at its first byte; the header is written when the file is
// stored, and a download starts after it.
#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/ErrorRec.h"
#include "core/FileHeader.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/TextUtils.h"
#include "core/records/EnumResources.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectCategories.h"
#include "rpc/ORPCData.h"
#include "server/AsyncStreams.h"
#include "server/AuthorLock.h"
#include "server/BookmarkStore.h"
#include "server/CategoryTransfers.h"
#include "server/JournalEntry.h"
#include "server/KeylessList.h"
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"
#include "server/PackedIds.h"
#include "server/ProjectProperties.h"
#include "server/RecordBlobs.h"
#include "server/ResourceFiles.h"
#include "server/ResourceStore.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {

constexpr int32_t kDownloadRefused = scFailed | chResourceDownload;       // 0x0B07
constexpr int32_t kUploadRefused = scFailed | chResourceUpload;           // 0x0B10
constexpr int32_t kUploadReady = scUploadAck | chResourceUpload;          // 0x8010
constexpr int32_t kUploadStored = scUploadProcessed | chResourceUpload;   // 0x0F10
// Project notices to the caller (channel 1).
constexpr int32_t kDocumentStored = 0x8200 | chProjects;
constexpr int32_t kResourceStoredNotice = 0x8700 | chProjects;
constexpr int32_t kResourceCloned = 0x8800 | chProjects;

constexpr uint8_t kQuickShare = 0x01 | 0x04, kDocument = 0x80;
constexpr int32_t kStoreFlagDocument = 0x01, kStoreFlagNotice = 0x02;

// A resource list as a client sends it: entries keep whatever ids they carry.

bool ReadResourceList(const std::string& text, TEnumResources& list) {
  TMemoryStream s(text);
  return list.LoadFromStream(s) && s.Remaining() == 0;
}


bool ListHasId(const std::string& packed, int32_t id) {
  std::vector<int32_t> ids;
  UnpackIds(packed, ids);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A stored file as StoreResourceFile writes it: a fresh common header, then
// the content from the position it stood at when given. Read only.
class TStoredForm final : public TStream {
 public:
  explicit TStoredForm(TStream& content) : fContent(content), fStart(content.Position()) {
    TMemoryStream header;
    WriteFileHeader(header, kFileTypeResource, kResourceFileVersion, 0);
    fHeader = header.TakeData();
  }
  size_t Read(void* buffer, size_t count) override {
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    const auto headerSize = static_cast<int64_t>(fHeader.size());
    if (fPosition < headerSize) {
      done = std::min(count, static_cast<size_t>(headerSize - fPosition));
      std::memcpy(out, fHeader.data() + fPosition, done);
      fPosition += static_cast<int64_t>(done);
    }
    if (done < count && fContent.SetPosition(fStart + fPosition - headerSize)) {
      const size_t n = fContent.Read(out + done, count - done);
      fPosition += static_cast<int64_t>(n);
      done += n;
    }
    return done;
  }
  size_t Write(const void*, size_t) override { return 0; }
  int64_t Position() const override { return fPosition; }
  int64_t Size() const override {
    return static_cast<int64_t>(fHeader.size()) + std::max<int64_t>(fContent.Size() - fStart, 0);
  }
  bool SetPosition(int64_t position) override {
    if (position < 0 || position > Size()) return false;
    fPosition = position;
    return true;
  }

 private:
  TStream& fContent;
  const int64_t fStart;
  std::string fHeader;
  int64_t fPosition = 0;
};

// A text sent to a client names a stored file by its base name only.
TDoErrorRec WithoutFolder(TDoErrorRec error, const std::string& folder) {
  for (size_t at; !folder.empty() && (at = error.Text.find(folder)) != std::string::npos;)
    error.Text.erase(at, folder.size());
  return error;
}

// The stored file of a resource, open and standing after its header (the
// legacy text header accepted); false with the reason as the last error.
bool OpenContent(TServerCore& server, int32_t projectId, int32_t id, std::unique_ptr<TFileStream>& file,
                 TEnumResource& resource, bool forDownload) {
  if (!server.ResourceStore().OpenResourceFile(projectId, id, file, resource)) {
    LastErr() = WithoutFolder(LastErr(), server.ResourceFilePath(projectId, ""));
    return false;
  }
  TFileHeader header;
  if (CheckFileHeader(*file, kResourceSignature, kFileTypeResource, kResourceFileVersion, header)) return true;
  if (forDownload) LastErr().Text = fmt::sprintf(srverr::kResourceDownloadErrorText, LastErr().Text);
  file.reset();
  return false;
}

}  // namespace

bool TBrowserSClient::HasResourceRight(int32_t projectId, uint8_t right) const {
  return User && fServer.Permissions && fServer.Permissions->HasRight(User->Id, projectId, pcResources, right);
}

// ---------------------------------------------------------------------------
// Listing and download

void TBrowserSClient::ResourceEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t deleted,
                                   int32_t firstId, int32_t lastId) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  {
    THeldProject project(fServer, projectId);
    if (!project) return EndStreamEmpty(*this, chResources, requestId);
    if (!HasResourceRight(projectId, prView)) {
      SendError(srverr::kResourceEnumViewRefused, 0,
                fmt::sprintf(srverr::kResourceEnumViewRefusedText, project->Name));
      return EndStreamEmpty(*this, chResources, requestId);
    }
  }
  TCacheWindow cache;
  cache.Since = lastModified;
  cache.OnlyFlagged = deleted;
  cache.CacheLow = firstId;
  cache.CacheHigh = lastId;
  StartStream(*this, std::make_unique<TAsyncEnumResources>(this, requestId, projectId, cache));
}

void TBrowserSClient::ResourceGet(uint32_t requestId, int32_t projectId, int32_t resourceId, uint8_t flags) {
  if (!User) return;
  auto refuse = [&](const TDoErrorRec& error) {
    SendMessage(kDownloadRefused, static_cast<int32_t>(requestId), ErrorRecToStr(error));
  };
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project)
    return refuse({srverr::kResourceGetNoProject, 0, fmt::sprintf(srverr::kResourceGetNoProjectText, projectId)});
  std::unique_ptr<TFileStream> file;
  TEnumResource resource;
  if (!OpenContent(fServer, projectId, resourceId, file, resource, true)) return refuse(LastErr());
  const int64_t start = file->Position();
  file.reset();
  const bool lock = flags != 0;
  if (lock) {
    if (!fServer.ResourceStore().CheckResourceEditLock(resource, User->Id)) return refuse(LastErr());
    if (!HasResourceRight(projectId, prModify))
      return refuse({srverr::kResourceGetModifyRefused, 0,
                     fmt::sprintf(srverr::kResourceGetModifyRefusedText, project->Name)});
  }
  if (!HasResourceRight(projectId, prView))
    return refuse(
        {srverr::kResourceGetViewRefused, 0, fmt::sprintf(srverr::kResourceGetViewRefusedText, project->Name)});
  std::string path;
  if (!StoredResourcePath(fServer, projectId, StoredFileName(resource), path))
    return refuse({srverr::kResourceFileOpenFailed, 0,
                   fmt::sprintf(srverr::kResourceFileOpenFailedText, StoredFileName(resource), "not a file name")});
  auto stream = std::make_unique<TAsyncGetResource>(this, requestId, path, start);
  // A download the transfer bound refuses takes no lock: nothing would ever
  // let it go (the client unlocks only what a first chunk showed it holds).
  if (RefuseTransferPastBound(stream->Channel, stream->Handle)) return;
  if (lock && !((resource.Flags & rfLocked) != 0 && resource.LockedBy == User->Id)) {
    resource.Flags |= rfLocked;
    resource.LockedBy = User->Id;
    if (!fServer.ResourceStore().SaveResource(nullptr, projectId, true, resource)) return refuse(LastErr());
  }
  StartStream(*this, std::move(stream));
}

// ---------------------------------------------------------------------------
// Upload and the store step

void TBrowserSClient::ResourcePut(uint32_t data, int32_t projectid, const std::string& resource,
                                  const std::string& category, int32_t flags) {
  if (!User) return;
  auto refuse = [&](const TDoErrorRec& error) {
    SendMessage(kUploadRefused, static_cast<int32_t>(data), ErrorRecToStr(error));
  };
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectid);
  if (!project)
    return refuse({srverr::kResourcePutNoProject, 0, fmt::sprintf(srverr::kResourcePutNoProjectText, projectid)});
  TEnumResource submitted;
  if (!LoadRecordText(resource, submitted)) return refuse(LastErr());
  // A QuickShare paste is a post, paced as chat lines are.
  if ((submitted.Flags & kQuickShare) != 0 && !PostAllowed(kUploadRefused, static_cast<int32_t>(data))) return;
  TEnumResource stored;
  const bool existing = submitted.Id != 0 && fServer.ResourceStore().FindResource(projectid, submitted.Id, stored);
  if (!existing && !HasResourceRight(projectid, prAdd))
    return refuse(
        {srverr::kResourcePutAddRefused, 0, fmt::sprintf(srverr::kResourcePutAddRefusedText, project->Name)});
  if (existing && !HasResourceRight(projectid, prModify))
    return refuse({srverr::kResourcePutModifyRefused, 0,
                   fmt::sprintf(srverr::kResourcePutModifyRefusedText, project->Name)});
  if (existing && !fServer.IsAdministrator(User->Id) && !fServer.ResourceStore().CheckResourceEditLock(stored, User->Id))
    return refuse(LastErr());
  // The announced size; the commit checks again with the bytes received.
  const int64_t announced = static_cast<int64_t>(kFileHeaderSize) + std::max(submitted.Size, 0);
  if (!fServer.ResourceStore().CheckResourceSpace(*project, existing ? stored.Size : 0, announced, User->Id,
                                  srverr::kResourceLimitExceeded))
    return refuse(LastErr());
  // The file the chunks go to exists before the client is asked for them.
  auto upload = std::make_unique<TAsyncPutResource>(this, data, projectid, resource, category, flags);
  TDoErrorRec noFile;
  if (!upload->OpenTempFile(noFile)) return refuse(noFile);
  if (StartStream(*this, std::move(upload))) SendMessage(kUploadReady, static_cast<int32_t>(data), {});
}

int32_t TBrowserSClient::ResourcePutCommit(uint32_t requestId, int32_t projectId, const std::string& resource,
                                           const std::string& category, int32_t flags, TStream& file) {
  TJournalEntry journal(fServer, projectId);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TEnumResource record;
  bool stored = LoadRecordText(resource, record);
  if (stored) {
    // The packet served is an upload's last chunk or a copy request, which
    // a replay cannot dispatch: the journal keeps this commit as the client
    // API lays it out, file included. The request id is this connection's
    // own upload and means nothing where the journal is replayed.
    journal.RecordBuilt(projectId, [&] {
      std::unique_ptr<TRPCData> p = TRPCData::Create(static_cast<uint16_t>(pkNotification | opResourcePutCommit), 0);
      wire::PutFields(*p, TOperation<opResourcePutCommit>::Fields{}, 0u, projectId, resource, category, flags, file);
      return p;
    });
    journal.MapId(jkResource, record.Id);
    journal.MapId(jkCategory, record.CategoryId);
    journal.MapId(jkUser, record.CreatorId);
    if (Replay) {
      TEnumResource existing;
      if (record.Id != 0 && !fServer.ResourceStore().FindResource(projectId, record.Id, existing)) record.Id = 0;
      record.Description = fmt::sprintf("%s (user %s)", record.Description, GetUserName());
      record.Flags &= static_cast<uint8_t>(~rfLocked);
      record.LockedBy = 0;
      if ((record.Flags & kDocument) != 0) flags |= kStoreFlagDocument;
    }
    stored = StoreResource(projectId, record, file, flags, category);
  }
  if (requestId != 0) {
    if (stored)
      SendMessage(kUploadStored, static_cast<int32_t>(requestId), IdText(record.Id));
    else
      SendMessage(kUploadRefused, static_cast<int32_t>(requestId), ErrorRecToStr(LastErr()));
  } else if (!stored && Replay) {
    SendErrorRec(LastErr());
  }
  return stored ? record.Id : 0;
}

bool TBrowserSClient::StoreResource(int32_t projectId, TEnumResource& resource, TStream& content, int32_t flags,
                                    const std::string& category) {
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project) {
    SetLastErr(srverr::kResourcePutNoProject, 0, fmt::sprintf(srverr::kResourcePutNoProjectText, projectId));
    return false;
  }
  if (!User) {
    SetLastErr(srverr::kResourceNeedsUser, 0, srverr::kResourceNeedsUserText);
    return false;
  }
  TEnumResource stored;
  const bool existing = resource.Id != 0 && fServer.ResourceStore().FindResource(projectId, resource.Id, stored);
  if (!existing && !HasResourceRight(projectId, prAdd)) {
    SetLastErr(srverr::kResourceStoreAddRefused, 0, fmt::sprintf(srverr::kResourceStoreAddRefusedText, project->Name));
    return false;
  }
  if (existing && !HasResourceRight(projectId, prModify)) {
    SetLastErr(srverr::kResourceStoreModifyRefused, 0,
               fmt::sprintf(srverr::kResourceStoreModifyRefusedText, project->Name));
    return false;
  }
  if (existing && !fServer.IsAdministrator(User->Id) && !fServer.ResourceStore().CheckResourceEditLock(stored, User->Id))
    return false;
  if ((flags & kStoreFlagDocument) != 0 && (project->Flags & pfAuthorLock) != 0) {
    const int32_t author = existing ? stored.CreatorId : resource.CreatorId;
    if (User->Id != author && User->Id != ProjectAuthor(*project)) {
      SetLastErr(srverr::kDocumentAuthorLocked, 0, fmt::sprintf(srverr::kDocumentAuthorLockedText, project->Name));
      return false;
    }
  }
  if (!existing) resource.Id = 0;
  TStoredForm source(content);
  if (!fServer.ResourceStore().CheckResourceSpace(*project, existing ? stored.Size : 0, source.Size(), User->Id,
                                  srverr::kResourceStoreLimitExceeded))
    return false;
  if (resource.CategoryId < 0 && Trim(category).empty()) resource.CategoryId = 0;
  // A document already listed stays listed once.
  const bool listDocument = (flags & kStoreFlagDocument) != 0 && !(existing && ListHasId(project->ResourceList, resource.Id));
  const int mode = listDocument ? TResourceStore::kStoreAsDocument : 0;
  if (!fServer.ResourceStore().StoreResourceFile(*project, User->Id, source, mode, category, resource)) return false;
  if ((flags & kStoreFlagDocument) != 0) SendMessage(kDocumentStored, projectId, IdText(resource.Id));
  if ((flags & kStoreFlagNotice) != 0) SendMessage(kResourceStoredNotice, projectId, IdText(resource.Id));
  fServer.SaveProject(*project, true);
  return true;
}

// ---------------------------------------------------------------------------
// Locks

void TBrowserSClient::ResourceLock(int32_t projectId, int32_t resourceId, uint8_t lock) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  TEnumResource resource;
  if (!project || !fServer.ResourceStore().FindResource(projectId, resourceId, resource)) return;
  // Taking a lock keeps others from editing: only an editor may take one.
  if (lock != 0 && (resource.Flags & rfLocked) == 0 && !HasResourceRight(projectId, prModify))
    return SendError(srverr::kResourceModifyRefused, 0, fmt::sprintf(srverr::kResourceModifyRefusedText, project->Name));
  if (!fServer.ResourceStore().SetResourceLock(projectId, resourceId, User->Id, lock != 0)) SendErrorRec(LastErr());
}

// ---------------------------------------------------------------------------
// Copies

void TBrowserSClient::ResourceAddBlock(int32_t projectId, const std::string& resources, const std::string& category) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project) return;
  if (!HasResourceRight(projectId, prAdd))
    return SendError(srverr::kResourceBlockAddRefused, 0,
                     fmt::sprintf(srverr::kResourceBlockAddRefusedText, project->Name));
  TSubmittedResources list;
  if (!ReadResourceList(resources, list)) return RefuseInvalidRecord("the resources are not a readable list");
  int tooLarge = 0, authorLocked = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const TEnumResource& listed = *list.GetItem(i);
    const int32_t sourceId = SourceResourceId(listed) > 0 ? SourceResourceId(listed) : listed.Id;
    const int32_t sourceProject = SourceProjectId(listed) > 0 ? SourceProjectId(listed) : projectId;
    if (!HasResourceRight(sourceProject, prView)) {
      SendErrorRec({srverr::kResourceCopyViewRefused, 0,
                    fmt::sprintf(srverr::kResourceCopyViewRefusedText, ProjectNameOf(sourceProject))});
      continue;
    }
    std::unique_ptr<TFileStream> file;
    TEnumResource source;
    if (!OpenContent(fServer, sourceProject, sourceId, file, source, false)) {
      SendErrorRec(LastErr());
      continue;
    }
    TEnumResource copy = listed;
    copy.Id = 0;
    copy.Flags &= static_cast<uint8_t>(~rfLocked);
    copy.LockedBy = 0;
    SetSource(copy, 0, 0);
    if (ResourcePutCommit(0, projectId, RecordText(copy), category, 0, *file) != 0) continue;
    const uint16_t code = LastErr().Code;
    if (code == srverr::kDocumentAuthorLocked) {
      ++authorLocked;
    } else if (code == srverr::kResourceStoreLimitExceeded) {
      ++tooLarge;
    } else {
      SendErrorRec(LastErr());
      break;
    }
  }
  if (tooLarge > 0) {
    const int inUse = static_cast<int>(std::lround(project->LimitsStatus.ResourceBytes / 1048576.0));
    const bool administrator = fServer.IsAdministrator(User->Id);
    SendErrorRec({srverr::kResourceBlockTooLarge, 0,
                  fmt::sprintf(srverr::kResourceBlockTooLargeText, tooLarge, inUse) +
                      (administrator ? srverr::kResourceLimitAdviceAdmin : srverr::kResourceLimitAdviceUser)});
  } else if (authorLocked > 0) {
    SendErrorRec({srverr::kResourceBlockAuthorLocked, 0,
                  fmt::sprintf(srverr::kDocumentAuthorLockedText, project->Name)});
  }
}

void TBrowserSClient::ResourceClone(const std::string& sourceProjectIds, const std::string& destProjectIds,
                                    const std::string& sourceResourceIds, const std::string& resources,
                                    const std::string& category, uint32_t requestId) {
  if (!User) return;
  std::vector<int32_t> sources, targets, ids;
  TSubmittedResources list;
  if (!UnpackIds(sourceProjectIds, sources) || !UnpackIds(destProjectIds, targets) ||
      !UnpackIds(sourceResourceIds, ids) || !ReadResourceList(resources, list))
    return RefuseInvalidRecord("the clone lists are not readable");
  const size_t count =
      std::min({sources.size(), targets.size(), ids.size(), static_cast<size_t>(list.Count())});
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  for (size_t i = 0; i < count; ++i) {
    const TEnumResource& listed = *list.GetItem(static_cast<int>(i));
    {
      THeldProject source(fServer, sources[i]);
      if (!source || !HasResourceRight(sources[i], prView)) {
        SendErrorRec({srverr::kResourceCopyViewRefused, 0,
                      fmt::sprintf(srverr::kResourceCopyViewRefusedText,
                                   source ? source->Name : std::to_string(sources[i]))});
        continue;
      }
    }
    std::unique_ptr<TFileStream> file;
    TEnumResource copy;
    if (!OpenContent(fServer, sources[i], ids[i], file, copy, false)) {
      SendErrorRec(LastErr());
      continue;
    }
    copy.Id = 0;
    SetAddedFileName(copy, AddedFileName(listed));
    copy.Description = listed.Description;
    copy.Flags = static_cast<uint8_t>(listed.Flags & ~rfLocked);
    copy.LockedBy = 0;
    copy.CategoryId = -1;
    SetSource(copy, 0, 0);
    const int32_t newId = ResourcePutCommit(0, targets[i], RecordText(copy), category, 0, *file);
    if (newId == 0) {
      SendErrorRec(LastErr());
      continue;
    }
    TResourceClone answer;
    answer.CloneRef1 = static_cast<uint32_t>(ids[i]);
    answer.NewResourceId = static_cast<uint32_t>(newId);
    answer.CloneRef2 = static_cast<uint32_t>(targets[i]);
    answer.RequestTag = requestId;
    SendMessage(kResourceCloned, targets[i], RecordText(answer));
  }
}

// ---------------------------------------------------------------------------
// Categories, transfers, deletion and descriptions

void TBrowserSClient::ResourceChangeCategory(int32_t projectid, int32_t catId, const std::string& resourceIds,
                                             const std::string& category) {
  if (!User) return;
  TJournalEntry journal(fServer, projectid);
  journal.MapId(jkCategory, catId);
  std::vector<int32_t> ids;
  if (!UnpackIds(resourceIds, ids)) return RefuseInvalidRecord("the resource ids are not whole ids");
  journal.MapIds(jkResource, ids);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  {
    THeldProject project(fServer, projectid);
    if (!project) return;
    if (!HasResourceRight(projectid, prModify))
      return SendError(srverr::kResourceModifyRefused, 0,
                       fmt::sprintf(srverr::kResourceModifyRefusedText, project->Name));
  }
  if (catId < 0 && (!fServer.BookmarkStore().FindOrAddCategory(projectid, category, catId) || catId < 0)) return;
  fServer.CategoryTransfers().ChangeResourceCategory(projectid, catId, User->Id, ids);
}

void TBrowserSClient::ResourceTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode,
                                       const std::string& category, const std::string& ids, int32_t categoryId) {
  if (!User) return;
  TJournalEntry journal(fServer, sourceProjectId);
  journal.MapId(jkProject, destProjectId);
  journal.MapId(jkCategory, categoryId);
  const bool copy = (mode & 1) != 0, move = (mode & 2) != 0;
  if (copy == move) return;  // exactly one of the two
  std::vector<int32_t> list;
  if (!UnpackIds(ids, list)) return RefuseInvalidRecord("the resource ids are not whole ids");
  journal.MapIds(jkResource, list);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  if (move && !HasResourceRight(sourceProjectId, prDelete))
    return SendError(srverr::kResourceMoveDeleteRefused, 0,
                     fmt::sprintf(srverr::kResourceMoveDeleteRefusedText, ProjectNameOf(sourceProjectId)));
  if (copy && !HasResourceRight(sourceProjectId, prView))
    return SendError(srverr::kResourceCopyViewRefused, 0,
                     fmt::sprintf(srverr::kResourceCopyViewRefusedText, ProjectNameOf(sourceProjectId)));
  if (!HasResourceRight(destProjectId, prAdd))
    return SendError(srverr::kResourceTransferAddRefused, 0,
                     fmt::sprintf(srverr::kResourceTransferAddRefusedText, ProjectNameOf(destProjectId)));
  if (!fServer.CategoryTransfers().TransferResources(User->Id, sourceProjectId, move, category, list, categoryId, destProjectId))
    SendErrorRec(LastErr());
}

void TBrowserSClient::ResourceDeletePend(int32_t projectid, const std::string& ids, uint8_t flags) {
  if (!User) return;
  TJournalEntry journal(fServer, projectid);
  std::vector<int32_t> list;
  if (!UnpackIds(ids, list)) return RefuseInvalidRecord("the resource ids are not whole ids");
  journal.MapIds(jkResource, list);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectid);
  if (!project) return;
  bool onlyQuickShare = true;
  for (int32_t id : list) {
    TEnumResource resource;
    if (fServer.ResourceStore().FindResource(projectid, id, resource) && (resource.Flags & kQuickShare) == 0) {
      onlyQuickShare = false;
      break;
    }
  }
  const bool community =
      fServer.Config && fServer.Config->CommunityFolderId != 0 &&
      projectid == static_cast<int32_t>(fServer.Config->CommunityFolderId);
  if (!onlyQuickShare && !community && !HasResourceRight(projectid, prDelete))
    return SendError(srverr::kResourceDeleteRefused, 0, fmt::sprintf(srverr::kResourceDeleteRefusedText, project->Name));
  // QuickShare content is cleared by anyone who shares the project, and only by them.
  if (onlyQuickShare && !community &&
      !(fServer.Permissions && fServer.Permissions->HasRight(User->Id, projectid, pcProjectAccess, prView)))
    return SendError(srverr::kQuickShareDeleteRefused, 0,
                     fmt::sprintf(srverr::kQuickShareDeleteRefusedText, project->Name));
  const int locked = TakeOutAuthorLocked(*project, User->Id, list, [&](int32_t id, int32_t& creatorId) {
    TEnumResource resource;
    if (!fServer.ResourceStore().FindResource(projectid, id, resource)) return false;
    creatorId = resource.CreatorId;
    return true;
  });
  if (!list.empty() && !fServer.ResourceStore().SetResourcesDeletePending(User->Id, projectid, flags, list))
    SendErrorRec(LastErr());
  if (locked > 0)
    SendErrorRec(AuthorLockedDeleteError(srverr::kResourcesDeleteAuthorLocked,
                                         srverr::kResourcesDeleteAuthorLockedText, locked, flags));
}

void TBrowserSClient::ResourceUpdate(int32_t projectId, const std::string& resource, const std::string& category) {
  if (!User) return;
  TJournalEntry journal(fServer, projectId);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project) return;
  if (!HasResourceRight(projectId, prModify))
    return SendError(srverr::kResourceUpdateRefused, 0, fmt::sprintf(srverr::kResourceUpdateRefusedText, project->Name));
  TEnumResource submitted;
  if (!LoadRecordText(resource, submitted)) return SendErrorRec(LastErr());
  journal.MapId(jkResource, submitted.Id);
  journal.MapId(jkCategory, submitted.CategoryId);
  int32_t categoryId = submitted.CategoryId;
  if (categoryId < 0 && !fServer.BookmarkStore().FindOrAddCategory(projectId, category, categoryId)) return SendErrorRec(LastErr());
  TEnumResource stored;
  if (!fServer.ResourceStore().FindResource(projectId, submitted.Id, stored)) return SendErrorRec(LastErr());
  if (categoryId < 0) categoryId = stored.CategoryId;  // no name to file it under: it stays
  if (categoryId != stored.CategoryId && ResourceCounts(stored)) {
    for (auto [id, delta] : {std::pair{stored.CategoryId, -1}, std::pair{categoryId, +1}}) {
      TProjectCategoryRec* entry = project->Categories.ItemOrDefault(id);
      if (!entry) continue;
      if (delta < 0 && entry->ResourceCount > 0) --entry->ResourceCount;
      if (delta > 0) ++entry->ResourceCount;
      fServer.Broadcast(bkCategories, projectId, CategoryToStr(*entry), ccUpdate);
    }
    fServer.SaveProject(*project, false);
  }
  // The stored file's name is the server's own: a client renames only the
  // name the file is shown with.
  stored.Description = submitted.Description;
  stored.CategoryId = categoryId;
  SetAddedFileName(stored, AddedFileName(submitted));
  SetResourceIconBytes(stored, ResourceIconBytes(submitted));
  // A renamed file may be of another type.
  if (!submitted.TypeText.empty()) stored.TypeText = submitted.TypeText;
  stored.ModifierId = User->Id;
  stored.Modified = fServer.Clock.Utc();
  if (!fServer.ResourceStore().SaveResource(nullptr, projectId, true, stored)) SendErrorRec(LastErr());
}
