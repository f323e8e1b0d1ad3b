// Per-user rows of a session: GUI configuration and user-project state per
// project, text pad, default categories, search settings, and the weekly
// access times with their subscription. Writes that fail must reach the
// client as errors, never pass for stored.
#include "SessionTestUtil.h"
#include "core/HookIds.h"
#include "core/records/SearchBlob.h"
#include "core/records/SearchSettings.h"
#include "core/records/UserAccessTimes.h"
#include "server/AsyncStreams.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"
#include "storage/TableIO.h"

using namespace servertest;

namespace {

// Checks per-user rows through two sessions, an ordinary user's and an administrator's, each with
// its own message log. A test calls session methods inside OnServer, then looks at two places: the
// log, for what the client was told, and the stored row, read through the server's loaders or
// straight from the table. A successful store sends its caller nothing, so an empty log is an
// expected result, while a refused or failed one shows up as a chError message. Access-time rules
// lie under project 0 and the user's id; the constant here is the id whose row serves as the
// template.
constexpr int32_t kTemplateUser = 0x20000006;

// Separate logs let a test tell who received a message, which matters when one user's change is
// pushed to another. The users are set directly on the sessions, without a logon, so the logs
// start without logon messages.
class UserRows : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // The accounts come first because SetSessionUser needs their ids.
    AdminId = NewUser("root", "root-pw", true);
    OlgaId = NewUser("olga", "olga-pw");
    Olga = NewSession(&OlgaLog);
    SetSessionUser(Olga, OlgaId);
    Admin = NewSession(&AdminLog);
    SetSessionUser(Admin, AdminId);
  }
  void SetUtc(double utc) {
    // The clock function outlives this call, so it captures utc by value; a reference would dangle
    // once SetUtc returned.
    OnServer([&, utc] { Server->Clock.UtcNow = [utc] { return utc; }; });
  }
  // The stored rules of (0, user), read straight from the table.
  bool StoredRules(int32_t userId, TUserAccessTimes& rules) {
    bool found = false;
    OnServer([&] {
      TTableHold t = Server->Table(TServerTable::AccessTimes);
      ASSERT_TRUE(t);
      t->SetIndexFieldNames("ProjectId;UserId");
      // Yields false both for a missing row and for a blob that cannot be read. Without a row the
      // blob is not loaded at all, so rules stays as the caller passed it.
      found = t->FindKey({0, userId}) && LoadTableBlob(t->GetFieldValue("Blob").AsString(), rules);
    });
    return found;
  }
  void DeleteRulesRow(int32_t userId) {
    OnServer([&] {
      TTableHold t = Server->Table(TServerTable::AccessTimes);
      ASSERT_TRUE(t);
      t->SetIndexFieldNames("ProjectId;UserId");
      ASSERT_TRUE(t->FindKey({0, userId}));
      // Delete acts on the row that FindKey has just positioned on, which is why the key is
      // asserted first.
      t->Delete();
    });
  }
  // Rules of a user allowing only Monday 09:00-09:30.
  static TUserAccessTimes MondayNine(int32_t userId) {
    TUserAccessTimes rules;
    rules.UserId = userId;
    // Slots are half hours counted from midnight: slot 18 begins 18 * 30 = 540 minutes into the
    // day, at 09:00, and day 1 is Monday.
    WeekMapSet(rules.WorkTimes, 1, 18, true);
    rules.TimeZoneName = "UTC";
    return rules;
  }
  // Runs work with the tables unable to grow, so a large row cannot be written.
  void WithFullTable(TServerTable table, const std::function<void()>& work) {
    // The limit is the table's present block count, so a row that needs another block fails to be
    // written. The hold ends with the inner scope, before work runs and uses the table itself.
    // Setting 0 afterwards ends the restriction for later writes.
    OnServer([&] {
      {
        TTableHold t = Server->Table(table);
        ASSERT_TRUE(t);
        TIOFaultPlan::SetBlockLimit(t->NumBlocks());
      }
      work();
      TIOFaultPlan::SetBlockLimit(0);
    });
  }

  int32_t AdminId = 0, OlgaId = 0;
  TRecordedSession *Olga = nullptr, *Admin = nullptr;
  std::shared_ptr<TMessageLog> OlgaLog, AdminLog;
};

