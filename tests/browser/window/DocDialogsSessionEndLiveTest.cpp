// The editor's own dialogs when the session ends under them: a lost
// connection closes the project's document tabs that hold nothing unsaved,
// also the one whose dialog is open. The dialog is closed unanswered and the
// tab goes; nothing the dialog ran on is touched afterwards.
#include <QPointer>

#include "DocTabLive.h"
#include "WorldMovesLive.h"

using namespace doctablive;

namespace {

// The menu path of each dialog: the editor's own, and the editor frame's.
class DocDialogsSessionEndLive : public DocTabLive, public testing::WithParamInterface<QStringList> {
 protected:
  // The resource in the editor, untouched, so a session's end closes its tab.
  TDocTabSheet* EditUntouched() {
    Jobs().DownloadAndEdit(Project, Record(), nullptr, 1, ejfLock);
    if (!RunUntil([&] { return DocumentTab() && DocumentTab()->Editor() && !DocumentTab()->FileName().empty(); }))
      return nullptr;
    return DocumentTab();
  }
};

}  // namespace

TEST_P(DocDialogsSessionEndLive, AConnectionLostWhileTheDialogIsOpenClosesItAndTheTab) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  ShowActiveWindow();
  TDocTabSheet* tab = EditUntouched();
  ASSERT_NE(tab, nullptr);
  const QPointer<QWidget> shown(tab);
  bool opened = false, lost = false;
  std::vector<std::string> asked;
  AnswerNextModal([&](QDialog&) {
    opened = true;
    lost = worldmoves::LoseConnectionAnswering(*Window, asked);
    return int(QDialog::Accepted);
  });
  ASSERT_TRUE(ChooseEditorItem(*tab, GetParam()));
  ASSERT_TRUE(RunUntil([&] { return opened; })) << "the dialog was shown";
  EXPECT_TRUE(lost) << "the session ended while the dialog was open";
  // The tab leaves the frame at once; it is freed in the main loop's next
  // turn, which a test does not run: hidden is as far as it gets here.
  EXPECT_TRUE(RunUntil([&] {
    return !DocumentTab() && (!shown || !shown->isVisible()) && !QApplication::activeModalWidget();
  })) << "the untouched tab closed with the session, and the dialog with it";
  EXPECT_FALSE(Window->Client()->SessionOpen());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DocDialogsSessionEndLive,
                         testing::Values(QStringList{"&Format", "&Character..."}, QStringList{"&Format", "&Paragraph..."},
                                         QStringList{"&Format", "Ta&bs..."}, QStringList{"&Format", "&Styles..."},
                                         QStringList{"&Format", "&Frames..."},
                                         QStringList{"&Table", "&Insert", "&Table..."},
                                         QStringList{"&File", "Page Set&up..."}, QStringList{"&Edit", "&Find..."},
                                         QStringList{"&Insert", "&Hyperlink..."}));
