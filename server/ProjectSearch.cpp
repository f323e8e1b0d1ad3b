// Searching projects: the steps of a search, which projects it enters, and
// the walks over a project's bookmarks, snippets and resources.
//
// Everything runs on the server thread under the server lock. Limits are
// read from the server's tick clock, so a test can make time pass.
#include "server/ProjectSearch.h"

#include <fmt/printf.h>

#include <functional>
#include <optional>

#include "core/HtmlScan.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumFolders.h"
#include "server/AsyncStreams.h"
#include "server/BookmarkStore.h"
#include "server/ContentStore.h"
#include "server/RecordRows.h"
#include "server/ResourceStore.h"
#include "server/SearchRunner.h"

namespace {

constexpr uint8_t kDeletedProject = 0x02;
// Items a search passes over: bookmarks hidden or waiting for deletion,
// resources waiting for deletion or deleted.
constexpr uint8_t kBookmarkHidden = 0x20;
constexpr uint8_t kResourcePending = 0x02, kResourceDeleted = 0x80;

int Slot(TSearchItem kind) { return static_cast<int>(kind); }

bool TimeUp(TServerCore& server, const TSearchState& s) {
  return s.TimeLimitMs > 0 && server.Clock.TickNow() - s.StepStart > s.TimeLimitMs;
}

bool OwnProject(const TSearchState& s) { return s.Project->OwnerId == s.UserId; }

// Projects no search enters whatever its scope: one marked deleted, and the
// results project itself, which would otherwise find its own copies.
bool NeverSearched(const TSearchState& s, const TEnumProject& project) {
  return (project.Flags & kDeletedProject) != 0 || (s.ResultsProjectId != 0 && project.Id == s.ResultsProjectId);
}

// A personal project is its owner's to search; anyone else needs the view
// right on the kind.
bool MayView(TServerCore& server, const TSearchState& s, uint8_t category) {
  if ((s.Project->Flags & pfPersonal) != 0 && OwnProject(s)) return true;
  return server.Permissions && server.Permissions->CanView(s.UserId, s.Project->Id, category);
}

// Counts a hit of any kind; false once a limit ends the walk.
bool CountHit(TSearchState& s) {
  ++s.StepHits;
  ++s.TotalHits;
  return !(s.StepHitLimit > 0 && s.StepHits >= s.StepHitLimit) &&
         !(s.TotalHitLimit > 0 && s.TotalHits >= s.TotalHitLimit);
}

// What a copy is filed under: its category's name, with the project's name
// when the project has one.
std::string HitLabel(const TEnumProject& project, int32_t categoryId) {
  std::string category = project.Categories.NameOf(categoryId);
  return project.Name.empty() ? category : fmt::sprintf("Project: %s, Category: %s", project.Name, category);
}

// The id a hit carries to the client: the copies of one search come from
// many projects, whose ids overlap, and a list record refuses records
// without an id; so hits are numbered in the order found.
int32_t ClientHitId(const TSearchState& s) { return s.TotalHits + 1; }

// Walks one kind's table of the current project from the kind's cursor;
// `visit` reads the row at the cursor and answers whether the walk goes on.
bool WalkRows(TServerCore& server, TSearchState& s, TSearchItem kind, TServerTable which, const char* idField,
              const std::function<bool(TDWDataSet*)>& visit) {
  const int k = Slot(kind);
  TTableHold t = server.Table(which, s.Project->Id);
  if (!t) {  // the cache has reported why; the other kinds still count
    s.KindDone[k] = true;
    return true;
  }
  t->SetIndexFieldNames(idField);
  for (int32_t position = FirstRowAbove(*t.Get(), idField, s.LastRowId[k]);; ++position) {
    if (TimeUp(server, s)) return false;
    if (position > t->RecordCount() || !t->SetRecNo(position)) {
      s.KindDone[k] = true;
      return true;
    }
    s.LastRowId[k] = static_cast<int32_t>(t->GetFieldValue(idField).AsInteger());
    if (!visit(t.Get())) return false;
  }
}

// A failure (a table that cannot be had, a copy that cannot be stored)
// ends the search with its error on the stream.
bool EndWithError(TAsyncSearch& search) {
  search.SendFailure(LastErr());
  search.State.SearchDone = true;
  return false;
}

}  // namespace

