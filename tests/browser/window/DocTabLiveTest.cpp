// Document tabs in the whole window, against the in-process server and a
// second client ("bob"): a project resource viewed, turned into the editor
// (locked at the server, the editor's menu in the window's bar), typed in,
// saved back with Ctrl+S, and closed back to the viewer; captions that name
// the user holding a lock.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPointer>
#include <memory>
#include <QLineEdit>

#include "DocTabLive.h"
#include "browser/viewer/HtmlTabStrip.h"
#include "documents/DocFileIo.h"
#include "documents/wp/WpFiles.h"

using namespace doctablive;

namespace {
// The file dialog's Save button, as the user clicks it; the dialog's answer.
int PressSave(QFileDialog& dialog) {
  QPointer<QFileDialog> alive(&dialog);
  auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
  if (QAbstractButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr) save->click();
  if (!alive || alive->isVisible()) return int(QDialog::Rejected);
  return alive->result();
}
}  // namespace

TEST_F(DocTabLive, AViewedDocumentIsEditedLockedSavedAndClosedBackToTheViewer) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  ASSERT_NE(Record(), nullptr);
  Jobs().DownloadAndView(Project, Record(), 1, 0);
  ASSERT_TRUE(ViewerShown());
  TDocTabSheet* tab = DocumentTab();
  EXPECT_EQ(tab->Caption(), "Lens notes");
  EXPECT_TRUE(ShownText(*tab->Viewer()->TX).contains("Focal length table"));
  EXPECT_EQ(Window->Viewer()->CurrentTab(), tab);
  EXPECT_EQ(Window->menuBar()->findChild<QToolButton*>("btnCloseDoc"), nullptr) << "the viewer has no menu";

  // Editing the viewed resource: the same tab becomes the editor.
  Jobs().DownloadAndEdit(Project, Record(), tab, 1, ejfLock);
  ASSERT_TRUE(RunUntil([&] { return DocumentTab() == tab && tab->Editor() && !tab->FileName().empty(); }));
  EXPECT_EQ(tab->Caption(), "Lens notes [edit]");
  EXPECT_EQ(StripText(tab), "Lens notes [edit]") << "the strip says so too";
  EXPECT_EQ(DocumentTabs(), 1) << "the same tab";
  ASSERT_TRUE(RunUntil([&] { return Record() && Record()->LockedBy == Window->Client()->GetUserId(); }))
      << "the edit holds the lock at the server";
  // The window's bar shows the editor's menus and its two right-hand items.
  QStringList menus;
  for (QAction* item : Window->menuBar()->actions()) menus << item->text();
  EXPECT_TRUE(menus.contains("&Insert") && menus.contains("&Table")) << menus.join(',').toStdString();
  ASSERT_NE(MenuBarButton("btnCloseDoc"), nullptr);
  ASSERT_NE(MenuBarButton("btnFullScreen"), nullptr);
  EXPECT_EQ(MenuBarButton("btnCloseDoc")->text(), "Close Doc");

  // Bob sees the lock and cannot take it.
  Bob.Api.OpenProject(Project, 0x02);
  Bob.Api.ResourceLock(Project, ResourceId, 1);
  ASSERT_TRUE(Bob.Sync());
  const std::vector<int32_t> refused = Bob.Errors();
  EXPECT_NE(std::find(refused.begin(), refused.end(), int32_t(srverr::kResourceLockedByOther)), refused.end());

  // Typed and saved with Ctrl+S: the stored resource holds the new text.
  TTXTextControl* control = tab->GetTextControl();
  QApplication::setActiveWindow(Window.get());
  control->focusProxy()->setFocus();
  QTest::keyClick(control->focusProxy(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(control->focusProxy(), " with apertures");
  QApplication::clipboard()->setText(" and prisms");
  QTest::keyClick(control->focusProxy(), Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(control->focusProxy(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(RunUntil([&] { return StoredText().find("with apertures and prisms") != std::string::npos; }))
      << StoredText();
  const std::string stored = StoredText();
  EXPECT_EQ(SniffTxw(QByteArray::fromStdString(stored.substr(0, 30))).Offset, 30) << "still a document file";

  // Close Doc, not keeping the lock: the viewer again, the lock let go.
  std::string asked;
  AnswerNextModal([&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) asked = box->text().toStdString();
    return int(QMessageBox::No);
  });
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  EXPECT_EQ(asked, "Keep resource 'Lens notes' locked to disable editing by others?");
  ASSERT_TRUE(RunUntil([&] { return tab->Viewer() && !tab->Editor(); }));
  EXPECT_EQ(DocumentTab(), tab) << "the tab stays";
  EXPECT_EQ(tab->Caption(), "Lens notes");
  EXPECT_EQ(StripText(tab), "Lens notes");
  EXPECT_TRUE(ShownText(*tab->Viewer()->TX).contains("with apertures"));
  ASSERT_TRUE(RunUntil([&] { return Record() && Record()->LockedBy == 0; })) << "the lock went";
  EXPECT_EQ(MenuBarButton("btnCloseDoc"), nullptr) << "the window's own menu is back";
}

TEST_F(DocTabLive, TheCaptionNamesWhoHoldsTheLockUntilItIsLetGo) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  Bob.Api.OpenProject(Project, 0x02);
  Bob.Api.ResourceLock(Project, ResourceId, 1);
  ASSERT_TRUE(Bob.Sync());
  ASSERT_TRUE(RunUntil([&] { return Record() && Record()->LockedBy == Bob.UserId; }));
  Jobs().DownloadAndView(Project, Record(), 1, 0);
  ASSERT_TRUE(ViewerShown());
  TDocTabSheet* tab = DocumentTab();
  const std::string bobName = Window->Client()->Users.FullNameOf(Bob.UserId);
  EXPECT_EQ(tab->Caption(), "Lens notes (locked by " + bobName + ")");
  Bob.Api.ResourceLock(Project, ResourceId, 0);
  ASSERT_TRUE(Bob.Sync());
  EXPECT_TRUE(RunUntil([&] { return tab->Caption() == "Lens notes"; })) << tab->Caption();
}

TEST_F(DocTabLive, ADeletedResourceClosesItsViewerButNotItsEditor) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  Jobs().DownloadAndView(Project, Record(), 1, 0);
  ASSERT_TRUE(ViewerShown());
  TDocTabSheet* viewed = DocumentTab();
  // The Windows menu lists the document tab under its caption.
  QStringList listed;
  for (QAction* item : Window->Chrome()->WindowsMenuWidget().actions()) listed << item->text();
  EXPECT_TRUE(listed.join('|').contains("Lens notes")) << listed.join('|').toStdString();

  // A second document, edited (without the lock, which would keep it from deletion).
  const QByteArray bytes = TxwHeaderBytes(TPageValues{}) + QByteArray("{\\rtf1\\ansi Prism angles\\par}");
  const int32_t prism = editrestest::UploadResource(Admin, Project, "Prism notes", "prism.txw",
                                                    Compressed(bytes.toStdString()));
  const TEnumResources2* list = Window->Client()->Resources.Peek(Project);
  ASSERT_TRUE(RunUntil([&] { return list->FindById(prism, 0) != nullptr; }));
  Jobs().DownloadAndEdit(Project, list->FindById(prism, 0), nullptr, 2, 0);
  ASSERT_TRUE(RunUntil([&] { return DocumentTabs() == 2; }));
  TDocTabSheet* edited = nullptr;
  for (int i = 0; i < Window->Viewer()->TabCount(); ++i)
    if (auto* tab = dynamic_cast<TDocTabSheet*>(Window->Viewer()->TabAtIndex(i)); tab && tab != viewed) edited = tab;
  ASSERT_TRUE(RunUntil([&] { return edited->Editor() && !edited->FileName().empty(); }));

  std::vector<std::string> warned;
  AnswerNextModal([&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) warned.push_back(box->text().toStdString());
    return int(QMessageBox::Ok);
  });
  Admin.Api.OpenProject(Project, 0x02);
  Admin.Api.ResourceDeletePend(Project, PackIds({ResourceId, prism}), 1);
  ASSERT_TRUE(Admin.Sync());
  EXPECT_TRUE(Admin.Errors().empty()) << Admin.Errors().front();
  EXPECT_TRUE(RunUntil([&] { return DocumentTabs() == 1; })) << "the viewer's tab closed";
  EXPECT_EQ(warned, (std::vector<std::string>{"Document \"Lens notes\" has been deleted - tab will be closed"}));
  ASSERT_TRUE(RunUntil([&] { return edited->ResourceRecord().Flags & rfMarked; }));
  EXPECT_EQ(DocumentTab(), edited);
  EXPECT_NE(edited->Editor(), nullptr) << "the editor keeps its document";
  // Closed by its "Close Doc".
  Window->Viewer()->ActivateTab(edited);
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return DocumentTabs() == 0; }));
}

