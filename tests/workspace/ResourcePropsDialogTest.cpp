// The resource properties dialog offscreen, driven through its controls by
// real clicks and keys with scripted answers for its boxes and its file
// dialog, against the project server in this process over loopback. What
// the server keeps is read from its own rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "core/VersionedRecord.h"
#include "core/records/EnumFolders.h"
#include "platform/Paths.h"
#include "server/RecordBlobs.h"
#include "ui/adapters/FolderAccess.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/adapters/ProjectCategoryProxies.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/forms/FileDialogs.h"
#include "workspace/FResourceProps.h"
#include "workspace/ResourcePropsLive.h"
#include "workspace/ResourcePropsRules.h"

using namespace resourcelive;

namespace {

using TResourceFormAct = std::function<void(TResourcePropertiesForm&)>;

void TypeInto(QLineEdit* edit, const QString& text) {
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
}

void ClickOk(TResourcePropertiesForm& form) { QTest::mouseClick(form.btnOk, Qt::LeftButton); }

// The file name the dialog shows, in its label or its box.
QString ShownName(TResourcePropertiesForm& form) {
  return form.EditableFileName ? form.editFilename->text() : form.txtFileName->Caption();
}

class ResourcePropsDialog : public testing::Test {
 protected:
  static void SetUpTestSuite() { S = SetUpResourceServer("resource-props"); }
  static void TearDownTestSuite() { TearDownResourceServer(S); }
  void SetUp() override {
    if (!S.Ready()) GTEST_SKIP() << "no in-process server";
  }
  void TearDown() override {
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used";
    A.Disconnect();
    SetMainHub(nullptr);
  }

  bool LogOn(const std::string& user = "ann", const std::string& password = "annpw", int32_t project = 0) {
    return LogOnAsWindow(A, S, user, password, project ? project : S.Papers);
  }
  // Runs the dialog on the resource; `act` works it as the user would and
  // ends it (a click on OK that passes, or Cancel); true when it ended with OK.
  bool Run(TResourcePropertiesForm& form, int32_t project, TEnumResource& resource, const TResourceFormAct& act) {
    form.SetResource(project, resource);
    AnswerNextModal([&form, act](QDialog&) {
      act(form);
      // A form a check kept open is cancelled.
      return int(QDialog::Rejected);
    });
    return RunModal(&form) == QDialog::Accepted;
  }
  TEnumResource NewResource(const std::string& name, const std::string& description = "") const {
    TEnumResource r;
    r.FileName = name;
    r.Description = description;
    r.CategoryId = S.ReportsCategory;
    return r;
  }
  TEnumResource Stored(int32_t project, int32_t id) const {
    TEnumResource r;
    EXPECT_TRUE(S.Row(project, id, r));
    return r;
  }

  static inline TResourceServer S;
  TLiveClient A;
};

}  // namespace

TEST_F(ResourcePropsDialog, CaptionFollowsTheFlags) {
  ASSERT_TRUE(LogOn());
  struct TCase {
    uint8_t Flags;
    const char* Caption;
  };
  const TCase cases[] = {{0x00, "Resource Properties"},        {0x10, "Template Properties"},
                         {0x01, "QuickShare File Properties"}, {0x04, "QuickShare File Properties"},
                         {0x14, "Template Properties"},        {0x40, "Resource Properties"}};
  for (const TCase& c : cases) {
    TResourcePropertiesForm form(A.Api);
    TEnumResource r = NewResource("a.txt", "a");
    r.Flags = c.Flags;
    form.SetResource(S.Papers, r);
    EXPECT_EQ(form.windowTitle().toStdString(), c.Caption) << int(c.Flags);
  }
}