TEST_F(UserRows, GuiConfigOfANewProjectMakesTheRowAndTheStateFollowsLater) {
  OnServer([&] { Olga->UserGUI(4711, "columns=3"); });
  OnServer([&] {
    // The state starts with a marker text so that the later comparison with an empty string proves
    // the load overwrote it.
    std::string gui, state = "untouched";
    EXPECT_TRUE(Server->LoadGUIConfig(OlgaId, 4711, gui));
    EXPECT_EQ(gui, "columns=3");
    EXPECT_TRUE(Server->LoadUserProjectBlob(OlgaId, 4711, state));  // the row exists ...
    EXPECT_EQ(state, "");                                            // ... without a state
    EXPECT_FALSE(Server->LoadGUIConfig(AdminId, 4711, gui));         // rows are per user
    EXPECT_EQ(gui, "");
  });
  // The two values share one row, so each is saved after the other exists; both must survive,
  // which shows that neither save wipes the other's field.
  OnServer([&] { Olga->UserProjectSave(4711, "state-bytes"); });
  OnServer([&] { Olga->UserGUI(4711, "columns=4"); });
  OnServer([&] {
    std::string gui, state;
    EXPECT_TRUE(Server->LoadUserProjectBlob(OlgaId, 4711, state));
    EXPECT_EQ(state, "state-bytes");
    EXPECT_TRUE(Server->LoadGUIConfig(OlgaId, 4711, gui));
    EXPECT_EQ(gui, "columns=4");
  });
  EXPECT_TRUE(OlgaLog->All().empty());  // stores answer nothing
}

TEST_F(UserRows, TextPadSavedTwiceKeepsTheSecondTextAndTime) {
  TUserTextPad pad;
  pad.PadText = "first";
  pad.Saved = 1.0;  // the client's time is not kept
  SetUtc(45000.25);
  OnServer([&] { Olga->UserTextPadSave(RecordText(pad)); });
  pad.PadText = "second";
  pad.PadFlags = 3;
  // The clock moves on between the saves, so the stored time shows which save it came from:
  // 45001.5 belongs to the second one.
  SetUtc(45001.5);
  OnServer([&] { Olga->UserTextPadSave(RecordText(pad)); });
  OnServer([&] {
    TUserTextPad stored;
    ASSERT_TRUE(Server->LoadTextPad(OlgaId, stored));
    EXPECT_EQ(stored.PadText, "second");
    EXPECT_EQ(stored.PadFlags, 3);
    EXPECT_DOUBLE_EQ(stored.Saved, 45001.5);
  });

  // A logon hands the pad back (message 55); a user without one gets none.
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* fresh = NewSession(&log);
  OnServer([&] { fresh->Logon("olga", "olga-pw", ""); });
  auto pads = log->WithCode(chClipPad);
  ASSERT_EQ(pads.size(), 1u);
  TUserTextPad sent;
  ASSERT_TRUE(LoadRecordText(pads[0].Text, sent));
  EXPECT_EQ(sent.PadText, "second");
  log->Clear();
  OnServer([&] { fresh->Logon("root", "root-pw", ""); });
  EXPECT_TRUE(log->WithCode(chClipPad).empty());
  // Shows that the logon itself went through; otherwise the missing pad above would prove nothing.
  EXPECT_EQ(log->WithCode(kLogonUser).size(), 1u);
}

TEST_F(UserRows, DefaultCategoriesAndSearchSettingsAreKeptAsSent) {
  // Loading before anything was saved still gets an answer, with an empty text, which is why two
  // answers are expected below.
  OnServer([&] { Olga->DefCategoriesLoad(0); });
  OnServer([&] { Olga->DefCategoriesSave("Patents\r\nPrior art"); });
  OnServer([&] { Olga->DefCategoriesLoad(0); });
  auto answers = OlgaLog->WithCode(chDefaultCategories);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].Text, "");
  EXPECT_EQ(answers[1].Text, "Patents\r\nPrior art");
  EXPECT_EQ(answers[1].Value, 0);

  // The user's web-search engine table, with an engine of her own.
  TSearchSettings settings;
  settings.LoadDefaults();
  // The added engine and the changed option make this table differ from the defaults, so stored
  // defaults could not pass for the sent text.
  settings.GetItem(0)->AddEngine1("Peer", "http://127.0.0.1/find?q=<SEARCHTEXT>", "Type", true);
  settings.PromptForTab = false;
  std::string text;
  ASSERT_TRUE(settings.SaveToStr(text));
  OnServer([&] { Olga->UserSearchSettings(text); });
  EXPECT_TRUE(OlgaLog->WithCode(chError).empty()) << "a real table is taken";
  OnServer([&] {
    std::string stored;
    EXPECT_TRUE(Server->LoadSearchSettings(OlgaId, stored));
    EXPECT_EQ(stored, text);
  });
  // And a logon hands them back (message 39).
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* fresh = NewSession(&log);
  OnServer([&] { fresh->Logon("olga", "olga-pw", ""); });
  auto sent = log->WithCode(chSearchSettings);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Text, text);
}