TEST_F(DocTabLive, ALostConnectionKeepsTheEditorAndItsTextAndSaveAsksForAFile) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  Jobs().DownloadAndEdit(Project, Record(), nullptr, 1, ejfLock);
  ASSERT_TRUE(RunUntil([&] { return DocumentTab() && DocumentTab()->Editor() && !DocumentTab()->FileName().empty(); }));
  TDocTabSheet* tab = DocumentTab();
  EXPECT_EQ(tab->Caption(), "Lens notes [edit]");
  TEditResource* job = tab->Job();
  ASSERT_NE(job, nullptr);
  const uint32_t jobId = job->Id;
  TTXTextControl* control = tab->GetTextControl();
  QApplication::setActiveWindow(Window.get());
  control->focusProxy()->setFocus();
  QTest::keyClicks(control->focusProxy(), "Unsaved ");

  // The connection list announces that this client lost its connection.
  Window->Hooks().FireFrom(&Window->Client()->Connections, hidConnections | 0x8100, 0, {});
  EXPECT_EQ(DocumentTab(), tab);
  ASSERT_NE(tab->Editor(), nullptr);
  EXPECT_TRUE(ShownText(*tab->GetTextControl()).contains("Unsaved Focal length table"));
  EXPECT_EQ(tab->Caption(), "");
  EXPECT_EQ(tab->Job(), nullptr);
  EXPECT_TRUE(RunUntil([&] { return Jobs().JobById(jobId) == nullptr; })) << "the job was let go";

  const std::string rescued = JoinPath(TempDir(), "doc-tab-rescued.txw");
  std::remove(rescued.c_str());
  AnswerNextFileDialog(rescued);
  control->focusProxy()->setFocus();
  QTest::keyClick(control->focusProxy(), Qt::Key_S, Qt::ControlModifier);
  const std::string saved = editrestest::FileText(rescued);
  EXPECT_NE(saved.find("Unsaved Focal length table"), std::string::npos) << saved.substr(0, 200);
  EXPECT_FALSE(tab->Editor()->EditForm()->Modified());
}

