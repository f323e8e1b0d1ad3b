// A user's workgroup memberships as one record, for permission tests.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/records/PermUserGroups.h"

inline TPermUserGroupRec Member(int32_t user, std::initializer_list<int32_t> groups) {
  TPermUserGroupRec rec;
  rec.UserId = user;
  for (int32_t g : groups) rec.AddGroup(g);
  return rec;
}
