// The administration window end to end, from the Tools menu of the assembled
// main window (A, the administrator) on its server: a user added and a
// workgroup made and filled, a project granted to the workgroup and one right
// taken back, a user disabled and enabled again, a deleted bookmark restored
// from the deletion log, and a user's report printed to a PDF file. B
// ("bob") and the new user log on as clients of their own beside the window.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <set>

#include "AdminWindowLive.h"
#include "PrintToPdf.h"
#include "documents/wp/PdfOracle.h"
#include "collab/FNewUser.h"
#include "collab/FNewUsersGroup.h"
#include "collab/FSelectUserOrGroup.h"
#include "collab/FSelectUsersInGroup.h"
#include "collab/PermissionUsersLBProxy.h"
#include "collab/UserLVProxy.h"
#include "core/FileUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumUser.h"
#include "core/VersionedRecord.h"
#include "core/records/PermUserGroups.h"
#include "core/records/ServerConfig.h"
#include "platform/Paths.h"
#include "rpc/EnumBookmarks2.h"
#include "server/PackedIds.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ProjectDeleteLogRVProxy.h"
#include "ui/adapters/IdRows.h"
#include "ui/adapters/ReportView.h"
#include "ui/adapters/TreeRowsInSlices.h"
#include "ui/adapters/TurnQueue.h"

namespace adminwindow {
namespace {

class AdministrationLive : public TAdminWindowLive {
 protected:
  AdministrationLive() : TAdminWindowLive("administration-live") {}
  void SetUp() override {
    TAdminWindowLive::SetUp();
    Root = std::make_unique<TLiveClient>();
    ASSERT_TRUE(Root->ConnectAndLogon(Address(), "admin", "secret"));
    ASSERT_TRUE(Root->NewAccount("bob", "bobpw"));
    Bob = UserId("bob");
    ASSERT_NE(Bob, 0);
  }
  static std::string SecondColumn(TAdministrationForm& form, int32_t user) {
    QTreeWidgetItem* row = form.Users().RowOf(user);
    return row ? row->text(1).toStdString() : "(no row)";
  }
  bool LogsOn(const std::string& login, const std::string& password) {
    TLiveClient client;
    return client.ConnectAndLogon(Address(), login, password);
  }
  bool OpensProject(TLiveClient& client, int32_t project) {
    const size_t before = client.Errors().size();
    client.Api.OpenProject(project, 0x02);
    return client.Sync() && client.Errors().size() == before;
  }