// Ctrl+S writes the file behind the editor: two saves in a row land in
// order, the copy that goes up is the whole last one, and a tab closed
// while its save is still being written has it on disk and at the
// server.
TEST_F(DocTabLive, SavesInARowLandInOrderAndAClosedTabKeepsItsLastSave) {
  // The disk keeps the writes pending until something waits for them.
  struct THeldWrites {
    THeldWrites() { HoldFileWrites(true); }
    ~THeldWrites() { HoldFileWrites(false); }
  };
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  Jobs().DownloadAndEdit(Project, Record(), nullptr, 1, ejfLock);
  ASSERT_TRUE(RunUntil([&] { return DocumentTab() && DocumentTab()->Editor() && !DocumentTab()->FileName().empty(); }));
  TDocTabSheet* tab = DocumentTab();
  const std::string local = tab->FileName();
  TTXTextControl* control = tab->GetTextControl();
  QApplication::setActiveWindow(Window.get());
  control->focusProxy()->setFocus();
  auto held = std::make_unique<THeldWrites>();
  QTest::keyClicks(control->focusProxy(), "Draft one ");
  QTest::keyClick(control->focusProxy(), Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(control->focusProxy(), Qt::Key_Home);
  QTest::keyClicks(control->focusProxy(), "Draft two ");
  QTest::keyClick(control->focusProxy(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(tab->Editor()->EditForm()->Modified());
  EXPECT_EQ(editrestest::FileText(local).find("Draft"), std::string::npos) << "both still pending";
  held.reset();
  ASSERT_TRUE(RunUntil([&] { return StoredText().find("Draft two Draft one Focal") != std::string::npos; }))
      << StoredText();
  EXPECT_EQ(StoredText(), editrestest::FileText(local)) << "the whole file went up";

  QTest::keyClick(control->focusProxy(), Qt::Key_Home);
  QTest::keyClicks(control->focusProxy(), "Last ");
  held = std::make_unique<THeldWrites>();
  QTest::keyClick(control->focusProxy(), Qt::Key_S, Qt::ControlModifier);
  AnswerBox(QMessageBox::No);  // not keeping the lock
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return DocumentTabs() == 0; }));
  held.reset();
  ASSERT_TRUE(RunUntil([&] { return StoredText().find("Last Draft two Draft one Focal") != std::string::npos; }))
      << StoredText();
  EXPECT_EQ(SniffTxw(QByteArray::fromStdString(StoredText().substr(0, 30))).Offset, 30) << "a whole document file";
}

