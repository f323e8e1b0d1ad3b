// The user, workgroup, access and membership dialogs against the server in
// the test process: what the administrator types and clicks, what the
// server ends up holding, and the refusals that keep a dialog open.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <fstream>
#include <map>
#include <sstream>

#include "AdminLive.h"
#include "collab/FNewUser.h"
#include "collab/FNewUsersGroup.h"
#include "collab/FSelectUserOrGroup.h"
#include "collab/FSelectUsersInGroup.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "core/records/ServerConfig.h"
#include "platform/Paths.h"
#include "ui/controls/CPassEdit.h"

namespace admintest {
namespace {

class AdminDialogsLive : public TAdminLive {
 protected:
  struct TUserEntries {
    std::string FullName, Login, Description = "Physicist", Email = "x@lab", Charge = "0.00", Password = "pw",
                                 Retype = "pw";
  };
  static void Fill(TNewUserForm& form, const TUserEntries& e) {
    Type(form.edtName, e.FullName);
    Type(form.edtUserName, e.Login);
    Type(form.edtDesc, e.Description);
    Type(form.edtEmail, e.Email);
    Type(form.editBillingUnitCost, e.Charge);
    Type(form.edtPassword, e.Password);
    Type(form.edtRetypePassword, e.Retype);
  }
  // Runs the new-user dialog filled with the entries and OK; the boxes OK
  // raised are in Boxes. True when the dialog closed with OK.
  bool RunNewUser(const TUserEntries& e, int refusals) {
    TNewUserForm form(nullptr, A.Api);
    bool closed = false;
    AnswerNextModal([&](QDialog& dialog) {
      Fill(form, e);
      ClickOk(dialog);
      closed = !dialog.isVisible();
      return static_cast<int>(QDialog::Rejected);
    });
    for (int i = 0; i < refusals; ++i) RecordNextBox();
    return form.ShowModal() == QDialog::Accepted && closed;
  }
  // A new account with that password, its id once A lists it.
  int32_t NewUser(const std::string& login, const std::string& password) {
    EXPECT_TRUE(A.NewAccount(login, password));
    Pump([&] { return A.Api.Users.FindByName(login) != nullptr; });
    const TEnumUser* user = A.Api.Users.FindByName(login);
    return user ? user->Id : 0;
  }
  static bool CanLogOn(const std::string& login, const std::string& password) {
    TLiveClient client;
    return client.ConnectAndLogon(Address, login, password);
  }
  // Edits the user: `edit` runs on the shown dialog before OK.
  void EditUser(int32_t id, const std::function<void(TNewUserForm&)>& edit) {
    TNewUserForm form(nullptr, A.Api);
    ASSERT_TRUE(form.LoadUser(id));
    AnswerNextModal([&](QDialog& dialog) {
      edit(form);
      ClickOk(dialog);
      return static_cast<int>(QDialog::Rejected);
    });
    form.ShowModal();
  }
};

TEST_F(AdminDialogsLive, NewUserRefusalsKeepTheDialogOpenAndSendNothing) {
  const size_t before = static_cast<size_t>(A.Api.Users.Count());
  struct Case {
    const char* Name;
    TUserEntries Entries;
    std::vector<std::string> Boxes;
  };
  const Case cases[] = {
      {"login of another user in other case", {"Bob Again", "BOB"}, {"This user name is already in use"}},
      {"e-mail without a name", {"Eve One", "eve1", "Physicist", "@a"},
       {"\"@a\" is an invalid email address - correct format is \"username@hostserver\""}},
      {"e-mail without a host", {"Eve Two", "eve2", "Physicist", "a@"},
       {"\"a@\" is an invalid email address - correct format is \"username@hostserver\""}},
      {"charge past the top", {"Eve Three", "eve3", "Physicist", "a@b", "1000000.5"},
       {"Billing unit charge must be between 0 and 1000000"}},
      {"negative charge", {"Eve Four", "eve4", "Physicist", "a@b", "-1"},
       {"Billing unit charge must be between 0 and 1000000"}},
      {"charge not a number", {"Eve Five", "eve5", "Physicist", "a@b", "abc"}, {"Enter a valid billing unit charge"}},
      {"no password", {"Eve Six", "eve6", "Physicist", "a@b", "1", "", ""}, {"Enter a login password"}},
      {"confirmation differs", {"Eve Seven", "eve7", "Physicist", "a@b", "1", "pw1", "pw2"},
       {"Password entries do not match - please re-enter"}},
      {"no full name", {"", "eve8"}, {"Enter the full name of the user e.g. John Smith"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.clear();
    EXPECT_FALSE(RunNewUser(c.Entries, static_cast<int>(c.Boxes.size())));
    EXPECT_EQ(Boxes, c.Boxes);
  }
  ASSERT_TRUE(Settle());
  EXPECT_EQ(static_cast<size_t>(A.Api.Users.Count()), before);
}

TEST_F(AdminDialogsLive, LoginOfADeletedAccountMayBeTakenAgain) {
  const int32_t olga = NewUser("olga", "olgapw");
  ASSERT_NE(olga, 0);
  // The server marks no account deleted through the client API: the flag is
  // set on A's list as its news would.
  const TUserFlagsEntry deleted{olga, static_cast<uint16_t>(A.Api.Users.FindById(olga)->Flags | ufDeleted)};
  A.Api.Users.SetFlags({&deleted, 1});
  EXPECT_TRUE(RunNewUser({"Olga Two", "OLGA", "Physicist", "o@lab", "0", "pw", "pw"}, 0));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(AdminDialogsLive, LoginOfElevenCharactersCannotBeTyped) {
  TNewUserForm form(nullptr, A.Api);
  QTest::keyClicks(form.edtUserName, "abcdefghijk");
  EXPECT_EQ(form.edtUserName->text(), "abcdefghij");
}

TEST_F(AdminDialogsLive, NewUserWithWorkgroupIsCreatedAndLogsOn) {
  const int32_t lab = NewGroup("Lab");
  ASSERT_NE(lab, 0);
  TNewUserForm form(nullptr, A.Api);
  AnswerNextModal([&](QDialog& dialog) {
    Fill(form, {"Carol Cole", "carol", "Chemist", "carol@lab", "1000000", "carolpw", "carolpw"});
    Toggle(form.clbGroups, "Lab");
    ClickOk(dialog);
    return static_cast<int>(QDialog::Rejected);
  });
  ASSERT_EQ(form.ShowModal(), QDialog::Accepted);
  ASSERT_TRUE(Pump([&] { return A.Api.Users.FindByName("carol") != nullptr; }));
  const TEnumUser carol = *A.Api.Users.FindByName("carol");
  EXPECT_EQ(carol.FullName, "Carol Cole");
  EXPECT_EQ(carol.Email, "carol@lab");
  EXPECT_FLOAT_EQ(carol.BillingUnitCost, 1000000.0f);
  EXPECT_EQ(carol.SnippetConfig.AnnotatePrompt, 1);
  ASSERT_TRUE(Pump([&] { return A.Api.Memberships.IsMember(carol.Id, lab); }));
  EXPECT_TRUE(CanLogOn("carol", "carolpw"));
}

TEST_F(AdminDialogsLive, BillingUnitFollowsTheServerConfiguration) {
  TNewUserForm form(nullptr, A.Api);
  AnswerNextModal([&](QDialog&) {
    EXPECT_EQ(form.lblBillingTimeUnit->text(), "$ per 15 minute(s)");
    // Another configuration arrives while the dialog shows.
    // The server's own configuration, changed in the billing unit only.
    TServerConfig config;
    Server->RunInThread([&] {
      config = *Server->Config;
      return 0;
    });
    config.BillingUnitMinutes = 30;
    config.CurrencySymbol = "EUR";
    std::string record;
    SaveBlockToStr(kRecordVersion, TServerConfig::Tag, [&](TStream& s, uint16_t v) { config.WriteToStream(s, v); },
                   record);
    A.Api.ServerConfigUpdate(record);
    EXPECT_TRUE(Pump([&] { return form.lblBillingTimeUnit->text() == "EUR per 30 minute(s)"; }));
    return static_cast<int>(QDialog::Rejected);
  });
  form.ShowModal();
}

TEST_F(AdminDialogsLive, EditingKeepsThePasswordUnlessReset) {
  const int32_t dora = NewUser("dora", "dorapw");
  const int32_t ed = NewUser("ed", "edpw");
  ASSERT_TRUE(dora && ed);
  // An edit without the reset sends no password: the account keeps its own.
  EditUser(dora, [&](TNewUserForm& form) {
    EXPECT_TRUE(form.edtPassword->isReadOnly());
    EXPECT_EQ(form.edtPassword->Text(), "****");
    EXPECT_FALSE(form.edtRetypePassword->isVisible());
    Type(form.edtName, "Dora Dean");
    Type(form.edtDesc, "Optician");
    Type(form.edtEmail, "dora@lab");
  });
  ASSERT_TRUE(Pump([&] { return A.Api.Users.FindById(dora)->FullName == "Dora Dean"; }));
  EXPECT_TRUE(CanLogOn("dora", "dorapw"));

  // "Reset Password..." twice, on two users, with the trace on: each gets
  // its own random password, shown once and never written to the trace.
  const std::string log = JoinPath(DataDir(), "reset-trace.txt");
  OpenTraceLogAt(log);
  TraceOn = true;
  std::vector<std::string> shown;
  for (int32_t id : {dora, ed}) {
    TNewUserForm form(nullptr, A.Api);
    ASSERT_TRUE(form.LoadUser(id));
    AnswerNextModal([&](QDialog& dialog) {
      Type(form.edtDesc, "Reset");
      Type(form.edtEmail, "r@lab");
      QTest::mouseClick(form.btnResetPassword, Qt::LeftButton);  // answered OK below
      ClickOk(dialog);
      return static_cast<int>(QDialog::Rejected);
    });
    RecordNextBox(QMessageBox::Ok);  // the question
    RecordNextBox(QMessageBox::Ok);  // the new password
    ASSERT_EQ(form.ShowModal(), QDialog::Accepted);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0], "Reset the password to a new random password - are you sure?");
    const std::string& box = Boxes[1];
    const size_t start = box.find("\r\n\r\n") + 4;
    shown.push_back(box.substr(start, box.find("\r\n", start) - start));
    Boxes.clear();
  }
  ASSERT_TRUE(Settle());
  TraceOn = false;
  CloseTraceLog();
  std::stringstream trace;
  trace << std::ifstream(log).rdbuf();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0], shown[1]);
  for (size_t i = 0; i < 2; ++i) {
    const std::string login = i == 0 ? "dora" : "ed", old = i == 0 ? "dorapw" : "edpw";
    SCOPED_TRACE(login);
    EXPECT_EQ(shown[i].size(), 12u);
    EXPECT_NE(shown[i], login);
    EXPECT_TRUE(CanLogOn(login, shown[i]));
    EXPECT_FALSE(CanLogOn(login, old));
    EXPECT_EQ(trace.str().find(shown[i]), std::string::npos);
  }
  EXPECT_NE(trace.str().find("****"), std::string::npos);
}

// A reset the server refuses shows no password: the dialog says the
// password was not reset and stays open; the account keeps its password.
// (The name of an account A's list marks deleted passes the dialog's own
// check; the server, which has the account, refuses the name.)
TEST_F(AdminDialogsLive, AResetTheServerRefusesShowsNoPassword) {
  const int32_t olga = NewUser("olga", "olgapw");
  const int32_t fay = NewUser("fay", "faypw");
  ASSERT_TRUE(olga && fay);
  const TUserFlagsEntry deleted{olga, static_cast<uint16_t>(A.Api.Users.FindById(olga)->Flags | ufDeleted)};
  A.Api.Users.SetFlags({&deleted, 1});
  TNewUserForm form(nullptr, A.Api);
  ASSERT_TRUE(form.LoadUser(fay));
  AnswerNextModal([&](QDialog& dialog) {
    Type(form.edtUserName, "olga");
    Type(form.edtDesc, "Reset");
    Type(form.edtEmail, "r@lab");
    QTest::mouseClick(form.btnResetPassword, Qt::LeftButton);  // answered OK below
    ClickOk(dialog);
    return static_cast<int>(QDialog::Rejected);  // not taken while the server's answer is awaited
  });
  RecordNextBox(QMessageBox::Ok);  // the question
  AnswerNextModal([&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) Boxes.push_back(box->text().toStdString());
    // Told, the user leaves the dialog.
    QTimer::singleShot(0, &form, [&form] { form.reject(); });
    return static_cast<int>(QMessageBox::Ok);
  });
  EXPECT_EQ(form.ShowModal(), QDialog::Rejected);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0], "Reset the password to a new random password - are you sure?");
  EXPECT_EQ(Boxes[1].rfind("The password of \"olga\" was not reset: ", 0), 0u) << Boxes[1];
  EXPECT_TRUE(form.SentPassword().empty()) << "the refused password is forgotten";
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(CanLogOn("fay", "faypw"));
}

