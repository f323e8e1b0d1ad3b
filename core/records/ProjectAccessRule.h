// Who may change which users and workgroups reach a work project: the
// project dialog shows its access list by this rule, and the server takes
// a permission change from a non-administrator by the same rule.
//
// A work project is a project node (kind 3) that is not personal and not
// deleted. Its owner may change its access, and so may a user who holds
// the add right on its project-access category. The owner is the user who
// made the project, or who imported it (an import makes the importing user
// the owner). The record's editor field is not asked: the properties
// request lets anyone who may edit the properties set it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/records/EnumProject.h"
#include "core/records/Permissions.h"

bool IsWorkProject(const TEnumProject& project);

// Whether `userId` may change the access list of `project`.
bool MayEditProjectAccess(const TEnumProject& project, int32_t userId, const TPermissions& permissions);

// Whether every entry names the same object and a user or a workgroup as
// its principal (none: false); `object` gets that object.
bool EntriesOnOneObject(const std::vector<TPermissionRec>& entries, int32_t& object);
