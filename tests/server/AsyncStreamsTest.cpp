// Result streams: the class table, the session's stream list, the pacing of
// chunks, batch adaptation, refusals, and the server-wide enumerations.
#include <functional>

#include "StreamTestUtil.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// ---------------------------------------------------------------------------
// The classes and their constants

struct TKindRow {
  const char* Name;
  // Builds the stream afresh for its row. The lambdas capture the test's locals by reference, so a
  // row is usable only while that test runs.
  std::function<std::unique_ptr<TAsyncBatchEnum>()> Make;
  // Op is compared with the stream's kind, the other three with the object itself. A Key of 0
  // means the stream takes no broadcast changes, as the delivery test further down shows.
  int32_t Op, Channel, Key, Batch;
  // A row that names fewer than three blocks leaves the rest zero, so {53} stands for 53, 0, 0.
  // The comparison covers all three slots, which also catches a block too many.
  std::array<uint16_t, 3> Blocks;
  // AnswerCode is nonzero just for the two Single kinds. It is combined with the channel on the
  // wire: 0x0100 of TAsyncProject on channel 1 arrives as 0x0101.
  int32_t Header, AnswerCode;
  TStepKind Step;
  // Taking a project does not mean being bound to it: TAsyncProject is given one and still expects
  // 0 here, which by the delivery rule lets changes of every object under its key through.
  int32_t ObjectId;
};

