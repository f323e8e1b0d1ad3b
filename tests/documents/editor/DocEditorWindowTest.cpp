// The document editor window offscreen, driven by real keys and clicks: its
// tool buttons reach the editor frame, Ctrl+S goes through the host's save
// (whose answer decides Modified), and a document file saved by it opens
// again with its page and text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include "documents/DocEditorWindow.h"
#include "documents/EditForm.h"
#include "documents/TxwFile.h"
#include "documents/wp/TXButtonBar.h"
#include "documents/wp/TXStatusBar.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpDocument.h"
#include "platform/Paths.h"

namespace {

// Each test gets its own shown window and an empty folder. Tests type through Input() and read
// back through Text(), so they check what reached the document rather than what the buttons claim.
class DocEditorWindow : public testing::Test {
 protected:
  void SetUp() override {
    fFolder = QString::fromStdString(TempDir()) + "/doc-editor-window";
    // A run that was cut short can leave files behind, so the folder is emptied before use as well
    // as after.
    QDir(fFolder).removeRecursively();
    QDir().mkpath(fFolder);
    Window = std::make_unique<TXTCDocEditorForm>(nullptr);
    Window->resize(1000, 700);
    Window->show();
    Window->AttachTools();
    // The window is activated before the text takes the focus, because shortcuts such as Ctrl+S
    // depend on an active window. The result of the wait is dropped: a slow activation does not
    // fail the setup by itself.
    QApplication::setActiveWindow(Window.get());
    (void)QTest::qWaitForWindowActive(Window.get());
    Input()->setFocus();
  }
  void TearDown() override {
    Window.reset();
    QDir(fFolder).removeRecursively();
  }
  TTXTextControl& TX() const { return *Window->GetTextControl(); }
  // Keys go to the control's focus proxy, the widget that takes the typing, not to the control
  // itself.
  QWidget* Input() const { return TX().focusProxy(); }
  QString Text() const { return TX().Document().Body()->toPlainText(); }
  QString Path(const char* name) const { return fFolder + "/" + name; }

  std::unique_ptr<TXTCDocEditorForm> Window;
  QString fFolder;
};

}  // namespace

TEST_F(DocEditorWindow, ToolButtonsRunTheFramesClipboardCommands) {
  EXPECT_EQ(Window->property("helpContext").toInt(), 4000);
  const std::pair<QToolButton*, const char*> hints[] = {
      {Window->btnPrint, "Print Document"}, {Window->btnCut, "Cut"},   {Window->btnPaste, "Paste"},
      {Window->btnCopy, "Copy"},            {Window->btnPrintPreview, "Print Preview"}, {Window->btnFind, "Find"}};
  for (const auto& [button, hint] : hints) EXPECT_EQ(button->toolTip().toStdString(), hint);

  QTest::keyClicks(Input(), "alpha beta");
  QTest::keyClick(Input(), Qt::Key_A, Qt::ControlModifier);
  // Emptied first, so the text found afterwards can only have come from the Copy button.
  QApplication::clipboard()->clear();
  QTest::mouseClick(Window->btnCopy, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), "alpha beta");
  QTest::mouseClick(Window->btnCut, Qt::LeftButton);
  EXPECT_TRUE(Text().trimmed().isEmpty()) << Text().toStdString();

  // Paste goes through the host's paste when it has one, else the control's.
  int hostPastes = 0;
  // This hook only counts. The text staying empty shows that the control's own paste did not run
  // as well.
  Window->EditForm()->OnPaste = [&](TEditForm*) { ++hostPastes; };
  QTest::mouseClick(Window->btnPaste, Qt::LeftButton);
  EXPECT_EQ(hostPastes, 1);
  EXPECT_TRUE(Text().trimmed().isEmpty());
  Window->EditForm()->OnPaste = nullptr;
  // The clipboard still holds the text that Cut put there, so the control's paste brings it back.
  QTest::mouseClick(Window->btnPaste, Qt::LeftButton);
  EXPECT_EQ(Text().trimmed(), "alpha beta");
}

TEST_F(DocEditorWindow, CtrlSSavesThroughTheHostAndModifiedFollowsItsAnswer) {
  QTest::keyClicks(Input(), "draft");
  ASSERT_TRUE(Window->EditForm()->Modified());
  QTest::keyClick(Input(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(Window->EditForm()->Modified()) << "no host save: nothing saved";

  // One answer for each expected save: the first is refused, the second accepted. The index grows
  // with each call, so a further Ctrl+S needs a further entry here.
  std::vector<bool> answers{false, true};
  int asked = 0;
  Window->OnSave = [&](QObject* sender, bool& saved) {
    EXPECT_EQ(sender, Window.get());
    EXPECT_FALSE(saved) << "the answer starts false";
    saved = answers[asked++];
  };
  QTest::keyClick(Input(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Window->EditForm()->Modified()) << "a refused save leaves the changes marked";
  QTest::keyClick(Input(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(Window->EditForm()->Modified());
}

TEST_F(DocEditorWindow, ADocumentFileSavedByTheWindowOpensAgainWithPageAndText) {
  QTest::keyClicks(Input(), "Mirror coatings");
  // Width and height differ, so a file that swapped or dropped them would show when it is read
  // back.
  TX().SetPageWidth(15840);
  TX().SetPageHeight(12240);
  const QString file = Path("coatings.txw");
  ASSERT_TRUE(Window->SaveDocument(file, kWpFormatOwn));
  EXPECT_FALSE(Window->EditForm()->Modified());

  // A second window does the reading, so nothing can come from the state of the one that saved.
  TXTCDocEditorForm again(nullptr);
  again.show();
  ASSERT_TRUE(again.LoadDocument(file, kWpFormatOwn));
  EXPECT_EQ(again.GetTextControl()->Document().Body()->toPlainText().trimmed(), "Mirror coatings");
  EXPECT_EQ(again.GetTextControl()->PageWidth(), 15840);
  EXPECT_EQ(again.GetTextControl()->PageHeight(), 12240);
  EXPECT_FALSE(again.EditForm()->Modified());
  EXPECT_NE(again.GetMainMenu(), nullptr);
  EXPECT_FALSE(again.GetMainMenu()->isVisible()) << "the host shows the menu in its own window";
}
