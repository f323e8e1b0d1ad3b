// The project properties dialog on live clients of the project server in
// this process over loopback: Bea (no administrator) opens her own project
// up to the workgroup Research and Cid, a member, gets to see it; the
// administrator cannot change its billing reference while Bea has it open.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "core/OCmdLine.h"
#include "core/Streams.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "server/OBrowserServer.h"
#include "server/ProjectProperties.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FBase.h"
#include "workspace/EditProjectProperties.h"
#include "workspace/FProjectCategories.h"
#include "workspace/FProjectProps.h"

using testsupport::Pump;
using testsupport::TLiveClient;

namespace {

// One server runs for the whole suite in this process. The administrator, Bea, Cid, the workgroup
// Research and the projects Beam and Lens are made once and kept in static fields, and each test
// then logs on clients of its own. The tests share Lens, so what one test stores there is still
// there for the next. Compare against a value read at the start of a test, not against a fixed
// one.
class ProjectPropsLive : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = testsupport::NewTempFolder("project-props-live");
    // Every early return here leaves Lens at 0, which SetUp turns into a skipped test, not a
    // failed one.
    if (folder.empty() || !testsupport::UseDataFolder(folder)) return;
    Port = testsupport::ListenOnFreeLoopbackPort();
    Server = new TBrowserServer;
    if (!testsupport::StartServer(*Server)) return;
    TLiveClient admin;
    if (!admin.ConnectAndCreateAdministrator(Address(), "admin", "secret")) return;
    Beam = admin.NewProject("Beam");
    admin.NewAccount("bea", "bea-pw");
    admin.NewAccount("cid", "cid-pw");
    // The group is sent with id 0, so its real id is looked up by name on the server once the
    // administrator has synced.
    admin.Api.GroupsUpdate(1, GroupRecToStr({0, "Research", 0, "people who research"}));
    if (!admin.Sync()) return;
    // The lookup runs in the server's thread, as its lists are in use there. A missing group gives
    // 0, which SetUp also takes as a reason to skip.
    Research = Server->RunInThread([] {
      const int index = Server->Workgroups->IndexOfName("Research");
      return index < 0 ? 0 : Server->Workgroups->GetItem(index)->Id;
    });
    TLiveClient bea, cid;
    if (!bea.ConnectAndLogon(Address(), "bea", "bea-pw") || !cid.ConnectAndLogon(Address(), "cid", "cid-pw")) return;
    BeaId = bea.UserId;
    CidId = cid.UserId;
    // A user's workgroups travel as a block of 32-bit ids; Cid's holds just one, Research.
    TMemoryStream ids;
    WriteI32(ids, Research);
    admin.Api.UserGroupsUpdate(1, PermUserGroupRecToStr({CidId, ids.TakeData()}));
    // Bea gets her rights in the work folder before she makes Lens. She makes it herself, so the
    // tests have a project that belongs to her and not to the administrator.
    admin.Grant(BeaId, testsupport::kWorkFolder, pcProjectAccess, prView | prAdd);
    Lens = bea.NewProject("Lens");
  }
  static void TearDownTestSuite() {
    // Deleting null is harmless, so this also holds when the setup returned before the server was
    // made.
    delete Server;
    Server = nullptr;
    CmdLine().UseProcessArguments();
  }
  static std::string Address() { return "127.0.0.1:" + std::to_string(Port); }
  void SetUp() override {
    if (Lens <= 0 || Research == 0) GTEST_SKIP() << "no in-process server";
  }
  void TearDown() override {
    // An answer left over would be given to the first dialog of the next test, so the queue is
    // emptied here and the count must be 0.
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used";
    SetMainHub(nullptr);
  }

  // Logged on as the main window has it: the client's hub the main hub,
  // its tree, users, workgroups and permission lists loaded.
  static bool LogOnAsWindow(TLiveClient& client, const std::string& user, const std::string& password) {
    if (!client.ConnectAndLogon(Address(), user, password)) return false;
    client.Api.User.Id = client.UserId;
    // The main hub is set before the lists become active, because the permission lists announce on
    // it as well.
    SetMainHub(&client.Hub());
    client.Api.Folders.SetActive(true);
    client.Api.Users.SetActive(true);
    client.Api.Groups.SetActive(true);
    client.Api.Memberships.SetActive(true);
    client.Api.Permissions.SetActive(true);
    client.Api.Connections.SetActive(true);
    // The wait looks for entries the suite made itself: Beam, Research and Cid. Only then can a
    // dialog rely on the lists being filled.
    return Pump([&] {
      return client.Api.Folders.FindById(Beam) && client.Api.Groups.IndexOfName("Research") >= 0 &&
             client.Api.Users.FindById(CidId) && client.Api.Permissions.Count() > 0;
    }) && client.Sync();
  }
  // Waits until the dialog holds the project's record.
  static void WaitForRecord(TProjectPropertiesForm& form) {
    // OK stays disabled until the record has arrived, so its state serves as the signal. A failed
    // ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(Pump([&] { return form.btnOk->isEnabled(); }));
  }
  static void Tick(QListWidget& list, const std::string& text) {
    for (int i = 0; i < list.count(); ++i)
      if (list.item(i)->text().toStdString() == text) {
        list.setCurrentRow(i);
        // Space toggles the check of the current row, so calling this twice for one item would
        // clear the tick again.
        QTest::keyClick(&list, Qt::Key_Space);
        return;
      }
    ADD_FAILURE() << "no item " << text;
  }
  static void Retype(QLineEdit* edit, const std::string& text) {
    // Real key events make the edit emit textEdited, which setText would not do.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }

  static inline TBrowserServer* Server = nullptr;
  static inline int Port = 0;
  static inline int32_t Beam = 0, Lens = 0, Research = 0, BeaId = 0, CidId = 0;
};

