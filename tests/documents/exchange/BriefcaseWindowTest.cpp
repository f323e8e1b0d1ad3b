// "My Briefcase" against the project server in the test process: a copy the
// server puts into the user's briefcase shows at once, and the window's
// commands (menu, keys, double-click, the export button) act on the row
// clicked, or say that none is.
#include "documents/exchange/FBriefcase.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "ExchangeLive.h"
#include "core/records/BriefcaseList.h"
#include "documents/exchange/ExportJobs.h"
#include "documents/exchange/FExportProject.h"
#include "server/RecordBlobs.h"
#include "ui/adapters/BriefcaseRVProxy.h"
#include "ui/adapters/ReportView.h"

namespace briefcasewindowtest {

using namespace exchangelive;

// Each test logs on afresh and gets its own target folder. Rows are found by item id and not by
// position, because group rows stand among them.
class BriefcaseWindow : public TExchangeLive {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LogOn());
    Target = testsupport::NewTempFolder("journal-target");
    ASSERT_FALSE(Target.empty());
  }

  // Enumerate gives the records without the group rows: the first test sees only "Lens copy" here
  // while the model's first row reads "From Home".
  static std::vector<std::string> Rows(const TBriefcaseForm& form) {
    std::vector<std::string> out;
    for (const void* rec : form.Adapter().Model().Enumerate())
      out.push_back(static_cast<const TBriefcaseItem*>(rec)->SourceProjectName);
    return out;
  }
  // Goes from the id to the list's own record, then to its index in column 1 and the centre of
  // that cell, in viewport coordinates. The id must be in the list already, so wait for the row
  // first.
  static QPoint RowPoint(const TBriefcaseForm& form, int32_t id) {
    const TBriefcaseItem* item = form.Adapter().Data()->ItemById(id);
    const QModelIndex index = form.Adapter().Model().IndexOf(item, 1);
    return form.rvBriefcases->visualRect(index).center();
  }
  static void ClickRow(TBriefcaseForm& form, int32_t id) {
    QTest::mouseClick(form.rvBriefcases->viewport(), Qt::LeftButton, {}, RowPoint(form, id));
  }
  // The pop-up menu opened by a right click on the list (below the rows
  // unless a point is given), and a click on one of its items.
  static void MenuClick(TBriefcaseForm& form, QAction* item, QPoint at = {}) {
    // QPoint(0, 0) is null to Qt, so that very point cannot be asked for and counts as none given.
    // The fallback lies 4 pixels above the bottom edge, which is below the rows only while the
    // list is short.
    const QPoint point = at.isNull() ? QPoint(10, form.rvBriefcases->viewport()->height() - 4) : at;
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, point, form.rvBriefcases->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(form.rvBriefcases->viewport(), &menuEvent);
    // The item's place in the menu is asked for only once the menu is shown. A failed wait leaves
    // just this helper, not the test that called it.
    ASSERT_TRUE(Pump([&] { return form.pmBriefcase->isVisible(); }));
    QTest::mouseClick(form.pmBriefcase, Qt::LeftButton, {}, form.pmBriefcase->actionGeometry(item).center());
  }
  void OpenWindow(TBriefcaseForm& form) {
    form.show();
    // Key presses and focus in the tests need the window to be the active one.
    QApplication::setActiveWindow(&form);
    // Waits until the list's request is out, or goes on at once if the list is not active. The
    // Sync has to follow: made earlier, it would say nothing about that request.
    ASSERT_TRUE(Pump([&] { return !Api().Briefcase.Active() || Api().Briefcase.RequestId != 0; }));
    ASSERT_TRUE(Client->Sync());
  }

  std::string Target;
};

