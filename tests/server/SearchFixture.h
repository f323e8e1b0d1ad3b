// Helpers of the project-search tests: projects with owners and rights,
// items stored through the server's writers, a session with an open project
// visit, and a client that drives a search stream to its end and sorts what
// came back.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "StreamTestUtil.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumFolders.h"
#include "core/records/SearchBlob.h"

namespace servertest {

// Everything one search sent.
struct TSearchRun {
  std::vector<TMessage> Messages;
  std::vector<TMessage> Chunks;  // 0x0700, 0x8100 and 0x8000 of the channel, in order
  std::vector<std::string> Progress;  // project names (empty for a one-project search)
  std::vector<TEnumBookmark> Bookmarks;
  std::vector<TEnumSnippet> Snippets;
  std::vector<TEnumResource> Resources;
  std::vector<TMessage> Errors;  // channel 49 and 0x0B00 of the stream
  bool Ended = false;            // the last chunk came without the "more" bit

  std::set<std::string> Urls() const {
    std::set<std::string> out;
    for (const auto& b : Bookmarks) out.insert(b.Url);
    return out;
  }
};

class SearchTest : public StreamTest {
 protected:
  static constexpr uint32_t kHandle = 801;

  // A project node and row; the owner gets every right on it.
  int32_t NewProject(const std::string& name, int32_t ownerId, uint8_t kind = fkProject, uint8_t flags = 0) {
    int32_t id = 0;
    OnServer([&] {
      id = Server->CreateFolder(0, ownerId, flags, name, kind);
      ASSERT_GT(id, 0) << LastErr().Text;
      TEnumProject project;
      project.Id = id;
      project.Kind = kind;
      project.Name = name;
      project.OwnerId = ownerId;
      project.Flags = flags;
      project.Categories.AddWithId(TProjectCategories::kUnknownName, 1);
      ASSERT_TRUE(Server->SaveProject(project, false)) << LastErr().Text;
      Server->GrantOwnerRights(ownerId, id);
    });
    return id;
  }
  void Grant(int32_t userId, int32_t projectId, uint8_t category, uint8_t rights) {
    OnServer([&] { Server->StorePermissions({{userId, projectId, category, rights}}); });
  }

  // Items stored without broadcasts; the new item's id.
  int32_t AddBookmark(int32_t projectId, TEnumBookmark bookmark) {
    OnServer([&] {
      bool appended = false;
      ASSERT_TRUE(Server->StoreBookmark(nullptr, projectId, appended, false, bookmark)) << LastErr().Text;
    });
    return bookmark.Id;
  }
  int32_t AddBookmark(int32_t projectId, const std::string& url, const std::string& description,
                      int32_t creatorId = 0) {
    TEnumBookmark bookmark;
    bookmark.Url = url;
    bookmark.Description = description;
    bookmark.CreatorId = creatorId;
    bookmark.CategoryId = 1;
    bookmark.Status = kBookmarked;  // a bookmark, not only a page of the history
    return AddBookmark(projectId, bookmark);
  }
  int32_t AddSnippet(int32_t projectId, TEnumSnippet snippet) {
    OnServer([&] { ASSERT_TRUE(Server->SaveSnippet(nullptr, projectId, false, snippet)) << LastErr().Text; });
    return snippet.Id;
  }
  int32_t AddResource(int32_t projectId, TEnumResource resource) {
    OnServer([&] { ASSERT_TRUE(Server->SaveResource(nullptr, projectId, false, resource)) << LastErr().Text; });
    return resource.Id;
  }
  int32_t RowCount(TServerTable table, int32_t projectId) {
    int32_t count = -1;
    OnServer([&] {
      TTableHold t = Server->Table(table, projectId);
      ASSERT_TRUE(t);
      count = t->RecordCount();
    });
    return count;
  }

  // A session of `userId` with `projectId` open.
  TRecordedSession* Searcher(int32_t userId, int32_t projectId, std::shared_ptr<TMessageLog>& log) {
    TRecordedSession* session = NewSession(&log);
    SetSessionUser(session, userId);
    OnServer([&] {
      session->UserSession = Server->OpenUserSession(userId, projectId);
      ASSERT_TRUE(session->UserSession);
      ASSERT_TRUE(Server->GetProject(projectId, session->Project));
    });
    log->Clear();
    return session;
  }

  static std::string Settings(const std::string& words, uint8_t mode = mmAllWords, uint8_t scope = psAllProjects,
                              bool everything = true) {
    TSearchBlob blob;
    blob.SearchText = words;
    blob.MatchMode = mode;
    blob.ProjectScope = scope;
    blob.OptionSwitch = everything ? 1 : 0;
    std::string text;
    EXPECT_TRUE(blob.SaveToStr(text));
    return text;
  }
  static std::string Settings(const TSearchBlob& blob) {
    std::string text;
    EXPECT_TRUE(blob.SaveToStr(text));
    return text;
  }

  // Starts a search and acknowledges every chunk until the last.
  TSearchRun RunSearch(TRecordedSession* session, TMessageLog& log, const std::string& settings,
                       int32_t resultsProjectId = 0, uint32_t handle = kHandle) {
    OnServer([&] { session->Search(handle, resultsProjectId, settings); });
    TSearchRun run;
    for (int steps = 0; steps < 10000 && !run.Ended; ++steps) {
      std::vector<TMessage> all = log.All();
      const TMessage* last = nullptr;
      for (const TMessage& m : all)
        if (m.Value == static_cast<int32_t>(handle) && IsSearchChunk(m)) last = &m;
      if (!last) break;
      if (!HasMore(*last)) {
        run.Ended = true;
        break;
      }
      OnServer([&] { session->AsyncStep(handle, 1); });
    }
    run.Messages = log.All();
    for (const TMessage& m : run.Messages) {
      if ((m.Code & 0xFF) == chError) run.Errors.push_back(m);
      if (m.Value != static_cast<int32_t>(handle)) continue;
      const int32_t kind = m.Code & 0xFFFF;
      if (kind == (scFailed | chProjectSearch)) run.Errors.push_back(m);
      if (kind == (scSearchProgress | chProjectSearch)) {
        uint32_t position = 0, total = 0;
        std::string name;
        if (!m.Text.empty()) {
          EXPECT_TRUE(UnpackProgress(m.Text, position, total, name));
        }
        run.Progress.push_back(name);
      }
      if (!IsSearchChunk(m)) continue;
      run.Chunks.push_back(m);
      if (m.Text.empty()) continue;
      if (kind == (scChunk | chProjectSearch)) Append(run.Bookmarks, *ListOf<TEnumBookmarks>(m.Text));
      if (kind == (0x8100 | chProjectSearch)) Append(run.Resources, *ListOf<TEnumResources>(m.Text));
      if (kind == (0x8000 | chProjectSearch)) Append(run.Snippets, *ListOf<TEnumSnippets>(m.Text));
    }
    return run;
  }

  static bool IsSearchChunk(const TMessage& m) {
    const int32_t kind = m.Code & 0xFFFF;
    return kind == (scChunk | chProjectSearch) || kind == (0x8100 | chProjectSearch) ||
           kind == (0x8000 | chProjectSearch);
  }

 private:
  template <class Item, class List>
  static void Append(std::vector<Item>& out, const List& list) {
    for (const auto& item : list.Items()) {
      Item copy;
      copy.Assign(*item);
      out.push_back(copy);
    }
  }
};

}  // namespace servertest
