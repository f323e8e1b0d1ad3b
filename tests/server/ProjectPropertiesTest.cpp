// A project's own record through the session: properties, research log
// book, storage status, template and status summary; who may change them
// and who hears about it.
#include "ProjectPropsTestUtil.h"

using namespace servertest;

namespace {

// Adds no members of its own; the derived type gives these tests their own suite name on top of
// the shared fixture. TEST_F constructs a fresh fixture object for each test, so members set by
// one test are not carried into the next.
class ProjectProperties : public ProjectPropsTest {};

TEST_F(ProjectProperties, AnUpdateTakesTheClientsFieldsKeepsTheServersAndRenamesTheNode) {
  // Kept unmodified as the yardstick for the fields the server must not take from the client.
  TEnumProject before;
  StoredProject(ProjectId, before);
  TEnumProject submitted;
  // Starting from the stored record means a field not altered below goes back with its current
  // value, so the update differs only where this test makes it differ.
  StoredProject(ProjectId, submitted);
  submitted.Name = "Renamed Study";
  submitted.Description = "what we look for";
  submitted.Keywords = "gear;shaft";
  submitted.FolioRef = "F-1";
  submitted.BillingRef = "B-2";
  submitted.HomePage = "http://127.0.0.1/home";
  submitted.Flags = pfAuthorLock | pfLoadDocument | 0x40;  // 0x40 is the server's, not the client's
  submitted.EditorId = OtherId;
  submitted.Extra2 = 9;
  submitted.ResourceList = IdText(41) + IdText(42);
  submitted.Text2 = "first log entry";
  // Fields that are the server's own.
  submitted.OwnerId = OtherId;
  // The server-owned values are dropped silently rather than refused: the update goes through
  // without an error, and owner, limits and categories must still equal those in `before`.
  submitted.LimitsStatus.ResourceBytes = 999;
  submitted.Categories.AddWithId("Smuggled", 50);
  // Emptied just before the call, because the later check compares everything heard with an exact
  // list.
  ClearHeard();

  OnServer([&] { Owner->ProjectUpdate(ProjectId, RecordText(submitted)); });

  EXPECT_TRUE(OwnerLog->WithCode(chError).empty());
  TEnumProject stored;
  StoredProject(ProjectId, stored);
  EXPECT_EQ(stored.Name, "Renamed Study");
  EXPECT_EQ(stored.Description, "what we look for");
  EXPECT_EQ(stored.Keywords, "gear;shaft");
  EXPECT_EQ(stored.FolioRef, "F-1");
  EXPECT_EQ(stored.BillingRef, "B-2");
  EXPECT_EQ(stored.HomePage, "http://127.0.0.1/home");
  // The submitted flags were these two plus 0x40; the extra bit is masked off and the rest of the
  // value is still accepted.
  EXPECT_EQ(stored.Flags, pfAuthorLock | pfLoadDocument);
  EXPECT_EQ(stored.EditorId, OtherId);
  EXPECT_EQ(stored.Extra2, 9);
  EXPECT_EQ(stored.ResourceList, IdText(41) + IdText(42));
  EXPECT_EQ(stored.Text2, "first log entry");
  EXPECT_EQ(stored.Extra3, OwnerId);  // who changed the log book
  EXPECT_EQ(stored.Time4, kNow);
  // The modifier is the session's user who made the call, not the EditorId sent in the record,
  // which here names the other user.
  EXPECT_EQ(stored.ModifierId, OwnerId);
  EXPECT_EQ(stored.OwnerId, before.OwnerId);
  EXPECT_EQ(stored.LimitsStatus, before.LimitsStatus);
  EXPECT_EQ(stored.Categories, before.Categories);

  OnServer([&] {
    TEnumFolder* folder = nullptr;
    // The project's node in the folder tree has the same id as the project, so ProjectId finds it.
    // ASSERT_TRUE returns from the lambda only; the checks after OnServer still run. A folder
    // obtained here has to be handed back with ReleaseFolder.
    ASSERT_TRUE(Server->GetFolder(ProjectId, folder));
    EXPECT_EQ(folder->Name, "Renamed Study");
    EXPECT_EQ(folder->Flags, pfAuthorLock | pfLoadDocument);
    Server->ReleaseFolder(folder);
  });
  EXPECT_EQ(Heard(), (TCodes{{bkProjects, ccUpdate}, {bkFolders, ccUpdate}}));
  // A folio or billing code the server had not seen is announced to everyone, the caller too.
  for (const auto& log : {OwnerLog, OtherLog}) {
    // Exactly one per log: a code announced twice, or one withheld from the caller, fails here.
    EXPECT_EQ(log->WithCode(0x800F).size(), 1u);
    EXPECT_EQ(log->WithCode(0x810F).size(), 1u);
  }
}

TEST_F(ProjectProperties, AnUnchangedLogBookKeepsWhoChangedItLastAndWhen) {
  // The second update comes from the other user, who would be refused without the modify right on
  // project properties.
  GrantProperties(OtherId);
  TEnumProject submitted;
  StoredProject(ProjectId, submitted);
  submitted.Text2 = "entry by the owner";
  OnServer([&] { Owner->ProjectUpdate(ProjectId, RecordText(submitted)); });

  // Moves the clock off kNow, so a log book time that was wrongly stamped again would read kNow +
  // 1 and be noticed.
  SetNow(kNow + 1);
  submitted.Description = "changed by someone else";
  // The record still carries Text2 as the owner wrote it. The server has to compare that text with
  // the stored one: the general modifier moves to the other user, while the log book's own author
  // and time stay.
  OnServer([&] { Other->ProjectUpdate(ProjectId, RecordText(submitted)); });
  TEnumProject stored;
  StoredProject(ProjectId, stored);
  EXPECT_EQ(stored.Description, "changed by someone else");
  EXPECT_EQ(stored.ModifierId, OtherId);
  EXPECT_EQ(stored.Extra3, OwnerId);
  EXPECT_EQ(stored.Time4, kNow);

  // Through its own operation too: the same text again is no change.
  OnServer([&] { Other->ProjectLogBook(ProjectId, "entry by the owner"); });
  StoredProject(ProjectId, stored);
  EXPECT_EQ(stored.Extra3, OwnerId);
  EXPECT_EQ(stored.Time4, kNow);
}

TEST_F(ProjectProperties, TheLogBookTellsOnlyTheCallersOwnProjectStreamsToReload) {
  // Different handles, so the Value of a message shows which of the two streams it was sent for.
  const uint32_t kOwnerStream = 501, kOtherStream = 502;
  OnServer([&] {
    Owner->ProjectEnum(kOwnerStream, ProjectId, 0);
    Other->ProjectEnum(kOtherStream, ProjectId, 0);
  });
  // Opening the streams may leave messages behind; clearing both logs makes the counts below cover
  // the log book change alone.
  OwnerLog->Clear();
  OtherLog->Clear();
  ClearHeard();

  OnServer([&] { Owner->ProjectLogBook(ProjectId, "found the prior art"); });

  TEnumProject stored;
  StoredProject(ProjectId, stored);
  EXPECT_EQ(stored.Text2, "found the prior art");
  EXPECT_EQ(stored.Extra3, OwnerId);
  EXPECT_EQ(stored.Time4, kNow);
  EXPECT_EQ(Heard(), (TCodes{{bkProjects, ccUpdate}}));

  // Both streams hear the changed record; only the caller's hears "reload the log book".
  for (auto [log, handle] : {std::pair{OwnerLog, kOwnerStream}, std::pair{OtherLog, kOtherStream}}) {
    // The message code is the kind of change combined with the channel; the reload notice below is
    // built the same way with 0x8500.
    std::vector<TMessage> changed = log->WithCode(ccUpdate | chProjects);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].Value, static_cast<int32_t>(handle));
  }
  std::vector<TMessage> reload = OwnerLog->WithCode(0x8500 | chProjects);
  ASSERT_EQ(reload.size(), 1u);
  EXPECT_EQ(reload[0].Value, static_cast<int32_t>(kOwnerStream));
  // The notice carries no log book text, only the stream handle in Value.
  EXPECT_EQ(reload[0].Text, "");
  EXPECT_TRUE(OtherLog->WithCode(0x8500 | chProjects).empty());
}

