// The project properties dialog offscreen on a client without a connection:
// its folder tree and permission lists filled by hand, the project's record
// brought as the server's answer on the hub. Keys and clicks go to the real
// controls; boxes are answered by script.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "rpc/BrowserClient.h"
#include "server/RecordBlobs.h"
#include "ui/forms/FBase.h"
#include "workspace/FProjectProps.h"

namespace propsrules {

// The ids are made up and need only differ within their kind. kMe is the user the client runs as,
// kOther stands for somebody else.
constexpr int32_t kMe = 12, kOther = 13;
constexpr int32_t kWork = 1, kBriefcaseNode = 2, kBriefcaseItem = 30;
constexpr int32_t kBeam = 40, kOptics = 41, kScrapbook = 42, kCopy = 43, kLater = 44;

// The fixture plays the server's part by hand. It fills the client's folder tree, lets the dialog
// ask for a project and then fires the answer on the hub, so a test decides when a record arrives
// and what is in it. Open gives a filled dialog, Run shows it modally and works it through a
// script, and ExpectBox queues the answer to a message box. Each test gets a fresh hub and client.
class ProjectPropsRules : public testing::Test {
 protected:
  ProjectPropsRules() {
    SetMainHub(&Hub);
    Client.User.Id = kMe;
    // Above 27, so the start page field is shown unless a test sets another value.
    Client.ServerInfo.Build = 29;
    // Parents are added before their children. Optics lies beside Beam to give a name clash, and
    // Copy lies two levels below the briefcase node, under Home server.
    Node(kWork, 0, fkTop0, "Work");
    Node(kBeam, kWork, fkProject, "Beam");
    Node(kOptics, kWork, fkProject, "Optics");
    Node(kScrapbook, kWork, fkScrapbook, "Scrapbook");
    Node(kBriefcaseNode, 0, fkBriefcase, "Briefcase");
    Node(kBriefcaseItem, kBriefcaseNode, fkFolder, "Home server");
    Node(kCopy, kBriefcaseItem, fkProject, "Copy");
    Node(kLater, kWork, fkProject, "Later");
  }
  ~ProjectPropsRules() override {
    // The body of the destructor runs before the members go, so the main hub is cleared while Hub
    // still exists.
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used";
    SetMainHub(nullptr);
  }

