// The access-times page's cases against the live server (see
// AdminAccessTimesLive.h for the cast).
#include "AdminAccessTimesLive.h"

#include <QMessageBox>

using namespace testsupport;
using namespace accesstimeslive;

namespace {

TEST_F(AdminAccessTimesLive, RowsAndWhatEachSelectionEnables) {
  OpenPage();
  // Nothing selected.
  EXPECT_EQ(Page->lblAccessTimes->text(), "Select a user to set time zone and server access times");
  EXPECT_TRUE(Page->userAccessTimes->ReadOnly());
  EXPECT_EQ(Page->userAccessTimes->GetTimes(), TWeekMap{});
  EXPECT_FALSE(Page->cboTimeZones->isEnabled());
  EXPECT_EQ(Page->cboTimeZones->currentIndex(), -1);
  QTreeWidgetItem* defaults = Page->RowOf(kUserDefaultPrincipal);
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->text(0), "User Default");
  EXPECT_EQ(defaults->text(1), "-");

  // The defaults row: box and zone enabled, the grid editable.
  SelectAndWait(kUserDefaultPrincipal);
  EXPECT_EQ(Page->lblAccessTimes->text(), "Select default time zone and access times for new users");
  EXPECT_TRUE(Page->chkbPersonalBrowsing->isEnabled());
  EXPECT_TRUE(Page->cboTimeZones->isEnabled());
  EXPECT_FALSE(Page->userAccessTimes->ReadOnly());

  // An administrator: read-only, box and radio buttons disabled.
  SelectAndWait(A.UserId);
  EXPECT_EQ(Page->lblAccessTimes->text(), "Administration user has full access");
  EXPECT_TRUE(Page->userAccessTimes->ReadOnly());
  EXPECT_FALSE(Page->chkbPersonalBrowsing->isEnabled());
  EXPECT_FALSE(Page->rdoWorkTimes->isEnabled());
  EXPECT_FALSE(Page->rdoPersonalTimes->isEnabled());

  // A plain user.
  SelectAndWait(Bob);
  EXPECT_EQ(Page->lblAccessTimes->text(), "Select time zone and access times to server for selected user");
  EXPECT_TRUE(Page->rdoPersonalTimes->isEnabled());

  // "Disable personal project access": the work times show, personal ones cannot be chosen.
  QTest::mouseClick(Page->rdoPersonalTimes, Qt::LeftButton);
  ASSERT_TRUE(Page->rdoPersonalTimes->isChecked());
  QTest::mouseClick(Page->chkbPersonalBrowsing, Qt::LeftButton);
  EXPECT_TRUE(Page->rdoWorkTimes->isChecked());
  EXPECT_FALSE(Page->rdoPersonalTimes->isEnabled());
  EXPECT_TRUE(Page->Changed());
  EXPECT_EQ(Page->WorkingRecord().RuleFlags & 1u, 1u);

  // A reload of the user list keeps the defaults row and the selection.
  C.NewAccount("dora", "dorapw");
  ASSERT_TRUE(Pump([&] { return A.Api.Users.FindByName("dora") && Page->RowOf(A.Api.Users.FindByName("dora")->Id); }));
  ASSERT_NE(Page->RowOf(kUserDefaultPrincipal), nullptr);
  // Sorted by caption without regard to case, the defaults row among the users.
  QStringList captions;
  for (int i = 0; i < Page->lvAccessTimesUsers->topLevelItemCount(); ++i)
    captions << Page->lvAccessTimesUsers->topLevelItem(i)->text(0);
  QStringList sorted = captions;
  sorted.sort(Qt::CaseInsensitive);
  EXPECT_EQ(captions, sorted);
  EXPECT_LT(captions.indexOf("dora"), captions.indexOf("User Default"));
  EXPECT_EQ(Page->SelectedId(), Bob);
  EXPECT_TRUE(Page->RowOf(Bob)->isSelected());
  // Leaving bob sends the box.
  SelectAndWait(Carol);
  EXPECT_EQ(Stored(Bob).RuleFlags & 1u, 1u);
}

