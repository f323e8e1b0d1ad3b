// The history window's item commands in the assembled main window hand
// over to the program's own windows and jobs through the window's port:
// "Transfer to Project..." runs the copy/move dialog and the server moves the
// bookmark; "&Open" on a resource opens it read-only in a document tab and
// its local copy goes once the tab closes; "&Properties..." on a snippet
// opens the snippet's dialog. Driven by clicks on the real menus.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMenu>
#include <QTest>

#include "HistoryWindowLive.h"
#include "TransferDialogAnswer.h"
#include "browser/services/ResourceJobs.h"
#include "browser/viewer/DocTabSheet.h"
#include "documents/TxwFile.h"
#include "documents/exchange/EditResourceLiveFixture.h"
#include "documents/exchange/OEditResource.h"
#include "rpc/EnumBookmarks2.h"

namespace {

class HistoryHandOversLive : public THistoryWindowLive {
 protected:
  HistoryHandOversLive() : THistoryWindowLive("history-handovers") {}
  void TearDown() override {
    if (History())
      for (QMenu* menu : {Commands().menuUrls, Commands().menuBookmarks})
        if (menu) menu->hide();
    THistoryWindowLive::TearDown();
  }

  // The Roamrecorder shown with the Contents item selected and its menu popped up.
  QMenu* ContentsMenuOn(const QString& item) {
    if (!HistoryShows()) Click(Roamrecorder());
    EXPECT_TRUE(HistoryShows());
    QTreeWidget* tree = History()->tvBookmarks;
    QTreeWidgetItem* node = nullptr;
    RunUntil([&] { return (node = Node(tree, item)) != nullptr; });
    if (!node) return nullptr;
    ClickNode(tree, node);
    return RightClick(tree, Commands().menuBookmarks);
  }
  TDocTabSheet* DocumentTab() {
    for (int i = 0; i < Frame().TabCount(); ++i)
      if (auto* tab = dynamic_cast<TDocTabSheet*>(Frame().TabAtIndex(i))) return tab;
    return nullptr;
  }
};

}  // namespace

TEST_F(HistoryHandOversLive, TransferToProjectMovesTheBookmarkThroughTheCopyMoveDialog) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  const int32_t archive = Other.NewProject("Archive");
  ASSERT_GT(archive, 0);
  ASSERT_TRUE(RunUntil([&] { return Window->Client()->Folders.FindById(archive) != nullptr; }));
  TEnumBookmarks2 archived(Other.Api.ReplicaContext());
  archived.SetProject(archive, {});

  QMenu* menu = ContentsMenuOn("Laser patents");
  ASSERT_NE(menu, nullptr);
  const auto dialog = AnswerTransferDialog(archive, "Moved marks", false);
  ASSERT_NO_FATAL_FAILURE(ClickItem(menu, Commands().miBookmarksTransfer));
  ASSERT_TRUE(RunUntil([&] { return dialog->Shown; }));
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_EQ(dialog->Caption, "Copy or Move bookmark");
  EXPECT_FALSE(dialog->CopyEnabled) << "a bookmark moves";
  EXPECT_EQ(dialog->SourceShown, Project);
  ASSERT_TRUE(RunUntil([&] { return archived.IsComplete() && archived.Count() == 1; }));
  EXPECT_EQ(archived.GetItem(0)->Description, "Laser patents");
  EXPECT_EQ(archived.GetItem(0)->Url, kSurveyUrls[0]);
  archived.SetProject(0, {});
}

TEST_F(HistoryHandOversLive, OpenOnAResourceViewsItAndItsCopyGoesWithTheTab) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  const QByteArray bytes = TxwHeaderBytes(TPageValues{}) + QByteArray("{\\rtf1\\ansi Pulse energy table\\par}");
  const int32_t id = editrestest::UploadResource(Other, Project, "Pulse table", "pulse.txw",
                                                 editrestest::Compressed(bytes.toStdString()));
  ASSERT_GT(id, 0);
  QMenu* menu = ContentsMenuOn("Pulse table");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(Commands().miBookmarkProperties->isEnabled());
  ASSERT_NO_FATAL_FAILURE(ClickItem(menu, Commands().miBookmarkGoTo));
  ASSERT_TRUE(RunUntil([&] { return DocumentTab() != nullptr; })) << "the resource opens in a document tab";
  TEditResourcesManager* jobs = ResourceJobs(Window->Client());
  ASSERT_NE(jobs, nullptr);
  const TEditResource* job = jobs->FindJob(id, Project);
  ASSERT_NE(job, nullptr);
  const std::string copy = job->LocalCopy;
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(copy)));
  EXPECT_TRUE(job->Flags & ejfDeleteLocalCopy) << "a copy to look at is not kept";

  // The user closes the tab: the copy goes with it.
  Frame().ActivateTab(DocumentTab());
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectCloseWindow"));
  ASSERT_TRUE(RunUntil([&] { return DocumentTab() == nullptr; }));
  EXPECT_TRUE(RunUntil([&] { return !QFileInfo::exists(QString::fromStdString(copy)); })) << copy;
}

TEST_F(HistoryHandOversLive, PropertiesOnASnippetOpensTheSnippetsDialog) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  historylive::TResearcher researcher{Other, Project};
  ASSERT_TRUE(researcher.KeepsASnippet());
  QMenu* menu = ContentsMenuOn("Quote");
  ASSERT_NE(menu, nullptr);
  std::string shown;
  AnswerNextModal([&shown](QDialog& dialog) {
    shown = dialog.windowTitle().toStdString();
    return int(QDialog::Rejected);
  });
  ASSERT_NO_FATAL_FAILURE(ClickItem(menu, Commands().miBookmarkProperties));
  ASSERT_TRUE(RunUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_NE(shown.find("Snippet"), std::string::npos) << shown;
}