TEST_F(DocTabLive, AWriteThatFailsIsReportedAndLeavesTheDocumentModified) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  Jobs().DownloadAndEdit(Project, Record(), nullptr, 1, ejfLock);
  ASSERT_TRUE(RunUntil([&] { return DocumentTab() && DocumentTab()->Editor() && !DocumentTab()->FileName().empty(); }));
  TDocTabSheet* tab = DocumentTab();
  const std::string local = tab->FileName();
  const std::string before = editrestest::FileText(local);
  TTXTextControl* control = tab->GetTextControl();
  QApplication::setActiveWindow(Window.get());
  control->focusProxy()->setFocus();
  QTest::keyClicks(control->focusProxy(), "Unwritten ");
  SetWpSaveFaultLimit(10);
  QTest::keyClick(control->focusProxy(), Qt::Key_S, Qt::ControlModifier);
  const std::string reported = ReportedError(kDocSaveFailed);
  SetWpSaveFaultLimit(-1);
  EXPECT_NE(reported.find("Cannot write '" + local + "'"), std::string::npos) << reported;
  EXPECT_TRUE(tab->Editor()->EditForm()->Modified());
  EXPECT_EQ(editrestest::FileText(local), before) << "the old file stays whole";
  EXPECT_EQ(StoredText().find("Unwritten"), std::string::npos) << "nothing went up";

  // Saved again once the disk takes it.
  control->focusProxy()->setFocus();
  QTest::keyClick(control->focusProxy(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(RunUntil([&] { return StoredText().find("Unwritten Focal") != std::string::npos; })) << StoredText();
  EXPECT_FALSE(tab->Editor()->EditForm()->Modified());
  AnswerBox(QMessageBox::No);  // not keeping the lock
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return DocumentTabs() == 0; }));
}

// Yes to the close's question writes the text on the writer thread; a
// write that fails there is told, and the document stays open with its
// text instead of closing (or going back to the viewer) without it.
TEST_F(DocTabLive, ACloseWhoseSaveFailsKeepsTheEditorAndItsText) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  Jobs().DownloadAndEdit(Project, Record(), nullptr, 1, ejfLock);
  ASSERT_TRUE(RunUntil([&] { return DocumentTab() && DocumentTab()->Editor() && !DocumentTab()->FileName().empty(); }));
  const QPointer<TDocTabSheet> tab = DocumentTab();
  TTXTextControl* control = tab->GetTextControl();
  QApplication::setActiveWindow(Window.get());
  control->focusProxy()->setFocus();
  QTest::keyClicks(control->focusProxy(), "Unwritten ");
  SetWpSaveFaultLimit(10);
  AnswerBox(QMessageBox::Yes);  // "Save … back to project resources?"
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  const std::string reported = ReportedError(kDocSaveFailed);
  SetWpSaveFaultLimit(-1);
  EXPECT_NE(reported.find("Cannot write"), std::string::npos) << reported;
  ASSERT_TRUE(tab) << "the tab stays";
  ASSERT_NE(tab->Editor(), nullptr) << "in the editor";
  EXPECT_TRUE(tab->Editor()->EditForm()->Modified());
  EXPECT_TRUE(ShownText(*tab->GetTextControl()).contains("Unwritten Focal length table"));
  EXPECT_EQ(StoredText().find("Unwritten"), std::string::npos) << "nothing went up";

  // Once the disk takes it, the same close saves and goes.
  AnswerBox(QMessageBox::Yes);
  AnswerBox(QMessageBox::No);  // not keeping the lock
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return StoredText().find("Unwritten Focal") != std::string::npos; })) << StoredText();
  ClearModalAnswers();
}

