// The search stream: what one AsyncStep of a project search sends, and the
// results project's categories the search files its copies under.
#include <algorithm>

#include "server/AsyncStreams.h"
#include "server/BookmarkStore.h"
#include "server/OBrowserSClient.h"
#include "server/ProjectProperties.h"
#include "server/SearchRunner.h"

namespace {

TSearchBlob ReadSettings(const std::string& blob) {
  TSearchBlob settings;
  if (!settings.LoadFromStr(blob)) settings.SearchText.clear();  // no words: nothing matches
  return settings;
}

}  // namespace

TAsyncSearch::TAsyncSearch(TBrowserSClient* session, uint32_t handle, int32_t targetProjectId,
                           const std::string& searchBlob)
    : TAsyncBatchEnum(session, Kind, handle, 0), TargetProjectId(targetProjectId), State(ReadSettings(searchBlob)) {
  State.ResultsProjectId = targetProjectId;
}

TAsyncSearch::~TAsyncSearch() {
  // A search can end between steps while it still holds the project it was walking.
  if (Session) ReleaseProject();
}

void TAsyncSearch::Step() {
  if (Done || !Session) return;
  // The search goes on only once all earlier hits are sent. With 2 bookmarks and 1 snippet
  // waiting, this step sends the bookmarks and the next one the snippet, without searching in
  // between.
  if (!State.HitsPending() && !State.SearchDone) Server().SearchRunner().SearchStep(*this);
  // One kind's waiting hits a step; an empty bookmark list when none wait.
  int32_t code = scChunk;
  std::string text;
  if (State.Bookmarks.Count() > 0 || (State.Resources.Count() == 0 && State.Snippets.Count() == 0)) {
    if (!fStarted) code |= mcFirstChunk;
    text = ChunkText(State.Bookmarks);
    State.Bookmarks.Clear();
  } else if (State.Resources.Count() > 0) {
    code = 0x8100;
    text = ChunkText(State.Resources);
    State.Resources.Clear();
  } else {
    code = 0x8000;
    text = ChunkText(State.Snippets);
    State.Snippets.Clear();
  }
  fStarted = true;
  // Worked out after the sent list was cleared, so the last batch of a finished search already
  // goes out without mcMoreChunks.
  const bool more = State.HitsPending() || !State.SearchDone;
  if (!more) Done = true;
  Send(code | (more ? mcMoreChunks : 0), text);
}

void TAsyncSearch::ReleaseProject() {
  if (State.Project) Server().ReleaseProject(State.Project);
  // Setting the pointer to null makes a second call harmless, and the cleared row position keeps
  // one project's place from being applied to the next.
  State.Project = nullptr;
  State.LastRowId = {};
}

int32_t TAsyncSearch::ResultCategory(const std::string& label, std::optional<TCategoryItemKind> counted) {
  TServerCore& server = Server();
  int32_t id = -1;
  // Returns -1 when the category can be neither found nor added, or when the results project or
  // its record is not there.
  if (!server.BookmarkStore().FindOrAddCategory(State.ResultsProjectId, label, id) || id < 0) return -1;
  THeldProject project(server, State.ResultsProjectId);
  TProjectCategoryRec* category = project ? project->Categories.FindById(id) : nullptr;
  if (!category) return -1;
  // Without a kind no counter moves, but the category is still noted as touched.
  if (counted) {
    switch (*counted) {
      case ckResource: ++category->ResourceCount; break;
      case ckSnippet: ++category->SnippetCount; break;
      case ckBookmark: ++category->BookmarkCount; break;
    }
  }
  // Keeps the list sorted and free of duplicates: 5 put into {3, 8} gives {3, 5, 8}, and another 8
  // changes nothing. A category with many hits is thus broadcast once, with its final counts.
  auto at = std::lower_bound(State.TouchedCategories.begin(), State.TouchedCategories.end(), id);
  if (at == State.TouchedCategories.end() || *at != id) State.TouchedCategories.insert(at, id);
  return id;
}

void TAsyncSearch::BroadcastCategories() {
  if (State.TouchedCategories.empty()) return;
  TServerCore& server = Server();
  if (THeldProject project{server, State.ResultsProjectId}) {
    // An id whose category no longer exists is skipped; the project is saved once, after the loop.
    for (int32_t id : State.TouchedCategories)
      if (const TProjectCategoryRec* category = project->Categories.FindById(id))
        server.Broadcast(bkCategories, project->Id, CategoryToStr(*category), ccUpdate);
    server.SaveProject(*project, false);
  }
  // Cleared even when the project could not be held, so these ids are not tried again.
  State.TouchedCategories.clear();
}
