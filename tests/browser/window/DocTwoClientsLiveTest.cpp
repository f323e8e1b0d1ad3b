// A project document made, written and shared, end to end: the whole window
// (logged on as the administrator) against the in-process server, and "bob"
// as a second client reading what the server stored. The document is made
// with "Proje&ct Page" and comes up in the editor; the user types, puts in
// a 3x2 table, a hyperlink, a link to a second project and a header, turns
// the page to Letter landscape, saves with Ctrl+S and closes it. Bob's copy
// of the stored resource carries the page header bytes, and bob's own
// viewer shows the table, both links, the header and the page. A Save As to
// a new project resource then reaches bob as well.
#include <QAbstractTextDocumentLayout>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextFrame>
#include <QTextTable>

#include "DocTabLive.h"
#include "browser/services/ProjectDocuments.h"
#include "browser/window/WindowServices.h"
#include "documents/FInsertLink.h"
#include "documents/wp/FInsertTable.h"
#include "documents/wp/FPageSetup.h"

using namespace doctablive;

namespace {

class DocTwoClients : public DocTabLive {
 protected:
  bool ChooseProjectPage() { return ChooseFromMenuBar("miView", "miViewProjectPage"); }
  bool ChooseDocumentEditor() { return ChooseFromMenuBar("miEdit", "miEditDocumentEditor"); }
  std::vector<TDocTabSheet*> ProjectTabs() { return Window->Services().ProjectDocuments().ProjectDocumentTabs(); }
  std::vector<int32_t> DocumentIds() {
    const TEnumProject* project = Window->Client()->Projects.Peek(Project);
    return project ? ProjectDocumentIds(*project) : std::vector<int32_t>{};
  }
  bool LockedBy(int32_t id, int32_t user) { return ServerResource(Project, id).LockedBy == user; }
  // The document's text control, to which the keys go.
  static QWidget* FocusText(TDocTabSheet& tab) {
    QWidget* input = tab.GetTextControl()->focusProxy();
    input->setFocus();
    return input;
  }
};

// A click on the paragraph holding the body's position, near its start, as
// a user clicks where he goes on typing (after a dialog closed, too).
void ClickIntoText(TTXTextControl& control, int position = 0) {
  auto* view = static_cast<QGraphicsView*>(control.focusProxy());
  QTextDocument* body = control.Document().Body();
  QTextCursor at(body);
  at.setPosition(position);
  const QRectF block = body->documentLayout()->blockBoundingRect(at.block());
  for (QGraphicsItem* each : view->scene()->items())
    if (auto* text = dynamic_cast<QGraphicsTextItem*>(each); text && text->document() == body) {
      const QPointF inside(block.left() + 3, block.top() + std::max<qreal>(block.height() / 2, 4));
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(text->mapToScene(inside)));
    }
}

// The fields of a document as bob's viewer reads them.
struct TShownField {
  int Type;
  std::string Data, Target, Text;
  bool operator==(const TShownField&) const = default;
};
void PrintTo(const TShownField& f, std::ostream* os) {
  *os << "{" << f.Type << ", " << f.Data << ", " << f.Target << ", " << f.Text << "}";
}

std::vector<TShownField> FieldsOf(TTXTextControl& control) {
  std::vector<TShownField> fields;
  const QString body = ShownText(control);
  for (int id = control.FieldNext(0); id != 0; id = control.FieldNext(id)) {
    control.SetFieldCurrent(id);
    fields.push_back({control.FieldType(id), control.FieldData(id).toStdString(), control.FieldTarget(id).toStdString(),
                      body.mid(control.FieldStart() - 1, control.FieldEnd() - control.FieldStart() + 1).toStdString()});
  }
  return fields;
}

// The first table of the body, null when none.
QTextTable* FirstTable(TTXTextControl& control) {
  for (QTextFrame* frame : control.Document().Body()->rootFrame()->childFrames())
    if (auto* table = qobject_cast<QTextTable*>(frame)) return table;
  return nullptr;
}

// The stored bytes loaded into a document viewer of bob's, as his window shows a downloaded resource.
struct TBobsViewer {
  explicit TBobsViewer(const std::string& bytes) {
    File = Dir.filePath("downloaded.txw");
    editrestest::PutFile(File.toStdString(), bytes);
    Frame.resize(900, 700);
    Frame.SetupControl();
    Loaded = Frame.LoadDocument(File, kWpFormatOwn);
  }
  QTemporaryDir Dir;
  QString File;
  TDocViewerFrame Frame;
  bool Loaded = false;
};

}  // namespace