TEST_F(DocTabLive, AFileOfNoResourceIsOnlyShown) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  const std::string file = JoinPath(TempDir(), "doc-tab-loose.rtf");
  editrestest::PutFile(file, "{\\rtf1\\ansi Loose page\\par}");
  TDocTabSheet* tab = Window->Viewer()->EditDocPage(file, 1, false, nullptr, nullptr);
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->ReadOnly);
  ASSERT_NE(tab->Viewer(), nullptr);
  EXPECT_EQ(tab->Editor(), nullptr);
  EXPECT_TRUE(ShownText(*tab->Viewer()->TX).contains("Loose page"));
  EXPECT_EQ(tab->Caption(), "doc-tab-loose.rtf");
}

TEST_F(DocTabLive, KeepingTheLockLeavesItHeldWhenTheEditorGoesBackToTheViewer) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  TDocTabSheet* tab = EditUnderLock();
  ASSERT_NE(tab, nullptr);
  AnswerNextModal([](QDialog&) { return int(QMessageBox::Yes); });
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return tab->Viewer() != nullptr; }));
  // Bob still cannot take it; the window's copy still names the holder.
  Bob.Api.OpenProject(Project, 0x02);
  Bob.Api.ResourceLock(Project, ResourceId, 1);
  ASSERT_TRUE(Bob.Sync());
  const std::vector<int32_t> refused = Bob.Errors();
  EXPECT_NE(std::find(refused.begin(), refused.end(), int32_t(srverr::kResourceLockedByOther)), refused.end());
  EXPECT_EQ(Record()->LockedBy, Window->Client()->GetUserId());
}

// Another user deletes the edited resource for good: closing the editor
// asks nothing about a lock that went with it.
TEST_F(DocTabLive, TheEditorOfAResourceDeletedForGoodClosesAskingNothingOfItsLock) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  TDocTabSheet* tab = EditUnderLock();
  ASSERT_NE(tab, nullptr);
  Admin.Api.ResourceDeletePend(Project, PackIds({ResourceId}), 2);
  ASSERT_TRUE(Admin.Sync());
  ASSERT_TRUE(RunUntil([&] { return Record() == nullptr; }));
  std::vector<std::string> asked;
  AnswerNextModal([&](QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    asked.push_back(box ? box->text().toStdString() : dialog.windowTitle().toStdString());
    return int(QMessageBox::No);
  });
  const QPointer<TDocTabSheet> held(tab);
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return !asked.empty() || !held || !held->Editor(); }));
  ClearModalAnswers();
  EXPECT_EQ(asked, std::vector<std::string>{});
}

TEST_F(DocTabLive, TheWindowsEditMenuCopiesFromTheViewer) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  Jobs().DownloadAndView(Project, Record(), 1, 0);
  ASSERT_TRUE(ViewerShown());
  QMenu* edit = Window->MainMenu().Menu("miEdit");
  ASSERT_NE(edit, nullptr);
  // The user clicks into the document first: the Edit menu follows the focus.
  QApplication::setActiveWindow(Window.get());
  TTXTextControl& shown = *DocumentTab()->Viewer()->TX;
  QTest::mouseClick(shown.focusProxy(), Qt::LeftButton, {}, QPoint(40, 40));
  ASSERT_TRUE(RunUntil([&] { return QApplication::focusWidget() && shown.isAncestorOf(QApplication::focusWidget()); }));
  const auto choose = [&](const char* name) {
    QAction* item = Window->MainMenu().Item(name);
    edit->popup(Window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
    ASSERT_TRUE(item->isEnabled()) << name;
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(item).center());
    RunUntil([&] { return !edit->isVisible(); });
  };
  QApplication::clipboard()->clear();
  ASSERT_NO_FATAL_FAILURE(choose("miEditSelectAll"));
  ASSERT_NO_FATAL_FAILURE(choose("miEditCopy"));
  EXPECT_TRUE(QApplication::clipboard()->text().contains("Focal length table"))
      << QApplication::clipboard()->text().toStdString();
}