TEST_F(ProjectPropsLive, TheOwnersTickOnTheAccessListLetsAMemberOfTheWorkgroupSeeHerProject) {
  TLiveClient cid;
  ASSERT_TRUE(cid.ConnectAndLogon(Address(), "cid", "cid-pw"));
  cid.Api.User.Id = cid.UserId;
  TLiveClient bea;
  ASSERT_TRUE(LogOnAsWindow(bea, "bea", "bea-pw"));
  // Cid's permission lists follow his own connection but announce on the
  // main hub too: the dialog must not take them for Bea's.
  cid.Api.Memberships.SetActive(true);
  cid.Api.Permissions.SetActive(true);
  ASSERT_TRUE(Pump([&] { return cid.Api.Memberships.FindUser(CidId) && cid.Api.Permissions.Count() > 0; }));
  ASSERT_TRUE(cid.Sync());
  // Without this starting point the later wait for CanView would prove nothing, since Cid might
  // have had access all along.
  ASSERT_FALSE(cid.Api.Permissions.CanView(CidId, Lens, pcProjectAccess));

  std::vector<std::pair<intptr_t, std::string>> keywordNews;
  // The address of this tag and that of keywordNews make up the hook's key. RemoveHook below
  // builds the same key again with a null function, so both places must use the same pair.
  static const char kTag = 0;
  bea.Hub().AddHook(hkProjectKeywords, MakeHookFn(&keywordNews, &kTag, [&](int32_t, intptr_t, const std::string& text) {
                      keywordNews.emplace_back(0, text);
                    }));
  // Her project is open in her window: its record is at hand.
  TEnumProject* record = nullptr;
  // The record may still be blank when Acquire returns; a GUID that is not zero shows that the
  // server's data is in. The hold lasts until the Release at the end.
  bea.Api.Projects.Acquire(Lens, record);
  ASSERT_TRUE(Pump([&] { return record->ProjectGuid != TGuid{}; }));
  bool listShown = false;
  // The script has to be queued before EditProjectProperties, which does not return until the
  // dialog is closed.
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TProjectPropertiesForm&>(dialog);
    WaitForRecord(form);
    // Visibility is read while the dialog is up; once it has closed, isVisible would be false in
    // any case.
    listShown = form.clbGroups->isVisible();
    Retype(form.editDescription, "Lenses we grind");
    form.memoKeywords->setFocus();
    QTest::keyClicks(form.memoKeywords, "lens,glass");
    Tick(*form.clbGroups, "Research");
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return form.result();
  });
  ASSERT_TRUE(EditProjectProperties(bea.Api, bea.Hub(), Lens));
  // The hook writes to a local vector, so it must be gone before the test returns.
  bea.Hub().RemoveHook(MakeHookFn(&keywordNews, &kTag, nullptr).Key);
  EXPECT_TRUE(listShown);
  ASSERT_TRUE(bea.Sync());
  EXPECT_TRUE(bea.Errors().empty());
  // Typed as "lens,glass", the keywords are announced once and in list form, "lens, glass".
  EXPECT_EQ(keywordNews, (std::vector<std::pair<intptr_t, std::string>>{{0, "lens, glass"}}));

  // Cid, a member of Research, now reaches Lens.
  ASSERT_TRUE(Pump([&] { return cid.Api.Permissions.CanView(CidId, Lens, pcProjectAccess); }));
  // The server holds the workgroup's entries and the properties sent.
  EXPECT_EQ(Server->RunInThread([] { return int32_t(Server->Permissions->HasEntry(Research, Lens)); }), 1);
  std::string description, keywords;
  // The strings are copied out in the server's thread while the project is held. If it can't be
  // held they stay empty and the checks below fail.
  Server->RunInThread([&] {
    THeldProject held(*Server, Lens);
    if (held) {
      description = held->Description;
      keywords = held->Keywords;
    }
    return 0;
  });
  EXPECT_EQ(description, "Lenses we grind");
  EXPECT_EQ(keywords, "lens, glass");
  bea.Api.Projects.Release(record);
}