// Each stream is built with a null session and is not stepped, so the constructors have to manage
// without a session.
TEST(StreamClasses, EveryClassCarriesTheConstantsOfItsKind) {
  // The three ids differ so that a mixed-up argument shows: TAsyncEnumTodo receives both 5 and 9,
  // and its row expects 5 as the object.
  const int32_t project = 7, user = 9, given = 5;
  // The download kinds get this path, so building one must work even when the file is not there.
  const std::string nowhere = "/nonexistent-folder/file";
  using S = TStepKind;
  const TKindRow rows[] = {
      {"TAsyncEnumProjects", [&] { return std::make_unique<TAsyncEnumProjects>(nullptr, 1, user, 0); },
       29, 1, 2, 20, {53}, 0, 0, S::Cursor, 0},
      {"TAsyncProject", [&] { return std::make_unique<TAsyncProject>(nullptr, 1, project); },
       29, 1, 2, 0, {15}, 0, 0x0100, S::Single, 0},
      {"TAsyncEnumBookmarks", [&] { return std::make_unique<TAsyncEnumBookmarks>(nullptr, 1, project, TCacheWindow{}); },
       20, 2, 1, 20, {10}, 0x8400, 0, S::IdRange, project},
      {"TAsyncEnumResources", [&] { return std::make_unique<TAsyncEnumResources>(nullptr, 1, project, TCacheWindow{}); },
       34, 3, 5, 20, {21}, 0x8200, 0, S::IdRange, project},
      {"TAsyncSearch", [&] { return std::make_unique<TAsyncSearch>(nullptr, 1, project, ""); },
       8, 4, 0, 0, {10, 21, 18}, 0, 0, S::Search, 0},
      {"TAsyncUrls", [&] { return std::make_unique<TAsyncUrls>(nullptr, 1, project, TCacheWindow{}); },
       10, 6, 4, 20, {11}, 0x8100, 0, S::IdRange, project},
      {"TAsyncGetResource", [&] { return std::make_unique<TAsyncGetResource>(nullptr, 1, nowhere); },
       36, 7, 0, 4096, {}, 0, 0, S::Download, 0},
      {"TAsyncPutResource", [&] { return std::make_unique<TAsyncPutResource>(nullptr, 1, project, "", "", 0); },
       37, 16, 0, 0, {}, 0, 0, S::Upload, 0},
      {"TAsyncBannedUrls", [&] { return std::make_unique<TAsyncBannedUrls>(nullptr, 1, false); },
       33, 17, 6, 20, {25}, 0x8000, 0, S::Cursor, 1},
      {"TAsyncExportProject", [&] { return std::make_unique<TAsyncExportProject>(nullptr, 1, nowhere); },
       44, 18, 0, 4096, {}, 0x1300, 0, S::Download, 0},
      {"TAsyncImportProject", [&] { return std::make_unique<TAsyncImportProject>(nullptr, 1, TImportRequest{}); },
       45, 19, 0, 0, {}, 0, 0, S::Upload, 0},
      {"TAsyncEnumPermissions", [&] { return std::make_unique<TAsyncEnumPermissions>(nullptr, 1); },
       49, 20, 7, 400, {7}, 0, 0, S::Cursor, 0},
      {"TAsyncEnumGroups", [&] { return std::make_unique<TAsyncEnumGroups>(nullptr, 1); },
       50, 21, 8, 400, {8}, 0, 0, S::Cursor, 0},
      {"TAsyncEnumUsers", [&] { return std::make_unique<TAsyncEnumUsers>(nullptr, 1, 0, false); },
       55, 22, 3, 20, {56}, 0, 0, S::Cursor, 0},
      {"TAsyncEnumUserGroups", [&] { return std::make_unique<TAsyncEnumUserGroups>(nullptr, 1); },
       59, 25, 9, 400, {6}, 0, 0, S::Cursor, 0},
      {"TAsyncEnumSnippets", [&] { return std::make_unique<TAsyncEnumSnippets>(nullptr, 1, project, TCacheWindow{}); },
       65, 26, 10, 20, {18}, 0x8200, 0, S::IdRange, project},
      {"TAsyncEnumConnections", [&] { return std::make_unique<TAsyncEnumConnections>(nullptr, 1, 0); },
       84, 34, 11, 20, {1}, 0, 0, S::Cursor, 0},
      {"TAsyncEnumServerStatus", [&] { return std::make_unique<TAsyncEnumServerStatus>(nullptr, 1, 0); },
       104, 36, 16, 20, {5}, 0, 0, S::ListStream, 0},
      {"TAsyncEnumFolders", [&] { return std::make_unique<TAsyncEnumFolders>(nullptr, 1, user, TCacheWindow{}); },
       89, 40, 12, 20, {52}, 0x8200, 0, S::IdRange, 0},
      {"TAsyncEnumCategories", [&] { return std::make_unique<TAsyncEnumCategories>(nullptr, 1, project); },
       91, 41, 13, 0, {34}, 0, 0x0900, S::Single, project},
      {"TAsyncEnumTodo", [&] { return std::make_unique<TAsyncEnumTodo>(nullptr, 1, given, user); },
       94, 44, 14, 20, {58}, 0, 0, S::Cursor, given},
      {"TAsyncEnumTours", [&] { return std::make_unique<TAsyncEnumTours>(nullptr, 1, project, 0); },
       98, 45, 15, 5, {19}, 0, 0, S::Cursor, project},
      {"TAsyncEnumAccessTimes", [&] { return std::make_unique<TAsyncEnumAccessTimes>(nullptr, 1, user); },
       107, 46, 17, 0, {}, 0, 0, S::ChangesOnly, user},
      {"TAsyncEnumBriefcase", [&] { return std::make_unique<TAsyncEnumBriefcase>(nullptr, 1, 0); },
       110, 48, 18, 20, {62}, 0, 0, S::ListStream, 0},
      {"TAsyncChats", [&] { return std::make_unique<TAsyncChats>(nullptr, 1, project, 0); },
       118, 50, 19, 20, {55}, 0x8100, 0, S::IdRange, project},
      {"TAsyncEnumBackups", [&] { return std::make_unique<TAsyncEnumBackups>(nullptr, 1); },
       123, 52, 20, 20, {54}, 0x1400, 0, S::IdRange, 0},
      {"TAsyncEnumForumPosts", [&] { return std::make_unique<TAsyncEnumForumPosts>(nullptr, 1, project, TCacheWindow{}); },
       136, 56, 21, 20, {82}, 0x8100, 0, S::IdRange, project},
      {"TAsyncGetSharedFile", [&] { return std::make_unique<TAsyncGetSharedFile>(nullptr, 1, nowhere); },
       139, 57, 0, 4096, {}, 0, 0, S::Download, 0},
  };
  for (const TKindRow& row : rows) {
    SCOPED_TRACE(row.Name);
    std::unique_ptr<TAsyncBatchEnum> stream = row.Make();
    // The reference comes from the stream, which lives until the end of this pass, so it is used
    // within the pass only.
    const TStreamKind& kind = stream->StreamKind();
    EXPECT_EQ(kind.Op, row.Op);
    EXPECT_EQ(kind.Blocks, row.Blocks);
    EXPECT_EQ(kind.Header, row.Header);
    EXPECT_EQ(kind.AnswerCode, row.AnswerCode);
    EXPECT_EQ(kind.Step, row.Step);
    // What the object itself carries.
    EXPECT_EQ(stream->Channel, row.Channel);
    EXPECT_EQ(stream->Key, row.Key);
    EXPECT_EQ(stream->BatchSize, row.Batch);
    EXPECT_EQ(stream->ObjectId, row.ObjectId);
    EXPECT_EQ(stream->Handle, 1);
  }
}