// The characters a file name cannot hold leave the name shown, the name
// returned and the caller's own record.
TEST_F(ResourcePropsDialog, RefusedCharactersLeaveTheName) {
  ASSERT_TRUE(LogOn());
  THeldResources held(A.Api, S.Papers);
  ASSERT_TRUE(held.Holds(S.NotesId));
  struct TCase {
    const char* Given;
    const char* Shown;
    const char* Returned;
  };
  const TCase cases[] = {{"a:b[1]", "ab1", "ab1.htm"},
                         {"a:b[1].pdf", "ab1.pdf", "ab1.pdf"},
                         {"x\"*?<>|\\/y.txt", "xy.txt", "xy.txt"},
                         {"two\r\nlines.txt", "twolines.txt", "twolines.txt"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Given);
    TResourcePropertiesForm form(A.Api);
    TEnumResource caller = NewResource(c.Given, "A description");
    QString shown;
    ASSERT_TRUE(Run(form, S.Papers, caller, [&](TResourcePropertiesForm& f) {
      shown = ShownName(f);
      ClickOk(f);
    }));
    EXPECT_EQ(shown.toStdString(), c.Shown);
    EXPECT_EQ(AddedFileName(caller), c.Shown) << "the caller's record is cleaned too";
    EXPECT_EQ(AddedFileName(form.Resource()), c.Returned);
    EXPECT_EQ(StoredFileName(form.Resource()), c.Returned) << "a new upload goes by the same name";
  }
}

// A name typed without an extension takes the one it came with, else ".htm";
// a changed extension brings that type's name and icon.
TEST_F(ResourcePropsDialog, AnExtensionLeftOutIsPutBack) {
  ASSERT_TRUE(LogOn());
  THeldResources held(A.Api, S.Papers);
  ASSERT_TRUE(held.Holds(S.NotesId));
  struct TCase {
    const char* Given;
    const char* Typed;
    const char* Returned;
    bool NewLooks;
  };
  const TCase cases[] = {{"report.doc", "report", "report.doc", false},
                         {"report", "report", "report.htm", true},
                         {"report.doc", "summary.pdf", "summary.pdf", true},
                         {"report.doc", "report.doc", "report.doc", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Given) + " -> " + c.Typed);
    TResourcePropertiesForm form(A.Api);
    form.EditableFileName = true;
    TEnumResource r = NewResource(c.Given, "Quarterly report");
    r.TypeText = "as given";
    ASSERT_TRUE(Run(form, S.Papers, r, [&](TResourcePropertiesForm& f) {
      TypeInto(f.editFilename, c.Typed);
      ClickOk(f);
    }));
    const TEnumResource& out = form.Resource();
    EXPECT_EQ(AddedFileName(out), c.Returned);
    if (c.NewLooks) {
      EXPECT_NE(out.TypeText, "as given");
      EXPECT_FALSE(out.TypeText.empty());
      EXPECT_LE(out.TypeText.size(), kResourceTypeNameMax);
      const QImage icon = QImage::fromData(QByteArray::fromStdString(ResourceIconBytes(out)), "PNG");
      EXPECT_FALSE(icon.isNull()) << "the icon is PNG bytes";
    } else {
      EXPECT_EQ(out.TypeText, "as given");
      EXPECT_TRUE(ResourceIconBytes(out).empty());
    }
  }
}

// A stored ".htm" renamed ".txw" takes the document icon; the update the
// caller sends carries the name as added and the icon to the server.
TEST_F(ResourcePropsDialog, AStoredPageRenamedToADocumentTakesTheDocumentIcon) {
  ASSERT_TRUE(LogOn());
  THeldResources held(A.Api, S.Papers);
  ASSERT_TRUE(held.Holds(S.PageId));
  TEnumResource stored = *held.List()->FindById(S.PageId, 0);
  ASSERT_EQ(AddedFileName(stored), "page.htm");
  ASSERT_NE(StoredFileName(stored), "page.htm") << "the server names its own file";
  TResourcePropertiesForm form(A.Api);
  form.EditableFileName = true;
  ASSERT_TRUE(Run(form, S.Papers, stored, [&](TResourcePropertiesForm& f) {
    EXPECT_TRUE(f.btnOpen->isHidden()) << "a stored resource keeps its file";
    EXPECT_FALSE(f.cbProjects->isEnabled());
    EXPECT_TRUE(f.editPassword->isHidden());
    EXPECT_EQ(f.editFilename->text(), "page.htm");
    TypeInto(f.editFilename, "page.txw");
    ClickOk(f);
  }));
  const TEnumResource& out = form.Resource();
  EXPECT_EQ(AddedFileName(out), "page.txw");
  EXPECT_EQ(StoredFileName(out), StoredFileName(stored)) << "the stored name is the server's";
  EXPECT_EQ(ResourceIconBytes(out), DocumentIconPng());
  const QImage icon = QImage::fromData(QByteArray::fromStdString(DocumentIconPng()), "PNG");
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.size(), QSize(16, 16));

  A.Api.ResourceUpdate(S.Papers, RecordText(out), form.CategoryText());
  ASSERT_TRUE(A.Sync());
  const TEnumResource row = Stored(S.Papers, S.PageId);
  EXPECT_EQ(AddedFileName(row), "page.txw");
  EXPECT_EQ(StoredFileName(row), StoredFileName(stored));
  EXPECT_EQ(ResourceIconBytes(row), DocumentIconPng());
}