TEST_F(UserRows, UnreadableRecordsAreRefusedAndNothingIsStored) {
  TSearchSettings settings;
  settings.LoadDefaults();
  std::string good;
  ASSERT_TRUE(settings.SaveToStr(good));
  // Readable records are stored first, so that the end of the test can show the refused ones
  // replaced nothing.
  OnServer([&] { Olga->UserSearchSettings(good); });
  TUserTextPad pad;
  pad.PadText = "kept";
  OnServer([&] { Olga->UserTextPadSave(RecordText(pad)); });
  OlgaLog->Clear();

  std::string wrongType = RecordText(pad);  // a text pad where search settings belong
  TSearchBlob projectSearch;               // a project search's settings: type 51, not the table
  projectSearch.SearchText = "gear box";
  std::string searchType;
  ASSERT_TRUE(projectSearch.SaveToStr(searchType));
  std::string cut = good.substr(0, good.size() - 3);
  std::string tooManyTabs = good;
  tooManyTabs[11] = '\x7F';  // the tab count's high byte, past the eight-byte envelope
  for (const std::string* bad : {&wrongType, &searchType, &cut, &tooManyTabs})
    OnServer([&] { Olga->UserSearchSettings(*bad); });
  OnServer([&] { Olga->UserTextPadSave("junk"); });
  // Four refused search settings and one refused text pad, with one error message for each.
  EXPECT_EQ(OlgaLog->WithCode(chError).size(), 5u);
  OnServer([&] {
    std::string stored;
    EXPECT_TRUE(Server->LoadSearchSettings(OlgaId, stored));
    EXPECT_EQ(stored, good);
    TUserTextPad storedPad;
    EXPECT_TRUE(Server->LoadTextPad(OlgaId, storedPad));
    EXPECT_EQ(storedPad.PadText, "kept");
  });
}

TEST_F(UserRows, NothingHappensWithoutALoggedOnUser) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* anonymous = NewSession(&log);
  TUserTextPad pad;
  pad.PadText = "x";
  // This session was never given a user. Requests and saves are dropped silently: no answer, no
  // error and no entry in AsyncList.
  OnServer([&] {
    anonymous->UserGUI(5, "gui");
    anonymous->UserProjectSave(5, "state");
    anonymous->UserTextPadSave(RecordText(pad));
    anonymous->DefCategoriesLoad(0);
    anonymous->DefCategoriesSave("cats");
    anonymous->UserGetAccessTimes(OlgaId, 0, 7, 1);
    anonymous->UserAccessTimes(0, 0, RecordText(MondayNine(OlgaId)));
    anonymous->OpenProject(5, 1);
    anonymous->OpenProject(5, 2);
  });
  EXPECT_TRUE(log->All().empty());
  EXPECT_TRUE(anonymous->AsyncList.empty());
  OnServer([&] {
    std::string text;
    // User id 0 is what a session without a user might have written under, so no such row may
    // exist.
    EXPECT_FALSE(Server->LoadGUIConfig(0, 5, text));
  });
  TUserAccessTimes rules;
  ASSERT_TRUE(StoredRules(OlgaId, rules));
  EXPECT_NE(rules.WorkTimes, MondayNine(OlgaId).WorkTimes);
}

