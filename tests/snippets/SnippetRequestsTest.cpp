// What the snippet manager sends to the project server, read back from the
// requests it queues on a client with no connection.
#include <gtest/gtest.h>

#include <memory>

#include "SnippetFixture.h"
#include "core/ErrorRec.h"
#include "core/OKeywordStat.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumProject.h"
#include "rpc/BrowserClient.h"
#include "rpc/ORPCData.h"
#include "rpc/ReplicasCached.h"
#include "snippets/SnippetManager.h"
#include "TempFolderTest.h"

namespace {

// Captures what the snippet manager sends and checks it field by field. A client subclass takes
// the place of the network: its Send unpacks a snippet request into a plain record and appends
// that to a list. The fixture ties a manager to this client and to a replica and category list
// filled by hand for project 7. Tests call the manager, then read the list. Fields an operation
// does not carry keep their zero or empty defaults, and the expectations rely on that.
struct TSentRequest {
  uint16_t Op = 0;
  int32_t Project = 0, Target = 0, Category = 0, Mode = 0;
  std::string Ids, Name;
  TEnumSnippet Snippet;
};

class TRequestLog : public TBrowserClient {
 public:
  // Values come out of the packet one after another, so each case must read them in the order and
  // width the manager wrote them. A swapped or missing read would shift what follows it.
  bool Send(std::unique_ptr<TRPCData>& p) override {
    TSentRequest r;
    r.Op = p->Function();
    switch (r.Op) {
      case opSnippetUpdate: {
        r.Project = p->GetI32();
        const std::string blob = p->GetStr();
        // The record travels as a tagged block inside one string. The callback receives the
        // block's version, which the record needs to read its own fields.
        LoadBlockFromStr(blob, TEnumSnippet::Tag, [&](TStream& s, uint16_t v) { r.Snippet.ReadFromStream(s, v); });
        r.Name = p->GetStr();
        break;
      }
      case opSnippetDelete:
        r.Project = p->GetI32();
        r.Ids = p->GetStr();
        // The delete mode is read as one byte, while the transfer mode below takes four, so the
        // two cases cannot share their reading.
        r.Mode = p->GetU8();
        break;
      case opSnippetChangeCategory:
        r.Project = p->GetI32();
        r.Category = p->GetI32();
        r.Ids = p->GetStr();
        r.Name = p->GetStr();
        break;
      case opSnippetTransfer:
        r.Project = p->GetI32();
        r.Target = p->GetI32();
        r.Mode = p->GetI32();
        r.Name = p->GetStr();
        r.Ids = p->GetStr();
        r.Category = p->GetI32();
        break;
      // Leaving here skips the push_back below, so the counts asserted in the tests cover the four
      // snippet operations alone.
      default:
        return true;  // the project registry's own fetches
    }
    Sent.push_back(r);
    return true;
  }
  std::vector<TSentRequest> Sent;
};

// Id 13 as the four bytes of a little-endian integer. The explicit length is needed because a
// plain C string would end at the first zero byte and keep only 0x0D.
const std::string kId13("\x0D\x00\x00\x00", 4);

class SnippetRequests : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    // The add test expects this id back as both creator and modifier.
    Client.User.Id = 1;
    // Acquire sets Project, and TearDown gives it back with Release. With no connection nothing
    // fills the record, so the next lines do it by hand.
    Client.Projects.Acquire(7, Project);
    Project->Id = 7;
    // The add test builds its expected measures from the same two words, so change both together.
    Project->Keywords = "laser, optics";
    snippetfixture::Categories(Categories);
    snippetfixture::Snippets(Replica);
    Replica.ProjectId = 7;  // bound as the client's replica would be, without a download
    Manager = std::make_unique<TSnippetManager>(fDir.string(), &Client, snippet_pages::TPageContext{});
    Manager->SetData(&Replica, &Categories);
  }
  // The manager goes first because it was given pointers to the replica, the categories and the
  // client. The replica's hand-made binding is undone before the members are destroyed.
  void TearDown() override {
    Manager.reset();
    Replica.ProjectId = 0;
    Client.Projects.Release(Project);
  }

  // Declared first and therefore destroyed last, after the manager that points to it.
  TRequestLog Client;
  TEnumProject* Project = nullptr;
  TProjectCategories Categories;
  TEnumSnippets2 Replica;
  std::unique_ptr<TSnippetManager> Manager;
};

