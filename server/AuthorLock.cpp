/*
 * Applies the author lock to one item or to a list of ids; the list filter puts each id with a
 * known creator through the single-item test.
 */
#include "server/AuthorLock.h"

#include <fmt/printf.h>

#include <algorithm>

bool AuthorLockKeeps(const TEnumProject& project, int32_t userId, int32_t creatorId) {
  return (project.Flags & pfAuthorLock) != 0 && userId != ProjectAuthor(project) && userId != creatorId;
}

int TakeOutAuthorLocked(const TEnumProject& project, int32_t userId, std::vector<int32_t>& ids,
                        const std::function<bool(int32_t id, int32_t& creatorId)>& creatorOf) {
  // Without the flag, or for the project's author, the answer is the same for every id, so
  // creatorOf is not called.
  if ((project.Flags & pfAuthorLock) == 0 || userId == ProjectAuthor(project)) return 0;
  const auto kept = std::remove_if(ids.begin(), ids.end(), [&](int32_t id) {
    int32_t creator = 0;
    return creatorOf(id, creator) && AuthorLockKeeps(project, userId, creator);
  });
  // Counted before the erase, which invalidates kept.
  const int count = static_cast<int>(ids.end() - kept);
  ids.erase(kept, ids.end());
  return count;
}

TDoErrorRec AuthorLockedDeleteError(uint16_t code, const char* text, int count, uint8_t mode) {
  return {code, 0, fmt::sprintf(text, count, mode == 0 ? "restored" : "deleted")};
}