TEST_F(AdminAccessTimesLive, ContinuousEditIsSentWhenTheRowIsLeftOrThePageCloses) {
  StoreByC(Bob, TWeekMap{}, TWeekMap{});
  OpenPage();
  SelectAndWait(Bob);
  ClickCell(45, 2);                    // Monday 22:00
  ClickCell(4, 3, Qt::ShiftModifier);  // to Tuesday 02:00
  SelectAndWait(Carol);
  TWeekMap expected = AccessDaySpan(1, 44, 48);
  for (int slot = 0; slot < 4; ++slot) WeekMapSet(expected, 2, slot, true);
  EXPECT_EQ(Stored(Bob).WorkTimes, expected);
  EXPECT_EQ(AllowedSlots(Stored(Bob).WorkTimes), 8);

  // An edit of carol's, then the page closes.
  const TWeekMap carolBefore = Stored(Carol).WorkTimes;
  ClickCell(1, 1);
  const TWeekMap carolEdited = Page->userAccessTimes->GetTimes();
  ASSERT_NE(carolEdited, carolBefore);
  Page->Close();
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(Stored(Carol).WorkTimes, carolEdited);
}

TEST_F(AdminAccessTimesLive, UnsentEditsSurviveAnotherAdministratorsStore) {
  StoreByC(Bob, AccessDaySpan(3, 10, 20), TWeekMap{});
  OpenPage();
  SelectAndWait(Bob);
  EXPECT_EQ(Page->userAccessTimes->GetTimes(), AccessDaySpan(3, 10, 20));
  ClickCell(30, 4);  // A adds Wednesday 14:30
  TWeekMap mine = AccessDaySpan(3, 10, 20);
  WeekMapSet(mine, 3, 29, true);
  ASSERT_EQ(Page->userAccessTimes->GetTimes(), mine);

  // C stores bob's times meanwhile; A's open request brings them.
  const int before = AccessTimesMessagesOfA();
  StoreByC(Bob, AccessDaySpan(5, 0, 48), TWeekMap{});
  ASSERT_TRUE(Pump([&] { return AccessTimesMessagesOfA() > before; }));
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(Page->userAccessTimes->GetTimes(), mine);
  EXPECT_EQ(Page->WorkingRecord().WorkTimes, mine);
  EXPECT_TRUE(Page->Changed());

  // A's later save wins.
  SelectAndWait(Carol);
  EXPECT_EQ(Stored(Bob).WorkTimes, mine);

  // Without unsent edits a store by C does show.
  SelectAndWait(Bob);
  StoreByC(Bob, AccessDaySpan(6, 0, 2), TWeekMap{});
  ASSERT_TRUE(Pump([&] { return Page->WorkingRecord().WorkTimes == AccessDaySpan(6, 0, 2); }));
  EXPECT_EQ(Page->userAccessTimes->GetTimes(), AccessDaySpan(6, 0, 2));
}

TEST_F(AdminAccessTimesLive, OnlyTheLastOfTwoQuickSelectionsFillsTheGrid) {
  StoreByC(Bob, AccessDaySpan(1, 0, 10), TWeekMap{});
  StoreByC(Carol, AccessDaySpan(2, 20, 30), TWeekMap{});
  OpenPage();
  ClickRow(Bob);
  ClickRow(Carol);  // before bob's answer is handled
  ASSERT_TRUE(Pump([&] { return Page->WorkingRecord().UserId == Carol; }));
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(Page->WorkingRecord().UserId, Carol);
  EXPECT_EQ(Page->userAccessTimes->GetTimes(), AccessDaySpan(2, 20, 30));
}