TEST_F(SnippetRequests, AddingSendsTheRecordRatedAgainstTheProjectKeywords) {
  // The manager must find the very record the fixture filled, since the measures checked below
  // depend on its keywords.
  ASSERT_EQ(Project, Manager->Project());
  Manager->AddSnippet(7, -1, "Claims", "Beam", "http://127.0.0.1/p.htm", "<P>The laser beam passes the optics.</P>",
                      "note", 0x00FF0000, 37);
  ASSERT_EQ(1u, Client.Sent.size());
  const TSentRequest& r = Client.Sent[0];
  EXPECT_EQ(opSnippetUpdate, r.Op);
  EXPECT_EQ(7, r.Project);
  // The category name is not part of the record: it follows the block as a separate string, here
  // together with category -1.
  EXPECT_EQ("Claims", r.Name);
  EXPECT_EQ(0, r.Snippet.Id);
  EXPECT_EQ(-1, r.Snippet.CategoryId);
  EXPECT_EQ("Beam", r.Snippet.Caption);
  EXPECT_EQ("note", r.Snippet.NoteText);
  EXPECT_EQ(1, r.Snippet.CreatorId);
  EXPECT_EQ(1, r.Snippet.ModifierId);
  EXPECT_EQ(37, SnippetShare(r.Snippet));
  EXPECT_EQ(0x00FF0000u, SnippetBackColour(r.Snippet));
  EXPECT_NE(std::string::npos, r.Snippet.AutoKeywords.find("laser"));
  // The expected measures are computed from the same keywords and content rather than written as
  // constants, so the test checks that the manager feeds them in, not how the rating works.
  TKeywordStats expected;
  expected.AddKeywordsText("laser, optics");
  expected.ScanText("<P>The laser beam passes the optics.</P>", 2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(expected.GetStatistic(i), r.Snippet.Measures[i]) << i;
  // Without this, a rating that found no keyword on either side would pass the loop above as 0 ==
  // 0.
  EXPECT_GT(r.Snippet.Measures[0] + r.Snippet.Measures[2], 0);
}

// The fixture's replica holds 13 but not 999, so the first call queues nothing. The second sends
// the whole record: title and note are new, the content is the one already stored.
TEST_F(SnippetRequests, NoteUpdatesGoOnlyForSnippetsOfTheCollection) {
  Manager->UpdateSnippetNote(999, "t", "n");
  EXPECT_TRUE(Client.Sent.empty());
  Manager->UpdateSnippetNote(13, "New title", "<I>new</I>");
  ASSERT_EQ(1u, Client.Sent.size());
  EXPECT_EQ(13, Client.Sent[0].Snippet.Id);
  EXPECT_EQ("New title", Client.Sent[0].Snippet.Caption);
  EXPECT_EQ("<I>new</I>", Client.Sent[0].Snippet.NoteText);
  EXPECT_EQ("shown with category 1", Client.Sent[0].Snippet.Content);
  EXPECT_EQ("", Client.Sent[0].Name);
}

TEST_F(SnippetRequests, DeleteMoveAndCopyTakeTheirOperationsAndModes) {
  // Zeros in the table are fields the request does not carry. A move inside project 7 is a
  // category change, while a copy is a transfer even there; transfer mode 2 moves and 1 copies.
  // The second row sets Kind to 8, and the rows after it run with that value still in place.
  struct TCase {
    const char* What;
    std::function<void()> Act;
    uint16_t Op;
    int32_t Target, Mode, Category;
  } cases[] = {
      {"delete in a work project", [&] { Manager->DeleteSnippet(13); }, opSnippetDelete, 0, 1, 0},
      {"delete in a personal project", [&] { Project->Kind = 8; Manager->DeleteSnippet(13); }, opSnippetDelete, 0, 2, 0},
      {"move within the project", [&] { Manager->MoveSnippet(13, 7, 5, ""); }, opSnippetChangeCategory, 0, 0, 5},
      {"move to another project", [&] { Manager->MoveSnippet(13, 9, -1, "New"); }, opSnippetTransfer, 9, 2, -1},
      {"copy within the project", [&] { Manager->CopySnippet(13, 7, 5, ""); }, opSnippetTransfer, 7, 1, 5},
      {"copy to another project", [&] { Manager->CopySnippet(13, 9, 3, ""); }, opSnippetTransfer, 9, 1, 3},
  };
  for (const TCase& c : cases) {
    Client.Sent.clear();
    c.Act();
    ASSERT_EQ(1u, Client.Sent.size()) << c.What;
    const TSentRequest& r = Client.Sent[0];
    EXPECT_EQ(c.Op, r.Op) << c.What;
    EXPECT_EQ(7, r.Project) << c.What;
    EXPECT_EQ(kId13, r.Ids) << c.What;
    EXPECT_EQ(c.Mode, r.Mode) << c.What;
    EXPECT_EQ(c.Target, r.Target) << c.What;
    EXPECT_EQ(c.Category, r.Category) << c.What;
  }
}

// The content alone is as long as the packet limit, so the other fields push the record past it
// whatever their size.
TEST_F(SnippetRequests, ARecordTooLargeForOneRequestIsRefusedBeforeSending) {
  std::vector<TDoErrorRec> errors;
  SetThreadErrorHandler([&](const TDoErrorRec& e) { errors.push_back(e); });
  Manager->AddSnippet(7, 5, "", "big", "", std::string(kRPCMaxPacket, 'x'), "", kSnippetWhite, 10);
  // Reset before the assertions: a failing ASSERT leaves the function at once, and the handler
  // would keep a reference to the local vector.
  SetThreadErrorHandler(nullptr);
  EXPECT_TRUE(Client.Sent.empty());
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(0, errors[0].Flags);
  EXPECT_NE(std::string::npos, errors[0].Text.find("too large"));
}

// Without a collection the manager cannot find 13 either. GetSnippetText then leaves its output
// strings as they were, which the preset "kept" shows.
TEST_F(SnippetRequests, UnboundManagersSendNothing) {
  Manager->SetData(nullptr, nullptr);
  Manager->UpdateSnippetNote(13, "t", "n");
  Manager->DeleteSnippet(13);
  EXPECT_TRUE(Client.Sent.empty());
  std::string title = "kept", note = "kept", url = "kept";
  Manager->GetSnippetText(13, title, note, url);
  EXPECT_EQ("kept", title);
}

}  // namespace
