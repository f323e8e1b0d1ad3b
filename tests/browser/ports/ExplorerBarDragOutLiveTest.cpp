// A resource dragged out of the Explorer bar's project tree in the
// assembled main window: without a local copy the user is asked, Yes
// downloads it and says so, and the next drag carries the local copy as a
// file; Domainsift's views drag resources the same way. A drag begun on
// the program's snippet page is not taken by the bar's trees. The mouse
// starts each drag on the real tree; the platform's drag loop is played by
// the test.
#include <QDrag>
#include <QFileInfo>

#include "ExplorerBarLive.h"
#include "WorldMovesLive.h"
#include "browser/services/ResourceJobs.h"
#include "documents/exchange/OEditResource.h"
#include "browser/ports/SiteItemsWindowPort.h"
#include "documents/TxwFile.h"
#include "documents/exchange/EditResourceLiveFixture.h"
#include "ui/dragdrop/DropTarget.h"
#include "workspace/FSiteItems.h"
#include "workspace/SiteItems.h"
#include "workspace/TreeDropAdapters.h"

namespace {

class ExplorerBarDragOut : public ExplorerBarLive {
 protected:
  // A press on the node and a move past the drag distance; the files the
  // drag carried (none when no drag ran).
  std::vector<std::string> DragNode(QTreeWidget& tree, TExplorerTVSource& source, QTreeWidgetItem* node) {
    std::vector<std::string> files;
    bool ran = false;
    source.RunDrag = [&](QDrag& drag) {
      ran = true;
      for (const QUrl& url : drag.mimeData()->urls()) files.push_back(url.toLocalFile().toStdString());
      return Qt::IgnoreAction;
    };
    const QPoint at = At(tree, node);
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(tree.viewport(), at + QPoint(QApplication::startDragDistance() + 8, 0));
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at + QPoint(QApplication::startDragDistance() + 8, 0));
    ProcessMessages();
    source.RunDrag = nullptr;
    if (ran && files.empty()) files.push_back("(a drag without files)");
    return files;
  }
};

}  // namespace

TEST_F(ExplorerBarDragOut, AResourceIsDownloadedWhenTheUserAgreesAndThenDraggedAsItsLocalCopy) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  const QByteArray bytes = TxwHeaderBytes(TPageValues{}) + QByteArray("{\\rtf1\\ansi Pulse widths\\par}");
  ASSERT_GT(editrestest::UploadResource(Other, Project, "Pulse widths", "widths.txw",
                                        editrestest::Compressed(bytes.toStdString())),
            0);
  ASSERT_NO_FATAL_FAILURE(ShowBar());
  ClickBarTab(TExplorerBar::tabProject);
  QTreeWidget& tree = Bar()->ProjectTree();
  ASSERT_TRUE(RunUntil([&] { return Node(&tree, "Pulse widths") != nullptr; }));
  QTreeWidgetItem* node = ShowNode(tree, "Pulse widths");
  ASSERT_NE(Bar()->ProjectDragSource(), nullptr);
  TExplorerTVSource& source = *Bar()->ProjectDragSource();

  // No local copy yet: the question, Yes, and the word once it is there.
  std::vector<std::string> boxes;
  AnswerNextModal([&boxes](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes.push_back(box->text().toStdString());
    return int(QMessageBox::Yes);
  });
  EXPECT_TRUE(DragNode(tree, source, node).empty()) << "nothing is dragged before the copy is there";
  ASSERT_EQ(boxes, std::vector<std::string>{"Resource \"Pulse widths\" is not available on this computer - download?"});
  ASSERT_TRUE(RunUntil([&] {
    return Window->LastShownBox().Text == "Resource \"Pulse widths\" has been downloaded from the server";
  })) << Window->LastShownBox().Text;
  if (QMessageBox* box = Window->LastBoxWidget()) box->close();
  EXPECT_EQ(ClearModalAnswers(), 0u);

  // Now the drag carries the local copy.
  const std::vector<std::string> files = DragNode(tree, source, ShowNode(tree, "Pulse widths"));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(files[0]))) << files[0];
  EXPECT_EQ(editrestest::FileText(files[0]), bytes.toStdString());
}

// Domainsift's views take the main window's ways to a resource's local
// copy and its download, as the Explorer bar does.
TEST_F(ExplorerBarDragOut, DomainsiftsViewsDragResourcesThroughTheWindowsResourceJobs) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  TSiteItemsForm* form = Window->SiteItemsWindow().Form();
  ASSERT_NE(form, nullptr) << "the project's Domainsift window is made with it";
  for (TExplorerTVSource* source : {&form->DragSource().TreeSource(), &form->DragSource().ListSource()}) {
    EXPECT_TRUE(source->LocalCopyPath != nullptr);
    EXPECT_TRUE(source->DownloadResource != nullptr);
  }
}