TEST_F(BriefcaseWindow, CopiesShowLiveAndOpenOrDeleteTheClickedOne) {
  TRecordingExportJobs jobs;
  TBriefcaseForm form(Api(), &jobs);
  OpenWindow(form);
  EXPECT_EQ(form.windowTitle().toStdString(), "My Briefcase");
  EXPECT_FALSE(form.miProperties->isEnabled());

  const TBriefcaseItem lens = NewCopy("Lens copy");
  ASSERT_GT(lens.Id, 0);
  TBriefcaseItem folder;  // this user's briefcase folder for the home server names the group
  folder.Id = 990001;
  folder.OwnerUserId = Client->UserId;
  folder.SourceServerGUID = HomeServer();
  folder.SourceProjectName = "From Home";
  PutOnServer(folder);
  PutOnServer(lens);
  ASSERT_TRUE(Pump([&] { return Rows(form) == std::vector<std::string>{"Lens copy"}; })) << "live on the list's events";
  const TReportModel& model = form.Adapter().Model();
  // The folder item gives its name to the group of its server instead of being a row of its own.
  EXPECT_EQ(model.index(0, 0).data().toString().toStdString(), "From Home");

  // Nothing selected: each command says so.
  for (int command = 0; command < 4; ++command) {
    Boxes.clear();
    // Queued before the command, because the box opens inside it and has to be answered there.
    KeepBox();
    if (command == 0) MenuClick(form, form.miOpen);
    if (command == 1) MenuClick(form, form.miDelete);
    if (command == 2) {
      form.rvBriefcases->setFocus();
      QTest::keyClick(form.rvBriefcases, Qt::Key_Delete);
    }
    if (command == 3) QTest::mouseClick(form.btnExport, Qt::LeftButton);
    EXPECT_EQ(Boxes, std::vector<std::string>{"Select a project first"}) << command;
  }

  // A double-click opens it in the main window.
  std::vector<std::pair<int32_t, intptr_t>> opened;
  // Its address, together with that of `opened`, identifies the hook. Both must be the same when
  // the hook is removed.
  static const char kTag = 0;
  Client->Hub().AddHook2(chProjectOpen, MakeHookFn2(&opened, &kTag, [&](void* sender, int32_t code, intptr_t data,
                                                                         const std::string&) {
                           // Only opens sent by this window are counted.
                           if (sender == &form) opened.emplace_back(code, data);
                         }));
  ClickRow(form, lens.Id);
  // Compares addresses: the selection is the list's own record, not a copy of it.
  ASSERT_EQ(form.Adapter().Selected(), form.Adapter().Data()->ItemById(lens.Id));
  QTest::mouseDClick(form.rvBriefcases->viewport(), Qt::LeftButton, {}, RowPoint(form, lens.Id));
  MenuClick(form, form.miOpen, RowPoint(form, lens.Id));
  // One open comes from the double-click and one from the menu, and both must carry the same code
  // and id.
  ASSERT_TRUE(Pump([&] { return opened.size() == 2; }));
  EXPECT_EQ(opened[0], std::make_pair(kOpenBriefcaseProject, static_cast<intptr_t>(lens.Id)));
  EXPECT_EQ(opened[1], opened[0]);
  // The function plays no part here; the hook is built again only for its key. It must be removed
  // because it refers to locals of this test, while the hub belongs to the fixture's client.
  Client->Hub().RemoveHook2(MakeHookFn2(&opened, &kTag, nullptr).Key);

  // The Delete key asks; Cancel keeps it, OK deletes it on the server and the row goes.
  for (int answer : {int(QMessageBox::Cancel), int(QMessageBox::Ok)}) {
    Boxes.clear();
    KeepBox(answer);
    ClickRow(form, lens.Id);
    form.rvBriefcases->setFocus();
    QTest::keyClick(form.rvBriefcases, Qt::Key_Delete);
    EXPECT_EQ(Boxes, std::vector<std::string>{"Delete briefcase project Lens copy"});
    // Lets a delete that was sent reach the server before the server's copy is looked at.
    ASSERT_TRUE(Client->Sync());
    if (answer == QMessageBox::Cancel) {
      // Cancel must leave both the copy and its row, as the second pass deletes that same row.
      EXPECT_TRUE(OnServer(lens.Id));
      EXPECT_EQ(Rows(form), std::vector<std::string>{"Lens copy"});
    }
  }
  EXPECT_FALSE(OnServer(lens.Id));
  // The row goes when the client hears of the delete, so this is waited for and not read once.
  EXPECT_TRUE(Pump([&] { return Rows(form).empty(); }));
}

