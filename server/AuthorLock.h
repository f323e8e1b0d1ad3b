// The project's author lock (project flag pfAuthorLock): while it is set,
// an item of the project (bookmark, snippet, resource) is changed, deleted
// or restored only by its creator and by the project's author
// (ProjectAuthor). Administrators are held by it like every other user, as
// the other author-lock checks of the server hold them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/ErrorRec.h"
#include "core/records/EnumProject.h"

// Whether the lock keeps `userId` from the item `creatorId` made.
bool AuthorLockKeeps(const TEnumProject& project, int32_t userId, int32_t creatorId);

// Takes out of `ids` every item the lock keeps `userId` from; `creatorOf`
// gives an item's creator, false for an id that names no item (it stays in:
// the stores skip unknown ids). How many were taken out.
int TakeOutAuthorLocked(const TEnumProject& project, int32_t userId, std::vector<int32_t>& ids,
                        const std::function<bool(int32_t id, int32_t& creatorId)>& creatorOf);

// The refusal of a delete-pending request (mode 0 restores, 1 and 2
// delete) for `count` items the lock kept: `text` takes the count and
// "deleted" or "restored".
TDoErrorRec AuthorLockedDeleteError(uint16_t code, const char* text, int count, uint8_t mode);