// The new batch is 5000 / bytes * batch, rounded up and kept between 1 and the largest int32. For
// 400 records in 4012 bytes that is 498.5, hence 499; for 2000000000 records in one byte the
// product is far beyond int32 and the upper limit applies.
TEST(StreamClasses, BatchesAdaptTowardFiveThousandBytes) {
  struct {
    int32_t Batch;
    size_t Bytes;
    int32_t Expected;
  } cases[] = {
      {20, 2500, 40},          // half the target: twice the records
      {400, 4012, 499},        // ceiling(5000 / 4012 * 400)
      {20, 10000, 10},         // too large: halved
      {1, 100000, 1},          // never below one record
      {20, 0, 20},             // nothing to measure: unchanged
      {2000000000, 1, 2147483647},  // clamped, not overflowed
  };
  for (const auto& c : cases)
    EXPECT_EQ(TAsyncEnum::AdaptBatch(c.Batch, c.Bytes), c.Expected) << c.Batch << " records in " << c.Bytes;
}

// ---------------------------------------------------------------------------
// The session's list

// A stream that only notes what reaches it.
class TProbe : public TAsyncEnum {
 public:
  // Channel 33 is fixed for all probes; the delivery test finds it again in the low byte of the
  // message code. The counter is optional, and tests that don't watch the lifetime leave it out.
  TProbe(TBrowserSClient* session, int32_t handle, int32_t key, int32_t objectId, std::shared_ptr<int> freed = {})
      : TAsyncEnum(session, handle, 33, key, objectId), fFreed(std::move(freed)) {}
  // Counting destructions lets a test see when the session gives a stream up, which it could not
  // learn from a pointer that may already dangle.
  ~TProbe() override {
    if (fFreed) ++*fFreed;
  }
  // Sends nothing, so a message in the log of a session that holds only probes cannot stem from a
  // step.
  void Step() override { ++Steps; }
  void Data(const std::string& data) override { Received.push_back(data); }
  int Steps = 0;
  std::vector<std::string> Received;

 private:
  std::shared_ptr<int> fFreed;  // outlives the test: the session frees what is left later
};

class StreamList : public StreamTest {};

