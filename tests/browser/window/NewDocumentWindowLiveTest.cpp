// New Document from the Resources pane of the whole window: the dialog named
// by keys, then the program's blank document file stored at the server
// under the typed name.
#include <QLabel>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "PaneOperationsLive.h"
#include "WorldMovesLive.h"
#include "browser/services/ResourceDialogs.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/panes/ProjectPanes.h"
#include "browser/window/WindowProjects.h"
#include "core/records/ProjectCategories.h"
#include "ui/adapters/ReportModel.h"
#include "ui/adapters/ReportView.h"
#include "documents/FNewDocument.h"
#include "documents/NewDocumentRules.h"
#include "documents/TxwFile.h"
#include "ui/adapters/ProjectCategoryProxies.h"
#include "browser/services/ResourceJobs.h"
#include "core/ExportHead.h"
#include "documents/crypt/EncryptedResource.h"
#include "documents/crypt/FDecryptURLPassword.h"
#include "documents/exchange/EditResourceLiveFixture.h"
#include "documents/exchange/OEditResource.h"

namespace {

// Stands for the editor the document tabs will hold: New Document asks
// only whether one can be made.
class TStandInDocumentTab : public TDocTabSheet {
 public:
  using TDocTabSheet::TDocTabSheet;
  std::string Caption() const override { return "document"; }
  bool LoadFile(const std::string&) override { return true; }
  bool QueryClose(bool, bool) override { return true; }
};

class NewDocumentWindowLive : public TPaneOperationsLive {
 protected:
  static void TypeInto(QLineEdit* edit, const QString& text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
};

}  // namespace

TEST_F(NewDocumentWindowLive, TheResourcesPaneNewButtonStoresABlankDocumentFileUnderTheTypedName) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  ASSERT_NO_FATAL_FAILURE(MakePeople());
  const int32_t project = Admin.NewProject("Reports");
  ASSERT_GT(project, 0);
  ASSERT_TRUE(OpenLoaded(project));
  THtmlViewerFrame& frame = *Window->Viewer();
  frame.DocumentTabFactory = [](QWidget* parent) { return new TStandInDocumentTab(parent); };
  frame.ActivateTab(frame.FirstPageTab());
  frame.ShowCorehallSection(kSectionResources);

  std::string shownProject;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = dynamic_cast<TNewDocumentForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    QApplication::setActiveWindow(form);
    shownProject = form->txtProject->text().toStdString();
    TypeInto(form->editFilename, QStringLiteral("notes"));
    TypeInto(form->editDescription, QStringLiteral("Team notes"));
    TypeInto(form->cbCategory->lineEdit(), QStringLiteral("Drafts"));
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);  // only when OK did not close it
  });
  QTest::mouseClick(frame.FirstPage().ResourceButton("New"), Qt::LeftButton);
  EXPECT_EQ(shownProject, "Reports");

  const TEnumResource* stored = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (const auto& resource : Lists().Resources->Items())
      if (resource->Description == "Team notes") stored = resource.get();
    return stored != nullptr;
  })) << "the upload reached the server";
  EXPECT_EQ(ResourceFileName(*stored), "notes.txw");
  EXPECT_EQ(stored->TypeText, "Internal Project Document");
  const std::string plain =
      editrestest::PlainContent(editrestest::DownloadResource(Admin, project, stored->Id));
  EXPECT_EQ(QByteArray::fromStdString(plain), BlankTxwDocument()) << "the program's blank document file";
}

// A password typed into the dialog reaches the upload: the server's record
// says enciphered and its bytes are the encrypted resource format, which
// only the password opens; opening the document asks for it.
TEST_F(NewDocumentWindowLive, APasswordTypedForTheNewDocumentStoresItEnciphered) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  ASSERT_NO_FATAL_FAILURE(MakePeople());
  const int32_t project = Admin.NewProject("Reports");
  ASSERT_TRUE(OpenLoaded(project));
  THtmlViewerFrame& frame = *Window->Viewer();
  frame.DocumentTabFactory = [](QWidget* parent) { return new TStandInDocumentTab(parent); };
  frame.ActivateTab(frame.FirstPageTab());
  frame.ShowCorehallSection(kSectionResources);
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = dynamic_cast<TNewDocumentForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    QApplication::setActiveWindow(form);
    TypeInto(form->editFilename, QStringLiteral("secret"));
    TypeInto(form->editDescription, QStringLiteral("Sealed notes"));
    TypeInto(form->cbCategory->lineEdit(), QStringLiteral("Drafts"));
    TypeInto(form->editPassword, QStringLiteral("Pw4Fault"));
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  // The new document opens in a tab: its password is asked for.
  std::string asked;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = dynamic_cast<TDecryptURLPasswordForm*>(&dialog);
    asked = dialog.windowTitle().toStdString();
    if (!form) return int(QDialog::Rejected);
    form->editPassword->setText("Pw4Fault");
    return int(QDialog::Accepted);
  });
  QTest::mouseClick(frame.FirstPage().ResourceButton("New"), Qt::LeftButton);
  const TEnumResource* stored = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (const auto& resource : Lists().Resources->Items())
      if (resource->Description == "Sealed notes") stored = resource.get();
    return stored != nullptr;
  }));
  EXPECT_NE(stored->Flags & rfEnciphered, 0) << "the record says enciphered";
  const std::string bytes = editrestest::DownloadResource(Admin, project, stored->Id);
  ASSERT_GT(bytes.size(), kEncryptedResourceHeadSize);
  std::string plain;
  TEncryptedResourceReader withoutPassword(ReadExportKeyText(), "wrong");
  withoutPassword.Feed(bytes, plain);
  EXPECT_EQ(withoutPassword.Finish(plain), TResourceDecipher::WrongPassword) << "the encrypted format";
  EXPECT_EQ(QByteArray::fromStdString(editrestest::PlainContent(bytes, "Pw4Fault")), BlankTxwDocument());
  ASSERT_TRUE(RunUntil([&] { return !asked.empty(); })) << "the password was asked for";
  EXPECT_EQ(asked, "Password Required");
  TEditResourcesManager& jobs = *ResourceJobs(Window->Client());
  const int32_t id = stored->Id;
  EXPECT_TRUE(RunUntil([&] {
    const TEditResource* job = jobs.FindJob(id, project);
    return job && job->State == ersEditing;
  })) << "the password opened it";
}

