// The deleted-items log on its own replicas, fed here by scripted changes
// of those replicas: only deleted records show, grouped by kind; a record
// restored elsewhere leaves, one deleted elsewhere arrives; one replica's
// clear leaves the other kinds; another log's replicas on the same hook ids
// change nothing; the selection goes back to the server as one request per
// kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "rpc/ORPCData.h"
#include "ui/adapters/ProjectDeleteLogRVProxy.h"

namespace {

// The client API with every request kept instead of sent.
class TDeleteLogClient : public TBrowserClient {
 public:
  // Takes the packet over from the caller, whose pointer is empty afterwards, so the function code
  // has to be read before the move. Returning true makes the request look sent.
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    Functions.push_back(packet->Function());
    Packets.push_back(std::move(packet));
    return true;
  }
  int Count(uint16_t function) const { return static_cast<int>(std::count(Functions.begin(), Functions.end(), function)); }
  // Searches from the newest request back and returns null if the function was never sent. The
  // packet still belongs to Packets; it stays at the same address when that vector grows, since
  // only the owning pointers move.
  TRPCData* Last(uint16_t function) {
    for (size_t i = Functions.size(); i-- > 0;)
      if (Functions[i] == function) return Packets[i].get();
    return nullptr;
  }
  // Functions and Packets are filled together in Send, so the same index in both means the same
  // request.
  std::vector<uint16_t> Functions;
  std::vector<std::unique_ptr<TRPCData>> Packets;
};

constexpr int32_t kLogProject = 40;
// Modification times one apart; a test that merges a bookmark again gives it a later time than the
// copy before.
constexpr double kEarlier = 45000, kLater = 45001;

TEnumFolder Node(int32_t id, uint8_t kind) {
  TEnumFolder node;
  node.Id = id;
  node.Kind = kind;
  node.Name = "node " + std::to_string(id);
  return node;
}

std::unique_ptr<TEnumBookmark> LogBookmark(int32_t id, bool deleted, double modified = kEarlier) {
  auto b = std::make_unique<TEnumBookmark>();
  b->Id = id;
  b->Url = "http://127.0.0.1/" + std::to_string(id);
  b->Description = "bookmark " + std::to_string(id);
  // A deleted bookmark keeps kBookmarked and gains kBookmarkMarked, so the two states differ in
  // that bit only.
  b->Status = static_cast<uint8_t>(kBookmarked | (deleted ? kBookmarkMarked : 0));
  b->LastModified = modified;
  return b;
}

// Each test gets its own hub, client and view, with the log built on top of them in SetUp. They
// are declared before the log because it uses them, and it must go first.
struct ProjectDeleteLogTest : ::testing::Test {
  THooks hub{MainHubFirst, MainHubLast};
  TDeleteLogClient client;
  TReportView view{"rvDeleteLog"};
  std::unique_ptr<TProjectDeleteLogRVProxy> log;
  TEnumFolder project = Node(kLogProject, fkProject);

  void SetUp() override {
    SetMainHub(&hub);
    client.SetHub(&hub);
    client.ServerInfo.Build = 120;
    log = std::make_unique<TProjectDeleteLogRVProxy>(&view, client);
  }
  void TearDown() override {
    // The log is destroyed while the hub is still the main one; swapping these two lines would
    // take the hub away from a log that is still alive.
    log.reset();
    SetMainHub(nullptr);
  }
  // Reads the captions of the model's top-level rows, one per kind that has something to show,
  // with the number of records in brackets.
  std::vector<std::string> Groups() const {
    std::vector<std::string> out;
    const TReportModel& m = log->Model();
    for (int r = 0; r < m.rowCount(); ++r) out.push_back(m.index(r, 0).data().toString().toStdString());
    return out;
  }
  // Lists the records in the order the model enumerates them, group after group, using field 1,
  // the name.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const void* rec : log->Model().Enumerate()) out.push_back(log->FieldText(rec, 1));
    return out;
  }
};