TEST_F(ResourcePropsDialog, AQuickShareFileStaysInItsSlot) {
  ASSERT_TRUE(LogOn());
  const TEnumFolder* community = nullptr;
  for (int i = 0; i < A.Api.Folders.Count(); ++i)
    if (A.Api.Folders.GetItem(i)->Kind == fkCommunity) community = A.Api.Folders.GetItem(i);
  ASSERT_NE(community, nullptr) << "the first run made the community folder";
  TResourcePropertiesForm form(A.Api);
  TEnumResource r = NewResource("shared.txt", "Shared");
  r.Flags = 0x01;
  r.CategoryId = 3;  // the slot
  ASSERT_TRUE(Run(form, community->Id, r, [&](TResourcePropertiesForm& f) {
    EXPECT_FALSE(f.cbProjects->isEnabled());
    EXPECT_TRUE(f.cbCategory->isHidden());
    EXPECT_TRUE(f.lblCategory->isHidden());
    EXPECT_FALSE(f.editDescription->isEnabled());
    EXPECT_TRUE(f.btnOpen->isHidden());
    ClickOk(f);
  }));
  EXPECT_EQ(form.Resource().CategoryId, 3) << "the slot number stays";
  EXPECT_EQ(form.DestProjectId(), community->Id);

  // Only the community folder and projects are ever selectable.
  int selectable = 0;
  bool communitySelectable = false, projectSelectable = false;
  for (int i = 0; i < A.Api.Folders.Count(); ++i) {
    const TEnumFolder& node = *A.Api.Folders.GetItem(i);
    int32_t state = fsSelectable;
    form.ProjectFilter(node, state);
    if (state != fsSelectable) continue;
    ++selectable;
    EXPECT_TRUE(node.Kind == fkCommunity || node.Kind == fkProject || node.Kind == fkScrapbook) << node.Name;
    communitySelectable |= node.Kind == fkCommunity;
    projectSelectable |= node.Id == S.Papers;
    EXPECT_NE(node.Id, S.Archive) << "no add right there";
  }
  EXPECT_TRUE(communitySelectable);
  EXPECT_TRUE(projectSelectable);

  // A file of no slot: the community folder is not offered.
  TResourcePropertiesForm plain(A.Api);
  TEnumResource p = NewResource("plain.txt", "Plain");
  plain.SetResource(S.Papers, p);
  int32_t state = fsSelectable;
  plain.ProjectFilter(*community, state);
  EXPECT_EQ(state, fsCarrier);
}