  int32_t Bob = 0;
};

TEST_F(AdministrationLive, AUserAndAWorkgroupAreAddedAndFilled) {
  const int32_t lab = NewGroup("Lab");
  ASSERT_NE(lab, 0);
  InAdministration([&](TAdministrationForm& form) {
    // Users: "&Add..." carol in Lab.
    ClickRow(form.lvUsers, form.Users().RowOf(Bob));
    std::string caption;
    AnswerNextModal([&](QDialog& dialog) {
      auto& user = dynamic_cast<TNewUserForm&>(dialog);
      caption = dialog.windowTitle().toStdString();
      Type(user.edtName, "Carol Lane");
      Type(user.edtUserName, "carol");
      Type(user.edtDesc, "Optics lab");
      Type(user.edtEmail, "carol@lab");
      Type(user.edtPassword, "carolpw");
      Type(user.edtRetypePassword, "carolpw");
      Toggle(user.clbGroups, "Lab");
      ClickOk(dialog);
      return int(QDialog::Accepted);
    });
    ASSERT_NO_FATAL_FAILURE(ChooseFromPopup(form.lvUsers, form.menuUsers, form.miUsersAdd));
    EXPECT_EQ(caption, "New User");
    ASSERT_TRUE(RunUntil([&] { return RowNamed(form.lvUsers, "Carol Lane") != nullptr; }));
    EXPECT_TRUE(RunUntil([&] { return RowNamed(form.lvUsers, "Carol Lane")->text(1) == "Lab"; }));

    // Workgroups: "&Add..." Optics, then "&Users in workgroup..." ticks bob.
    ClickRow(form.lvGroups, RowNamed(form.lvGroups, "Lab"));
    AnswerNextModal([&](QDialog& dialog) {
      Type(dynamic_cast<TNewUsersGroupForm&>(dialog).edtName, "Optics");
      ClickOk(dialog);
      return int(QDialog::Accepted);
    });
    ASSERT_NO_FATAL_FAILURE(ChooseFromPopup(form.lvGroups, form.menuGroups, form.miGroupsAdd));
    ASSERT_TRUE(RunUntil([&] { return RowNamed(form.lvGroups, "Optics") != nullptr; }));
    ClickRow(form.lvGroups, RowNamed(form.lvGroups, "Optics"));
    AnswerNextModal([&](QDialog& dialog) {
      Toggle(dynamic_cast<TSelectUsersInGroupForm&>(dialog).clbUsrs, "bob");
      ClickOk(dialog);
      return int(QDialog::Accepted);
    });
    ASSERT_NO_FATAL_FAILURE(ChooseFromPopup(form.lvGroups, form.menuGroups, form.miGroupsUsersInGroup));
    EXPECT_TRUE(RunUntil([&] { return SecondColumn(form, Bob) == "Optics"; })) << SecondColumn(form, Bob);
  });
  EXPECT_TRUE(LogsOn("carol", "carolpw"));
  EXPECT_FALSE(LogsOn("carol", "wrong"));
}

TEST_F(AdministrationLive, AProjectGrantedToAWorkgroupOpensForItsMembers) {
  const int32_t optics = NewGroup("Optics");
  ASSERT_NE(optics, 0);
  SetMemberships(*Root, Bob, {optics});
  const int32_t project = Root->NewProject("Prism");
  ASSERT_NE(project, 0);
  TLiveClient b;
  ASSERT_TRUE(b.ConnectAndLogon(Address(), "bob", "bobpw"));
  EXPECT_FALSE(OpensProject(b, project)) << "no access yet";
  ASSERT_TRUE(RunUntil([&] { return Api().Folders.FindById(project) != nullptr; }));
  InAdministration([&](TAdministrationForm& form) {
    // "Add...": Optics ticked, OK.
    ASSERT_NO_FATAL_FAILURE(AddToAccessList(form, project, "Optics"));
    EXPECT_TRUE(OkWasGreyed);
    EXPECT_TRUE(Boxes.empty()) << LastBox();
    // The workgroup's default rights (the server gives a new one some), else
    // every right in each of the seven categories.
    std::map<int, int> granted = Entries(optics, kNewProjectTemplate);
    if (granted.empty())
      for (int category = 0; category < 7; ++category) granted[category] = 15;
    EXPECT_TRUE(RunUntil([&] { return Entries(optics, project) == granted; }))
        << ::testing::PrintToString(Entries(optics, project));
    EXPECT_TRUE(RunUntil([&] { return ListRow(form.lbUsersAndGroups, "Optics") != nullptr; }));

    // Optics, its "Bookmarks" row, Delete unticked.
    const int category = ClickRightsRow(form, "Optics", "Bookmarks");
    ASSERT_GE(category, 0) << "a Bookmarks row";
    ASSERT_TRUE(form.chkDelete->isEnabled());
    ASSERT_EQ(form.chkDelete->isChecked(), (granted[category] & 4) != 0);
    if (!form.chkDelete->isChecked()) {
      // Given without it: ticked first, so that unticking has something to take.
      ClickBox(form.chkDelete);
      ASSERT_TRUE(RunUntil([&] { return (Entries(optics, project)[category] & 4) != 0; }));
    }
    const int before = Entries(optics, project)[category];
    ClickBox(form.chkDelete);
    std::map<int, int> expected = Entries(optics, project);
    expected[category] = before & ~4;
    EXPECT_TRUE(RunUntil([&] { return Entries(optics, project) == expected; }))
        << ::testing::PrintToString(Entries(optics, project)) << " expected " << ::testing::PrintToString(expected)
        << " category " << category;
  });
  EXPECT_TRUE(OpensProject(b, project)) << "the workgroup's member opens the project";
  // Without the delete right on bookmarks, B adds one but cannot delete it.
  TEnumBookmark bookmark;
  bookmark.Url = "http://127.0.0.1/prism.html";
  bookmark.Description = "Prism";
  const size_t earlier = b.Errors().size();  // the refused open above
  b.AddBookmarks(project, {bookmark});
  ASSERT_EQ(b.Errors().size(), earlier) << "adding is still allowed";
  TEnumBookmarks2* held = nullptr;
  b.Api.Bookmarks.Acquire(project, held);
  ASSERT_TRUE(held);
  ASSERT_TRUE(RunUntil([&] { return held->IsComplete() && held->Count() == 1; }));
  const int32_t id = held->GetItem(0)->Id;
  const size_t refusals = b.Errors().size();
  b.Api.BookmarkDeletePend(project, PackIds({id}), 1);
  ASSERT_TRUE(b.Sync());
  EXPECT_GT(b.Errors().size(), refusals) << "the server refuses the delete";
  EXPECT_EQ(held->Count(), 1) << "the bookmark stays";
  b.Api.Bookmarks.Release(held);
}

TEST_F(AdministrationLive, AUserIsDisabledAfterAskingAndEnabledWithoutAsking) {
  ASSERT_TRUE(Root->NewAccount("carol", "carolpw"));
  const int32_t carol = UserId("carol");
  ASSERT_NE(carol, 0);
  InAdministration([&](TAdministrationForm& form) {
    // Nobody disables himself, nor the last administrator.
    ClickRow(form.lvUsers, form.Users().RowOf(Api().GetUserId()));
    EXPECT_FALSE(EnabledInPopup(form.lvUsers, form.menuUsers, form.miUsersDelete));
    EXPECT_EQ(form.miUsersDelete->text(), "&Disable");

    ClickRow(form.lvUsers, form.Users().RowOf(carol));
    RecordNextBox(QMessageBox::Yes);
    ASSERT_NO_FATAL_FAILURE(ChooseFromPopup(form.lvUsers, form.menuUsers, form.miUsersDelete));
    EXPECT_EQ(LastBox(), "Disable user \"carol\"?");
    ASSERT_TRUE(RunUntil([&] { return (Api().Users.FindById(carol)->Flags & ufDisabled) != 0; }));
    EXPECT_FALSE(LogsOn("carol", "carolpw"));
    // Still listed for the administrator; the item now enables, asking nothing.
    ASSERT_TRUE(RunUntil([&] { return form.Users().RowOf(carol) != nullptr; }));
    ClickRow(form.lvUsers, form.Users().RowOf(carol));
    Boxes.clear();
    ASSERT_NO_FATAL_FAILURE(ChooseFromPopup(form.lvUsers, form.menuUsers, form.miUsersDelete));
    EXPECT_EQ(form.miUsersDelete->text(), "&Enable");
    EXPECT_TRUE(Boxes.empty()) << LastBox();
    EXPECT_TRUE(RunUntil([&] { return (Api().Users.FindById(carol)->Flags & ufDisabled) == 0; }));
  });
  EXPECT_TRUE(LogsOn("carol", "carolpw"));
}

TEST_F(AdministrationLive, TheLastAdministratorKeepsHisDisableGreyed) {
  ASSERT_NO_FATAL_FAILURE(SecondAdministrator());
  ASSERT_TRUE(Root->NewAccount("dora", "dorapw"));
  const int32_t dora = UserId("dora");
  SetMemberships(*Root, dora, {kAdministrationGroup});
  ASSERT_TRUE(Root->Sync());
  InAdministration([&](TAdministrationForm& form) {
    ASSERT_TRUE(RunUntil([&] { return form.CountAdministrators() == 3; }));
    ClickRow(form.lvUsers, form.Users().RowOf(dora));
    RecordNextBox(QMessageBox::Yes);
    ASSERT_NO_FATAL_FAILURE(ChooseFromPopup(form.lvUsers, form.menuUsers, form.miUsersDelete));
    // C leaves Administration by the API meanwhile.
    SetMemberships(*C, Cecil, {});
    ASSERT_TRUE(RunUntil([&] { return form.CountAdministrators() == 1; }));
    ClickRow(form.lvUsers, form.Users().RowOf(dora));
    EXPECT_TRUE(EnabledInPopup(form.lvUsers, form.menuUsers, form.miUsersDelete));
    EXPECT_EQ(form.miUsersDelete->text(), "&Enable");
    ClickRow(form.lvUsers, form.Users().RowOf(Api().GetUserId()));
    EXPECT_FALSE(EnabledInPopup(form.lvUsers, form.menuUsers, form.miUsersDelete));
  });
}

// One pass of the event loop at a time: a fill's slice each, at most.
bool TurnUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < testsupport::kWaitMs) QCoreApplication::processEvents();
  return done();
}