TEST_F(ProjectPropsLive, TheBillingReferenceStaysWhileAnotherUserHasTheProjectOpen) {
  TLiveClient admin;
  ASSERT_TRUE(LogOnAsWindow(admin, "admin", "secret"));
  admin.Api.OpenProject(Lens, 0x02);
  TLiveClient bea;
  ASSERT_TRUE(bea.ConnectAndLogon(Address(), "bea", "bea-pw"));
  bea.Api.OpenProject(Lens, 0x02);
  ASSERT_TRUE(bea.Sync());
  // The administrator's own list of connections must count both users in Lens before the dialog is
  // tried.
  ASSERT_TRUE(Pump([&] { return admin.Api.Connections.CountInProject(Lens) >= 2; }));

  TProjectPropertiesForm form(admin.Api, admin.Hub());
  form.SetProject(Lens);
  WaitForRecord(form);
  const QString before = form.cbBillingRef->currentText();
  std::vector<std::string> boxes;
  QString whileOpen, afterLeaving;
  // The outer script works the dialog, the inner one answers the message box. The inner one is
  // queued first because the key click that raises the box returns only after the box is closed.
  AnswerNextModal([&](QDialog&) {
    AnswerNextModal([&](QDialog& box) {
      boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return int(QMessageBox::Ok);
    });
    form.cbBillingRef->lineEdit()->setFocus();
    QTest::keyClick(form.cbBillingRef->lineEdit(), Qt::Key_X);
    whileOpen = form.cbBillingRef->currentText();
    // Bea leaves: the reference may change now.
    bea.Disconnect();
    // The second key may be sent only when the count has dropped below 2; no answer is queued for
    // another box.
    Pump([&] { return admin.Api.Connections.CountInProject(Lens) < 2; });
    QTest::keyClick(form.cbBillingRef->lineEdit(), Qt::Key_Y);
    afterLeaving = form.cbBillingRef->currentText();
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(RunModal(&form), QDialog::Rejected);
  EXPECT_EQ(boxes, std::vector<std::string>{"Billing reference can not be changed while there are active users in this project"});
  EXPECT_EQ(whileOpen, before);
  // Only the second key counts: the x was taken back, and the y stands behind the old text.
  EXPECT_EQ(afterLeaving, before + "y");
}

// The Categories button of the dialog the commands run opens the project's
// categories dialog on the same project.
TEST_F(ProjectPropsLive, TheCategoriesButtonOpensTheProjectsCategories) {
  TLiveClient bea;
  ASSERT_TRUE(LogOnAsWindow(bea, "bea", "bea-pw"));
  TEnumProject* record = nullptr;
  bea.Api.Projects.Acquire(Lens, record);
  ASSERT_TRUE(Pump([&] { return record->ProjectGuid != TGuid{}; }));
  std::string opened;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TProjectPropertiesForm&>(dialog);
    WaitForRecord(form);
    AnswerNextModal([&](QDialog& categories) {
      // Another kind of dialog would leave the title empty, and the check at the end would fail.
      if (dynamic_cast<TProjectCategoriesForm*>(&categories)) opened = categories.windowTitle().toStdString();
      return int(QDialog::Rejected);
    });
    EXPECT_TRUE(form.btnCategories->isEnabled());
    QTest::mouseClick(form.btnCategories, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(EditProjectProperties(bea.Api, bea.Hub(), Lens));
  EXPECT_FALSE(opened.empty()) << "the categories dialog was shown";
  bea.Api.Projects.Release(record);
}

}  // namespace