TEST_F(StreamList, KeepsStreamsByHandleAndActsOnlyOnThoseItHolds) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);  // nobody logged on: none of these needs it
  auto freed = std::make_shared<int>(0);
  OnServer([&] {
    // The handles are added out of order on purpose. The list sorts them as unsigned numbers:
    // 0xFFFFFFF0 is -16 as an int32 and would come first in a signed order, but it is expected
    // last.
    for (uint32_t handle : {30u, 10u, 0xFFFFFFF0u, 20u})
      ASSERT_TRUE(session->AsyncAdd(std::make_unique<TProbe>(session, static_cast<int32_t>(handle), 0, 0, freed)));
    std::vector<uint32_t> order;
    for (const auto& stream : session->AsyncList) order.push_back(static_cast<uint32_t>(stream->Handle));
    EXPECT_EQ(order, (std::vector<uint32_t>{10, 20, 30, 0xFFFFFFF0u}));

    // A second stream for a registered handle is not added; the first stays.
    TAsyncEnum* first = session->FindAsync(10);
    // Ownership passes to AsyncAdd even when it refuses, so the rejected probe is destroyed and
    // the counter goes to 1.
    EXPECT_FALSE(session->AsyncAdd(std::make_unique<TProbe>(session, 10, 0, 0, freed)));
    EXPECT_EQ(*freed, 1);
    EXPECT_EQ(session->FindAsync(10), first);
    EXPECT_EQ(session->AsyncList.size(), 4u);

    session->AsyncStep(10, 1);
    session->AsyncData(0xFFFFFFF0u, "chunk");
    // The cast holds because this session's list contains nothing but probes.
    EXPECT_EQ(static_cast<TProbe*>(first)->Steps, 1);
    EXPECT_EQ(static_cast<TProbe*>(session->FindAsync(static_cast<int32_t>(0xFFFFFFF0u)))->Received,
              std::vector<std::string>{"chunk"});

    // Unknown handles are ignored.
    session->AsyncStep(99, 1);
    // Continue 0 asks to free the stream, so it is tried on an unknown handle as well as continue
    // 1.
    session->AsyncStep(99, 0);
    session->AsyncCancel(99);
    session->AsyncData(99, "lost");
    EXPECT_EQ(session->AsyncList.size(), 4u);

    session->AsyncStep(10, 0);  // continue 0 frees
    EXPECT_EQ(session->FindAsync(10), nullptr);
    session->AsyncCancel(30);
    EXPECT_EQ(session->FindAsync(30), nullptr);
    // The three are the refused duplicate, handle 10 freed by continue 0, and handle 30 freed by
    // the cancel.
    EXPECT_EQ(*freed, 3);
    EXPECT_NE(session->FindAsync(20), nullptr);
  });
  // Neither the refused duplicate nor the unknown handles may cause a message; at this level the
  // caller only gets false or silence.
  EXPECT_TRUE(log->All().empty());
}

// A change is delivered when the stream's key is not 0 and equals the change's key, and the
// stream's object is either 0 or the change's context. Stream 1/7 therefore takes 1/7, but not 1/8
// or 2/7.
TEST_F(StreamList, ChangesReachStreamsOfTheirKeyForTheirObjectOrForEveryObject) {
  struct {
    int32_t StreamKey, StreamObject, Key, Context;
    bool Delivered;
  } cases[] = {
      {12, 0, 12, 0, true},   // a stream of every object
      {12, 0, 12, 33, true},
      {1, 7, 1, 7, true},     // bound to project 7
      {1, 7, 1, 8, false},    // another project's change
      {1, 7, 2, 7, false},    // another key
      {0, 0, 0, 0, false},    // key 0 never takes broadcasts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.StreamKey << "/" << c.StreamObject << " <- " << c.Key << "/" << c.Context);
    std::shared_ptr<TMessageLog> log;
    // A new session for each case starts with an empty list and log, so handle 5 can be used again
    // and messages of earlier cases are not counted.
    TRecordedSession* session = NewSession(&log);
    OnServer([&] {
      session->AsyncAdd(std::make_unique<TProbe>(session, 5, c.StreamKey, c.StreamObject));
      session->NotifyAsync(c.Key, c.Context, "record", 0x0100);
    });
    auto messages = log->All();
    if (!c.Delivered) {
      EXPECT_TRUE(messages.empty());
      continue;
    }
    ASSERT_EQ(messages.size(), 1u);
    // The code given to NotifyAsync is joined with the stream's channel: 0x0100 and 33 (0x21) make
    // 0x0121. The receiver tells streams apart by the handle in Value.
    EXPECT_EQ(messages[0].Code, 0x0100 | 33);
    EXPECT_EQ(messages[0].Value, 5);
    EXPECT_EQ(messages[0].Text, "record");
  }
}

