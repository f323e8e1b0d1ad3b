// The keys typed into a project document's editor reach its text, in the
// whole window against the in-process server: as the editor opens, after a
// click into the page and then one on the grey desk beside it (on no text),
// after the same with a double click on the desk, and after the window's
// menu was opened and closed.
// The keys go to the focused widget, as the keyboard's do.
#include <QGraphicsView>

#include "DocTabLive.h"
#include "browser/services/ProjectDocuments.h"
#include "browser/window/WindowServices.h"

using namespace doctablive;

namespace {

class DocEditorKeyboard : public DocTabLive {
 protected:
  std::vector<TDocTabSheet*> ProjectTabs() { return Window->Services().ProjectDocuments().ProjectDocumentTabs(); }
  // The project's first document, made from the template, in the editor.
  TDocTabSheet* OpenNewProjectDocument() {
    Window->Client()->User.OpeningTab = 0;
    ShowActiveWindow();
    AnswerBox(QMessageBox::Yes);
    if (!ChooseFromMenuBar("miView", "miViewProjectPage")) return nullptr;
    if (!RunUntil([&] {
          const std::vector<TDocTabSheet*> tabs = ProjectTabs();
          return tabs.size() == 1 && tabs[0]->Editor() && !tabs[0]->FileName().empty();
        }))
      return nullptr;
    return ProjectTabs()[0];
  }
};

// View points on the first page's text and on the desk left of the page.
QPoint OnThePage(QGraphicsView& view) { return view.mapFromScene(QPointF(300, 150)); }
QPoint BesideThePage(QGraphicsView& view) { return view.mapFromScene(QPointF(-8, 150)); }

}  // namespace

TEST_F(DocEditorKeyboard, TypedKeysReachTheTextWhateverTheUserDidBefore) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  TDocTabSheet* tab = OpenNewProjectDocument();
  ASSERT_NE(tab, nullptr);
  TTXTextControl& control = *tab->GetTextControl();
  auto& view = *static_cast<QGraphicsView*>(control.focusProxy());
  ASSERT_TRUE(RunUntil([&] { return QApplication::focusWidget() == &view; })) << "the editor takes the keyboard";
  ASSERT_FALSE(view.items(BesideThePage(view)).size()) << "the desk holds nothing to click";

  struct TCase {
    const char* before;
    std::function<void()> act;
    const char* typed;
  };
  const std::vector<TCase> cases = {
      {"nothing: the editor just opened", [] {}, "Alpha"},
      {"a click on the page, then on the desk",
       [&] {
         QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, OnThePage(view));
         QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, BesideThePage(view));
       },
       "Beta"},
      {"a click on the page, then a double click on the desk",
       [&] {
         QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, OnThePage(view));
         QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, BesideThePage(view));
       },
       "Gamma"},
      {"the window's menu opened and closed",
       [&] {
         QMenuBar* bar = Window->menuBar();
         QAction* title = bar->actions().value(0);
         QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
         RunUntil([&] { return QApplication::activePopupWidget() != nullptr; });
         QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
         QTest::keyClick(bar, Qt::Key_Escape);
         RunUntil([&] { return QApplication::activePopupWidget() == nullptr && QApplication::focusWidget() == &view; });
       },
       "Delta"},
  };
  for (const TCase& c : cases) {
    c.act();
    ASSERT_NE(QApplication::focusWidget(), nullptr) << c.before;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QString(" ") + c.typed);
    EXPECT_TRUE(ShownText(control).contains(c.typed)) << "after " << c.before << ": " << ShownText(control).toStdString();
  }

  // The typing reached the server with Ctrl+S.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  const std::vector<int32_t> ids = ProjectDocumentIds(*Window->Client()->Projects.Peek(Project));
  ASSERT_EQ(ids.size(), 1u);
  std::string stored;
  EXPECT_TRUE(RunUntil([&] {
    stored = editrestest::PlainContent(editrestest::DownloadResource(Bob, Project, ids[0]));
    return stored.find("Alpha") != std::string::npos && stored.find("Delta") != std::string::npos;
  })) << stored;

  AnswerBox(QMessageBox::No);  // the lock is not kept
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return ProjectTabs().empty(); }));
}