TEST_F(BriefcaseWindow, ExportProjectChangesStartsTheJournalOfTheSelectedCopy) {
  TRecordingExportJobs jobs;
  TBriefcaseForm form(Api(), &jobs);
  // Gives the window a fixed loopback mail server for the case that exports by e-mail.
  form.SmtpServer = [] { return std::string("127.0.0.1"); };
  OpenWindow(form);
  const TBriefcaseItem lens = NewCopy("Lens journal");
  ASSERT_GT(lens.Id, 0);
  PutOnServer(lens);
  ASSERT_TRUE(Pump([&] { return Rows(form) == std::vector<std::string>{"Lens journal"}; }));
  ClickRow(form, lens.Id);

  const struct {
    bool Email, Encrypt, Authenticate, Ok;
    // In these cases 0x20 is in every export started, 0x08 only in the encrypted one and 0x80 only
    // in the one without an account. The first is thus 0x28 and the second 0xA0. The 0 of the
    // cancelled case is never compared.
    uint32_t Flags;
  } cases[] = {{false, true, true, true, 0x20 | 0x08},
               {false, false, false, true, 0x20 | 0x80},
               {true, false, true, true, 0x20},
               {false, true, true, false, 0}};
  // Counts the accepted cases only: 1, 2, 3, and still 3 after the cancelled one.
  size_t expected = 0;
  for (const auto& c : cases) {
    std::string caption, proposed;
    AnswerNextModal([&](QDialog& dialog) {
      // The underscore is needed because `export` is a C++ keyword.
      auto& export_ = static_cast<TExportForm&>(dialog);
      caption = export_.windowTitle().toStdString();
      proposed = export_.editExportFile->text().toStdString();
      // Caption and proposed file are read before this, so they are checked for the cancelled case
      // too.
      if (!c.Ok) return int(QDialog::Rejected);
      // Selects the proposed path so that the typing replaces it.
      QTest::keyClick(export_.editExportFile, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(export_.editExportFile, QString::fromStdString(Target + "/changes"));
      // Clicks near the left edge, on the box itself. The middle of a widget wider than its label
      // can lie outside the part that reacts.
      auto tick = [](QWidget* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); };
      if (c.Email) tick(export_.rdoEmailProject);
      if (c.Encrypt) {
        tick(export_.chkProjectPassword);
        QTest::keyClicks(export_.edtProjectPassword, "pw12");
      }
      if (c.Authenticate) {
        tick(export_.chkUserAccount);
        QTest::keyClicks(export_.editBriefcaseUsername, "admin");
        QTest::keyClicks(export_.editBriefcasePassword, "secret");
      }
      QTest::mouseClick(export_.btnOk, Qt::LeftButton);
      return export_.result();
    });
    QTest::mouseClick(form.btnExport, Qt::LeftButton);
    EXPECT_EQ(caption, "Export Project Briefcase Journal as file");
    EXPECT_EQ(proposed, DefaultExportFolder() + "/Lens journal.KWZ");
    if (!c.Ok) {
      EXPECT_EQ(jobs.Started.size(), expected) << "Cancel starts nothing";
      continue;
    }
    ASSERT_EQ(jobs.Started.size(), ++expected);
    // Refers into the list of started jobs, so it is used only within this pass, before another
    // export can be added.
    const TStartedExport& started = jobs.Started.back();
    EXPECT_EQ(started.Project, lens.Id);
    EXPECT_EQ(started.Flags, c.Flags);
    EXPECT_EQ(started.Email, c.Email);
    // The typed name has no extension and the job gets one: "changes" becomes "changes.KWX". By
    // e-mail the file is empty, although a path was typed.
    EXPECT_EQ(started.File, c.Email ? "" : Target + "/changes.KWX");
    EXPECT_EQ(started.Password, c.Encrypt ? "pw12" : "");
    EXPECT_EQ(started.User, c.Authenticate ? "admin" : "");
  }
}

}  // namespace briefcasewindowtest