TEST_F(UserRows, FailedWritesAreReportedToTheCallerAndTheClient) {
  // Large enough that the row needs new blocks, which the block limit in WithFullTable denies.
  const std::string big(64 * 1024, 'g');
  WithFullTable(TServerTable::ProjectUsers, [&] {
    EXPECT_FALSE(Server->SaveGUIConfig(OlgaId, 9, big));
    EXPECT_EQ(LastErr().Code, srverr::kSaveGUIConfig);
    // The message starts with the failed operation and goes on with the table's own error, so just
    // this beginning is compared.
    EXPECT_EQ(LastErr().Text.rfind("SaveGUIConfig error Error posting ProjectUsers.dat", 0), 0u) << LastErr().Text;
    EXPECT_FALSE(Server->SaveUserProjectBlob(OlgaId, 9, big));
    EXPECT_EQ(LastErr().Code, srverr::kSaveUserProjectBlob);
    Olga->UserGUI(9, big);
    Olga->UserProjectSave(9, big);
  });
  WithFullTable(TServerTable::Users, [&] {
    EXPECT_FALSE(Server->SaveSearchSettings(OlgaId, big));
    Olga->DefCategoriesSave(big);
  });
  auto errors = OlgaLog->WithCode(chError);
  // Three errors from three session calls. The direct Server calls report through their return
  // value and LastErr and send the client nothing.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].Value, srverr::kSaveGUIConfig);
  EXPECT_EQ(errors[1].Value, srverr::kSaveUserProjectBlob);
  OnServer([&] {
    std::string text;
    EXPECT_FALSE(Server->LoadGUIConfig(OlgaId, 9, text));  // no half-made row
    // The user's row was there before the failed save, so the load succeeds and returns the old,
    // empty settings.
    EXPECT_TRUE(Server->LoadSearchSettings(OlgaId, text));
    EXPECT_EQ(text, "");
    // An unknown user has no row to write into.
    TUserTextPad pad;
    EXPECT_FALSE(Server->SaveTextPad(99999, pad));
    EXPECT_FALSE(Server->SaveSearchSettings(99999, "x"));
  });
}

TEST_F(UserRows, OwnRulesAreSentAndLaterChangesFollowOnChannel46) {
  SetUtc(45000.5);
  OnServer([&] { Olga->UserGetAccessTimes(OlgaId, 0, 77, 1); });
  auto answers = OlgaLog->WithCode(chAccessTimes);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].Value, 77);
  TUserAccessTimes sent;
  ASSERT_TRUE(LoadRecordText(answers[0].Text, sent));
  EXPECT_EQ(sent.UserId, OlgaId);
  EXPECT_DOUBLE_EQ(sent.ServerUtcTime, 45000.5);
  // The year is stored low byte first: 2023 is 0x07E7, so the bytes are 0xE7 and 0x07, and 231 + 7
  // * 256 gives 2023.
  EXPECT_EQ(sent.ServerSystemTime[0] | (sent.ServerSystemTime[1] << 8), 2023);  // 45000 is 15 Mar 2023
  EXPECT_EQ(sent.ServerSystemTime[2], 3);
  EXPECT_EQ(sent.ServerSystemTime[8], 12);                                      // the hour
  TWeekMap all;
  all.fill(0xFF);
  EXPECT_EQ(sent.WorkTimes, all);  // a new account starts with the template's rules
  // The request's last argument was 1, and the user has a row of her own, so a subscription is now
  // kept in AsyncList.
  ASSERT_EQ(Olga->AsyncList.size(), 1u);

  OlgaLog->Clear();
  TUserAccessTimes changed = MondayNine(OlgaId);
  changed.RuleFlags = 1;
  OnServer([&] { Admin->UserAccessTimes(12345, 6789, RecordText(changed)); });  // the record names the row
  EXPECT_TRUE(AdminLog->All().empty());
  auto heard = OlgaLog->All();
  ASSERT_EQ(heard.size(), 1u);
  // The ccUpdate bits set a pushed change apart from the answer to a request, while the value 77
  // from the original request returns so the client can match the two.
  EXPECT_EQ(heard[0].Code, ccUpdate | chAccessTimes);
  EXPECT_EQ(heard[0].Value, 77);
  TUserAccessTimes pushed;
  ASSERT_TRUE(LoadRecordText(heard[0].Text, pushed));
  EXPECT_EQ(pushed.WorkTimes, changed.WorkTimes);
  EXPECT_EQ(pushed.RuleFlags, 1u);
  // The time is filled in by the server when it sends the record; MondayNine does not set it.
  EXPECT_DOUBLE_EQ(pushed.ServerUtcTime, 45000.5);

  TUserAccessTimes stored;
  ASSERT_TRUE(StoredRules(OlgaId, stored));
  EXPECT_EQ(stored.WorkTimes, changed.WorkTimes);
  EXPECT_EQ(stored.TimeZoneName, "UTC");

  // Changes of another user's row do not reach her.
  OlgaLog->Clear();
  OnServer([&] { Admin->UserAccessTimes(0, 0, RecordText(MondayNine(AdminId))); });
  EXPECT_TRUE(OlgaLog->All().empty());
}