TEST_F(ProjectDeleteLogTest, ANodeThatIsNoProjectLeavesTheLogEmptyAndAsksNothing) {
  for (uint8_t kind : {uint8_t{fkFolder}, uint8_t{fkUserHome}}) {
    TEnumFolder folder = Node(7, kind);
    log->SetProject(&folder);
    EXPECT_EQ(log->Bookmarks(), nullptr);
    EXPECT_EQ(log->Model().ItemCount(), 0);
  }
  // A null project is treated like a folder. None of the three calls may leave a request in the
  // client.
  log->SetProject(nullptr);
  EXPECT_TRUE(client.Functions.empty());
}

TEST_F(ProjectDeleteLogTest, EachReplicaAsksForTheProjectsDeletedRecordsOnItsOwnHookId) {
  // A scrapbook is accepted just as a project is, unlike the folder and the user home of the test
  // before.
  TEnumFolder scrapbook = Node(kLogProject, fkScrapbook);
  log->SetProject(&scrapbook);
  ASSERT_NE(log->Bookmarks(), nullptr);
  EXPECT_EQ(log->Snippets()->HookId, 153u);
  EXPECT_EQ(log->Resources()->HookId, 152u);
  EXPECT_EQ(log->Bookmarks()->HookId, 151u);
  EXPECT_EQ(log->BannedURLs()->HookId, 154u);
  EXPECT_EQ(log->Tours()->HookId, 188u);
  EXPECT_EQ(log->Tasks()->HookId, 183u);
  EXPECT_EQ(log->ForumPosts()->HookId, 221u);
  for (uint16_t op : {opSnippetEnum, opResourceEnum, opBookmarkEnum, opBanUrlEnum, opToursEnum, opTodoEnum,
                      opForumPostEnum})
    EXPECT_EQ(client.Count(op), 1) << op;
  TRPCData* bookmarks = client.Last(opBookmarkEnum);
  // Each Get call reads the next field of the packet, so the values that do not matter here must
  // still be read, in order and with the right type, to reach the project id and the list byte.
  bookmarks->GetU32();
  EXPECT_EQ(bookmarks->GetI32(), kLogProject);
  bookmarks->GetF64();
  EXPECT_EQ(bookmarks->GetU8(), 1);  // the deleted list
  TRPCData* tasks = client.Last(opTodoEnum);
  tasks->GetU32();
  EXPECT_EQ(tasks->GetI32(), kLogProject);
  EXPECT_EQ(log->Tasks()->BoundProject(), kLogProject);
}

TEST_F(ProjectDeleteLogTest, OnlyDeletedRecordsShowGroupedByKindAndFollowTheirState) {
  log->SetProject(&project);
  log->Bookmarks()->Merge(LogBookmark(1, true));
  log->Bookmarks()->Merge(LogBookmark(2, false));
  auto snippet = std::make_unique<TEnumSnippet>();
  snippet->Id = 3;
  snippet->Caption = "snippet 3";
  // Each kind marks deletion in its own way: a snippet by a flag, a task by its status value, a
  // bookmark by a status bit.
  snippet->Flags = sfDeletedPending;
  log->Snippets()->Merge(std::move(snippet));
  auto task = std::make_unique<TToDoListItem>();
  task->Id = 4;
  task->ProjectId = kLogProject;
  task->Description = "task 4";
  task->Status = tsDeleted;
  log->Tasks()->Merge(std::move(task));
  // The groups have a fixed order that does not follow arrival: the bookmarks were merged first
  // but come after the snippets. Bookmark 2 is not deleted and so is not counted.
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Snippets [1]", "Bookmarks [1]", "ToDo Tasks [1]"}));

  // Restored elsewhere: the row leaves with its group; deleted elsewhere: it comes.
  log->Bookmarks()->Merge(LogBookmark(1, false, kLater));
  log->Bookmarks()->Merge(LogBookmark(2, true, kLater));
  // Bookmark 1 has left and bookmark 2 has taken its place in the same group, while the other
  // kinds are untouched.
  EXPECT_EQ(Names(), (std::vector<std::string>{"snippet 3", "bookmark 2", "task 4"}));
  log->Bookmarks()->Merge(LogBookmark(1, true, kLater + 1));
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Snippets [1]", "Bookmarks [2]", "ToDo Tasks [1]"}));

  // Purged: gone. One replica cleared: only its kind goes.
  log->Bookmarks()->DeleteId(2);
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Snippets [1]", "Bookmarks [1]", "ToDo Tasks [1]"}));
  log->Tasks()->Clear();
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Snippets [1]", "Bookmarks [1]"}));

  // Emptied by the window: a later change brings a deleted record back.
  log->Clear();
  EXPECT_EQ(log->Model().ItemCount(), 0);
  // Just the record that changes returns; snippet 3, shown before the clear, stays out.
  log->Bookmarks()->Merge(LogBookmark(1, true, kLater + 2));
  EXPECT_EQ(Names(), (std::vector<std::string>{"bookmark 1"}));
  EXPECT_EQ(log->GetHeaderText(), "Name\tCategory\tDeletion Date\tDeleted By\t");
}