// A file chosen after a description was typed keeps the description; one
// chosen without it names the resource.
TEST_F(ResourcePropsDialog, AChosenFileKeepsATypedDescription) {
  ASSERT_TRUE(LogOn());
  THeldResources held(A.Api, S.Papers);
  ASSERT_TRUE(held.Holds(S.NotesId));
  const std::string folder = testsupport::NewTempFolder("resource-props-files");
  const std::string file = JoinPath(folder, "measurements.csv");
  {
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1,2,3\n");
  }
  for (bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed" : "not typed");
    TResourcePropertiesForm form(A.Api);
    form.ShowArchiveChoice(true);
    TEnumResource r = NewResource("untitled", "");
    QString description, shown;
    ASSERT_TRUE(Run(form, S.Papers, r, [&](TResourcePropertiesForm& f) {
      EXPECT_EQ(f.editDescription->text(), kResourceDescriptionPrompt);
      EXPECT_TRUE(f.chkbArchive->isVisible());
      if (typed) TypeInto(f.editDescription, "Lab measurements");
      AnswerNextFileDialog(file);
      QTest::mouseClick(f.btnOpen, Qt::LeftButton);
      description = f.editDescription->text();
      shown = ShownName(f);
      EXPECT_TRUE(f.chkbArchive->isHidden()) << "a chosen file is no web archive";
      ClickOk(f);
    }));
    EXPECT_EQ(description.toStdString(), typed ? "Lab measurements" : "measurements.csv");
    EXPECT_EQ(shown.toStdString(), "measurements.csv");
    EXPECT_EQ(form.SourceFile, file);
    EXPECT_FALSE(form.IsArchiveChosen());
    EXPECT_EQ(AddedFileName(form.Resource()), "measurements.csv");
  }
}

// Without the add right on the project given, error 6000 on show, and the
// open project is offered instead.
TEST_F(ResourcePropsDialog, MissingAddRightIsToldOnShow) {
  ASSERT_TRUE(LogOn());
  bookmarklive::TErrorCatcher errors;
  TResourcePropertiesForm form(A.Api);
  TEnumResource r = NewResource("x.txt", "X");
  int32_t chosen = 0;
  ASSERT_TRUE(Run(form, S.Archive, r, [&](TResourcePropertiesForm& f) {
    Pump([&] { return !errors.Reported.empty(); });
    chosen = f.DestProjectId();
    TypeInto(f.cbCategory->lineEdit(), "Reports");
    ClickOk(f);
  }));
  ASSERT_EQ(errors.Reported.size(), 1u);
  EXPECT_EQ(errors.Reported[0].Code, kResourceAddAtOpenMissing);
  EXPECT_EQ(errors.Reported[0].Text,
            "Resource [add] privilege required for project 'Archive'\r\n\r\nIf required, contact your Administrator "
            "with above details.");
  EXPECT_EQ(chosen, S.Papers);
  EXPECT_EQ(form.DestProjectId(), S.Papers);
}

// A new file under a name the project holds: Cancel stays, Continue adds a
// copy, Overwrite returns the stored record with the new values.
TEST_F(ResourcePropsDialog, ANameTakenAsksContinueOrOverwrite) {
  ASSERT_TRUE(LogOn());
  THeldResources held(A.Api, S.Papers);
  ASSERT_TRUE(held.Holds(S.NotesId));
  const std::string expected =
      "Resource with filename 'NOTES.txt' already exists\r\n\r\nSelect [Continue] to add a new copy to the "
      "project\r\nSelect [Overwrite] to replace the existing resource";
  struct TCase {
    const char* Button;
    bool Closes;
    int32_t Id;
  };
  const TCase cases[] = {{"Cancel", false, 0}, {"Continue", true, 0}, {"Overwrite", true, S.NotesId}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Button);
    std::vector<std::string> texts;
    TResourcePropertiesForm form(A.Api);
    TEnumResource r = NewResource("NOTES.txt", "");
    bool stayed = false;
    const bool ok = Run(form, S.Papers, r, [&](TResourcePropertiesForm& f) {
      TypeInto(f.editDescription, "Second notes");
      TypeInto(f.cbCategory->lineEdit(), "Drafts");
      AnswerBoxWith(texts, c.Button);
      ClickOk(f);
      stayed = f.isVisible();
    });
    EXPECT_EQ(ok, c.Closes);
    EXPECT_EQ(stayed, !c.Closes);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], expected);
    if (!c.Closes) continue;
    EXPECT_EQ(form.Resource().Id, c.Id);
    EXPECT_EQ(form.Resource().Description, "Second notes");
    EXPECT_EQ(form.Resource().CategoryId, -1) << "a new category goes by its name";
    EXPECT_EQ(form.CategoryText(), "Drafts");
  }
}