// What New Document is asked for: a copy by the server whenever the dialog
// names a template to start from, else a blank document (a template when
// the dialog's type says so).
TEST(NewDocumentChoice, ATemplateChosenIsCopiedWhateverTheType) {
  TEnumResource record;
  record.FileName = "stored.dat";
  SetAddedFileName(record, "report.txw");
  record.Description = "Report";
  record.TypeText = "Internal Project Document";
  const struct {
    int Type;
    int32_t Template;
    int Kind;
  } cases[] = {{kNewTypeDocument, 0, 1}, {kNewTypeDocument, 12, 2}, {kNewTypeTemplate, 0, 2},
               {kNewTypeTemplate, 12, 2}, {kNewTypeNone, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type * 100 + c.Template);
    const TNewDocumentChoice choice = NewDocumentChoiceOf(record, c.Type, c.Template, "Drafts");
    EXPECT_EQ(choice.Kind, c.Kind);
    EXPECT_EQ(choice.TemplateId, c.Template);
    EXPECT_EQ(choice.Name, "report.txw");
    EXPECT_EQ(choice.Title, "Report");
    EXPECT_EQ(choice.TypeText, "Internal Project Document");
    EXPECT_EQ(choice.CategoryText, "Drafts");
  }
}

namespace {

// The New button of the Resources pane clicked in the project "Reports".
class NewDocumentCategoryLive : public NewDocumentWindowLive {
 protected:
  void OpenReports() {
    ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
    ASSERT_NO_FATAL_FAILURE(MakePeople());
    Project = Admin.NewProject("Reports");
    ASSERT_GT(Project, 0);
    ASSERT_TRUE(OpenLoaded(Project));
    THtmlViewerFrame& frame = *Window->Viewer();
    frame.DocumentTabFactory = [](QWidget* parent) { return new TStandInDocumentTab(parent); };
    frame.ActivateTab(frame.FirstPageTab());
    frame.ShowCorehallSection(kSectionResources);
    Window->resize(1000, 700);
    Window->show();
  }
  void ClickNew() { QTest::mouseClick(Window->Viewer()->FirstPage().ResourceButton("New"), Qt::LeftButton); }
  const TEnumResource* Stored(const std::string& description) {
    for (const auto& resource : Lists().Resources->Items())
      if (resource->Description == description) return resource.get();
    return nullptr;
  }
  int32_t Project = 0;
};

}  // namespace

// The category box's prompt gives way when the box takes the focus, also
// when the check of OK puts it there: what is typed then is the category.
TEST_F(NewDocumentCategoryLive, TheCategoryPromptGivesWayToWhatIsTypedAfterTheCheck) {
  ASSERT_NO_FATAL_FAILURE(OpenReports());
  std::vector<std::string> boxes;
  std::string typed;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = dynamic_cast<TNewDocumentForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    QApplication::setActiveWindow(form);
    TypeInto(form->editFilename, QStringLiteral("minutes"));
    TypeInto(form->editDescription, QStringLiteral("Meeting minutes"));
    EXPECT_EQ(form->cbCategory->currentText().toStdString(), std::string(kCategoryPrompt));
    AnswerNextModal([&](QDialog& box) {
      boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return int(QMessageBox::Ok);
    });
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    EXPECT_TRUE(form->isVisible()) << "the dialog stays for the category";
    QApplication::setActiveWindow(form);
    QWidget* focus = form->focusWidget();
    EXPECT_TRUE(focus == form->cbCategory || focus == form->cbCategory->lineEdit());
    if (focus) QTest::keyClicks(focus, QStringLiteral("Gwdocs"));
    typed = form->cbCategory->currentText().toStdString();
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);  // only when OK did not close it
  });
  ClickNew();
  EXPECT_EQ(boxes, std::vector<std::string>{"Choose an existing category, or type a new category name"});
  EXPECT_EQ(typed, "Gwdocs");
  const TEnumResource* stored = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (stored = Stored("Meeting minutes")) != nullptr; }));
  EXPECT_EQ(Lists().Categories->NameOf(stored->CategoryId), "Gwdocs");
}

