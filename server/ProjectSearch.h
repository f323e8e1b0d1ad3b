// The state of one project search, kept by its stream (TAsyncSearch) from
// step to step; the steps themselves are TBrowserServer::SearchStep
// (server/ProjectSearch.cpp).
//
// A search walks the project table, and in each project it may search the
// bookmarks, snippets and resources, in that order. Cursors hold the last id
// passed, not a row number, so rows deleted between two steps shift nothing:
// the next step resumes at the first row above that id.
//
// Limits: a step ends after TimeLimitMs of the server's tick clock, after
// StepHitLimit hits (0: none) or when TotalHits reaches TotalHitLimit (the
// search is then done).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/SearchBlob.h"
#include "server/SearchMatch.h"

class TEnumProject;

// The three kinds of item, in the order a project is searched.
enum class TSearchItem : int { Bookmarks = 0, Snippets = 1, Resources = 2 };
constexpr int kSearchItemKinds = 3;

constexpr int32_t kSearchStepHits = 50;
constexpr int32_t kSearchTotalHits = 500;
constexpr uint32_t kSearchStepMs = 1000;

struct TSearchState {
  explicit TSearchState(const TSearchBlob& settings) : Settings(settings), Words(settings) {}

  TSearchBlob Settings;
  TSearchWords Words;
  int32_t UserId = 0;            // who searches
  int32_t OneProjectId = 0;      // scope 3: the project; cleared once it is searched
  int32_t ResultsProjectId = 0;  // 0: the hits go to the client
  bool ResultsCleared = false;   // the results project was emptied for this search
  bool SearchDone = false;

  TEnumProject* Project = nullptr;  // being searched; held from the project cache
  int32_t LastProjectId = 0;        // project cursor
  std::array<int32_t, kSearchItemKinds> LastRowId{};
  std::array<bool, kSearchItemKinds> KindDone{};

  int32_t StepHits = 0, TotalHits = 0;
  int32_t StepHitLimit = kSearchStepHits;
  int32_t TotalHitLimit = kSearchTotalHits;
  uint32_t TimeLimitMs = kSearchStepMs;
  uint32_t StepStart = 0;  // tick

  // Hits waiting for the client (no results project).
  TEnumBookmarks Bookmarks;
  TEnumSnippets Snippets;
  TEnumResources Resources;
  // Every bookmark URL taken so far: a page appears once per search.
  std::unordered_set<std::string> Urls;
  // Results-project categories touched in this step, ascending.
  std::vector<int32_t> TouchedCategories;

  bool Searching(TSearchItem kind) const;  // the settings ask for the kind
  bool HitsPending() const { return Bookmarks.Count() + Snippets.Count() + Resources.Count() > 0; }
};