// ---------------------------------------------------------------------------
// Starting streams

class StreamStart : public StreamTest {};

// Without a logon a request is dropped silently: no refusal is sent, and no stream may remain that
// would answer later.
TEST_F(StreamStart, EveryEnumerationNeedsALoggedOnUser) {
  const std::pair<const char*, std::function<void(TBrowserSClient&)>> operations[] = {
      {"ProjectEnum all", [](TBrowserSClient& s) { s.ProjectEnum(1, 0, 0); }},
      {"ProjectEnum one", [](TBrowserSClient& s) { s.ProjectEnum(1, 1, 0); }},
      {"UserEnum", [](TBrowserSClient& s) { s.UserEnum(1, 0, 0, 0, 0); }},
      {"PermissionsEnum", [](TBrowserSClient& s) { s.PermissionsEnum(1); }},
      {"GroupsEnum", [](TBrowserSClient& s) { s.GroupsEnum(1); }},
      {"UserGroupsEnum", [](TBrowserSClient& s) { s.UserGroupsEnum(1); }},
      {"ConnectionEnum", [](TBrowserSClient& s) { s.ConnectionEnum(1, 0); }},
      {"FolderEnum", [](TBrowserSClient& s) { s.FolderEnum(1, 0, 0, 0); }},
      {"ServerStatusEnum", [](TBrowserSClient& s) { s.ServerStatusEnum(1, 0); }},
      {"BriefcaseEnum", [](TBrowserSClient& s) { s.BriefcaseEnum(1, 0); }},
  };
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);
  // Whatever opening the session may have logged must not count against the first operation.
  log->Clear();
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    const auto& run = operation;  // a lambda captures a named reference, not a binding (clang)
    OnServer([&] { run(*session); });
    EXPECT_TRUE(log->All().empty());
    OnServer([&] { EXPECT_TRUE(session->AsyncList.empty()); });
  }
}

TEST_F(StreamStart, ARegisteredHandleIsRefusedAndTheRunningStreamGoesOn) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = LoggedOn(log);
  TAsyncEnum* running = nullptr;
  OnServer([&] {
    session->PermissionsEnum(77);
    running = session->FindAsync(77);
    session->GroupsEnum(77);  // same handle, another kind
  });
  // Checked out here because a failed ASSERT inside the lambda would leave only the lambda and let
  // the test run on with a null pointer.
  ASSERT_NE(running, nullptr);
  // The refusal goes out on the channel of the request that failed, not on that of the stream
  // holding the handle, so the client can match it to its second request.
  auto refusals = log->WithCode(scFailed | chPermissionGroups);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].Value, 77);
  TDoErrorRec error;
  // The text is a packed error record and has to be unpacked before its code and message can be
  // compared.
  ASSERT_TRUE(StrToErrorRec(refusals[0].Text, error));
  EXPECT_EQ(error.Code, srverr::kStreamHandleInUse);
  EXPECT_NE(error.Text.find("77"), std::string::npos);
  EXPECT_EQ(log->OnChannel(chPermissionGroups).size(), 1u);  // nothing else on the refused channel
  OnServer([&] {
    // Comparing the pointer, not just the presence of handle 77, shows that the running stream was
    // neither replaced nor restarted.
    EXPECT_EQ(session->FindAsync(77), running);
    EXPECT_EQ(session->AsyncList.size(), 1u);
  });
}

// ---------------------------------------------------------------------------
// Pacing and the cursor kinds

