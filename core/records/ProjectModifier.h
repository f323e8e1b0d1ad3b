// Who changed a project record last, as the windows and reports name it.
#pragma once

#include <cstdint>

#include "core/records/EnumProject.h"

// The last modifier, or the project's maker while nobody has changed it
// since (a new record names no modifier).
inline int32_t ProjectLastModifier(const TEnumProject& project) {
  return project.ModifierId != 0 ? project.ModifierId : project.OwnerId;
}