bool TSearchState::Searching(TSearchItem kind) const {
  if (Settings.OptionSwitch) return true;
  switch (kind) {
    case TSearchItem::Bookmarks: return Settings.BookmarkDescriptions != 0;
    case TSearchItem::Snippets: return Settings.SearchSnippets != 0;
    case TSearchItem::Resources: return Settings.ResourceDescriptions != 0;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Steps

namespace {

// Takes the next project into s.Project (left null when it is skipped);
// false when there is none and the search is done.
bool EnterProject(TServerCore& server, TAsyncSearch& search) {
  TSearchState& s = search.State;
  TTableHold t = server.Table(TServerTable::Projects);
  if (!t) return EndWithError(search);
  t->SetIndexFieldNames("ProjectId");
  if (s.Settings.ProjectScope == psOpenProject) {
    const bool searched = s.KindDone[0] && s.KindDone[1] && s.KindDone[2];
    // The row, not the cache: a project deleted while someone holds it
    // stays cached until released.
    TEnumProject* project = nullptr;
    if (s.OneProjectId == 0 || searched || !t->FindKey({s.OneProjectId}) ||
        !server.GetProject(s.OneProjectId, project) || NeverSearched(s, *project)) {
      if (project) server.ReleaseProject(project);
      s.OneProjectId = 0;
      s.SearchDone = true;
      return false;
    }
    search.Send(scSearchProgress, {});
    s.Project = project;
    return true;
  }
  const int32_t position = FirstRowAbove(*t.Get(), "ProjectId", s.LastProjectId);
  if (position > t->RecordCount() || !t->SetRecNo(position)) {
    s.SearchDone = true;
    return false;
  }
  s.LastProjectId = static_cast<int32_t>(t->GetFieldValue("ProjectId").AsInteger());
  s.KindDone = {};
  s.Project = server.ReadProjectRow(t.Get());
  if (!s.Project) return true;
  search.Send(scSearchProgress, PackProgress(static_cast<uint32_t>(position),
                                             static_cast<uint32_t>(t->RecordCount()), s.Project->Name));
  if (!server.SearchRunner().SearchEligible(search)) search.ReleaseProject();
  return true;
}

}  // namespace

void TSearchRunner::SearchStep(TAsyncSearch& search) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TSearchState& s = search.State;
  if (s.ResultsProjectId != 0 && !s.ResultsCleared) {
    s.ResultsCleared = true;
    if (!ClearSearchResults(s.ResultsProjectId)) EndWithError(search);
  }
  s.StepHits = 0;
  s.StepStart = Clock.TickNow();
  using TWalk = bool (TSearchRunner::*)(TAsyncSearch&);
  static constexpr TWalk kWalks[kSearchItemKinds] = {&TSearchRunner::SearchBookmarks,
                                                      &TSearchRunner::SearchSnippets,
                                                      &TSearchRunner::SearchResources};
  while (!s.SearchDone && !TimeUp(*this, s)) {
    if (!s.Project && (!EnterProject(*this, search) || !s.Project)) continue;
    bool stopped = false;
    for (int k = 0; k < kSearchItemKinds && !stopped; ++k) {
      if (!s.Searching(static_cast<TSearchItem>(k))) s.KindDone[k] = true;
      if (!s.KindDone[k]) stopped = !(this->*kWalks[k])(search);
    }
    if (stopped || TimeUp(*this, s)) break;
    search.ReleaseProject();
  }
  search.BroadcastCategories();
  if (s.TotalHitLimit > 0 && s.TotalHits >= s.TotalHitLimit) s.SearchDone = true;
  if (s.SearchDone) search.ReleaseProject();
}

bool TSearchRunner::SearchEligible(TAsyncSearch& search) {
  const TSearchState& s = search.State;
  const TEnumProject& project = *s.Project;
  const bool own = OwnProject(s);
  const bool everything = s.Settings.OptionSwitch != 0;
  if (NeverSearched(s, project)) return false;
  switch (project.Kind) {
    case fkProject:
      // A briefcase copy is searched on the server it came from.
      if (Journal) {
        const TBriefcaseItem* copy = Journal->ItemById(project.Id);
        if (copy && !copy->IsFolderEntry()) return false;
      }
      if ((project.Flags & pfPersonal) != 0 && !own) return false;
      break;
    case fkScrapbook:
      if (!own || !(everything || s.Settings.Switch7)) return false;
      break;
    case fkPersonal:
      if (!own) return false;
      break;
    default: return false;
  }
  if (everything) return true;
  switch (s.Settings.ProjectScope) {
    case psMyProjects: return own;
    case psSelectedUsers: return s.Settings.IndexOfUser(project.OwnerId) >= 0;
    default: return true;
  }
}

// ---------------------------------------------------------------------------
// Matching

bool TSearchRunner::SearchMatchText(TAsyncSearch& search, const std::string& text) {
  return search.State.Words.Matches(text);
}

bool TSearchRunner::SearchMatchUser(TAsyncSearch& search, int32_t userId) {
  std::string fullName;
  return userId != 0 && RecordRows().UserFullNameOf(userId, fullName) && SearchMatchText(search, fullName);
}

// ---------------------------------------------------------------------------
// The three kinds

bool TSearchRunner::SearchBookmarks(TAsyncSearch& search) {
  TSearchState& s = search.State;
  if (!MayView(*this, s, pcBookmarks)) {
    s.KindDone[Slot(TSearchItem::Bookmarks)] = true;
    return true;
  }
  return WalkRows(*this, s, TSearchItem::Bookmarks, TServerTable::Bookmarks, "BookmarkId", [&](TDWDataSet* t) {
    TEnumBookmark bookmark;
    if (!BookmarkStore().ReadBookmarkRow(t, bookmark) || (bookmark.Status & (kBookmarkHidden | kBookmarkMarked)) != 0) return true;
    s.Words.BeginItem();
    const bool hit = SearchMatchText(search, bookmark.Description) || SearchMatchText(search, bookmark.Keywords) ||
                     SearchMatchText(search, bookmark.Url) || SearchMatchText(search, bookmark.AutoKeywords) ||
                     SearchMatchText(search, bookmark.GetCommentsText()) ||
                     SearchMatchUser(search, bookmark.CreatorId) || SearchMatchUser(search, bookmark.ModifierId) ||
                     SearchMatchUser(search, bookmark.BookmarkedBy);
    if (!hit || s.Urls.count(bookmark.Url) != 0) return true;
    TEnumBookmark stored;
    if (s.ResultsProjectId != 0 && BookmarkStore().GetBookmarkByUrl(s.ResultsProjectId, bookmark.Url, stored)) return true;
    s.Urls.insert(bookmark.Url);
    const std::string label = HitLabel(*s.Project, bookmark.CategoryId);
    // A row that is no bookmark (a page only visited, or a bookmark deleted
    // for good, whose category stays on the row) is found as a page of the
    // history: it goes under its category's label, not counted as a bookmark.
    const bool bookmarked = (bookmark.Status & kBookmarked) != 0;
    bookmark.AutoKeywords = s.Words.FoundSummary();
    bookmark.UserId2 = static_cast<uint32_t>(s.UserId);
    bookmark.Text1 = label;
    bookmark.FlagValue = static_cast<uint32_t>(s.Project->Id);
    bookmark.LastModified = Clock.Utc();
    bookmark.Id = 0;
    if (s.ResultsProjectId != 0) {
      bookmark.CategoryId = search.ResultCategory(label, bookmarked ? std::optional(ckBookmark) : std::nullopt);
      bool appended = false;
      if (bookmark.CategoryId < 0 || !BookmarkStore().StoreBookmark(nullptr, s.ResultsProjectId, appended, true, bookmark))
        return EndWithError(search);
    } else {
      bookmark.Id = ClientHitId(s);
      s.Bookmarks.AddCopy(bookmark);
    }
    return CountHit(s);
  });
}

bool TSearchRunner::SearchSnippets(TAsyncSearch& search) {
  TSearchState& s = search.State;
  if (!MayView(*this, s, pcSnippets)) {
    s.KindDone[Slot(TSearchItem::Snippets)] = true;
    return true;
  }
  return WalkRows(*this, s, TSearchItem::Snippets, TServerTable::Snippets, "SnippetId", [&](TDWDataSet* t) {
    TEnumSnippet snippet;
    if (!ContentStore().ReadSnippetRow(t, snippet) || (snippet.Flags & sfDeletedPending) != 0) return true;
    s.Words.BeginItem();
    const bool hit = SearchMatchText(search, HtmlToPlainText(snippet.Content)) ||
                     SearchMatchText(search, snippet.Caption) || SearchMatchText(search, snippet.SourceUrl) ||
                     SearchMatchText(search, snippet.NoteText) || SearchMatchText(search, snippet.AutoKeywords) ||
                     SearchMatchUser(search, snippet.CreatorId) || SearchMatchUser(search, snippet.ModifierId);
    if (!hit) return true;
    const std::string label = HitLabel(*s.Project, snippet.CategoryId);
    snippet.AutoKeywords = s.Words.FoundSummary();
    snippet.ModifierId = s.UserId;
    snippet.Text5 = label;
    snippet.ProjectId = s.Project->Id;
    snippet.Modified = Clock.Utc();
    snippet.Id = 0;
    if (s.ResultsProjectId != 0) {
      snippet.CategoryId = search.ResultCategory(label, ckSnippet);
      if (snippet.CategoryId < 0 || !ContentStore().SaveSnippet(nullptr, s.ResultsProjectId, true, snippet))
        return EndWithError(search);
    } else {
      snippet.Id = ClientHitId(s);
      s.Snippets.AddCopy(snippet);
    }
    return CountHit(s);
  });
}

bool TSearchRunner::SearchResources(TAsyncSearch& search) {
  TSearchState& s = search.State;
  if (!MayView(*this, s, pcResources)) {
    s.KindDone[Slot(TSearchItem::Resources)] = true;
    return true;
  }
  return WalkRows(*this, s, TSearchItem::Resources, TServerTable::Resources, "ResourceId", [&](TDWDataSet* t) {
    TEnumResource resource;
    if (!ResourceStore().ReadResourceRow(t, resource) || (resource.Flags & (kResourcePending | kResourceDeleted)) != 0) return true;
    s.Words.BeginItem();
    const bool hit = SearchMatchText(search, resource.Description) || SearchMatchText(search, resource.FileName) ||
                     SearchMatchText(search, resource.TypeText) || SearchMatchUser(search, resource.CreatorId) ||
                     SearchMatchUser(search, resource.ModifierId);
    if (!hit) return true;
    const std::string label = HitLabel(*s.Project, resource.CategoryId);
    resource.Value5 = static_cast<uint32_t>(resource.Id);
    resource.Text6 = s.Words.FoundSummary();
    resource.ModifierId = s.UserId;
    resource.Text5 = label;
    resource.Value6 = static_cast<uint32_t>(s.Project->Id);
    resource.Modified = Clock.Utc();
    resource.Id = 0;
    if (s.ResultsProjectId != 0) {
      resource.CategoryId = search.ResultCategory(label, ckResource);
      if (resource.CategoryId < 0 || !ResourceStore().SaveResource(nullptr, s.ResultsProjectId, true, resource))
        return EndWithError(search);
    } else {
      resource.Id = ClientHitId(s);
      s.Resources.AddCopy(resource);
    }
    return CountHit(s);
  });
}