TEST_F(AdminAccessTimesLive, ResetAnswers) {
  // The defaults: work Monday morning, personal Saturday.
  StoreByC(kUserDefaultPrincipal, AccessDaySpan(1, 16, 24), AccessDaySpan(6, 0, 48));
  StoreByC(Bob, AccessDaySpan(3, 0, 4), AccessDaySpan(4, 0, 4));

  // Before the defaults arrive "Reset..." does nothing, not even ask.
  Page = std::make_unique<TAdminAccessTimes>(A.Api, A.Hub());
  Page->resize(700, 560);
  Page->show();
  bool asked = false;
  AnswerNextModal([&](QDialog&) {
    asked = true;
    return int(QMessageBox::Cancel);
  });
  QTest::mouseClick(Page->btnResetAccessTimes, Qt::LeftButton);
  EXPECT_FALSE(asked);
  ClearModalAnswers();
  ASSERT_TRUE(Pump([&] { return Page->DefaultsLoaded(); }));

  struct Case {
    const char* name;
    int32_t principal;  // 0: none selected
    int answer;
    const char* text;
    TWeekMap work, personal;  // bob's (or the defaults') stored masks afterwards
  };
  TWeekMap all;
  all.fill(0xFF);
  const Case cases[] = {
      {"no user", 0, QMessageBox::Ok, "You must have a user selected", AccessDaySpan(3, 0, 4), AccessDaySpan(4, 0, 4)},
      {"cancel", Bob, QMessageBox::Cancel, "Reset access times to server defaults for user \"bob\"?",
       AccessDaySpan(3, 0, 4), AccessDaySpan(4, 0, 4)},
      {"work", Bob, QMessageBox::Yes, "Reset access times to server defaults for user \"bob\"?",
       AccessDaySpan(1, 16, 24), AccessDaySpan(4, 0, 4)},
      {"personal", Bob, QMessageBox::No, "Reset access times to server defaults for user \"bob\"?",
       AccessDaySpan(1, 16, 24), AccessDaySpan(6, 0, 48)},
      {"defaults, both", kUserDefaultPrincipal, QMessageBox::YesToAll, "Reset default user access time to full access?",
       all, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.principal) SelectAndWait(c.principal);
    std::string shown;
    AnswerNextModal([&](QDialog& form) {
      shown = static_cast<QMessageBox&>(form).text().toStdString();
      return c.answer;
    });
    QTest::mouseClick(Page->btnResetAccessTimes, Qt::LeftButton);
    EXPECT_EQ(shown, c.text);
    ASSERT_TRUE(A.Sync());
    const TUserAccessTimes stored = Stored(c.principal ? c.principal : Bob);
    EXPECT_EQ(stored.WorkTimes, c.work);
    EXPECT_EQ(stored.PersonalTimes, c.personal);
    // The grid follows the server's answer to the reset.
    if (c.principal)
      EXPECT_TRUE(Pump([&] { return Page->userAccessTimes->GetTimes() == c.work; }));
  }
}

TEST_F(AdminAccessTimesLive, ResetCarriesEditsAndTheGridFollowsForAUserWithoutOwnRecord) {
  StoreByC(kUserDefaultPrincipal, AccessDaySpan(2, 0, 6), TWeekMap{});
  C.NewAccount("erin", "erinpw");
  OpenPage();
  ASSERT_TRUE(Pump([&] { return A.Api.Users.FindByName("erin") != nullptr; }));
  const int32_t erin = A.Api.Users.FindByName("erin")->Id;
  SelectAndWait(erin);
  ClickCell(40, 7);  // an unsent edit
  QTest::mouseClick(Page->chkbPersonalBrowsing, Qt::LeftButton);
  AnswerNextModal(QMessageBox::Yes);  // "Work"
  QTest::mouseClick(Page->btnResetAccessTimes, Qt::LeftButton);
  EXPECT_FALSE(Page->Changed());
  ASSERT_TRUE(Pump([&] { return Page->userAccessTimes->GetTimes() == AccessDaySpan(2, 0, 6); }));
  const TUserAccessTimes stored = Stored(erin);
  EXPECT_EQ(stored.WorkTimes, AccessDaySpan(2, 0, 6));
  EXPECT_EQ(stored.RuleFlags & 1u, 1u);  // the box went with the reset
}

}  // namespace