// OK's checks in their order, each keeping the dialog open with its text.
TEST_F(ResourcePropsDialog, ChecksKeepTheDialogOpenInTheirOrder) {
  ASSERT_TRUE(LogOn());
  THeldResources held(A.Api, S.Papers);
  ASSERT_TRUE(held.Holds(S.NotesId));
  int32_t community = 0;
  for (int i = 0; i < A.Api.Folders.Count(); ++i)
    if (A.Api.Folders.GetItem(i)->Kind == fkCommunity) community = A.Api.Folders.GetItem(i)->Id;
  ASSERT_NE(community, 0);
  struct TCase {
    const char* Name;
    int32_t Project;
    const char* FileName;
    const char* Description;
    const char* Category;
    const char* Text;
  };
  const TCase cases[] = {
      // The community folder takes QuickShare files only.
      {"no project", community, "a.txt", "A", "Reports", "Select a destination project"},
      {"bad name", S.Papers, "a|b.txt", "A", "Reports",
       "Resource filename cannot include the following characters: / \\ | < > * ? \" :"},
      {"no description", S.Papers, "a.txt", "   ", "Reports", "Enter a description"},
      {"prompt", S.Papers, "a.txt", kResourceDescriptionPrompt, "Reports", "Enter a description"},
      {"no category", S.Papers, "a.txt", "A", " ", "Choose an existing category, or type a new category name"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> texts;
    TResourcePropertiesForm form(A.Api);
    form.EditableFileName = true;
    TEnumResource r = NewResource("a.txt", "A");
    bool stayed = false;
    Run(form, c.Project, r, [&](TResourcePropertiesForm& f) {
      TypeInto(f.editFilename, c.FileName);
      TypeInto(f.editDescription, c.Description);
      TypeInto(f.cbCategory->lineEdit(), c.Category);
      bookmarklive::AnswerBox(texts, QMessageBox::Ok);
      ClickOk(f);
      stayed = f.isVisible();
    });
    EXPECT_TRUE(stayed);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], c.Text);
  }
}

// A new resource's category box shows its prompt whole: OK with the prompt
// untouched asks for a category (no category of the prompt's name is
// made), and the prompt gives way once the box has the focus.
TEST_F(ResourcePropsDialog, TheCategoryPromptIsNoCategory) {
  ASSERT_TRUE(LogOn());
  TResourcePropertiesForm form(A.Api);
  TEnumResource r = NewResource("b.txt", "B");
  r.CategoryId = -1;
  std::vector<std::string> texts;
  bool stayed = false;
  std::string shown, focused;
  Run(form, S.Papers, r, [&](TResourcePropertiesForm& f) {
    shown = f.cbCategory->currentText().toStdString();
    bookmarklive::AnswerBox(texts, QMessageBox::Ok);
    ClickOk(f);
    stayed = f.isVisible();
    // The check handed the box the focus.
    f.activateWindow();
    Pump([&] { return f.cbCategory->lineEdit()->hasFocus(); });
    focused = f.cbCategory->currentText().toStdString();
  });
  EXPECT_EQ(shown, kCategoryPrompt);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Choose an existing category, or type a new category name");
  EXPECT_EQ(focused, "");
}

// Another author's resource in an author-locked project: its description
// and file cannot be changed.
TEST_F(ResourcePropsDialog, AuthorLockKeepsAnotherAuthorsDescription) {
  ASSERT_TRUE(LogOn("ann", "annpw", S.Locked));
  THeldResources held(A.Api, S.Locked);
  ASSERT_TRUE(held.Holds(S.PlanId));
  TEnumResource stored = *held.List()->FindById(S.PlanId, 0);
  TResourcePropertiesForm form(A.Api);
  form.SetResource(S.Locked, stored);
  EXPECT_FALSE(form.editDescription->isEnabled());
  EXPECT_EQ(form.editDescription->text(), "The plan");

  // The same resource in the same project, asked by its author: open.
  A.Disconnect();
  SetMainHub(nullptr);
  TLiveClient admin;
  ASSERT_TRUE(LogOnAsWindow(admin, S, "admin", "secret", S.Locked));
  TResourcePropertiesForm own(admin.Api);
  own.SetResource(S.Locked, stored);
  EXPECT_TRUE(own.editDescription->isEnabled());
  admin.Disconnect();
}