TEST_F(DocTabLive, SaveAsExternalFileWritesACopyByTheChosenFilterAndAsksBeforeReplacing) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  Jobs().DownloadAndEdit(Project, Record(), nullptr, 1, ejfLock);
  ASSERT_TRUE(RunUntil([&] { return DocumentTab() && DocumentTab()->Editor() && !DocumentTab()->FileName().empty(); }));
  TDocTabSheet* tab = DocumentTab();
  TEditForm* form = tab->Editor()->EditForm();
  for (const char* kind : {"Project &Resource...", "Project &Template...", "Project &Document", "Default Project Document"})
    EXPECT_TRUE(form->MenuItem({"&File", "Save &As...", kind})->isEnabled()) << kind;
  QAction* toFile = form->MenuItem({"&File", "Save &As...", "External &File..."});
  ASSERT_TRUE(toFile && toFile->isEnabled());
  TTXTextControl* control = tab->GetTextControl();
  QApplication::setActiveWindow(Window.get());
  control->focusProxy()->setFocus();
  QTest::keyClicks(control->focusProxy(), "Copied ");

  // RTF chosen, a name typed without extension: ".rtf" is added.
  const std::string base = JoinPath(TempDir(), "doc-tab-copy");
  std::remove((base + ".rtf").c_str());
  std::string proposed;
  AnswerNextModal([&](QDialog& form) {
    auto* dialog = qobject_cast<QFileDialog*>(&form);
    if (!dialog) return int(QDialog::Rejected);
    proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text().toStdString();
    dialog->selectNameFilter(FileDialogNameFilters(
        "Word 2000 Document (*.DOC)|*.DOC|HTML File (*.HTM)|*.HTM;*.HTML|Text file (*.TXT)|*.TXT|RTF format (*.RTF)|*.RTF")[3]);
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(base));
    return PressSave(*dialog);
  });
  toFile->trigger();
  EXPECT_EQ(proposed, "lens") << "the resource's file name without extension";
  const std::string copy = editrestest::FileText(base + ".rtf");
  EXPECT_EQ(copy.rfind("{\\rtf", 0), 0u) << copy.substr(0, 40);
  EXPECT_NE(copy.find("Copied Focal length table"), std::string::npos);
  EXPECT_TRUE(form->Modified()) << "the document's own changes are still unsaved";

  // The same name again, not replaced: the file stays as it was.
  editrestest::PutFile(base + ".rtf", "kept");
  std::string asked;
  AnswerNextModal([&](QDialog& form) {
    auto* dialog = qobject_cast<QFileDialog*>(&form);
    if (!dialog) return int(QDialog::Rejected);
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(base + ".rtf"));
    AnswerNextModal([&](QDialog& box) {
      if (auto* message = qobject_cast<QMessageBox*>(&box)) asked = message->text().toStdString();
      return int(QMessageBox::No);
    });
    return PressSave(*dialog);
  });
  toFile->trigger();
  EXPECT_EQ(asked, "File '" + base + ".rtf' already exists -  overwrite?");
  EXPECT_EQ(editrestest::FileText(base + ".rtf"), "kept");
  AnswerNextModal([](QDialog&) { return int(QMessageBox::No); });  // save the changes back? No
  AnswerNextModal([](QDialog&) { return int(QMessageBox::No); });  // keep the lock? No
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return DocumentTabs() == 0; }));
}

