// TSearchRunner: searching projects and the results project.
#pragma once

#include <string>

#include "server/ServerCore.h"

class TSearchRunner : public virtual TServerCore {
 public:
  // ---- ProjectSearch.cpp: searching projects ----
  // One step of a search (server/ProjectSearch.h): project after project,
  // until the step's hit or time limit or the end; then the touched results
  // categories are broadcast, and a search that reached its total limit is
  // done. Progress (0x0A00) goes out on the search's stream.
  void SearchStep(class TAsyncSearch& search);
  // The current project's items of one kind from the kind's cursor; false
  // when a limit stopped the walk.
  bool SearchBookmarks(TAsyncSearch& search);
  bool SearchSnippets(TAsyncSearch& search);
  bool SearchResources(TAsyncSearch& search);
  // Whether the current project is searched for the searching user.
  bool SearchEligible(TAsyncSearch& search);
  bool SearchMatchText(TAsyncSearch& search, const std::string& text);
  // Matches the user's full name; false for an unknown user.
  bool SearchMatchUser(TAsyncSearch& search, int32_t userId);
  // Empties the results project for a new search (SearchResults.cpp): its
  // snippets, bookmarks and resources ("searchclear", 0x300 under keys 10, 1
  // and 5) and its categories, which start again with 0 and 1.
  bool ClearSearchResults(int32_t projectId);
};
