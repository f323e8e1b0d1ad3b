// Helpers of the project-content tests: a started server with one project,
// a journal that keeps the ids the server notes, a recorder of broadcasts,
// rows written straight into a project's tables, and broadcast texts read back.
#pragma once

#include <tuple>

#include "SessionTestUtil.h"
#include "core/records/BannedUrls.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/ForumPosts.h"
#include "core/records/RecordIO.h"
#include "server/OBriefcaseJournal.h"
#include "storage/TableIO.h"

namespace servertest {

struct TNotedId {
  int Kind;
  int32_t Project, Secondary, Id;
  bool operator==(const TNotedId& o) const {
    return std::tie(Kind, Project, Secondary, Id) == std::tie(o.Kind, o.Project, o.Secondary, o.Id);
  }
};

// Keeps every id the server notes; written on the server thread, read by the
// test between OnServer calls.
class TNotingJournal : public TBriefcaseJournal {
 public:
  explicit TNotingJournal(std::vector<TNotedId>* out) : fOut(out) {}
  void NoteId(int kind, int32_t projectId, int32_t secondaryKey, int32_t id) override {
    fOut->push_back({kind, projectId, secondaryKey, id});
  }

 private:
  std::vector<TNotedId>* fOut;
};

class ContentTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    OnServer([&] {
      Server->Journal = std::make_unique<TNotingJournal>(&Noted);
      Project = Server->CreateFolder(1, 0, 0, "Field Study", fkProject);
    });
    ASSERT_GT(Project, 0);
    AddRecorder(9100);
  }
  void TearDown() override {
    TIOFaultPlan::SetBlockLimit(0);
    SessionTest::TearDown();
  }

  // Broadcasts heard since the last Forget.
  std::vector<TNotice> Heard(int32_t key, int32_t code = -1) { return NoticesOf(*Log, key, code); }
  void Forget() {
    std::lock_guard<std::mutex> guard(Log->Lock);
    Log->Notices.clear();
    Log->Messages.clear();
    Noted.clear();
  }

  // The ids noted with this kind (users and folders made by a test are noted too).
  std::vector<TNotedId> NotedOf(int kind) const {
    std::vector<TNotedId> out;
    for (const TNotedId& n : Noted)
      if (n.Kind == kind) out.push_back(n);
    return out;
  }

  // A row with only an id (the next one) in a project table; its id.
  int32_t AddBareRow(TServerTable table, const char* idField, int32_t projectId = 0) {
    int32_t id = 0;
    OnServer([&] {
      TTableHold t = Server->Table(table, projectId ? projectId : Project);
      ASSERT_TRUE(t);
      t->Append();
      t->SetFieldValue(idField, 0);
      ASSERT_TRUE(Server->PostRecord(t.Get()));
      id = static_cast<int32_t>(t->GetFieldValue(idField).AsInteger());
    });
    return id;
  }
  int32_t RowCount(TServerTable table, int32_t projectId = 0) {
    int32_t n = -1;
    OnServer([&] {
      TTableHold t = Server->Table(table, projectId ? projectId : Project);
      if (t) n = t->RecordCount();
    });
    return n;
  }

  std::vector<TNotedId> Noted;
  int32_t Project = 0;
};

// Every row of a project's snippets table, in id order (on the server thread).
inline void ReadSnippetRows(TBrowserServer& server, int32_t projectId, std::vector<TEnumSnippet>& out) {
  TTableHold t = server.Table(TServerTable::Snippets, projectId);
  ASSERT_TRUE(t);
  t->SetIndexFieldNames("SnippetId");
  for (t->First(); !t->Eof(); t->Next()) {
    TEnumSnippet s;
    ASSERT_TRUE(server.ReadSnippetRow(t.Get(), s));
    out.push_back(s);
  }
}
// Every row of a project's tours table, in id order (on the server thread).
inline void ReadTourRows(TBrowserServer& server, int32_t projectId, std::vector<std::unique_ptr<TEnumTour>>& out) {
  TTableHold t = server.Table(TServerTable::Tours, projectId);
  ASSERT_TRUE(t);
  t->SetIndexFieldNames("TourId");
  for (t->First(); !t->Eof(); t->Next()) {
    auto tour = std::make_unique<TEnumTour>();
    ASSERT_TRUE(server.ReadTourRow(t.Get(), *tour));
    out.push_back(std::move(tour));
  }
}

// Little-endian int32 values of a note, from `offset` on.
inline std::vector<int32_t> Int32s(const std::string& text, size_t offset = 0) {
  std::vector<int32_t> out;
  TMemoryStream s(text);
  s.SetPosition(static_cast<int64_t>(offset));
  while (s.Remaining() >= 4) out.push_back(ReadI32(s));
  return out;
}

}  // namespace servertest