// The four changing operations, by a user without Project Properties
// [modify], by nobody logged on, and on a project that does not exist.
TEST_F(ProjectProperties, ChangesWithoutTheRightOrTheProjectChangeNothing) {
  // A valid stored record with one changed name, so a refusal comes from the missing right and not
  // from an unreadable record.
  TEnumProject submitted;
  StoredProject(ProjectId, submitted);
  submitted.Name = "Hijacked";
  const std::string project = RecordText(submitted);
  TProjectCategories list;
  list.AddWithId("Only", 1);
  const std::string categories = ChunkText(list);
  const std::string category = CategoryToStr({1, "", 5, 5, 5});

  // Session and project id are parameters, so one table entry can run as the user without the
  // right, as nobody, and against a missing project. The lambdas capture the prepared texts by
  // reference, so those must outlive the table.
  struct TOp {
    const char* Name;
    std::function<void(TBrowserSClient&, int32_t)> Call;
  };
  const TOp ops[] = {
      {"ProjectUpdate", [&](TBrowserSClient& s, int32_t id) { s.ProjectUpdate(id, project); }},
      {"ProjectLogBook", [&](TBrowserSClient& s, int32_t id) { s.ProjectLogBook(id, "graffiti"); }},
      {"ProjectCategoriesUpdate", [&](TBrowserSClient& s, int32_t id) { s.ProjectCategoriesUpdate(id, categories); }},
      {"CategoryUpdate", [&](TBrowserSClient& s, int32_t id) { s.CategoryUpdate(id, category); }},
  };
  std::shared_ptr<TMessageLog> nobodyLog;
  TRecordedSession* nobody = NewSession(&nobodyLog);
  // A view right on the properties is not enough.
  OnServer([&] { Server->StorePermissions({{OtherId, ProjectId, pcProjectProperties, prView | prAdd | prDelete}}); });
  // Taken after the permission is stored, so the set-up itself cannot show up as a difference.
  const std::string dump = Dump();

  for (const TOp& op : ops) {
    SCOPED_TRACE(op.Name);
    OtherLog->Clear();
    nobodyLog->Clear();
    OwnerLog->Clear();
    ClearHeard();
    OnServer([&] { op.Call(*Other, ProjectId); });
    std::vector<TMessage> sent = OtherLog->All();
    // The refused user gets a single message. Its Value holds the error number and its Text an
    // encoded error record, which is decoded before the wording is compared.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Code, chError);
    EXPECT_EQ(sent[0].Value, srverr::kPropertiesModifyRequired);
    TDoErrorRec rec;
    ASSERT_TRUE(StrToErrorRec(sent[0].Text, rec));
    EXPECT_EQ(rec.Text,
              "Project Properties [modify] privilege required for project 'Field Study'.\r\n\r\n"
              "If required, contact your Administrator with above details.");

    // Unlike the refusal above, these two calls are met with silence: no error goes to the session
    // that is not logged on, nor to the owner who names a missing project.
    OnServer([&] {
      op.Call(*nobody, ProjectId);
      op.Call(*Owner, 0x7777);  // no such project
    });
    EXPECT_TRUE(nobodyLog->All().empty());
    EXPECT_TRUE(OwnerLog->All().empty());
    EXPECT_TRUE(Heard().empty());
    // One comparison covers all three calls of this operation, and the next operation starts from
    // the same state.
    EXPECT_EQ(Dump(), dump);
  }
}

