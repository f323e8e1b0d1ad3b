// The main window's "Export Project..." and "View Briefcase...", chosen from
// its menu bar while logged on to its own server: the export dialog for the
// open project until an export starts, and the one briefcase window of the
// logon, which opens a project in the main window and goes at log-off.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "LoggedOnWindowTest.h"
#include "browser/ports/ExchangeWindowsPort.h"
#include "core/records/BriefcaseList.h"
#include "documents/exchange/ExportJobs.h"
#include "documents/exchange/FBriefcase.h"
#include "documents/exchange/FExportProject.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/BriefcaseRVProxy.h"
#include "ui/adapters/ReportView.h"

namespace exchangecommandstest {

// One recorded call to either export method of the jobs below. File stays empty for an export by
// e-mail, which has no file name to keep.
struct TStart {
  int32_t Project = 0;
  uint32_t Flags = 0;
  std::string File;
};

// Records the starts; the first `refusals` of them fail.
struct TStarts {
  std::vector<TStart> Started;
  // Counts down with each start and goes on below zero. With 1, the first start compares 1 <= 0
  // and fails, the second compares 0 <= 0 and succeeds, as do later ones.
  int Refusals = 0;
};

// Stands in for the real export jobs: it writes no file and sends nothing, but notes what it was
// asked and answers as Refusals dictates. The records live in the TStarts passed in, not here, so
// they can still be read after the window has dropped its jobs object.
class TRecordedJobs : public IExportJobs {
 public:
  explicit TRecordedJobs(TStarts& starts) : fStarts(starts) {}
  bool ExportProjectToFile(int32_t projectId, uint32_t flags, const std::string& fileName, double,
                           const std::string&, const std::string&, const std::string&) override {
    // Recorded before the result is decided, so a refused start is in the list too; the tests
    // count attempts, not successes.
    fStarts.Started.push_back({projectId, flags, fileName});
    return fStarts.Refusals-- <= 0;
  }
  bool ExportProjectToEmail(int32_t projectId, uint32_t flags, double, const std::string&, const std::string&,
                            const std::string&) override {
    fStarts.Started.push_back({projectId, flags, {}});
    return fStarts.Refusals-- <= 0;
  }

 private:
  // Held by reference, so the TStarts must outlive this object.
  TStarts& fStarts;
};

class ExchangeCommandsLive : public TLoggedOnWindowTest {
 protected:
  ExchangeCommandsLive() : TLoggedOnWindowTest("exchange-commands") {}
  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    // Set before a test opens the window, so that the window gets the recorder as its jobs. The
    // lambda captures this fixture and hands each jobs object the same Starts.
    SetExportJobsSource([this](TBrowserClient&) { return std::make_unique<TRecordedJobs>(Starts); });
  }
  void TearDown() override {
    TLoggedOnWindowTest::TearDown();
    // The source holds a pointer to this fixture, so it must not stay installed once the test is
    // over.
    SetExportJobsSource({});
  }
  // Asked afresh on each call, because the window exists only between its first opening and
  // log-off; null outside that time.
  TBriefcaseForm* Briefcase() { return Window->ExchangeWindows().Briefcase(); }

  TStarts Starts;
};