// The sockets' news and posted events, but no timer: the turn queue's
// slices wait.
bool NewsUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < testsupport::kWaitMs) {
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    QThread::usleep(200);
  }
  return done();
}

// The window's three users lists, once made and filled: each lists every
// user the client lists once (the access times' list the defaults' row
// too), in order of the first column.
bool ListsShowEveryUserInOrder(TBrowserClient& client, TAdministrationForm& form) {
  for (QTreeWidget* list :
       std::initializer_list<QTreeWidget*>{form.lvUsers, form.lvStatsUsers, form.accessTimes->lvAccessTimesUsers}) {
    std::set<int32_t> listed;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = list->topLevelItem(i);
      const TEnumUser* user = client.Users.FindById(row->data(0, kIdRowRole).toInt());
      if (!user && list == form.accessTimes->lvAccessTimesUsers && row->text(0) == "User Default") continue;
      if (!user || user->FullName != row->text(0).toStdString() || !listed.insert(user->Id).second) return false;
      if (i > 0 && list->topLevelItem(i - 1)->text(0).compare(row->text(0), Qt::CaseInsensitive) > 0) return false;
    }
    if (static_cast<int>(listed.size()) != client.Users.Count()) return false;
  }
  return true;
}

std::string Shown(TBrowserClient& client, TAdministrationForm& form) {
  std::string out = "client:";
  for (int i = 0; i < client.Users.Count(); ++i)
    out += " " + client.Users.GetItem(i)->FullName + "/" + std::to_string(client.Users.GetItem(i)->Flags);
  for (QTreeWidget* list :
       std::initializer_list<QTreeWidget*>{form.lvUsers, form.lvStatsUsers, form.accessTimes->lvAccessTimesUsers}) {
    out += "\n" + list->objectName().toStdString() + ":";
    for (int i = 0; i < list->topLevelItemCount(); ++i) out += " " + list->topLevelItem(i)->text(0).toStdString();
  }
  return out;
}