// A drag that started in the program while the bar's tab shows the
// snippet page is refused by the bar's trees; the same drag from another
// program is taken.
TEST_F(ExplorerBarDragOut, ADragFromTheSnippetPageIsNotTakenByTheBarsTrees) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  ASSERT_NO_FATAL_FAILURE(ShowBar());
  ClickBarTab(TExplorerBar::tabProject);
  QTreeWidget& tree = Bar()->ProjectTree();
  QTreeWidgetItem* folder = ShowNode(tree, "Lasers");
  ASSERT_NE(folder, nullptr);
  auto dragEnter = [&] {
    QMimeData mime;
    mime.setText("http://127.0.0.1/dragged");
    const QPoint at = At(tree, folder);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    const bool taken = enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction;
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree.viewport(), &leave);
    return taken;
  };
  EXPECT_TRUE(dragEnter()) << "a page address from elsewhere is taken";
  // The bar beside the snippet page, a drag from inside the program.
  bool snippetPage = true;
  auto& ports = Frame().ExplorerPorts;
  auto shows = ports.ShowsSnippetPage;
  ports.ShowsSnippetPage = [&](const TBrowserTabSheet*) { return snippetPage; };
  SetPlayedDragSource(&tree);
  EXPECT_FALSE(dragEnter());
  snippetPage = false;
  EXPECT_TRUE(dragEnter()) << "another page of the program: taken";
  SetPlayedDragSource(nullptr);
  ports.ShowsSnippetPage = shows;
}

namespace {

// The download question open while the resource is deleted by another user
// or the connection is lost (the bar frees its trees' sources when the
// session ends, and the session's end closes the question): Yes then
// downloads nothing.
class ExplorerBarDragOutWhileAskedLive : public ExplorerBarDragOut {
 protected:
  // A press on the resource's node and a move past the drag distance, as
  // the user drags; the boxes shown.
  std::vector<std::string> DragAndAnswerYesWhile(const std::function<bool(int32_t resource)>& move) {
    std::vector<std::string> boxes;
    const int32_t id = editrestest::UploadResource(Other, Project, "Pulse widths", "widths.txw",
                                                   editrestest::Compressed("widths"));
    EXPECT_GT(id, 0);
    EXPECT_NO_FATAL_FAILURE(ShowBar());
    ClickBarTab(TExplorerBar::tabProject);
    QPointer<QTreeWidget> tree = &Bar()->ProjectTree();
    EXPECT_TRUE(RunUntil([&] { return Node(tree, "Pulse widths") != nullptr; }));
    if (HasFailure()) return boxes;
    worldmoves::AnswerBoxWhile(*Window, boxes, [&move, id] { return move(id); }, QMessageBox::Yes);
    const QPoint at = At(*tree, ShowNode(*tree, "Pulse widths"));
    const QPoint away = at + QPoint(QApplication::startDragDistance() + 8, 0);
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(tree->viewport(), away);
    // The session's end may have taken the tree with the bar.
    if (tree) QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, away);
    ProcessMessages();
    return boxes;
  }
};

}  // namespace

TEST_F(ExplorerBarDragOutWhileAskedLive, AResourceDeletedWhileAskedIsNotDownloaded) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  const std::vector<std::string> boxes = DragAndAnswerYesWhile(
      [&](int32_t id) { return worldmoves::ResourceDeletedElsewhere(Other, *Window, Project, id); });
  EXPECT_EQ(boxes, (std::vector<std::string>{"Resource \"Pulse widths\" is not available on this computer - download?",
                                             "'Pulse widths' was deleted by another user"}));
  EXPECT_FALSE(ResourceJobs(Window->Client())->HasDownloads()) << "nothing is downloaded";
}

TEST_F(ExplorerBarDragOutWhileAskedLive, AConnectionLostWhileAskedDownloadsNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  const std::vector<std::string> boxes =
      DragAndAnswerYesWhile([&](int32_t) { return worldmoves::LoseConnection(*Window); });
  EXPECT_EQ(boxes, std::vector<std::string>{"Resource \"Pulse widths\" is not available on this computer - download?"});
  EXPECT_FALSE(ResourceJobs(Window->Client())->HasDownloads()) << "nothing is downloaded";
}
