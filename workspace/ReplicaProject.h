// The project a list shown by a view is bound to: the project id of the
// client's replica behind the list, 0 for a plain list (one a test or a
// dialog fills itself). Views are given the lists by their common types,
// so the replica is found at run time.
#pragma once

#include <cstdint>

class TEnumBookmarks;
class TEnumURLs;
class TEnumResources;
class TEnumSnippets;

int32_t ReplicaProjectId(const TEnumBookmarks* list);
int32_t ReplicaProjectId(const TEnumURLs* list);
int32_t ReplicaProjectId(const TEnumResources* list);
int32_t ReplicaProjectId(const TEnumSnippets* list);