TEST_F(ProjectProperties, RecordsThatCannotBeReadAreRefusedWithTheReadersError) {
  const std::string dump = Dump();
  struct TCase {
    const char* Name;
    std::function<void()> Call;
  };
  // Only the first 12 characters of a valid record, so it begins properly and then breaks off.
  const std::string truncated = RecordText(TEnumProject{}).substr(0, 12);
  const TCase cases[] = {
      {"ProjectUpdate", [&] { Owner->ProjectUpdate(ProjectId, truncated); }},
      {"ProjectCategoriesUpdate", [&] { Owner->ProjectCategoriesUpdate(ProjectId, "\x78\x00\x02"); }},
      {"CategoryUpdate", [&] { Owner->CategoryUpdate(ProjectId, std::string("\x78\x00\x04\x00\x00\x00", 6)); }},
      {"ProjectUpdate with another record type", [&] { Owner->ProjectUpdate(ProjectId, CategoryToStr({3, "x"})); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    OwnerLog->Clear();
    ClearHeard();
    OnServer(c.Call);
    std::vector<TMessage> sent = OwnerLog->All();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Code, chError);
    // The exact number is left to the reader of each record type; the test demands only that it is
    // not zero.
    EXPECT_NE(sent[0].Value, 0);
    EXPECT_TRUE(Heard().empty());
  }
  EXPECT_EQ(Dump(), dump);
}

TEST_F(ProjectProperties, LimitsAndTemplateAnswerTheirRequestOrSayTheProjectIsMissing) {
  OnServer([&] {
    // The holder gives access to the server's project inside this lambda; the edits are stored
    // through SaveProject before it goes out of scope.
    THeldProject project(*Server, ProjectId);
    project->LimitsStatus = {1200, 34000, 17};
    project->Description = "desc";
    project->Keywords = "kw";
    project->FolioRef = "folio";
    project->BillingRef = "billing";
    project->AuthorId = OwnerId;
    project->Flags = pfAuthorLock;
    project->Categories.AddWithId("Claims", 7);
    ASSERT_TRUE(Server->SaveProject(*project, false));
  });
  OwnerLog->Clear();  // the new folio and billing codes
  OnServer([&] {
    // The two requests take their arguments in opposite order: limits wants project then request
    // number, template wants request number then project. The number comes back in Value and pairs
    // answer with request.
    Owner->ProjectGetLimits(ProjectId, 61);
    Owner->ProjectGetTemplate(62, ProjectId);
  });
  std::vector<TMessage> sent = OwnerLog->All();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].Code, chProjectLimits);
  EXPECT_EQ(sent[0].Value, 61);
  TProjectLimitsStatus limits;
  ASSERT_TRUE(LoadRecordText(sent[0].Text, limits));
  EXPECT_EQ(limits, (TProjectLimitsStatus{1200, 34000, 17}));

  EXPECT_EQ(sent[1].Code, chProjectTemplate);
  EXPECT_EQ(sent[1].Value, 62);
  TEnumProjectTemplate made;
  ASSERT_TRUE(LoadRecordText(sent[1].Text, made));
  // Template fields are not filled from project fields of the same name: the description arrives
  // as the name, the keywords as the description, the folio as the keywords and the billing code
  // as the home page.
  EXPECT_EQ(made.TemplateName, "desc");
  EXPECT_EQ(made.TemplateDescription, "kw");
  EXPECT_EQ(made.TemplateKeywords, "folio");
  EXPECT_EQ(made.TemplateHomePage, "billing");
  // This is the second of the three limit values set above, {1200, 34000, 17}.
  EXPECT_EQ(made.TemplateFlags, 34000u);
  EXPECT_EQ(made.TemplateValue, static_cast<uint32_t>(OwnerId));
  EXPECT_EQ(made.TemplateOption, pfAuthorLock);
  EXPECT_EQ(made.Categories.NameOf(7), "Claims");
  // More than the one category added here, so those the project already had must be copied as
  // well.
  EXPECT_EQ(made.Categories.Count(), 3);

  // Code is the message code, which differs per request; Error is the number inside the decoded
  // error record.
  struct TCase {
    std::function<void()> Ask;
    int32_t Code;
    uint16_t Error;
    const char* Text;
  };
  const TCase missing[] = {
      {[&] { Owner->ProjectGetLimits(0x7777, 63); }, 0x0B2B, 2216, "Error locating limit status for project"},
      {[&] { Owner->ProjectGetTemplate(63, 0x7777); }, 0x0B2A, 2220, "Could not locate project"},
  };
  for (const TCase& c : missing) {
    OwnerLog->Clear();
    OnServer(c.Ask);
    sent = OwnerLog->All();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Code, c.Code);
    // The request number is returned on failure too, so a client can tell which request failed.
    EXPECT_EQ(sent[0].Value, 63);
    TDoErrorRec rec;
    ASSERT_TRUE(StrToErrorRec(sent[0].Text, rec));
    EXPECT_EQ(rec.Code, c.Error);
    EXPECT_EQ(rec.Text, c.Text);
  }
}

