// TBrowserServer: deleting one row by its id, with the notice the table's
// streams expect (the id as u32, change 0x200). An id that is not in the
// table changes nothing and tells nobody.
#include <mutex>

#include "core/ErrorRec.h"
#include "server/ContentStore.h"
#include "server/RecordBlobs.h"
#include "server/ResourceStore.h"

namespace {

// The row of `id` in the table's index `index`, its id announced under `key`.
bool DeleteRow(TServerCore& server, TServerTable which, int32_t tableProject, const char* index, int32_t id,
               int32_t key, int32_t context) {
  std::lock_guard<std::recursive_mutex> guard(server.ServerLock());
  {
    TTableHold t = server.Table(which, tableProject);
    if (!t) return false;
    t->SetIndexFieldNames(index);
    if (!t->FindKey({id})) return true;
    if (!t->Delete()) {
      ReportError(LastErr());
      return false;
    }
  }
  server.Broadcast(key, context, IdText(id), ccDelete);
  return true;
}

}  // namespace

bool TResourceStore::DeleteResourceRow(int32_t projectId, int32_t resourceId) {
  return DeleteRow(*this, TServerTable::Resources, projectId, "ResourceId", resourceId, bkResources, projectId);
}

bool TContentStore::DeleteTourRow(int32_t projectId, int32_t tourId) {
  return DeleteRow(*this, TServerTable::Tours, projectId, "TourId", tourId, bkTours, projectId);
}

bool TContentStore::DeleteSnippetRow(int32_t projectId, int32_t snippetId) {
  return DeleteRow(*this, TServerTable::Snippets, projectId, "SnippetId", snippetId, bkSnippets, projectId);
}

bool TContentStore::DeleteBannedUrlRow(int32_t projectId, int32_t id) {
  return DeleteRow(*this, TServerTable::BannedUrls, projectId, "Id", id, bkBannedURLs, projectId);
}

bool TContentStore::DeleteTaskRow(int32_t objectId, int32_t taskId) {
  return DeleteRow(*this, TServerTable::UserTasks, 0, "TaskId", taskId, bkTasks, objectId);
}

bool TContentStore::DeleteForumRow(int32_t projectId, int32_t postId) {
  return DeleteRow(*this, TServerTable::Forums, projectId, "Id", postId, bkForumPosts, projectId);
}