// From three users on (the limit lowered here) the lists fill a slice per
// turn: an account another administrator makes, and one he renames, while
// they fill show as they are now; a Close while they fill leaves nothing
// behind that runs.
TEST_F(AdministrationLive, UsersChangedWhileTheListsFillShowAsTheyAreNowAndACloseMeanwhileIsSafe) {
  struct TAtOnce {
    size_t Was = TTreeRowsInSlices::AtOnce;
    ~TAtOnce() { TTreeRowsInSlices::AtOnce = Was; }
  } restore;
  TTreeRowsInSlices::AtOnce = 2;
  ASSERT_TRUE(Root->NewAccount("carol", "carolpw"));
  const int32_t carol = UserId("carol");
  ASSERT_NE(carol, 0);

  InAdministration(
      [&](TAdministrationForm& form) {
        ASSERT_TRUE(TurnUntil([&] { return form.Users().Filling(); })) << "the users list fills";
        TEnumUser erin;
        erin.UserName = erin.FullName = "erin";
        Root->Api.UserUpdate(RecordText(erin), "erinpw", {});
        TEnumUser renamed = *Api().Users.FindById(carol);
        renamed.FullName = "Zed Carol";
        Root->Api.UserUpdate(RecordText(renamed), {}, {});
        // The news come in while the fill's next turns are held back.
        ASSERT_TRUE(NewsUntil([&] {
          return Api().Users.FindByName("erin") && Api().Users.FindById(carol)->FullName == "Zed Carol";
        }));
        ASSERT_TRUE(form.Users().Filling());
        EXPECT_TRUE(RunUntil([&] {
          const TEnumUser* user = Api().Users.FindByName("erin");
          return user && Api().Users.FindById(carol)->FullName == "Zed Carol" &&
                 ListsShowEveryUserInOrder(Api(), form) && form.Users().RowOf(user->Id) != nullptr;
        })) << "admin, bob, carol renamed and erin in each list, in order: " << Shown(Api(), form);
        EXPECT_EQ(form.lvUsers->topLevelItem(form.lvUsers->topLevelItemCount() - 1)->text(0), "Zed Carol");
      });

  InAdministration(
      [&](TAdministrationForm& form) {
        ASSERT_TRUE(TurnUntil([&] { return form.Users().Filling(); })) << "the users list fills";
        QTest::mouseClick(form.btnClose, Qt::LeftButton);
      });
  // The window is gone with its lists half made: nothing of theirs is left to run.
  EXPECT_TRUE(RunUntil([] { return TTurnQueue::Gui().Idle(); }));
}