TEST_F(StreamStart, UsersComeTwentyAStepOneChunkInFlightAndEndWithAnEmptyChunk) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = LoggedOn(log);
  std::vector<int32_t> disabled;
  for (int i = 0; i < 45; ++i) {
    int32_t id = NewUser("member" + std::to_string(i));
    // The even numbers from 0 to 44 make 23 disabled users, so the filtered list takes one full
    // step and a partial one.
    if (i % 2 == 0) disabled.push_back(id);
  }
  OnServer([&] {
    for (int32_t id : disabled) {
      TEnumUser* user = nullptr;
      ASSERT_TRUE(Server->GetUser(id, user));
      // The flag is set on the user object that GetUser hands out, then saved; each successful
      // GetUser is paired with a ReleaseUser.
      user->Flags |= ufDisabled;
      ASSERT_TRUE(Server->SaveUser(*user, false));
      Server->ReleaseUser(user);
    }
  });
  // The table also holds users other than the 45 made here, such as the one logged on, so the
  // expected number is read and not written down.
  const size_t rows = TableIds(TServerTable::Users, "UserId").size();

  struct {
    uint8_t Filter;
    size_t Expected;
  } cases[] = {{0, rows}, {1, disabled.size()}};
  // Each case takes its own handle, because a finished stream can still be registered and a second
  // request under its handle would be refused.
  uint32_t handle = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "filter " << int(c.Filter));
    ++handle;
    log->Clear();
    OnServer([&] { session->UserEnum(handle, 0, c.Filter, 0, 0); });
    // Only the first chunk is out until the client acknowledges it.
    auto first = log->All();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(IsFirst(first[0]) && HasMore(first[0]));

    // The log is not cleared after the first chunk: the loop expects that chunk at index 0,
    // followed by those the acknowledgements bring.
    auto chunks = Chunks(Drive(session, *log, handle, chUsers), chUsers);
    size_t total = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
      auto users = ListOf<TEnumUsers>(chunks[i].Text);
      const bool last = i + 1 == chunks.size();
      EXPECT_EQ(IsFirst(chunks[i]), i == 0);
      EXPECT_EQ(HasMore(chunks[i]), !last);
      // With 23 users to list the counts are 20, 3 and 0. The total is still that of the earlier
      // chunks here, as it is raised only at the end of the pass.
      EXPECT_EQ(static_cast<size_t>(users->Count()), last ? 0u : std::min<size_t>(20, c.Expected - total));
      for (const auto& user : users->Items())
        if (c.Filter) EXPECT_TRUE(user->Flags & ufDisabled) << user->UserName;
      total += static_cast<size_t>(users->Count());
    }
    EXPECT_EQ(total, c.Expected);
    // A finished stream answers no further acknowledgement.
    const size_t before = log->All().size();
    OnServer([&] { session->AsyncStep(handle, 1); });
    EXPECT_EQ(log->All().size(), before);
  }
}

TEST_F(StreamStart, PermissionChunksGrowTowardFiveThousandBytes) {
  std::vector<TPermissionRec> entries;
  // The second number runs from 1000 to 2499, so no two entries are alike, and 1500 of them are
  // enough for a first batch of 400, a larger second one and the closing chunk.
  for (int32_t i = 0; i < 1500; ++i) entries.push_back({0x10000100 + i % 50, 1000 + i, pcBookmarks, prView});
  OnServer([&] { Server->StorePermissions(entries); });
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = LoggedOn(log);
  size_t listed = 0;
  OnServer([&] {
    // The count is taken in the same server call that starts the stream and includes entries that
    // were there before the 1500.
    listed = static_cast<size_t>(Server->Permissions->Count());
    session->PermissionsEnum(5);
  });
  auto chunks = Chunks(Drive(session, *log, 5, chPermissions), chPermissions);
  ASSERT_GE(chunks.size(), 3u);
  // Each chunk is read into a list of its own, as merging several into one would count earlier
  // entries again. The lambda returns a value, so EXPECT is used; ASSERT works only in functions
  // returning void.
  auto countOf = [](const TMessage& m) {
    TPermissions list;
    TMemoryStream s(m.Text);
    EXPECT_TRUE(list.MergeFromStream(s));
    return list.Count();
  };
  EXPECT_EQ(countOf(chunks[0]), 400);
  // The second batch follows from the measured size of the first: were that 4012 bytes, 499
  // entries would be expected.
  const int32_t expected = TAsyncEnum::AdaptBatch(400, chunks[0].Text.size());
  // Makes sure the case shows growth at all: a first chunk of 5000 bytes or more would leave the
  // batch at 400 or shrink it.
  EXPECT_GT(expected, 400);
  EXPECT_EQ(countOf(chunks[1]), expected);
  // The batch is a whole number of entries, rounded up, so the chunk comes close to 5000 bytes but
  // seldom hits it; the tolerance allows for that.
  EXPECT_NEAR(static_cast<double>(chunks[1].Text.size()), 5000.0, 20.0);
  size_t total = 0;
  for (const TMessage& chunk : chunks) total += static_cast<size_t>(countOf(chunk));
  EXPECT_EQ(total, listed);
  EXPECT_EQ(countOf(chunks.back()), 0);
}