TEST_F(UserRows, WithoutAnOwnRowTheTemplateIsSentAndNothingSubscribed) {
  DeleteRulesRow(OlgaId);
  OnServer([&] { Olga->UserGetAccessTimes(OlgaId, 0, 5, 1); });
  auto answers = OlgaLog->WithCode(chAccessTimes);
  ASSERT_EQ(answers.size(), 1u);
  TUserAccessTimes sent;
  ASSERT_TRUE(LoadRecordText(answers[0].Text, sent));
  EXPECT_EQ(sent.UserId, OlgaId);  // the asker's ids with the template's rules
  TWeekMap all;
  all.fill(0xFF);
  EXPECT_EQ(sent.WorkTimes, all);
  EXPECT_EQ(sent.PersonalTimes, all);
  // The request asked for a subscription, but there is no row of her own to follow.
  EXPECT_TRUE(Olga->AsyncList.empty());

  OlgaLog->Clear();
  // Changing the template reaches nobody here, since Olga holds no subscription; she sees the new
  // rules when she asks again.
  OnServer([&] { Admin->UserAccessTimes(0, 0, RecordText(MondayNine(kTemplateUser))); });
  EXPECT_TRUE(AdminLog->All().empty());
  EXPECT_TRUE(OlgaLog->All().empty());
  OnServer([&] { Olga->UserGetAccessTimes(OlgaId, 0, 6, 0); });
  answers = OlgaLog->WithCode(chAccessTimes);
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(LoadRecordText(answers[0].Text, sent));
  EXPECT_EQ(sent.WorkTimes, MondayNine(0).WorkTimes);
}

TEST_F(UserRows, AccessTimesOfOthersAreForAdministratorsOnly) {
  // The whole record is kept for comparison at the end, so a change to any field by the refused
  // calls would be noticed.
  TUserAccessTimes before;
  ASSERT_TRUE(StoredRules(AdminId, before));
  OnServer([&] {
    Olga->UserGetAccessTimes(AdminId, 0, 1, 1);                  // reading another user's rules
    Olga->UserAccessTimes(0, 0, RecordText(MondayNine(AdminId)));  // replacing them
    Olga->UserAccessTimes(0, 0, RecordText(MondayNine(OlgaId)));   // or her own
  });
  auto errors = OlgaLog->WithCode(chError);
  ASSERT_EQ(errors.size(), 3u);
  for (const TMessage& m : errors) EXPECT_EQ(m.Value, srverr::kAdministratorRequired);
  EXPECT_TRUE(OlgaLog->WithCode(chAccessTimes).empty());
  EXPECT_TRUE(Olga->AsyncList.empty());
  TUserAccessTimes after;
  ASSERT_TRUE(StoredRules(AdminId, after));
  EXPECT_EQ(after, before);

  // An administrator reads anyone's.
  OnServer([&] { Admin->UserGetAccessTimes(OlgaId, 0, 2, 0); });
  EXPECT_EQ(AdminLog->WithCode(chAccessTimes).size(), 1u);
}

TEST_F(UserRows, AccessTimesThatCannotBeStoredAreRefused) {
  TUserAccessTimes otherProject = MondayNine(OlgaId);
  otherProject.ProjectId = 12;
  std::string cut = RecordText(MondayNine(OlgaId));
  cut.resize(cut.size() - 10);
  struct TCase {
    const char* Name;
    std::string Record;
    uint16_t Code;  // 0: the record reader's own code
  } cases[] = {
      {"not project 0", RecordText(otherProject), srverr::kAccessTimesProjectOnly},
      {"unknown user", RecordText(MondayNine(4242)), srverr::kUserNotFound},
      {"cut short", cut, 0},
      {"empty", "", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clearing the log for each case ties the single expected error to that case.
    AdminLog->Clear();
    OnServer([&] { Admin->UserAccessTimes(0, 0, c.Record); });
    auto errors = AdminLog->WithCode(chError);
    ASSERT_EQ(errors.size(), 1u);
    if (c.Code) {
      EXPECT_EQ(errors[0].Value, static_cast<int32_t>(c.Code));
    }
  }
  // No row may have been created for the unknown user, and Olga's rules must be unchanged although
  // two of the refused records named her.
  TUserAccessTimes stored;
  EXPECT_FALSE(StoredRules(4242, stored));
  ASSERT_TRUE(StoredRules(OlgaId, stored));
  EXPECT_NE(stored.WorkTimes, MondayNine(OlgaId).WorkTimes);
  OnServer([&] {
    int32_t id = 0;
    EXPECT_FALSE(Server->LoadAccessTimesId(OlgaId, 12, id));
  });
}

}  // namespace
