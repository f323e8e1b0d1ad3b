// TCategoryTransfers: moving items between categories and projects, and the
// snippet and tour operations that go with it.
#pragma once

#include <string>
#include <vector>

#include "server/ServerCore.h"

class TCategoryTransfers : public virtual TServerCore {
 public:
  // ---- CategoryTransfers.cpp: category changes and transfers ----
  // Each holds the server lock for the whole operation and trusts its caller
  // for rights. A false return leaves the reason (2155, 2156, 2157, 2244,
  // 2245) as the thread's last error; what was done before it stays done.
  void ChangeResourceCategory(int32_t projectId, int32_t categoryId, int32_t userId, const std::vector<int32_t>& ids);
  void ChangeBookmarkCategory(int32_t projectId, int32_t categoryId, int32_t userId, const std::vector<int32_t>& ids);
  void ChangeSnippetCategory(int32_t projectId, int32_t categoryId, int32_t userId, const std::vector<int32_t>& ids);
  bool TransferResources(int32_t userId, int32_t sourceId, bool move, const std::string& categoryName,
                         const std::vector<int32_t>& ids, int32_t categoryId, int32_t targetId);
  bool TransferBookmarks(class TBrowserSClient& session, int32_t userId, TUserSession* statsSession, bool move,
                         const std::string& categoryName, const std::vector<int32_t>& ids, int32_t categoryId,
                         int32_t targetId, int32_t sourceId);
  bool TransferSnippets(int32_t userId, int32_t sourceId, bool move, const std::string& categoryName,
                        const std::vector<int32_t>& ids, int32_t categoryId, int32_t targetId);
  // The number stored; with checkLimit it stops at the first snippet that
  // would pass the project's snippet limit.
  int AddSnippetBlock(int32_t projectId, int32_t userId, bool checkLimit, bool countInCategories,
                      class TEnumSnippets& list);
  // Mode 0 restore, 1 mark deleted-pending, 2 delete the rows.
  void SetSnippetsDeleted(int32_t userId, int32_t projectId, int mode, const std::vector<int32_t>& ids);
  bool UpdateSnippet(int32_t userId, int32_t projectId, const std::string& categoryName, struct TEnumSnippet& snippet);
  // Copies every tour of one project into another (project creation from a template).
  bool CopyTours(int32_t sourceId, int32_t targetId);
  // Fill routines of the snippet and tour streams (SnippetTourFillers.cpp).
  bool FillSnippets(class TAsyncEnumSnippets& stream);
  bool FillTours(class TAsyncEnumTours& stream);
};