TEST_F(StreamStart, ServerStatusIsForAdministratorsOnly) {
  for (bool administrator : {false, true}) {
    SCOPED_TRACE(administrator ? "administrator" : "ordinary user");
    std::shared_ptr<TMessageLog> log;
    TRecordedSession* session = LoggedOn(log, administrator);
    OnServer([&] {
      // Logged before the request so that both lines belong to the listing. One call with a line
      // break in its text gives two status lines, as the checks on the last two texts show.
      Server->StatusLog(skInfo, "line one\r\nline two");
      session->ServerStatusEnum(9, 0);
    });
    auto messages = log->All();
    ASSERT_FALSE(messages.empty());
    if (!administrator) {
      // The download ends at once, empty, and no stream stays behind.
      ASSERT_EQ(messages.size(), 1u);
      // The whole code is compared, so neither the first-chunk flag nor the one for more to come
      // may be set.
      EXPECT_EQ(messages[0].Code, scChunk | chServerStatus);
      EXPECT_EQ(messages[0].Value, 9);
      EXPECT_TRUE(messages[0].Text.empty());
      OnServer([&] { EXPECT_TRUE(session->AsyncList.empty()); });
      // A stream left behind would pass this line on as a change, so the unchanged message count
      // proves that none is listening.
      OnServer([&] { Server->StatusLog(skInfo, "later"); });
      EXPECT_EQ(log->All().size(), 1u);
      continue;
    }
    auto chunks = Chunks(Drive(session, *log, 9, chServerStatus), chServerStatus);
    std::vector<std::string> texts;
    for (const TMessage& chunk : chunks) {
      TServerStatus lines;
      TMemoryStream s(chunk.Text);
      ASSERT_TRUE(lines.LoadFromStream(s));
      TStatusItemRec line;
      for (int i = 0; i < lines.Count(); ++i)
        if (lines.GetItem(i, line)) texts.push_back(line.Text);
    }
    // Other lines may stand before these two, for instance those of the round before on the same
    // server, so only the end of the list is compared.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "line one");
    EXPECT_EQ(texts.back(), "line two");
    // Later lines come as changes of the finished stream.
    log->Clear();
    OnServer([&] { Server->StatusLog(skInfo, "later"); });
    // A change of this kind carries the bare channel as its code, without the chunk flag, and its
    // text is a single record instead of a list.
    auto later = log->WithCode(chServerStatus);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].Value, 9);
    TStatusItemRec line;
    ASSERT_TRUE(LoadRecordText(later[0].Text, line));
    EXPECT_EQ(line.Text, "later");
  }
}