TEST_F(ExchangeCommandsLive, ExportProjectShowsTheDialogAgainUntilAnExportStarts) {
  OpenLoggedOnWindow();
  const int32_t project = Window->CurrentProjectId();
  const std::string name = Window->Client()->Folders.FindById(project)->Name;
  const std::string target = testsupport::NewTempFolder("export-command");
  Starts.Refusals = 1;

  // The first OK meets a refused start: the dialog comes back as it was left, and OK again starts it.
  std::vector<std::string> proposed;
  // Queues the answer for one export dialog. It runs later, when the dialog is up, so the typed
  // text is captured by value: the argument may be a temporary that is gone by then. An empty text
  // leaves the proposed file name untouched.
  auto answer = [&](const std::string& typed) {
    AnswerNextModal([&, typed](QDialog& dialog) {
      auto& form = static_cast<TExportForm&>(dialog);
      proposed.push_back(form.editExportFile->text().toStdString());
      if (!typed.empty()) {
        // Select all first, so that the typed path replaces the proposal instead of being added to
        // it.
        QTest::keyClick(form.editExportFile, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.editExportFile, QString::fromStdString(typed));
      }
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      // The click has already ended the dialog or left it open; handing back its own result keeps
      // the test from deciding in its place.
      return form.result();
    });
  };
  // Both answers are queued before the menu command, in the order the dialogs will appear: the
  // first is refused, the second confirms what the dialog still holds.
  answer(target + "/first.KWX");
  answer("");
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectExport"));
  ASSERT_TRUE(RunUntil([&] { return Starts.Started.size() == 2; }));
  // The second proposal is the path typed into the first dialog, which shows that a refused start
  // does not reset the field to the default folder.
  EXPECT_EQ(proposed, (std::vector<std::string>{DefaultExportFolder() + "/" + name + ".KWX", target + "/first.KWX"}));
  for (const TStart& start : Starts.Started) {
    EXPECT_EQ(start.Project, project);
    EXPECT_EQ(start.Flags, 0x02u | 0x01 | 0x04);
    EXPECT_EQ(start.File, target + "/first.KWX");
  }
  EXPECT_EQ(Window->ExchangeWindows().ExportFolder(), target);

  // The next export proposes the folder of the last one; Cancel starts nothing.
  AnswerNextModal([&](QDialog& dialog) {
    proposed.push_back(static_cast<TExportForm&>(dialog).editExportFile->text().toStdString());
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectExport"));
  ASSERT_TRUE(RunUntil([&] { return proposed.size() == 3; }));
  // The folder comes from the last export but the file name from the project again: "first" is not
  // carried over.
  EXPECT_EQ(proposed.back(), target + "/" + name + ".KWX");
  EXPECT_EQ(Starts.Started.size(), 2u);

  // Log-off forgets the folder.
  Session().ReleaseSessionWindows();
  EXPECT_EQ(Window->ExchangeWindows().ExportFolder(), "");
}

// Another session marks the open project deleted while its export dialog
// is open: OK exports nothing, and the window says once that it went.
TEST_F(ExchangeCommandsLive, AProjectDeletedWhileItsExportDialogIsOpenIsNotExported) {
  OpenLoggedOnWindow();
  testsupport::TLiveClient other;
  ASSERT_TRUE(other.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t project = other.NewProject("Lens");
  ASSERT_GT(project, 0);
  ASSERT_TRUE(OpenProject(project));
  const TEnumFolders2& folders = Window->Client()->Folders;
  const std::string target = testsupport::NewTempFolder("export-gone") + "/lens.KWX";
  std::vector<std::string> boxes;
  bool marked = false;
  // The deletion happens inside the dialog's answer, so the order is fixed: dialog open, project
  // marked, then OK.
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TExportForm&>(dialog);
    boxes.push_back(form.windowTitle().toStdString());
    QTest::keyClick(form.editExportFile, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.editExportFile, QString::fromStdString(target));
    other.Api.FolderDelete(project, 1);
    // True only if the other session's call went through and this window's own folder list shows
    // it. The node is looked up anew on each pass, since the record may be flagged or be gone
    // altogether; both count.
    marked = other.Sync() && RunUntil([&] {
      const TEnumFolder* node = folders.FindById(project);
      return !node || node->IsDeleted();
    });
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return form.result();
  });
  // Queued behind the export dialog's answer, so it meets the message that follows. The boxes list
  // then holds the dialog's title first and the message text second.
  AnswerNextModal([&](QDialog& box) {
    boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
    return int(QMessageBox::Ok);
  });
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectExport"));
  // Waits for the window to leave the project as well as for both boxes, so that a start made late
  // on the way would already be recorded when Starts is checked.
  EXPECT_TRUE(RunUntil([&] { return boxes.size() == 2 && Window->CurrentProjectId() != project; }))
      << testing::PrintToString(boxes);
  EXPECT_TRUE(marked) << "the mark reached the window while the dialog was open";
  EXPECT_EQ(boxes, (std::vector<std::string>{"Export Project as file", "Project 'Lens' was deleted by another user"}));
  EXPECT_TRUE(Starts.Started.empty()) << "an export started of the deleted project";
}

TEST_F(ExchangeCommandsLive, TheBriefcaseWindowIsOneOpensAProjectAndGoesAtLogoff) {
  OpenLoggedOnWindow();
  testsupport::TLiveClient b;
  ASSERT_TRUE(b.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t copy = b.NewProject("Lens");
  ASSERT_GT(copy, 0);

  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectViewBriefcase"));
  ASSERT_TRUE(RunUntil([&] { return Briefcase() && Briefcase()->isVisible(); }));
  TBriefcaseForm* form = Briefcase();
  EXPECT_EQ(form->windowTitle().toStdString(), "My Briefcase");
  EXPECT_EQ(form->parentWidget(), Window.get());
  // Every column's caption shows whole ("Project Changes Saved" too).
  const QHeaderView& header = *form->rvBriefcases->header();
  for (int section = 0; section < header.count(); ++section) {
    if (header.isSectionHidden(section)) continue;
    const QString caption = header.model()->headerData(section, Qt::Horizontal).toString();
    // The style's margin applies on both sides of the caption: with a margin of 4, a caption 100
    // pixels wide needs a section of at least 108.
    const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    EXPECT_LE(header.fontMetrics().horizontalAdvance(caption) + margins, header.sectionSize(section))
        << caption.toStdString() << " in " << header.sectionSize(section) << " pixels";
  }
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectViewBriefcase"));
  EXPECT_EQ(Briefcase(), form) << "one window a logon";

  // A copy in the user's briefcase list (as an import into the briefcase leaves it).
  TBriefcaseItem item;
  item.Id = copy;
  item.OwnerUserId = Window->Client()->GetUserId();
  item.SourceProjectId = 12;
  item.SourceProjectName = "Lens";
  item.SourceServerName = "home.example";
  TBriefcaseList& list = Window->Client()->Briefcase;
  // The condition also does the work: it merges the item whenever the list lacks it, so an item
  // lost to a reload of the list while waiting is put back. The model is asked for the list's own
  // record, not for the local item, because rows are found by that pointer.
  ASSERT_TRUE(RunUntil([&] {
    if (!list.ItemById(copy)) list.Merge(item);
    return form->Adapter().Model().Contains(list.ItemById(copy));
  }));
  const QModelIndex row = form->Adapter().Model().IndexOf(list.ItemById(copy), 1);
  // visualRect is in viewport coordinates, which is why the clicks below go to the viewport and
  // not to the view itself.
  const QPoint at = form->rvBriefcases->visualRect(row).center();
  QTest::mouseClick(form->rvBriefcases->viewport(), Qt::LeftButton, {}, at);
  // The single click must have selected the row before the double click, or a failure to open
  // could not be told from a missed row.
  ASSERT_EQ(form->Adapter().Selected(), list.ItemById(copy)) << at.x() << "," << at.y();
  QTest::mouseDClick(form->rvBriefcases->viewport(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(ShowsProject(copy)) << "the main window opens the briefcase project";

  // A QPointer turns null when its object is destroyed, so this tells a window that is gone from
  // one merely hidden. The plain form pointer must not be used after the log-off below.
  QPointer<TBriefcaseForm> held(form);
  Session().ReleaseSessionWindows();
  EXPECT_TRUE(held.isNull());
  EXPECT_EQ(Briefcase(), nullptr);
}

}  // namespace exchangecommandstest
