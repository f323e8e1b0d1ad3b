// Helpers of the category-change, transfer, snippet and tour tests: two
// projects of one owner ("Source" is ContentTest's project, "Target" a second
// one), items stored straight into them, category counters and limit totals
// read back, and sessions of a user with a project open.
#pragma once

#include "ContentTestUtil.h"
#include "StreamTestUtil.h"
#include "core/FileHeader.h"
#include "core/records/EnumBookmarks.h"
#include "server/ProjectProperties.h"
#include "server/ResourceFiles.h"

namespace servertest {

class ItemTransferTest : public ContentTest {
 public:
  // For helpers outside the fixture (tables of cases).
  TBrowserServer& Srv() { return *Server; }
  void OnServerPublic(const std::function<void()>& work) { OnServer(work); }

 protected:
  void SetUp() override {
    ContentTest::SetUp();
    Owner = NewUser("owner");
    Other = NewUser("other");
    Admin = NewUser("admin", "pw", true);
    Source = Project;
    OnServer([&] {
      Target = Server->CreateFolder(1, Owner, 0, "Target Study", fkProject);
      ASSERT_GT(Target, 0);
      for (int32_t p : {Source, Target}) {
        THeldProject project(*Server, p);
        ASSERT_TRUE(project);
        project->OwnerId = Owner;
        Server->SaveProject(*project, false);
        Server->GrantOwnerRights(Owner, p);
      }
    });
    Drawings = CategoryId(Source, "Drawings");
    Notes = CategoryId(Source, "Notes");
    Forget();
  }

 public:
  // The id of a category of that name in the project (made when missing).
  int32_t CategoryId(int32_t projectId, const std::string& name) {
    int32_t id = -1;
    OnServer([&] { EXPECT_TRUE(Server->FindOrAddCategory(projectId, name, id)); });
    return id;
  }
  struct TCounts {
    uint32_t Snippets = 0, Resources = 0, Bookmarks = 0;
    bool operator==(const TCounts&) const = default;
  };
  TCounts Counts(int32_t projectId, int32_t categoryId) {
    TCounts out;
    OnServer([&] {
      THeldProject project(*Server, projectId);
      ASSERT_TRUE(project);
      if (const TProjectCategoryRec* c = project->Categories.ItemById(categoryId))
        out = {c->SnippetCount, c->ResourceCount, c->BookmarkCount};
    });
    return out;
  }
  TProjectLimitsStatus Totals(int32_t projectId) {
    TProjectLimitsStatus out;
    OnServer([&] {
      THeldProject project(*Server, projectId);
      ASSERT_TRUE(project);
      out = project->LimitsStatus;
    });
    return out;
  }
  void EditProject(int32_t projectId, const std::function<void(TEnumProject&)>& change) {
    OnServer([&] {
      THeldProject project(*Server, projectId);
      ASSERT_TRUE(project);
      change(*project);
      Server->SaveProject(*project, false);
    });
  }
  void SetLimits(uint32_t resourceBytes, uint32_t snippetBytes) {
    OnServer([&] {
      Server->Config->Limits.LimitsOn = 1;
      Server->Config->Limits.NavHistoryLimit = 10000;
      Server->Config->Limits.ResourcesLimit = resourceBytes;
      Server->Config->Limits.SnippetsLimit = snippetBytes;
    });
  }

  // A snippet stored and counted as a client's new snippet would be.
  int32_t NewSnippet(int32_t projectId, const std::string& text, int32_t categoryId, int32_t creatorId = 0) {
    TEnumSnippet snippet;
    snippet.Content = text;
    snippet.Caption = "clip " + text.substr(0, 8);
    snippet.CategoryId = categoryId;
    snippet.CreatorId = creatorId ? creatorId : Owner;
    OnServer([&] {
      TEnumSnippets list;
      list.AddNew()->Assign(snippet);
      ASSERT_EQ(Server->AddSnippetBlock(projectId, Owner, false, true, list), 1);
      snippet.Id = list.GetItem(0)->Id;
    });
    return snippet.Id;
  }
  TEnumSnippet Snippet(int32_t projectId, int32_t id, bool* found = nullptr) {
    TEnumSnippet s;
    OnServer([&] {
      const bool ok = Server->FindSnippet(projectId, id, s);
      if (found)
        *found = ok;
      else
        EXPECT_TRUE(ok) << "snippet " << id;
    });
    return s;
  }
  std::vector<TEnumSnippet> AllSnippets(int32_t projectId) {
    std::vector<TEnumSnippet> out;
    OnServer([&] { ReadSnippetRows(*Server, projectId, out); });
    return out;
  }