// New Document starts in the category of the resource current in the pane.
TEST_F(NewDocumentCategoryLive, TheCurrentResourcesCategoryIsOffered) {
  ASSERT_NO_FATAL_FAILURE(OpenReports());
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = dynamic_cast<TNewDocumentForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    QApplication::setActiveWindow(form);
    TypeInto(form->editFilename, QStringLiteral("first"));
    TypeInto(form->editDescription, QStringLiteral("First draft"));
    TypeInto(form->cbCategory->lineEdit(), QStringLiteral("Drafts"));
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  ClickNew();
  const TEnumResource* first = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (first = Stored("First draft")) != nullptr; }));

  // The stored resource chosen in the pane with a click.
  TResourceRVProxy& pane = Session().Projects()->Panes.Resources();
  ASSERT_TRUE(RunUntil([&] { return pane.Model().Contains(first); }));
  TReportView* view = pane.View();
  view->ShowRecord(first);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(pane.Model().IndexOf(first)).center());
  ASSERT_EQ(pane.GetSelected(), first);

  std::string offered;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = dynamic_cast<TNewDocumentForm*>(&dialog);
    if (form) offered = form->cbCategory->currentText().toStdString();
    return int(QDialog::Rejected);
  });
  ClickNew();
  EXPECT_EQ(offered, "Drafts");
}

namespace {

// A name the project already has, the question whether to overwrite it,
// and, while that question is open, the stored document deleted by another
// user or the connection lost: Yes then overwrites nothing (a lost
// connection closes the dialog and its question first).
class NewDocumentOverwriteLive : public NewDocumentCategoryLive {
 protected:
  struct TOutcome {
    std::vector<std::string> Boxes;
    bool Stayed = false;  // the dialog still open after OK
  };
  // OK clicked with "notes" typed; `move` runs while the question is open.
  TOutcome OverwriteWhile(const std::function<bool()>& move) {
    TOutcome out;
    AnswerNextModal([&](QDialog& dialog) {
      auto* form = dynamic_cast<TNewDocumentForm*>(&dialog);
      if (!form) return int(QDialog::Rejected);
      QApplication::setActiveWindow(form);
      TypeInto(form->editFilename, QStringLiteral("notes"));
      TypeInto(form->editDescription, QStringLiteral("New notes"));
      TypeInto(form->cbCategory->lineEdit(), QStringLiteral("Drafts"));
      worldmoves::AnswerBoxWhile(*Window, out.Boxes, move, QMessageBox::Yes);
      QTest::mouseClick(form->btnOk, Qt::LeftButton);
      out.Stayed = form->isVisible();
      return int(QDialog::Rejected);
    });
    ClickNew();
    return out;
  }
  int32_t StoredNotes() {
    return editrestest::UploadResource(Admin, Project, "Old notes", "notes.txw",
                                       editrestest::Compressed(BlankTxwDocument().toStdString()));
  }
};

}  // namespace

TEST_F(NewDocumentOverwriteLive, TheStoredDocumentDeletedWhileAskedIsNotOverwritten) {
  ASSERT_NO_FATAL_FAILURE(OpenReports());
  const int32_t notes = StoredNotes();
  ASSERT_GT(notes, 0);
  ASSERT_TRUE(RunUntil([&] { return Stored("Old notes") != nullptr; }));
  const TOutcome out = OverwriteWhile(
      [&] { return worldmoves::ResourceDeletedElsewhere(Admin, *Window, Project, notes); });
  EXPECT_EQ(out.Boxes, (std::vector<std::string>{"Document 'notes.txw' already exists - overwrite?",
                                                 "'notes.txw' was deleted by another user"}));
  EXPECT_TRUE(out.Stayed) << "the dialog stays open: nothing was overwritten";
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(Stored("New notes"), nullptr) << "nothing was uploaded";
}

TEST_F(NewDocumentOverwriteLive, AConnectionLostWhileAskedClosesTheDialogAndOverwritesNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenReports());
  ASSERT_GT(StoredNotes(), 0);
  ASSERT_TRUE(RunUntil([&] { return Stored("Old notes") != nullptr; }));
  const TOutcome out = OverwriteWhile([&] { return worldmoves::LoseConnection(*Window); });
  EXPECT_EQ(out.Boxes, std::vector<std::string>{"Document 'notes.txw' already exists - overwrite?"});
  EXPECT_FALSE(out.Stayed) << "the session's end closed the dialog";
}