TEST_F(AdministrationLive, ABookmarkDeletedByAnotherIsRestoredFromTheLog) {
  ASSERT_NO_FATAL_FAILURE(SecondAdministrator());
  const int32_t project = C->NewProject("Lens");
  ASSERT_NE(project, 0);
  TEnumBookmark bookmark;
  bookmark.Url = "http://127.0.0.1/lens.html";
  bookmark.Description = "Lens";
  ASSERT_TRUE(C->AddBookmarks(project, {bookmark}));
  TEnumBookmarks2* held = nullptr;
  C->Api.Bookmarks.Acquire(project, held);
  ASSERT_TRUE(held);
  ASSERT_TRUE(RunUntil([&] { return held->IsComplete() && held->Count() == 1; }));
  const int32_t id = held->GetItem(0)->Id;
  C->Api.Bookmarks.Release(held);
  ASSERT_TRUE(RunUntil([&] { return Api().Folders.FindById(project) != nullptr; }));
  InAdministration([&](TAdministrationForm& form) {
    form.pcSections->setCurrentWidget(form.tvProjectsDeleteLog->parentWidget());
    ASSERT_TRUE(RunUntil([&] { return form.DeleteLogTree().FindNode(project) != nullptr; }));
    ClickRow(form.tvProjectsDeleteLog, form.DeleteLogTree().FindNode(project));
    ASSERT_EQ(form.DeleteLog().ProjectId(), project);
    QAbstractItemModel* rows = form.rvProjectsDeletLog->model();
    EXPECT_EQ(rows ? rows->rowCount() : -1, 0) << "nothing deleted yet";
    C->Api.BookmarkDeletePend(project, PackIds({id}), 1);
    ASSERT_TRUE(RunUntil([&] { return rows && rows->rowCount() > 0; }));
    // The group line opens; the bookmark's line below it is clicked.
    form.rvProjectsDeletLog->expandAll();
    const QModelIndex line = rows->index(0, 0, rows->index(0, 0));
    ASSERT_TRUE(line.isValid());
    QTest::mouseClick(form.rvProjectsDeletLog->viewport(), Qt::LeftButton, {},
                      form.rvProjectsDeletLog->visualRect(line).center());
    ASSERT_EQ(form.DeleteLog().SelectedCount(), 1);
    ASSERT_TRUE(form.btnUndeleteItem->isEnabled());
    RecordNextBox(QMessageBox::Yes);
    QTest::mouseClick(form.btnUndeleteItem, Qt::LeftButton);
    EXPECT_EQ(LastBox(), "Undelete 1 selected item(s)?");
    EXPECT_TRUE(RunUntil([&] { return rows->rowCount() == 0; })) << "back among the project's bookmarks";
  });
}

