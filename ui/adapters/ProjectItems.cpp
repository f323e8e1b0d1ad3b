/*
 * Collects selected items into groups by kind and turns each group into one packed request to the
 * server. Add is called once per item with the cursor aimed at it, then SendDeletePending walks
 * the groups. The ids are copied, so the cursor may move on between the two steps.
 */
#include "ui/adapters/ProjectItems.h"

#include <algorithm>
#include <string>

namespace {
constexpr uint8_t kRestore = 0;
constexpr uint8_t kDeletePermanently = 2;

// The ids as consecutive little-endian u32 values.
std::string PackIds(const std::vector<int32_t>& ids) {
  // Id 258 (0x0102) becomes the bytes 02 01 00 00. The shifts work on an unsigned copy, so the
  // byte order does not depend on the machine and -1 becomes FF FF FF FF.
  std::string out;
  out.reserve(ids.size() * 4);
  for (int32_t id : ids) {
    const auto v = static_cast<uint32_t>(id);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
  return out;
}
}  // namespace

void TProjectItems::Add(const TProjectItem& cursor) {
  const int kind = cursor.GetKind();
  if (kind == pikNone) return;
  // Finds the place that keeps the kinds sorted: with groups 1 and 5 present, kind 3 goes between
  // them.
  auto at = std::lower_bound(fGroups.begin(), fGroups.end(), kind,
                             [](const TGroup& g, int k) { return g.Kind < k; });
  // The insert may move the vector's memory, so the position must be taken again from its result
  // before the id is added.
  if (at == fGroups.end() || at->Kind != kind) at = fGroups.insert(at, TGroup{{}, kind, cursor.ProjectId()});
  at->Ids.push_back(cursor.GetId());
}

// The groups remain after sending, so a second call repeats the requests unless Clear is called in
// between.
void TProjectItems::SendDeletePending(IBrowserClient& client, bool permanent) const {
  const uint8_t mode = permanent ? kDeletePermanently : kRestore;
  for (const TGroup& g : fGroups) {
    const std::string ids = PackIds(g.Ids);
    switch (g.Kind) {
      case pikResource: client.ResourceDeletePend(g.ProjectId, ids, mode); break;
      case pikSnippet: client.SnippetDelete(g.ProjectId, ids, mode); break;
      case pikBookmark: client.BookmarkDeletePend(g.ProjectId, ids, mode); break;
      // Tasks are addressed by id alone, without a project.
      case pikTask: client.TodoDelete(ids, mode); break;
      case pikBlockedUrl: client.BanUrlDelete(g.ProjectId, 0, mode, ids); break;
      case pikTour: client.ToursDelete(g.ProjectId, ids, mode); break;
      case pikForumPost: client.ForumPostDelete(g.ProjectId, ids, mode); break;
      default: break;  // unbookmarked pages and users are not sent
    }
  }
}