// The four fields the dialog and the panes read travel through the server
// as an upload sends them, and another client reads them back.
TEST_F(ResourcePropsDialog, TheResourceFieldsTravelThroughTheServer) {
  ASSERT_TRUE(LogOn());
  TEnumResource sent = NewResource("ignored.bin", "Four fields");
  SetAddedFileName(sent, "spectrum.png");
  SetResourceIconBytes(sent, DocumentIconPng());
  SetResourceSourceUrl(sent, "http://127.0.0.1/spectrum");
  SetResourceThumbnail(sent, std::string("\xFF\xD8\xFF\x00thumb", 9));
  const std::string bytes = "not really a picture";
  sent.Size = static_cast<int32_t>(bytes.size());
  A.Api.ResourcePut(0x5EED, S.Papers, RecordText(sent), {}, 0);
  A.Api.AsyncData(0x5EED, bytes);
  A.Api.AsyncData(0x5EED, "");
  ASSERT_TRUE(A.Sync());
  A.Disconnect();
  SetMainHub(nullptr);

  TLiveClient other;
  ASSERT_TRUE(LogOnAsWindow(other, S, "admin", "secret", S.Papers));
  TEnumResources2* list = nullptr;
  other.Api.Resources.Acquire(S.Papers, list);
  const TEnumResource* read = nullptr;
  ASSERT_TRUE(Pump([&] {
    read = list->FindByFileName("spectrum.png");
    return read != nullptr;
  })) << "found by the name it was added under";
  EXPECT_EQ(read->Description, "Four fields");
  EXPECT_EQ(AddedFileName(*read), "spectrum.png");
  EXPECT_NE(StoredFileName(*read), "spectrum.png");
  EXPECT_EQ(ResourceIconBytes(*read), DocumentIconPng());
  EXPECT_EQ(ResourceSourceUrl(*read), "http://127.0.0.1/spectrum");
  EXPECT_EQ(ResourceThumbnail(*read), std::string("\xFF\xD8\xFF\x00thumb", 9));
  other.Api.Resources.Release(list);
  other.Disconnect();
}

// The dialog as it shows a new file: its fields top to bottom, captured into
// the test artefacts.
TEST_F(ResourcePropsDialog, TheFieldsShowTopToBottom) {
  ASSERT_TRUE(LogOn());
  THeldResources held(A.Api, S.Papers);
  ASSERT_TRUE(held.Holds(S.NotesId));
  TResourcePropertiesForm form(A.Api);
  TEnumResource r = NewResource("report.pdf", "Quarterly report");
  QImage shot;
  std::vector<int> rows;
  ASSERT_FALSE(Run(form, S.Papers, r, [&](TResourcePropertiesForm& f) {
    QApplication::processEvents();
    for (QWidget* field : std::initializer_list<QWidget*>{f.editDescription, f.cbProjects, f.cbCategory, f.txtFileName,
                                                          f.editPassword, f.btnOk})
      rows.push_back(field->mapTo(&f, QPoint(0, 0)).y());
    shot = f.grab().toImage();
    QTest::mouseClick(f.btnCancel, Qt::LeftButton);
  }));
  ASSERT_EQ(rows.size(), 6u);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1], rows[i]) << "field " << i;
  ASSERT_FALSE(shot.isNull());
  QDir().mkpath(CV_TEST_ARTEFACTS_DIR);
  EXPECT_TRUE(shot.save(QString(CV_TEST_ARTEFACTS_DIR) + "/resource-properties.png"));
  // The description's text is drawn: dark pixels in its row.
  const QRect box(form.editDescription->mapTo(&form, QPoint(0, 0)), form.editDescription->size());
  int dark = 0;
  for (int y = box.top(); y < box.bottom(); ++y)
    for (int x = box.left(); x < box.right(); ++x)
      if (qGray(shot.pixel(x * shot.width() / form.width(), y * shot.height() / form.height())) < 96) ++dark;
  EXPECT_GT(dark, 20);
}