  void Node(int32_t id, int32_t parent, uint8_t kind, const std::string& name) {
    auto node = std::make_unique<TEnumFolder>();
    node->Id = id;
    node->ParentId = parent;
    node->Kind = kind;
    node->Name = name;
    Client.Folders.Merge(std::move(node));
  }
  // A project record as the server sends it.
  static TEnumProject* Record(int32_t id, uint8_t kind, int32_t owner, uint8_t flags = 0) {
    // The caller owns the record. ParentId is kWork for every id, even kCopy, so a test on the
    // briefcase copy rests on the folder tree and not on this field.
    auto* p = new TEnumProject;
    p->Id = id;
    p->Kind = kind;
    p->ParentId = kWork;
    p->Name = kind == fkScrapbook ? "Scrapbook" : "Beam";
    p->Description = "Lasers for cutting";
    p->Keywords = "laser, optics";
    p->FolioRef = "F-1";
    p->BillingRef = "B-1";
    p->HomePage = "http://127.0.0.1/beam";
    p->OwnerId = owner;
    p->AuthorId = owner;
    p->Flags = flags;
    // Any GUID but zero will do: the dialog treats a record with a zero GUID as not yet arrived.
    p->ProjectGuid.D1 = 0x1234;
    return p;
  }
  // The server's answer to the client's fetch of the project.
  void Answer(const TEnumProject& record) {
    // The client holds an entry only after a dialog has asked for the project, so SetProject must
    // come before Answer.
    TEnumProject* held = Client.Projects.FindProject(record.Id);
    ASSERT_NE(held, nullptr);
    // The answer is addressed by the handle of the held entry and carries the record as text, so
    // later changes to the caller's record need another Answer.
    Hub.Fire(chProjects | 0x100, Client.Projects.HandleOf(held), RecordText(record));
  }
  std::unique_ptr<TProjectPropertiesForm> Open(const TEnumProject& record) {
    auto form = std::make_unique<TProjectPropertiesForm>(Client, Hub);
    form->SetProject(record.Id);
    Answer(record);
    return form;
  }
  // Runs the dialog; `act` works it while it shows and says how it ended.
  static int Run(TProjectPropertiesForm& form, std::function<int(TProjectPropertiesForm&)> act) {
    // The script is queued first, since RunModal blocks until the dialog ends. The form is
    // captured by reference and must outlive the run.
    AnswerNextModal([&form, act](QDialog&) { return act(form); });
    return RunModal(&form);
  }
  // The next box's text, answered with OK.
  static void ExpectBox(std::vector<std::string>& texts) {
    // Call this before the action that raises the box. The vector is kept by reference, and an
    // answer nobody uses is reported by the destructor.
    AnswerNextModal([&texts](QDialog& box) {
      texts.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return int(QMessageBox::Ok);
    });
  }
  static void Retype(QLineEdit* edit, const std::string& text) {
    edit->setFocus();
    edit->selectAll();
    // Delete clears the selection first, so an empty text leaves the field empty and still counts
    // as typing.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  static void ClickOk(TProjectPropertiesForm& form) { QTest::mouseClick(form.btnOk, Qt::LeftButton); }

  // Declared before Client, so it is destroyed after it.
  THooks Hub{MainHubFirst, MainHubLast};
  TBrowserClient Client;
};

TEST_F(ProjectPropsRules, FieldsTakeNoMoreThanTheirLimits) {
  std::unique_ptr<TEnumProject> record(Record(kBeam, fkProject, kMe));
  auto form = Open(*record);
  struct Case {
    QWidget* Field;
    int Limit;
  };
  // The two combo boxes are tested through their line edits, which take the keys.
  const Case cases[] = {{form->editProjectName, 25}, {form->editDescription, 64}, {form->memoKeywords, 255},
                        {form->cbFolioRef->lineEdit(), 20}, {form->cbBillingRef->lineEdit(), 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Field->objectName().toStdString());
    // The keywords field is a QPlainTextEdit, so the cast gives null for it and the other branch
    // clears it. That class has no maximum length of its own, so its 255 must be kept by the
    // dialog.
    if (auto* edit = qobject_cast<QLineEdit*>(c.Field)) {
      edit->setFocus();
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
    } else {
      form->memoKeywords->selectAll();
      QTest::keyClick(form->memoKeywords, Qt::Key_Delete);
    }
    // 300 keys exceed the largest limit, 255, so every field is overfilled. A field with limit 25
    // must end with exactly 25 characters.
    QTest::keyClicks(c.Field, QString(300, QLatin1Char('k')));
    const QString text = qobject_cast<QLineEdit*>(c.Field) ? qobject_cast<QLineEdit*>(c.Field)->text()
                                                           : form->memoKeywords->toPlainText();
    EXPECT_EQ(text.size(), c.Limit);
  }
}

TEST_F(ProjectPropsRules, TheStartPageShowsOnlyAboveProtocol27) {
  for (const auto& [protocol, shown] : {std::pair{27, false}, std::pair{28, true}}) {
    // The protocol is set before the dialog is built. No project is set in this test, so the build
    // number alone has to decide.
    Client.ServerInfo.Build = static_cast<uint16_t>(protocol);
    TProjectPropertiesForm form(Client, Hub);
    // The dialog is never shown here, so isVisible would be false for both values; isVisibleTo
    // asks whether the field would show along with the form.
    EXPECT_EQ(form.editHomePage->isVisibleTo(&form), shown) << protocol;
    EXPECT_EQ(form.btnGoToHomePage->isVisibleTo(&form), shown) << protocol;
  }
}

TEST_F(ProjectPropsRules, AProjectNotCachedYetShowsNothingEditableUntilItsRecordArrives) {
  TProjectPropertiesForm form(Client, Hub);
  // No Answer follows yet, so the dialog knows the project's id but has no record for it.
  form.SetProject(kLater);
  const std::vector<QWidget*> inputs{form.editProjectName,  form.editDescription, form.memoKeywords,
                                     form.cbFolioRef,       form.cbBillingRef,    form.editHomePage,
                                     form.chkAuthorLock,    form.chkLoadProjectDocument, form.btnOk};
  for (QWidget* w : inputs) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // A record without its GUID has not come from the server either.
  std::unique_ptr<TEnumProject> record(Record(kLater, fkProject, kMe));
  record->ProjectGuid = TGuid{};
  // An answer has now come, but with a zero GUID, and OK must stay disabled.
  Answer(*record);
  EXPECT_FALSE(form.btnOk->isEnabled());
  record->ProjectGuid.D1 = 7;
  // The same record with a GUID enables every input and fills the fields.
  Answer(*record);
  for (QWidget* w : inputs) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_EQ(form.editProjectName->text(), "Beam");
  EXPECT_EQ(form.editDescription->text(), "Lasers for cutting");
}

TEST_F(ProjectPropsRules, LockKindAndBriefcaseDecideWhatMayBeChanged) {
  struct Case {
    const char* What;
    int32_t Id;
    uint8_t Kind;
    int32_t Author;
    uint8_t Flags;
    bool TitleEditable, DescriptionEditable, ShowDocumentEnabled, StartPageEditable, LockShown, ReferencesEnabled;
  };
  // Author fills both the owner and the author of the record. A lock matters only on another's
  // project: there it closes title, description, start page and the document check box, but leaves
  // the references open. The briefcase copy has the same record as "own project" apart from its
  // id.
  const Case cases[] = {
      {"own project", kBeam, fkProject, kMe, 0, true, true, true, true, true, true},
      {"own locked project", kBeam, fkProject, kMe, pfAuthorLock, true, true, true, true, true, true},
      {"another's project", kBeam, fkProject, kOther, 0, true, true, true, true, true, true},
      {"another's locked project", kBeam, fkProject, kOther, pfAuthorLock, false, false, false, false, true, true},
      {"a scrapbook", kScrapbook, fkScrapbook, kMe, 0, false, true, true, true, false, true},
      {"a briefcase copy", kCopy, fkProject, kMe, 0, false, false, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::unique_ptr<TEnumProject> record(Record(c.Id, c.Kind, c.Author, c.Flags));
    auto form = Open(*record);
    EXPECT_EQ(!form->editProjectName->isReadOnly(), c.TitleEditable);
    EXPECT_EQ(!form->editDescription->isReadOnly(), c.DescriptionEditable);
    EXPECT_EQ(form->chkLoadProjectDocument->isEnabled(), c.ShowDocumentEnabled);
    EXPECT_EQ(!form->editHomePage->isReadOnly(), c.StartPageEditable);
    EXPECT_EQ(form->chkAuthorLock->isVisibleTo(form.get()), c.LockShown);
    EXPECT_EQ(form->cbFolioRef->isEnabled(), c.ReferencesEnabled);
    EXPECT_EQ(form->cbBillingRef->isEnabled(), c.ReferencesEnabled);
    EXPECT_FALSE(form->btnImportAuth->isVisibleTo(form.get()));
    // Read-only fields take the dialog's background.
    const QColor base = form->editProjectName->palette().color(QPalette::Base);
    // The comparison works both ways: the title has the window colour exactly when it can't be
    // edited.
    EXPECT_EQ(base == form->palette().color(QPalette::Window), !c.TitleEditable);
  }
}

TEST_F(ProjectPropsRules, OnlyTheAuthorChangesTheLock) {
  for (const auto& [author, authorSticks] : {std::pair{kMe, true}, std::pair{kOther, false}}) {
    SCOPED_TRACE(author);
    // A plain copy, because a structured binding can't be captured by a lambda in C++17.
    const bool sticks = authorSticks;
    std::unique_ptr<TEnumProject> record(Record(kBeam, fkProject, author));
    auto form = Open(*record);
    std::vector<std::string> boxes;
    const int result = Run(*form, [&](TProjectPropertiesForm& f) {
      // Only the click of somebody who is not the author raises a box, so an answer is queued for
      // that case alone.
      if (!sticks) ExpectBox(boxes);
      // A check box reacts only to clicks on its indicator or label, so the click goes near the
      // left edge at half height.
      QTest::mouseClick(f.chkAuthorLock, Qt::LeftButton, {}, QPoint(6, f.chkAuthorLock->height() / 2));
      return int(QDialog::Rejected);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // For the author the tick stays; for another user it is taken back once the box is closed.
    EXPECT_EQ(form->chkAuthorLock->isChecked(), sticks);
    EXPECT_EQ(boxes, sticks ? std::vector<std::string>{}
                            : std::vector<std::string>{"This setting can only be changed by the original project author"});
  }
}

TEST_F(ProjectPropsRules, OkChecksFiveThingsInOrderAndFocusesTheFieldConcerned) {
  struct Case {
    const char* What;
    int32_t Id;
    uint8_t Kind;
    std::string Title, Description, StartPage;
    std::string Box;  // empty: accepted
    const char* Focus;
  };
  // An empty Title leaves the title alone and "::" leaves the start page alone, while the
  // description is always retyped. The first three cases also have an empty description, yet the
  // box is about the title, which proves the order. "beam" passes although only its case differs
  // from Beam, because a project does not clash with itself.
  const Case cases[] = {
      {"blank title", kBeam, fkProject, "   ", "", "::", "Enter a project name", "editProjectName"},
      {"a slash", kBeam, fkProject, "Beam/2", "", "::", "Project title cannot include the following characters: / \\ | < > * ? \" :",
       "editProjectName"},
      {"a sibling's name in other letters", kBeam, fkProject, "OPTICS", "", "::",
       "A project titled 'OPTICS' already exists under the parent folder 'Work'", "editProjectName"},
      {"no description", kBeam, fkProject, "Beam", "  ", "::", "Enter a description", "editDescription"},
      {"a start page that does not parse", kBeam, fkProject, "Beam", "Lasers", "bogus://x",
       "Home page URL is not in the standard URL format", "editHomePage"},
      {"a scrapbook without a description", kScrapbook, fkScrapbook, "", "  ", "", "", nullptr},
      {"its own name", kBeam, fkProject, "beam", "Lasers", "www.x.org/a", "", nullptr},
      {"an address for a start page", kBeam, fkProject, "Beam", "Lasers", "10.0.0.1", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::unique_ptr<TEnumProject> record(Record(c.Id, c.Kind, kMe));
    auto form = Open(*record);
    std::vector<std::string> boxes;
    QWidget* focused = nullptr;
    const int result = Run(*form, [&](TProjectPropertiesForm& f) {
      if (!c.Title.empty()) Retype(f.editProjectName, c.Title);
      Retype(f.editDescription, c.Description);
      if (c.StartPage != "::") Retype(f.editHomePage, c.StartPage);
      if (!c.Box.empty()) ExpectBox(boxes);
      ClickOk(f);
      // The focus is read inside the script, while the dialog is still open and the refused field
      // has it.
      focused = f.focusWidget();
      // An accepted OK hides the dialog. If it is still visible OK was refused, and Rejected ends
      // the run.
      return f.isVisible() ? int(QDialog::Rejected) : f.result();
    });
    if (c.Box.empty()) {
      EXPECT_EQ(result, QDialog::Accepted);
      EXPECT_TRUE(boxes.empty());
    } else {
      EXPECT_EQ(result, QDialog::Rejected);
      EXPECT_EQ(boxes, std::vector<std::string>{c.Box});
      ASSERT_NE(focused, nullptr);
      EXPECT_EQ(focused->objectName().toStdString(), c.Focus);
    }
  }
}

// A project stored without a description shows the prompt: OK without
// touching it (the box entered or not) asks for nothing and stores none;
// typing one and deleting it again is asked about.
TEST_F(ProjectPropsRules, AnUntouchedEmptyDescriptionIsNotAskedFor) {
  // None leaves the field alone, Entered only clicks into it, and TypedAndDeleted ends with the
  // same empty field but after an edit.
  enum class TMove { None, Entered, TypedAndDeleted };
  for (const TMove move : {TMove::None, TMove::Entered, TMove::TypedAndDeleted}) {
    SCOPED_TRACE(int(move));
    std::unique_ptr<TEnumProject> record(Record(kBeam, fkProject, kMe));
    record->Description.clear();
    auto form = Open(*record);
    std::vector<std::string> boxes;
    const int result = Run(*form, [&](TProjectPropertiesForm& f) {
      if (move != TMove::None) QTest::mouseClick(f.editDescription, Qt::LeftButton);
      if (move == TMove::TypedAndDeleted) {
        Retype(f.editDescription, "x");
        QTest::keyClick(f.editDescription, Qt::Key_Backspace);
      }
      // An answer is queued for every move, so that an unexpected box can't block the run and its
      // text shows up in the failure.
      ExpectBox(boxes);
      ClickOk(f);
      return f.isVisible() ? int(QDialog::Rejected) : f.result();
    });
    if (move == TMove::TypedAndDeleted) {
      EXPECT_EQ(result, QDialog::Rejected);
      EXPECT_EQ(boxes, std::vector<std::string>{"Enter a description"});
    } else {
      EXPECT_EQ(result, QDialog::Accepted);
      // boxes[0] is evaluated only if the check fails, and then there is an entry.
      EXPECT_TRUE(boxes.empty()) << boxes[0];
      // No box came, so the queued answer is still there. Taking it out here also keeps the
      // destructor's check at 0.
      EXPECT_EQ(ClearModalAnswers(), 1u);
      // The prompt shown in the field must not end up in the record as a description.
      EXPECT_EQ(form->Project().Description, "");
    }
    ClearModalAnswers();
  }
}

TEST_F(ProjectPropsRules, OkStoresTheFieldsAsTypedAndTheKeywordsAsAList) {
  // The record starts with the document flag set and the lock clear, so one click on each check
  // box turns both round.
  std::unique_ptr<TEnumProject> record(Record(kBeam, fkProject, kMe, pfLoadDocument));
  auto form = Open(*record);
  const int result = Run(*form, [&](TProjectPropertiesForm& f) {
    Retype(f.editHomePage, "www.x.org/a");
    f.memoKeywords->setFocus();
    f.memoKeywords->selectAll();
    QTest::keyClick(f.memoKeywords, Qt::Key_Delete);
    // Spaces, a comma and then a line break come before "optics". The stored list is trimmed and
    // has no empty entry between the two words: "laser, optics".
    QTest::keyClicks(f.memoKeywords, "  laser ,");
    QTest::keyClick(f.memoKeywords, Qt::Key_Return);
    QTest::keyClicks(f.memoKeywords, "optics");
    Retype(f.cbFolioRef->lineEdit(), "F-2");
    QTest::mouseClick(f.chkAuthorLock, Qt::LeftButton, {}, QPoint(6, f.chkAuthorLock->height() / 2));
    QTest::mouseClick(f.chkLoadProjectDocument, Qt::LeftButton, {}, QPoint(6, f.chkLoadProjectDocument->height() / 2));
    ClickOk(f);
    return f.result();
  });
  ASSERT_EQ(result, QDialog::Accepted);
  const TEnumProject& p = form->Project();
  EXPECT_EQ(p.HomePage, "www.x.org/a");
  EXPECT_EQ(p.Keywords, "laser, optics");
  EXPECT_EQ(p.FolioRef, "F-2");
  // Not touched in the dialog, so the value from the record must come through OK unchanged.
  EXPECT_EQ(p.BillingRef, "B-1");
  EXPECT_EQ(p.Description, "Lasers for cutting");
  // Masking leaves just the two flags clicked: the lock is now set and the document flag gone.
  EXPECT_EQ(p.Flags & (pfAuthorLock | pfLoadDocument), pfAuthorLock);
}

TEST_F(ProjectPropsRules, AnUpdateRefillsOnlyTheFieldsNotTouched) {
  std::unique_ptr<TEnumProject> record(Record(kBeam, fkProject, kOther));
  auto form = Open(*record);
  // Both edits are made before the second answer, which marks these two fields as touched.
  // Keywords and lock are left alone.
  Retype(form->editProjectName, "Beam two");
  QTest::keyClicks(form->editDescription, " and welding");
  // Meanwhile the project is renamed, described anew and locked elsewhere.
  record->Name = "Beam renamed";
  record->Description = "Changed";
  record->Keywords = "welding";
  record->Flags |= pfAuthorLock;
  // The second answer goes to a dialog already filled. The title keeps "Beam two" although the
  // record now says "Beam renamed", while the untouched keywords change to "welding".
  Answer(*record);
  EXPECT_EQ(form->editProjectName->text(), "Beam two");
  EXPECT_EQ(form->editDescription->text(), "Lasers for cutting and welding");
  EXPECT_EQ(form->memoKeywords->toPlainText(), "welding");
  EXPECT_TRUE(form->chkAuthorLock->isChecked());
  // The rules follow the new record: another's lock makes the title read-only.
  EXPECT_TRUE(form->editProjectName->isReadOnly());
}

TEST_F(ProjectPropsRules, TheDescriptionPromptGoesWhenTheFieldIsEntered) {
  std::unique_ptr<TEnumProject> record(Record(kBeam, fkProject, kMe));
  record->Description.clear();
  auto form = Open(*record);
  EXPECT_EQ(form->editDescription->text(), "< type a description >");
  // The form has to be shown for the field to receive the focus.
  form->show();
  QTest::mouseClick(form->editDescription, Qt::LeftButton);
  form->editDescription->setFocus();
  // Lets pending focus events arrive before the text is read.
  QApplication::processEvents();
  EXPECT_EQ(form->editDescription->text(), "");
  form->hide();
}

TEST_F(ProjectPropsRules, GoOpensTheStartPageInANewWindow) {
  std::unique_ptr<TEnumProject> record(Record(kBeam, fkProject, kMe));
  auto form = Open(*record);
  std::vector<std::pair<intptr_t, std::string>> opened;
  static const char kTag = 0;
  // The hook records into a local vector, so it is removed below with a key made from the same
  // this and tag.
  Hub.AddHook(hkOpenURL, MakeHookFn(this, &kTag, [&](int32_t, intptr_t data, const std::string& text) {
                opened.emplace_back(data, text);
              }));
  EXPECT_TRUE(form->btnGoToHomePage->isEnabled());
  // The button follows the text as it changes: it goes off with the empty field and comes back
  // once an address is typed.
  Retype(form->editHomePage, "");
  EXPECT_FALSE(form->btnGoToHomePage->isEnabled());
  QTest::keyClicks(form->editHomePage, "http://127.0.0.1/start");
  ASSERT_TRUE(form->btnGoToHomePage->isEnabled());
  QTest::mouseClick(form->btnGoToHomePage, Qt::LeftButton);
  Hub.RemoveHook(MakeHookFn(this, &kTag, nullptr).Key);
  // One event is expected, with the address as typed and 1 as its data.
  EXPECT_EQ(opened, (std::vector<std::pair<intptr_t, std::string>>{{1, "http://127.0.0.1/start"}}));
}

TEST_F(ProjectPropsRules, TheAccessListShowsOnlyToWhoMayChangeIt) {
  // The rights are in place before any dialog is built. On Optics the user may view and add, on
  // Later only view, and both projects are given to another owner below.
  Client.Permissions.Merge({kMe, kOptics, pcProjectAccess, prView | prAdd});
  Client.Permissions.Merge({kMe, kLater, pcProjectAccess, prView});
  struct Case {
    const char* What;
    int32_t Id;
    int32_t Owner;
    uint8_t Flags;
    bool Shown;
  };
  // Owning a project is not enough: the personal flag and the scrapbook kind each hide the list
  // from the owner. Without ownership, the add right decides.
  const Case cases[] = {
      {"the owner's work project", kBeam, kMe, 0, true},
      {"add on its project access", kOptics, kOther, 0, true},
      {"view only", kLater, kOther, 0, false},
      {"the owner's personal project", kBeam, kMe, pfPersonal, false},
      {"a scrapbook", kScrapbook, kMe, 0, false},
  };
  int shownHeight = 0, hiddenHeight = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::unique_ptr<TEnumProject> record(Record(c.Id, c.Id == kScrapbook ? fkScrapbook : fkProject, c.Owner, c.Flags));
    auto form = Open(*record);
    int height = 0;
    bool shown = false;
    Run(*form, [&](TProjectPropertiesForm& f) {
      // Height and visibility are taken while the dialog runs, after its layout for this project.
      height = f.height();
      shown = f.clbGroups->isVisible() && f.lblGroups->isVisible();
      return int(QDialog::Rejected);
    });
    EXPECT_EQ(shown, c.Shown);
    (c.Shown ? shownHeight : hiddenHeight) = height;
  }
  // Each case overwrites the height of its group, so the last ones are compared: Optics with the
  // list, the scrapbook without it. The dialog must be lower when the list is hidden.
  EXPECT_LT(hiddenHeight, shownHeight);
  // Rules out a height that was never recorded, which would be 0 and pass the comparison above.
  EXPECT_GT(hiddenHeight, 0);
}

}  // namespace propsrules