TEST_F(StreamStart, ProjectsComeAsAStreamOrAsOneAnswer) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = LoggedOn(log);
  const std::vector<int32_t> ids = TableIds(TServerTable::Projects, "ProjectId");
  // Also guards the later use of ids.front(), which needs at least one project.
  ASSERT_FALSE(ids.empty());

  OnServer([&] { session->ProjectEnum(3, 0, 0); });
  std::vector<int32_t> listed;
  for (const TMessage& chunk : Chunks(Drive(session, *log, 3, chProjects), chProjects)) {
    auto projects = ListOf<TEnumProjects>(chunk.Text);
    for (const auto& project : projects->Items()) listed.push_back(project->Id);
  }
  // Comparing whole vectors checks the order too, and that no project is listed twice or lost
  // between chunks.
  EXPECT_EQ(listed, ids);

  // One project: the record as a change (0x0101), nothing for an unknown one.
  log->Clear();
  OnServer([&] {
    // A nonzero second argument asks for that one project, while 0 above asked for all. Handles 4
    // and 6 are new, because 3 belongs to the stream already run.
    session->ProjectEnum(4, ids.front(), 0);
    session->ProjectEnum(6, 0x7000, 0);
  });
  auto answers = log->All();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].Code, 0x0101);
  EXPECT_EQ(answers[0].Value, 4);
  TEnumProject project;
  ASSERT_TRUE(LoadRecordText(answers[0].Text, project));
  EXPECT_EQ(project.Id, ids.front());
  // The request for the unknown project sent nothing, yet its stream is registered and keeps
  // handle 6 occupied.
  OnServer([&] { EXPECT_NE(session->FindAsync(6), nullptr); });
}

TEST_F(StreamStart, WorkgroupsMembershipsConnectionsAndTheBriefcaseList) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = LoggedOn(log, true);
  OnServer([&] {
    // All four streams are started before any is driven. They share one log, so the chunks are
    // picked out by handle and channel.
    session->GroupsEnum(1);
    session->UserGroupsEnum(2);
    session->ConnectionEnum(3, 0);
    session->BriefcaseEnum(4, 0);
  });
  std::vector<int32_t> groups;
  for (const TMessage& chunk : Chunks(Drive(session, *log, 1, chPermissionGroups), chPermissionGroups)) {
    TPermissionGroups list;
    TMemoryStream s(chunk.Text);
    ASSERT_TRUE(list.MergeFromStream(s));
    for (int i = 0; i < list.Count(); ++i) groups.push_back(list.GetItem(i)->Id);
  }
  EXPECT_NE(std::find(groups.begin(), groups.end(), kAdministrationGroup), groups.end());

  bool member = false;
  for (const TMessage& chunk : Chunks(Drive(session, *log, 2, chPermUserGroups), chPermUserGroups)) {
    TPermUserGroups list;
    TMemoryStream s(chunk.Text);
    ASSERT_TRUE(list.MergeFromStream(s));
    // The membership may be in any chunk, so the result is carried over from one to the next.
    member = member || list.IsMember(session->User->Id, kAdministrationGroup);
  }
  EXPECT_TRUE(member);

  bool own = false;
  // The list is a temporary that ends with this statement, so the record found is only tested for
  // null and not kept.
  for (const TMessage& chunk : Chunks(Drive(session, *log, 3, chConnections), chConnections))
    own = own || ListOf<TEnumConnections>(chunk.Text)->FindBySession(session->Handle()) != nullptr;
  EXPECT_TRUE(own);

  auto briefcase = Chunks(Drive(session, *log, 4, chBriefcase), chBriefcase);
  ASSERT_EQ(briefcase.size(), 1u);
  // The first-chunk flag without the one for more makes this chunk both the first and the last,
  // unlike the users' listing, which closes with a separate empty chunk.
  EXPECT_EQ(briefcase[0].Code, scChunk | mcFirstChunk | chBriefcase);
  TMemoryStream s(briefcase[0].Text);
  // An empty briefcase still sends its list block, whose leading 32-bit value is 0, so the client
  // receives a readable list and not an empty text.
  EXPECT_TRUE(LoadBlock(s, rtBriefcaseList, [](TStream& p, uint16_t) { EXPECT_EQ(ReadU32(p), 0u); }));
}

}  // namespace