TEST_F(ProjectProperties, StatusIsASummaryForProjectsAnEmptyAnswerForFoldersAndOldClientsGetTheError) {
  int32_t folderId = 0;
  OnServer([&] {
    folderId = Server->CreateFolder(1, OwnerId, 0, "Plain", fkFolder);
    THeldProject project(*Server, ProjectId);
    project->Description = "the study";
    project->Keywords = "kw";
    project->TemplateId = 3;
    ASSERT_TRUE(Server->SaveProject(*project, false));
  });
  // The id is filled in by the lambda; a zero would turn the plain folder case into a lookup of an
  // unknown node.
  ASSERT_NE(folderId, 0);
  const std::string kError = "<html><body>Error locating status for project/folder</body></html>";
  struct TCase {
    const char* Name;
    int32_t Node;
    uint16_t Protocol;
    int32_t Code;  // 0x000B answer, 0x0B0B failure
    bool Summary;
  };
  // The last two cases pin the boundary: protocol 8 still gets the summary, protocol 7 gets the
  // failure for the very same project.
  const TCase cases[] = {
      {"project", ProjectId, 29, 0x000B, true},
      {"plain folder", folderId, 29, 0x000B, false},
      {"unknown node", 0x7777, 29, 0x0B0B, false},
      {"project, protocol 8", ProjectId, 8, 0x000B, true},
      {"project, protocol 7", ProjectId, 7, 0x0B0B, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    OwnerLog->Clear();
    OnServer([&] {
      // Set anew for each case because the same session is reused and would otherwise keep the
      // protocol of the case before.
      Owner->ClientInfo.Build = c.Protocol;
      Owner->ProjectGetStatus(88, c.Node);
    });
    std::vector<TMessage> sent = OwnerLog->All();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Code, c.Code);
    EXPECT_EQ(sent[0].Value, 88);
    if (c.Code == 0x0B0B) {
      TDoErrorRec rec;
      ASSERT_TRUE(StrToErrorRec(sent[0].Text, rec));
      // An unknown node and a too old client receive the same text, so the answer does not tell
      // the two apart.
      EXPECT_EQ(rec.Text, kError);
    } else if (c.Summary) {
      TEnumProjectStatus status;
      ASSERT_TRUE(LoadRecordText(sent[0].Text, status));
      EXPECT_EQ(status.StatusText1, "Field Study");
      EXPECT_EQ(status.StatusText2, "the study");
      EXPECT_EQ(status.Keywords, "kw");
      EXPECT_EQ(status.TemplateId, 3u);
      EXPECT_GT(status.LastModified, 0);
    } else {
      // A plain folder is a success with nothing to report: the ordinary answer code with an empty
      // text, not the failure code.
      EXPECT_EQ(sent[0].Text, "");
    }
  }
}

TEST_F(ProjectProperties, QueriesAnswerNobodyWhoIsNotLoggedOn) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* nobody = NewSession(&log);
  OnServer([&] {
    nobody->ProjectGetLimits(ProjectId, 1);
    nobody->ProjectGetTemplate(1, ProjectId);
    nobody->ProjectGetStatus(1, ProjectId);
    nobody->CategoryEnum(1, ProjectId);
  });
  // One check after four queries: not even a failure message is sent, whereas a logged-on user
  // asking for a missing project does get one.
  EXPECT_TRUE(log->All().empty());
}

}  // namespace