// The server's refusal of another request, sent just before the reset,
// arrives while the reset waits: it is not the reset's answer. The password
// the server stored is shown, and the account logs on with it.
TEST_F(AdminDialogsLive, AResetIsAnsweredOnlyByItsOwnRequest) {
  const int32_t hal = NewUser("hal", "halpw");
  ASSERT_TRUE(hal);
  TNewUserForm form(nullptr, A.Api);
  ASSERT_TRUE(form.LoadUser(hal));
  AnswerNextModal([&](QDialog& dialog) {
    Type(form.edtDesc, "Reset");
    Type(form.edtEmail, "h@lab");
    QTest::mouseClick(form.btnResetPassword, Qt::LeftButton);  // answered OK below
    // A request the server refuses (a record it cannot read), then OK.
    A.Api.UserUpdate("not a record", std::string(), std::string());
    ClickOk(dialog);
    return static_cast<int>(QDialog::Rejected);  // not taken while the server's answer is awaited
  });
  RecordNextBox(QMessageBox::Ok);  // the question
  AnswerNextModal([&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) Boxes.push_back(box->text().toStdString());
    // A refusal keeps the dialog open: the user leaves it.
    if (form.isVisible()) QTimer::singleShot(0, &form, [&form] { form.reject(); });
    return static_cast<int>(QMessageBox::Ok);
  });
  EXPECT_EQ(form.ShowModal(), QDialog::Accepted);
  ASSERT_EQ(Boxes.size(), 2u);
  const std::string& box = Boxes[1];
  ASSERT_EQ(box.rfind("The new password of \"hal\" is:", 0), 0u) << box;
  const size_t start = box.find("\r\n\r\n") + 4;
  const std::string shown = box.substr(start, box.find("\r\n", start) - start);
  EXPECT_EQ(shown, form.SentPassword());
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(CanLogOn("hal", shown));
  EXPECT_FALSE(CanLogOn("hal", "halpw"));
}