TEST_F(DocTwoClients, ADocumentWrittenInTheEditorReachesTheSecondClientWhole) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  const int32_t telescopes = NewProject(Admin, "Telescopes", Bob, prView);
  ASSERT_GT(telescopes, 0);
  ASSERT_TRUE(RunUntil([&] { return Window->Client()->Folders.FindById(telescopes) != nullptr; }));
  Window->Client()->User.OpeningTab = 0;
  ShowActiveWindow();

  // The project's first document, made from the template, opens in the editor.
  AnswerBox(QMessageBox::Yes);
  ASSERT_TRUE(ChooseProjectPage());
  ASSERT_TRUE(RunUntil([&] { return DocumentIds().size() == 1; }));
  const int32_t documentId = DocumentIds()[0];
  ASSERT_TRUE(RunUntil([&] { return ProjectTabs().size() == 1 && ProjectTabs()[0]->Editor(); }));
  TDocTabSheet& page = *ProjectTabs()[0];
  ASSERT_TRUE(RunUntil([&] { return !page.FileName().empty() && LockedBy(documentId, Window->Client()->GetUserId()); }));

  // Typed at the end of the template's text, once the user clicked into it.
  QApplication::setActiveWindow(Window.get());
  TTXTextControl& control = *page.GetTextControl();
  ClickIntoText(control);
  QTest::keyClick(FocusText(page), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(FocusText(page), Qt::Key_Return);
  QTest::keyClicks(FocusText(page), "Lens survey");
  QTest::keyClick(FocusText(page), Qt::Key_Return);
  ASSERT_TRUE(ShownText(*page.GetTextControl()).contains("Lens survey"));

  // A table of three columns and two rows; its first cell typed in.
  AnswerNextModal([](QDialog& dialog) {
    auto* form = qobject_cast<TInsertTabForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    form->cboCol->lineEdit()->selectAll();
    QTest::keyClicks(form->cboCol->lineEdit(), "3");
    form->cboRow->lineEdit()->selectAll();
    QTest::keyClicks(form->cboRow->lineEdit(), "2");
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    return int(form->result());
  });
  ASSERT_TRUE(ChooseEditorItem(page, {"&Table", "&Insert", "&Table..."}));
  const int tableId = control.TableAtInputPos();
  ASSERT_NE(tableId, 0) << "the caret is in the new table";
  ClickIntoText(control, control.TableCellStart(tableId, 1, 1) - 1);
  QTest::keyClicks(FocusText(page), "f/2");

  // After the table: a hyperlink with Ctrl+K, a link to the second project from the menu.
  ClickIntoText(control);
  QTest::keyClick(FocusText(page), Qt::Key_End, Qt::ControlModifier);
  AnswerNextModal([](QDialog& dialog) {
    auto* form = qobject_cast<TInsertLinkForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    QTest::keyClicks(form->editText, "See X");
    form->cboLink->lineEdit()->selectAll();
    QTest::keyClicks(form->cboLink->lineEdit(), "http://a.test");
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    return int(form->result());
  });
  QTest::keyClick(FocusText(page), Qt::Key_K, Qt::ControlModifier);
  ClickIntoText(control);
  QTest::keyClick(FocusText(page), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(FocusText(page), " and ");
  bool projectChosen = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = qobject_cast<TInsertLinkForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    QTest::keyClicks(form->editText, "the telescopes");
    form->cboLink->setFocus();
    for (int i = 0; i <= form->cboLink->count() && form->cboLink->currentData().toInt() != telescopes; ++i)
      QTest::keyClick(form->cboLink, Qt::Key_Down);
    projectChosen = form->cboLink->currentData().toInt() == telescopes;
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    return int(form->result());
  });
  ASSERT_TRUE(ChooseEditorItem(page, {"&Insert", "Project Link..."}));
  ASSERT_TRUE(projectChosen);
  ASSERT_EQ(FieldsOf(*page.GetTextControl()).size(), 2u);

  // A header; Letter landscape, which saves at once.
  ASSERT_TRUE(ChooseEditorItem(page, {"&Insert", "&Header"}));
  AnswerNextModal([](QDialog& dialog) {
    auto* form = qobject_cast<TPageSetupForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    form->cboPaperSize->setFocus();
    QTest::keyClicks(form->cboPaperSize, "Let");
    QTest::mouseClick(form->rdoLandscape, Qt::LeftButton, {}, QPoint(8, form->rdoLandscape->height() / 2));
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    return int(form->result());
  });
  ASSERT_TRUE(ChooseEditorItem(page, {"&File", "Page Set&up..."}));
  ASSERT_EQ(page.GetTextControl()->PageWidth(), 15840);

  // The last words, in the body again, Ctrl+S: the server holds them.
  ClickIntoText(control);
  QTest::keyClick(FocusText(page), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(FocusText(page), ". Done");
  QTest::keyClick(FocusText(page), Qt::Key_S, Qt::ControlModifier);
  std::string stored;
  ASSERT_TRUE(RunUntil([&] {
    stored = editrestest::PlainContent(editrestest::DownloadResource(Bob, Project, documentId));
    return stored.find(". Done") != std::string::npos;
  })) << stored;

  // File > Close, the lock not kept: the tab goes, the lock with it.
  AnswerBox(QMessageBox::No);
  ASSERT_TRUE(ChooseEditorItem(page, {"&File", "&Close"}));
  ASSERT_TRUE(RunUntil([&] { return ProjectTabs().empty() && LockedBy(documentId, 0); }));
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1], "Keep resource 'Project Document' locked to disable editing by others?");

  // Bob's copy: the page in the header bytes, then the text.
  const std::string header("\x17\0\0\0"
                           "\xA0\x05\0\0\xA0\x05\0\0\xA0\x05\0\0\xA0\x05\0\0"
                           "\xD0\x2F\0\0\xE0\x3D\0\0"
                           "\x03\0",
                           30);
  ASSERT_GT(stored.size(), 36u);
  EXPECT_EQ(stored.substr(0, 30), header);
  EXPECT_EQ(stored.substr(30, 5), "{\\rtf");

  // Bob's viewer shows the whole document.
  TBobsViewer bob(stored);
  ASSERT_TRUE(bob.Loaded);
  TTXTextControl& shown = *bob.Frame.TX;
  EXPECT_EQ(bob.Frame.PageRecord(), (TPageValues{15840, 12240, 1440, 1440, 1440, 1440, 3}));
  EXPECT_EQ(shown.PageWidth(), 15840);
  EXPECT_EQ(shown.PageHeight(), 12240);
  const QString text = ShownText(shown);
  EXPECT_TRUE(text.contains("Lens survey") && text.contains(". Done")) << text.toStdString();
  QTextTable* table = FirstTable(shown);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows(), 2);
  EXPECT_EQ(table->columns(), 3);
  EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().block().text(), "f/2");
  EXPECT_EQ(FieldsOf(shown), (std::vector<TShownField>{{1, "http://a.test", "", "See X"},
                                                       {2, "5", std::to_string(telescopes), "the telescopes"}}));
  EXPECT_NE(shown.HeaderFooter() & kHeaderBit, 0);
  EXPECT_EQ(shown.Document().Header()->toPlainText(), "<add header here>");

  // Edited again and saved as a new project resource: bob's list of the
  // project's resources gains it, and he reads the same document there.
  TEnumResources2* bobsList = nullptr;
  Bob.Api.OpenProject(Project, 0x02);
  Bob.Api.Resources.Acquire(Project, bobsList);
  ASSERT_NE(bobsList, nullptr);
  ASSERT_TRUE(RunUntil([&] { return bobsList->FindById(documentId, 0) != nullptr; }));
  ASSERT_TRUE(ChooseProjectPage());
  ASSERT_TRUE(RunUntil([&] { return ProjectTabs().size() == 1 && !ProjectTabs()[0]->FileName().empty(); }));
  TDocTabSheet& again = *ProjectTabs()[0];
  ASSERT_TRUE(Window->Viewer()->ActivateTab(&again));
  ASSERT_TRUE(ChooseDocumentEditor());
  ASSERT_TRUE(RunUntil([&] { return again.Editor() && !again.FileName().empty(); }));
  std::string caption;
  AnswerNextModal([&](QDialog& form) { return FillSaveAsDialog(form, "Lens report", "report", caption); });
  ASSERT_TRUE(ChooseEditorItem(again, {"&File", "Save &As...", "Project &Resource..."}));
  EXPECT_EQ(caption, "Save As New Project Resource");
  const TEnumResource* bobsCopy = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (int i = 0; i < bobsList->Count(); ++i)
      if (bobsList->GetItem(i)->Description == "Lens report") bobsCopy = bobsList->GetItem(i);
    return bobsCopy != nullptr;
  })) << "the new resource reached bob's list";
  const int32_t copyId = bobsCopy->Id;
  EXPECT_EQ(AddedFileName(*bobsCopy), "report.txw");
  EXPECT_TRUE(RunUntil([&] { return again.ResourceRecord().Id == copyId; })) << "the tab edits the copy";
  std::string copied;
  ASSERT_TRUE(RunUntil([&] {
    copied = editrestest::PlainContent(editrestest::DownloadResource(Bob, Project, copyId));
    return copied.find(". Done") != std::string::npos;
  }));
  TBobsViewer copyShown(copied);
  ASSERT_TRUE(copyShown.Loaded);
  EXPECT_EQ(FieldsOf(*copyShown.Frame.TX).size(), 2u);
  EXPECT_NE(FirstTable(*copyShown.Frame.TX), nullptr);
  EXPECT_EQ(copyShown.Frame.PageRecord().Width, 15840);
  Bob.Api.Resources.Release(bobsList);

  // Closed, the lock not kept: the tab shows the copy read-only again.
  AnswerBox(QMessageBox::No);
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return again.Viewer() && !again.Editor() && LockedBy(copyId, 0); }));
}
