/*
 * Decides whether a user may change a project's access list, and checks that a set of entries
 * stays on one object and names only real users or workgroups.
 */
#include "core/records/ProjectAccessRule.h"

#include "core/records/EnumFolders.h"
#include "core/records/PermissionGroups.h"

namespace {

// A user's id or a workgroup's: the principals an access list names.
bool IsUserOrWorkgroup(int32_t principal) {
  // Excludes the template group and everyone, which lie above 0x1FFFFFFF, but accepts
  // Administration, 0x10000001.
  return (principal > 0 && principal < kNoGroupAssigned) || (IsWorkgroupId(principal) && principal != kNoGroupAssigned);
}

}  // namespace

bool IsWorkProject(const TEnumProject& project) {
  return project.Kind == fkProject && (project.Flags & (pfPersonal | pfDeleted)) == 0;
}

bool MayEditProjectAccess(const TEnumProject& project, int32_t userId, const TPermissions& permissions) {
  if (!IsWorkProject(project) || userId <= 0) return false;
  return project.OwnerId == userId || permissions.CanAdd(userId, project.Id, pcProjectAccess);
}

bool EntriesOnOneObject(const std::vector<TPermissionRec>& entries, int32_t& object) {
  if (entries.empty()) return false;
  // Set from the first entry, so object is overwritten even when a later entry fails.
  object = entries.front().Object;
  for (const TPermissionRec& entry : entries)
    if (entry.Object != object || !IsUserOrWorkgroup(entry.Principal)) return false;
  return true;
}