// The main window's Project menu prints what the current tab shows: on a
// viewed document "Print Pre&view...", "Page &Setup..." and "&Print..." open
// the document's own preview, page setup and print dialog.
TEST_F(DocTabLive, TheProjectMenusPrintItemsServeTheViewedDocument) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  Jobs().DownloadAndView(Project, Record(), 1, 0);
  ASSERT_TRUE(ViewerShown());
  Window->resize(1000, 700);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  QApplication::setActiveWindow(Window.get());
  const std::pair<const char*, const char*> items[] = {{"miProjectPrintPreview", "TPrintPreviewForm"},
                                                       {"miProjectPageSetup", "TPageSetupForm"},
                                                       {"miProjectPrint", "QPrintDialog"}};
  for (const auto& [item, form] : items) {
    SCOPED_TRACE(item);
    std::string shown;
    AnswerNextModal([&shown](QDialog& dialog) {
      shown = dialog.metaObject()->className();
      return int(QDialog::Rejected);
    });
    ASSERT_TRUE(ChooseFromMenuBar("miProject", item));
    EXPECT_TRUE(RunUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown, form);
    EXPECT_EQ(ClearModalAnswers(), 0u);
  }
}

// The document editor puts its own menus in the window's bar, so its tab
// is closed by its cross (or its own Close Doc): the cross asks "Close tab
// …?", and Yes still meets the document's own question about its unsaved
// text: Cancel keeps the tab with its text; No lets it go unsaved.
TEST_F(DocTabLive, TheCrossOnAnEditedDocumentAsksAboutItsChangesAndCancelKeepsIt) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  Jobs().DownloadAndEdit(Project, Record(), nullptr, 1, ejfLock);
  ASSERT_TRUE(RunUntil([&] { return DocumentTab() && DocumentTab()->Editor() && !DocumentTab()->FileName().empty(); }));
  const QPointer<TDocTabSheet> tab = DocumentTab();
  ASSERT_EQ(Window->Viewer()->CurrentTab(), tab.data());
  TTXTextControl* control = tab->GetTextControl();
  QApplication::setActiveWindow(Window.get());
  control->focusProxy()->setFocus();
  QTest::keyClicks(control->focusProxy(), "Unsaved ");
  ASSERT_TRUE(tab->Editor()->EditForm()->Modified());
  THtmlTabStrip& strip = Window->Viewer()->Strip();
  const std::string closeTab = "Close tab \"" + StripText(tab) + "\"?";

  struct TCase {
    int Answer;  // to the document's question
    bool Kept;
  };
  for (const TCase& c : {TCase{QMessageBox::Cancel, true}, TCase{QMessageBox::No, false}}) {
    SCOPED_TRACE(c.Kept ? "Cancel" : "No");
    Boxes.clear();
    AnswerBox(QMessageBox::Yes);  // "Close tab …?"
    AnswerBox(c.Answer);
    if (!c.Kept) AnswerBox(QMessageBox::No);  // not keeping the lock, should it ask
    const QRect cross = strip.CloseRect(Window->Viewer()->IndexOfTab(tab));
    ASSERT_FALSE(cross.isNull());
    QTest::mouseClick(&strip, Qt::LeftButton, {}, cross.center());
    ASSERT_TRUE(RunUntil([&] { return Boxes.size() >= 2; })) << ::testing::PrintToString(Boxes);
    EXPECT_EQ(Boxes[0], closeTab);
    EXPECT_EQ(Boxes[1].rfind("Save \"", 0), 0u) << Boxes[1];
    EXPECT_NE(Boxes[1].find("back to project resources?"), std::string::npos) << Boxes[1];
    if (c.Kept) {
      ASSERT_TRUE(tab) << "Cancel keeps the tab";
      EXPECT_EQ(DocumentTab(), tab.data());
      ASSERT_NE(tab->Editor(), nullptr);
      EXPECT_TRUE(tab->Editor()->EditForm()->Modified());
      EXPECT_TRUE(ShownText(*tab->GetTextControl()).contains("Unsaved Focal length table"));
    } else {
      EXPECT_TRUE(RunUntil([&] { return DocumentTabs() == 0; })) << ::testing::PrintToString(Boxes);
      EXPECT_EQ(StoredText().find("Unsaved"), std::string::npos) << "nothing went up";
    }
  }
  ClearModalAnswers();
}
