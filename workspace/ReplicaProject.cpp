/*
 * Reads the project id by casting each list at run time to its matching replica type; one template
 * serves the four overloads.
 */
#include "workspace/ReplicaProject.h"

#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"

namespace {
// A null list gives 0 too, since dynamic_cast passes null through.
template <class Replica, class List>
int32_t ProjectOf(const List* list) {
  const auto* replica = dynamic_cast<const Replica*>(list);
  return replica ? replica->ProjectId : 0;
}
}  // namespace

int32_t ReplicaProjectId(const TEnumBookmarks* list) { return ProjectOf<TEnumBookmarks2>(list); }
int32_t ReplicaProjectId(const TEnumURLs* list) { return ProjectOf<TEnumURLS2>(list); }
int32_t ReplicaProjectId(const TEnumResources* list) { return ProjectOf<TEnumResources2>(list); }
int32_t ReplicaProjectId(const TEnumSnippets* list) { return ProjectOf<TEnumSnippets2>(list); }