TEST_F(AdminDialogsLive, AccountNamedGuestIsOfferedAsGuestAccountFirst) {
  const int32_t guest = NewUser("GUEST", "guestpw");
  ASSERT_NE(guest, 0);
  TNewUserForm form(nullptr, A.Api);
  RecordNextBox(QMessageBox::Yes);
  ASSERT_TRUE(form.LoadUser(guest));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].rfind("Username \"guest\" is reserved for guest login acounts.", 0), 0u);
  // Sent before the dialog shows.
  ASSERT_TRUE(Pump([&] { return (A.Api.Users.FindById(guest)->Flags & ufGuest) != 0; }));
  EXPECT_TRUE(form.edtUserName->isReadOnly());
  EXPECT_FALSE(form.edtPassword->isReadOnly());
  EXPECT_TRUE(form.editBillingUnitCost->isReadOnly());
  EXPECT_FALSE(form.clbGroups->isEnabled());
  EXPECT_EQ(form.lblPassword->text(), "Change Password");
}

TEST_F(AdminDialogsLive, WorkgroupNamesAreCheckedThenSent) {
  ASSERT_NE(NewGroup("Optics"), 0);
  struct Case {
    const char* Name;
    std::string Typed;
    std::vector<std::string> Boxes;
  };
  const Case cases[] = {
      {"no name", "   ", {"Please enter a Workgroup Name"}},
      {"another's exact name", "Optics", {"A workgroup with this name already exists"}},
      {"differs in case only", "OPTICS", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.clear();
    TNewUsersGroupForm form(nullptr, A.Api);
    AnswerNextModal([&](QDialog& dialog) {
      Type(form.edtName, c.Typed);
      QTest::keyClicks(form.memoDesc, "lenses");
      ClickOk(dialog);
      return static_cast<int>(QDialog::Rejected);
    });
    for (size_t i = 0; i < c.Boxes.size(); ++i) RecordNextBox();
    EXPECT_EQ(form.ShowModal(), c.Boxes.empty() ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(Boxes, c.Boxes);
  }
  ASSERT_TRUE(Pump([&] {
    for (int i = 0; i < A.Api.Groups.Count(); ++i)
      if (A.Api.Groups.GetItem(i)->Name == "OPTICS") return A.Api.Groups.GetItem(i)->Description == "lenses";
    return false;
  }));
}

TEST_F(AdminDialogsLive, AccessDialogOffersOnlyPrincipalsWithoutEntriesAndGrantsInOneUpdate) {
  const int32_t project = A.NewProject("Beam");
  const int32_t holders = NewGroup("Holders"), optics = NewGroup("Optics2");
  ASSERT_TRUE(project && holders && optics);
  ASSERT_TRUE(A.Grant(holders, project, pcProjectAccess, prView));
  ASSERT_TRUE(A.Grant(Bob, project, pcProjectAccess, prView));
  ASSERT_TRUE(Pump([&] { return A.Api.Permissions.HasEntry(Bob, project); }));
  TSelectUserOrGroupForm form(nullptr, A.Api, project);
  AnswerNextModal([&](QDialog& dialog) {
    const std::vector<std::string> offered = VisibleTexts(form.clbGrpsUsrs);
    EXPECT_FALSE(Contains(offered, "Holders"));
    EXPECT_FALSE(Contains(offered, "bob"));
    EXPECT_FALSE(Contains(offered, "Administration"));
    EXPECT_TRUE(Contains(offered, "Optics2"));
    EXPECT_TRUE(Contains(offered, "cecil"));
    EXPECT_FALSE(form.btnOk->isEnabled());
    Toggle(form.clbGrpsUsrs, "Optics2");
    EXPECT_TRUE(form.btnOk->isEnabled());
    Toggle(form.clbGrpsUsrs, "cecil");
    ClickOk(dialog);
    return static_cast<int>(QDialog::Rejected);
  });
  // What each principal is to get: its entries of the new-project template
  // (the server gives new principals some), else every right everywhere.
  std::map<int32_t, std::map<int, int>> expected;
  for (int32_t principal : {optics, Cecil}) {
    for (int i = 0; i < A.Api.Permissions.Count(); ++i) {
      const TPermissionRec* e = A.Api.Permissions.GetItem(i);
      if (e->Principal == principal && e->Object == kTemplateProject) expected[principal][e->Category] = e->Rights;
    }
    if (expected[principal].empty())
      for (int category = 0; category < pcCategoryCount; ++category) expected[principal][category] = prAll;
  }
  const size_t news = A.Api.Messages.size();
  ASSERT_EQ(form.ShowModal(), QDialog::Accepted);
  ASSERT_TRUE(Settle());
  for (int32_t principal : {optics, Cecil}) {
    std::map<int, int> got;
    for (int i = 0; i < A.Api.Permissions.Count(); ++i) {
      const TPermissionRec* e = A.Api.Permissions.GetItem(i);
      if (e->Principal == principal && e->Object == project) got[e->Category] = e->Rights;
    }
    EXPECT_EQ(got, expected[principal]) << principal;
  }
  // One update: the server's news of it comes as one bracket.
  int brackets = 0;
  for (size_t i = news; i < A.Api.Messages.size(); ++i)
    if ((A.Api.Messages[i].Code & 0xFF) == chPermissions && (A.Api.Messages[i].Code & 0xFF00) == ccBeginUpdate)
      ++brackets;
  EXPECT_EQ(brackets, 1);
}

TEST_F(AdminDialogsLive, MembersDialogSendsOnlyTheUsersChangedAndAlwaysSends) {
  const int32_t group = NewGroup("Members");
  ASSERT_NE(group, 0);
  {
    // Ticked and unticked: no change, but the update still goes (count 0).
    TSelectUsersInGroupForm form(nullptr, A.Api, group);
    AnswerNextModal([&](QDialog& dialog) {
      Toggle(form.clbUsrs, "bob");
      Toggle(form.clbUsrs, "bob");
      EXPECT_TRUE(form.Toggled().empty());
      ClickOk(dialog);
      return static_cast<int>(QDialog::Rejected);
    });
    ASSERT_EQ(form.ShowModal(), QDialog::Accepted);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(A.Api.Memberships.IsMember(Bob, group));
  }
  {
    TSelectUsersInGroupForm form(nullptr, A.Api, group);
    AnswerNextModal([&](QDialog& dialog) {
      Toggle(form.clbUsrs, "bob");
      ClickOk(dialog);
      return static_cast<int>(QDialog::Rejected);
    });
    ASSERT_EQ(form.ShowModal(), QDialog::Accepted);
    ASSERT_TRUE(Pump([&] { return A.Api.Memberships.IsMember(Bob, group); }));
  }
  {
    // Shown again: bob ticked; unticking takes him out, keeping his other workgroups.
    const int32_t other = NewGroup("Other");
    TMemoryStream ids;
    WriteI32(ids, group);
    WriteI32(ids, other);
    A.Api.UserGroupsUpdate(1, PermUserGroupRecToStr({Bob, ids.TakeData()}));
    ASSERT_TRUE(Pump([&] { return A.Api.Memberships.IsMember(Bob, other); }));
    TSelectUsersInGroupForm form(nullptr, A.Api, group);
    AnswerNextModal([&](QDialog& dialog) {
      for (int i = 0; i < form.clbUsrs->count(); ++i)
        if (form.clbUsrs->item(i)->text() == "bob") EXPECT_EQ(form.clbUsrs->item(i)->checkState(), Qt::Checked);
      Toggle(form.clbUsrs, "bob");
      ClickOk(dialog);
      return static_cast<int>(QDialog::Rejected);
    });
    ASSERT_EQ(form.ShowModal(), QDialog::Accepted);
    ASSERT_TRUE(Pump([&] { return !A.Api.Memberships.IsMember(Bob, group); }));
    EXPECT_TRUE(A.Api.Memberships.IsMember(Bob, other));
  }
}

TEST_F(AdminDialogsLive, MembersDialogClosesWhenItsWorkgroupIsDeleted) {
  const int32_t group = NewGroup("Doomed");
  ASSERT_NE(group, 0);
  std::unique_ptr<TLiveClient> c = SecondAdministrator();
  ASSERT_TRUE(c);
  TSelectUsersInGroupForm form(nullptr, A.Api, group);
  AnswerNextModal([&](QDialog&) {
    Toggle(form.clbUsrs, "bob");
    c->Api.GroupsUpdate(1, GroupRecToStr({group, "", 0, ""}));
    // The notice closes the dialog.
    Pump([&] { return !form.isVisible(); });
    return static_cast<int>(QDialog::Accepted);
  });
  RecordNextBox();
  EXPECT_EQ(form.ShowModal(), QDialog::Rejected);
  EXPECT_EQ(Boxes, std::vector<std::string>{"This workgroup has been deleted"});
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(A.Api.Memberships.IsMember(Bob, group));
}

}  // namespace
}  // namespace admintest