TEST_F(ProjectDeleteLogTest, AnotherLogsReplicasOnTheSameIdsChangeNothing) {
  log->SetProject(&project);
  TReportView otherView("rvOtherLog");
  // Both logs use the same hub and client, and their replicas share hook ids, so the id alone
  // cannot tell them apart. Bookmark 9 must show up in the second log and leave the first one
  // empty.
  TProjectDeleteLogRVProxy other(&otherView, client);
  TEnumFolder otherProject = Node(kLogProject + 1, fkProject);
  other.SetProject(&otherProject);
  other.Bookmarks()->Merge(LogBookmark(9, true));
  EXPECT_EQ(other.Model().ItemCount(), 1);
  EXPECT_EQ(log->Model().ItemCount(), 0);
}

TEST_F(ProjectDeleteLogTest, RestoringAndPurgingSendOneRequestPerKind) {
  log->SetProject(&project);
  log->Bookmarks()->Merge(LogBookmark(1, true));
  log->Bookmarks()->Merge(LogBookmark(2, true));
  auto tour = std::make_unique<TEnumTour>();
  tour->Id = 5;
  tour->Name = "tour 5";
  tour->Flags = tfDeleted;
  log->Tours()->Merge(std::move(tour));
  log->SelectAll();
  // Two bookmarks and one tour are selected, so each action below has to split the selection into
  // two requests, one per kind.
  EXPECT_EQ(log->SelectedCount(), 3);
  log->UndeleteSelected();
  ASSERT_EQ(client.Count(opBookmarkDeletePend), 1);
  ASSERT_EQ(client.Count(opToursDelete), 1);
  TRPCData* bookmarks = client.Last(opBookmarkDeletePend);
  EXPECT_EQ(bookmarks->GetI32(), kLogProject);
  // The ids travel packed in one string at four bytes each, so two bookmarks make 8 bytes and the
  // single tour further down makes 4.
  EXPECT_EQ(bookmarks->GetStr().size(), 8u);  // two ids
  // The closing byte tells the server what to do with the ids: 0 restores them, and the 2 checked
  // below deletes them.
  EXPECT_EQ(bookmarks->GetU8(), 0);
  // The selection survives the restore request, so the same three records go out again. Last must
  // be called after this line, because a tour request from the restore is already stored.
  log->DeleteSelected();
  TRPCData* tours = client.Last(opToursDelete);
  EXPECT_EQ(tours->GetI32(), kLogProject);
  EXPECT_EQ(tours->GetStr().size(), 4u);
  EXPECT_EQ(tours->GetU8(), 2);
  // The rows change only when the server's answer arrives.
  EXPECT_EQ(log->Model().ItemCount(), 3);
}

}  // namespace