// The print dialog answered as the user would: printing to a PDF file of
// that name, or cancelled.
void AnswerPrintDialog(const QString& pdf, bool print) {
  AnswerNextModal([pdf, print](QDialog& dialog) { return print ? PrintToPdfFile(dialog, pdf) : int(QDialog::Rejected); });
}

TEST_F(AdministrationLive, AUsersReportPrintsThroughTheReportPrinter) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString pdf = dir.filePath("bob.pdf"), cancelled = dir.filePath("cancelled.pdf");
  InAdministration([&](TAdministrationForm& form) {
    form.pcSections->setCurrentWidget(form.richUserStats->parentWidget());
    EXPECT_FALSE(form.btnPrintReport->isEnabled()) << "no user chosen";
    ASSERT_TRUE(RunUntil([&] { return form.Users().RowOf(Bob) != nullptr; }));
    QTreeWidgetItem* row = RowNamed(form.lvStatsUsers, "bob");
    ASSERT_NO_FATAL_FAILURE(ClickRow(form.lvStatsUsers, row));
    ASSERT_TRUE(form.btnPrintReport->isEnabled());
    ASSERT_TRUE(RunUntil([&] {
      return form.richUserStats->toPlainText().contains("bob") &&
             !form.richUserStats->toPlainText().contains("Processing latest statistics");
    })) << form.richUserStats->toPlainText().toStdString();

    AnswerPrintDialog(cancelled, false);
    QTest::mouseClick(form.btnPrintReport, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(cancelled)) << "Cancel prints nothing";
    AnswerPrintDialog(pdf, true);
    QTest::mouseClick(form.btnPrintReport, Qt::LeftButton);
  });
  ASSERT_GE(ReadPdfFacts(pdf).Pages, 1) << "a PDF file was printed";
  EXPECT_TRUE(RunPdfTool("pdftotext", {pdf, "-"}).contains("bob"));
  EXPECT_TRUE(LeftPrintJobs().isEmpty()) << LeftPrintJobs().join(",").toStdString();
}

// A user's report names the workgroups the user belongs to, and charges
// at the billing the server has now, also when another administrator
// changes it while the window is open.
TEST_F(AdministrationLive, AUsersReportNamesHisWorkgroupsAndFollowsTheBilling) {
  const int32_t optics = NewGroup("Optics");
  ASSERT_GT(optics, 0);
  SetMemberships(*Root, Bob, {optics});
  ASSERT_TRUE(Root->Sync());
  ASSERT_TRUE(RunUntil([&] {
    const TPermUserGroupRec* held = Api().Memberships.FindUser(Bob);
    return held && held->GroupCount() == 1;
  }));
  InAdministration([&](TAdministrationForm& form) {
    form.pcSections->setCurrentWidget(form.richUserStats->parentWidget());
    ASSERT_TRUE(RunUntil([&] { return form.Users().RowOf(Bob) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(ClickRow(form.lvStatsUsers, RowNamed(form.lvStatsUsers, "bob")));
    auto report = [&] { return form.richUserStats->toPlainText(); };
    ASSERT_TRUE(RunUntil([&] {
      return report().contains("bob") && !report().contains("Processing latest statistics");
    })) << report().toStdString();
    EXPECT_TRUE(report().contains(QRegularExpression("Workgroups\\s*:\\s*Optics"))) << report().toStdString();

    // Another administrator's session changes the currency.
    TServerConfig config = Api().ServerConfig;
    config.CurrencySymbol = "EUR";
    std::string record;
    SaveBlockToStr(kRecordVersion, TServerConfig::Tag, [&](TStream& s, uint16_t v) { config.WriteToStream(s, v); },
                   record);
    Root->Api.ServerConfigUpdate(record);
    ASSERT_TRUE(Root->Sync());
    EXPECT_TRUE(RunUntil([&] {
      return report().contains(QRegularExpression("Cost/Billing Unit\\s*:\\s*EUR")) &&
             !report().contains("Processing latest statistics");
    })) << report().toStdString();
  });
}

}  // namespace
}  // namespace adminwindow