  // A resource whose file holds the common header and `content`, counted in its category.
  int32_t NewResource(int32_t projectId, const std::string& content, int32_t categoryId, uint8_t flags = 0,
                      int32_t creatorId = 0) {
    TEnumResource r;
    r.Description = "res " + content.substr(0, 6);
    r.CategoryId = categoryId;
    r.CreatorId = creatorId ? creatorId : Owner;
    OnServer([&] {
      THeldProject project(*Server, projectId);
      ASSERT_TRUE(project);
      TMemoryStream file;
      WriteFileHeader(file, kFileTypeResource, 120, 0);
      WriteBuffer(file, content.data(), content.size());
      ASSERT_TRUE(Server->StoreResourceFile(*project, Owner, file, 0, {}, r)) << LastErr().Text;
      if (flags) {
        r.Flags = flags;
        if (flags & 0x20) r.LockedBy = Other;
        ASSERT_TRUE(Server->SaveResource(nullptr, projectId, false, r));
      }
      Server->SaveProject(*project, false);
    });
    return r.Id;
  }
  TEnumResource Resource(int32_t projectId, int32_t id, bool* found = nullptr) {
    TEnumResource r;
    OnServer([&] {
      const bool ok = Server->FindResource(projectId, id, r);
      if (found) *found = ok;
    });
    return r;
  }
  // Every row of a project's table in the order of `index`, each read by `read`.
  template <class T, class Reader>
  std::vector<T> AllRows(TServerTable table, int32_t projectId, const char* index, Reader read) {
    std::vector<T> out;
    OnServer([&] {
      TTableHold t = Server->Table(table, projectId);
      ASSERT_TRUE(t);
      t->SetIndexFieldNames(index);
      for (t->First(); !t->Eof(); t->Next()) {
        T row;
        ASSERT_TRUE(read(t.Get(), row));
        out.push_back(row);
      }
    });
    return out;
  }
  std::vector<TEnumResource> AllResources(int32_t projectId) {
    return AllRows<TEnumResource>(TServerTable::Resources, projectId, "ResourceId",
                                  [this](TDWDataSet* t, TEnumResource& r) { return Server->ReadResourceRow(t, r); });
  }

  // A bookmark in the list, counted in its category.
  int32_t NewBookmark(int32_t projectId, const std::string& url, int32_t categoryId, int32_t creatorId = 0) {
    TEnumBookmark b;
    b.Url = url;
    b.Description = "page " + url;
    b.CategoryId = categoryId;
    b.Status = 0x01;
    b.CreatorId = creatorId ? creatorId : Owner;
    b.BookmarkedBy = b.CreatorId;
    OnServer([&] {
      bool appended = false;
      ASSERT_TRUE(Server->StoreBookmark(nullptr, projectId, appended, false, b));
      THeldProject project(*Server, projectId);
      if (TProjectCategoryRec* c = project->Categories.ItemById(categoryId)) ++c->BookmarkCount;
      Server->SaveProject(*project, false);
    });
    return b.Id;
  }
  TEnumBookmark Bookmark(int32_t projectId, int32_t id) {
    TEnumBookmark b;
    OnServer([&] { EXPECT_TRUE(Server->GetBookmark(projectId, id, b)); });
    return b;
  }

  // A session of `userId` with `projectId` open.
  TRecordedSession* Member(int32_t userId, int32_t projectId, std::shared_ptr<TMessageLog>* log = nullptr) {
    TRecordedSession* session = NewSession(log);
    SetSessionUser(session, userId);
    OnServer([&] {
      session->UserSession = Server->OpenUserSession(userId, projectId);
      ASSERT_TRUE(session->UserSession);
      ASSERT_TRUE(Server->GetProject(projectId, session->Project));
    });
    return session;
  }
  void Grant(int32_t userId, int32_t projectId, uint8_t category, uint8_t rights) {
    OnServer([&] { Server->StorePermissions({{userId, projectId, category, rights}}); });
  }

  // Acts as the client of a stream whose first chunk was sent: acknowledges
  // every chunk with the "more" bit until the last; the stream's chunks.
  std::vector<TMessage> DriveChunks(TRecordedSession* session, TMessageLog& log, uint32_t handle, int32_t channel) {
    for (int steps = 0; steps < 1000; ++steps) {
      std::vector<TMessage> chunks;
      for (const TMessage& m : WithValue(log, handle))
        if (IsChunk(m, channel)) chunks.push_back(m);
      if (chunks.empty()) {
        ADD_FAILURE() << "no chunk on channel " << channel;
        return chunks;
      }
      if (!HasMore(chunks.back())) return chunks;
      OnServer([&] { session->AsyncStep(handle, 1); });
    }
    ADD_FAILURE() << "the stream never ended";
    return {};
  }

  // The last error of the server thread after `work` ran there.
  TDoErrorRec Run(const std::function<void()>& work) {
    TDoErrorRec out;
    OnServer([&] {
      ClearLastErr();
      work();
      out = LastErr();
    });
    return out;
  }

  int32_t Owner = 0, Other = 0, Admin = 0;
  int32_t Source = 0, Target = 0;
  int32_t Drawings = 0, Notes = 0;
};

// The error records a session was sent, in order.
inline std::vector<TDoErrorRec> SessionErrors(const TMessageLog& log) {
  std::vector<TDoErrorRec> out;
  for (const TMessage& m : log.WithCode(chError)) {
    TDoErrorRec rec;
    EXPECT_TRUE(StrToErrorRec(m.Text, rec));
    out.push_back(rec);
  }
  return out;
}

// The ids of a bulk note: `head` bytes, int32 n, n int32 ids.
inline std::vector<int32_t> BulkIds(const std::string& text, size_t head) {
  TMemoryStream s(text);
  s.SetPosition(static_cast<int64_t>(head));
  const int32_t n = ReadI32(s);
  std::vector<int32_t> out;
  for (int32_t i = 0; i < n; ++i) out.push_back(ReadI32(s));
  return out;
}

}  // namespace servertest
