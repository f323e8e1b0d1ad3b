// The project wizard of a user who is no administrator, over the project
// server in this process: a template whose bookmarks, snippets or
// resources the user may not view (each kind refused on its own, the rest
// taken along), a template the server cannot find, the default categories
// edited from the categories page and saved with the project, and a topic
// folder made from the details page, which arrives preselected, or is
// refused once the administrator takes the right away. Buttons, keys and
// rows go through QTest; dialogs and boxes are answered by the scripted
// answerer; what was made is read from the server.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "NewProjectWizardLive.h"
#include "core/ErrorRec.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectCategories.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "server/BookmarkStore.h"
#include "server/ProjectProperties.h"
#include "server/RecordRows.h"
#include "server/ServerErrors.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/adapters/FolderTVProxy.h"
#include "workspace/FCreateFolder.h"
#include "workspace/FProjectCategories.h"

namespace wizardrights {

using namespace folderdialogs;

// An error report as the user's error handler received it.
struct TReport {
  uint16_t Code = 0;
  std::string Text;
  friend bool operator==(const TReport&, const TReport&) = default;
};
inline std::ostream& operator<<(std::ostream& out, const TReport& report) {
  return out << report.Code << " " << report.Text;
}

// Catches the errors reported on this thread while it lives.
class TReportCatcher {
 public:
  TReportCatcher() {
    SetThreadErrorHandler([this](const TDoErrorRec& rec) { Reports.push_back({rec.Code, rec.Text}); });
  }
  ~TReportCatcher() { SetThreadErrorHandler(nullptr); }
  std::vector<TReport> Reports;
};

// Carol holds no administrator's rights: only what each test grants her.
class NewProjectWizardRights : public wizardlive::TWizardLive {
 protected:
  static void SetUpTestSuite() {
    TFolderDialogLive::SetUpTestSuite();
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address(), "admin", "secret"));
    Templates = NewTopicFolder(admin, kWork, "Templates");
    Drafts = NewTopicFolder(admin, kWork, "Drafts");
    ASSERT_TRUE(Templates && Drafts);
    ASSERT_TRUE(admin.NewAccount("carol", "carolpw"));
    TLiveClient carol;
    ASSERT_TRUE(carol.ConnectAndLogon(Address(), "carol", "carolpw"));
    Carol = carol.UserId;
    ASSERT_TRUE(admin.Grant(Carol, Drafts, pcProjectAccess, prAll));
    LastMade = Drafts;
  }

  void SetUp() override { ASSERT_TRUE(LogOn("carol", "carolpw")); }

  // The administrator, for what Carol may not do.
  static bool Admin(TLiveClient& admin) { return admin.ConnectAndLogon(Address(), "admin", "secret"); }

  // From the start page to the details page of a template-based project
  // on `chosen` (Carol may open it), Drafts the topic folder.
  void ToTemplateDetails(TNewProjectWizForm& form, int32_t chosen) {
    form.StartInFolder(Drafts);
    Click(form.rdo1NewTemplate);
    Settle();
    ClickTreeNode(form.tv1Projects, form.TemplateTree(), chosen);
    Click(form.btnNext);
    ASSERT_EQ(form.Page(), 2);
    ASSERT_EQ(form.TemplateId(), chosen);
  }
  static inline int32_t Templates = 0, Drafts = 0, Carol = 0;
};

// Each kind Carol may not view is refused with its own error and left out
// of the new project; the kinds she may view come along. A template whose
// record the server does not hold is reported as the server's failure and
// nothing comes. In every case the project can still be made from the template.
TEST_F(NewProjectWizardRights, TemplateRefusalsAndFailuresAreReportedAndCreationGoesOn) {
  const std::string noBookmarks =
      std::string("Bookmark [view] priviledge required for inclusion of bookmarks from template project") +
      kAskYourAdministrator;
  const std::string noSnippets =
      std::string("Snippet [view] priviledge required for inclusion of snippets from template project") +
      kAskYourAdministrator;
  const std::string noResources =
      std::string("Resource [view] priviledge required for inclusion of resources from template project") +
      kAskYourAdministrator;
  const std::string question = "Include resources (2K) from template project?";
  struct TCase {
    const char* Name;
    uint8_t Withheld;   // the kind Carol may not view (0: none)
    bool RecordGone;    // the server holds no project record for the node
    std::vector<TReport> Reports;
    std::vector<TBox> Boxes;
    size_t Bookmarks;   // the template's bookmarks in the new project
  } const cases[] = {
      {"bookmarks withheld", pcBookmarks, false, {{6020, noBookmarks}}, {{question, QMessageBox::Question}}, 0},
      {"snippets withheld", pcSnippets, false, {{6022, noSnippets}}, {{question, QMessageBox::Question}}, 2},
      {"resources withheld", pcResources, false, {{6021, noResources}}, {}, 2},
      {"template record gone", 0, true,
       {{srverr::kTemplateProjectNotFound, srverr::kTemplateProjectNotFoundText}}, {}, 0},
  };
  TLiveClient admin;
  ASSERT_TRUE(Admin(admin));
  int made = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = "Template " + std::to_string(++made);
    // A project node whose record the server does not hold stands for a
    // template deleted while it is being chosen.
    const int32_t chosen = c.RecordGone ? fServer->RunInThread([&] {
      const int32_t id = fServer->CreateFolder(Templates, 0, 0, name, fkProject);
      return id > 0 && fServer->DeleteProject(id) ? id : 0;
    })
                                        : admin.NewProject(name, Templates);
    ASSERT_GT(chosen, 0);
    if (c.RecordGone) {
      std::lock_guard guard(fServer->ServerLock());
      ASSERT_FALSE(THeldProject(*fServer, chosen)) << "the node has no record";
    }
    ASSERT_TRUE(admin.Grant(Carol, chosen, pcProjectAccess, prAll));
    for (uint8_t kind : {pcBookmarks, pcSnippets, pcResources})
      if (kind != c.Withheld) ASSERT_TRUE(admin.Grant(Carol, chosen, kind, prView));
    if (!c.RecordGone) {
      for (const char* page : {"one", "two"})
        ASSERT_TRUE(AddBookmark(admin, chosen, "http://127.0.0.1:9/" + std::string(page) + ".html", page, "Lasers"));
      std::lock_guard guard(fServer->ServerLock());
      THeldProject project(*fServer, chosen);
      ASSERT_TRUE(project);
      project->LimitsStatus.ResourceBytes = 2048;
    }
    TLiveClient& carol = *fClient;
    ASSERT_TRUE(Pump([&] {
      return carol.Api.Folders.FindById(chosen) &&
             carol.Api.Permissions.CanModify(Carol, chosen, pcProjectAccess) &&
             (c.Withheld == pcResources || carol.Api.Permissions.CanView(Carol, chosen, pcResources));
    }));
    if (c.Withheld) ASSERT_FALSE(carol.Api.Permissions.CanView(Carol, chosen, c.Withheld)) << "the case withholds it";

    auto form = NewWizard();
    TReportCatcher errors;
    std::vector<TBox> boxes;
    KeepBox(boxes, QMessageBox::Yes);
    KeepBox(boxes, QMessageBox::Yes);  // one more shows as a difference instead of waiting
    ToTemplateDetails(*form, chosen);
    ASSERT_TRUE(Pump([&] { return !errors.Reports.empty() && boxes.size() >= c.Boxes.size(); }));
    ASSERT_TRUE(Pump([&] {
      return form->NewBookmarks().IsComplete() && form->NewSnippets().IsComplete() &&
             form->NewResources().IsComplete();
    }));
    ClearModalAnswers();
    EXPECT_EQ(errors.Reports, c.Reports);
    EXPECT_EQ(boxes, c.Boxes);
    EXPECT_EQ(form->NewBookmarks().Count(), c.Bookmarks);
    EXPECT_FALSE(form->pbTemplateItems->isVisible()) << "nothing more is coming";

    // The project is made all the same, with what came.
    const std::string title = "From " + name;
    Type(form->edit2ProjectName, title);
    Type(form->edit2Description, "Made from a template");
    Click(form->btnNext);
    ASSERT_EQ(form->Page(), 3);
    Click(form->btnNext);
    ASSERT_EQ(form->Page(), 4) << "a template was chosen";
    Click(form->btnNext);
    ASSERT_EQ(form->Page(), 5) << "the review page does not wait for what never comes";
    Click(form->btnFinish);
    int32_t id = 0;
    ASSERT_TRUE(Pump([&] {
      const TEnumFolder* node = carol.Api.Folders.FindChildByName(Drafts, title);
      id = node ? node->Id : 0;
      return id != 0;
    }));
    std::lock_guard guard(fServer->ServerLock());
    TEnumBookmark stored;
    EXPECT_EQ(fServer->BookmarkStore().GetBookmarkByUrl(id, "http://127.0.0.1:9/one.html", stored), c.Bookmarks > 0)
        << "the template's bookmarks come only when Carol may view them";
    THeldProject project(*fServer, id);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->TemplateId, c.RecordGone ? 0 : chosen) << "a template the server does not hold is not named";
  }
}

// "&Edit..." of the default categories edits Carol's own list: what she
// adds, renames and deletes there is listed at once, can go into the
// project and is saved as her default list with it.
TEST_F(NewProjectWizardRights, DefaultCategoriesEditedOnTheCategoriesPageAreSaved) {
  const int32_t personal = NewTopicFolder(*fClient, HomeNode(fClient->Api, Carol, fkPersonal), "Own notes");
  ASSERT_GT(personal, 0);
  ASSERT_TRUE(Pump([&] { return fClient->Api.Folders.FindById(personal) != nullptr; }));
  auto form = NewWizard();
  form->StartInFolder(personal);
  Click(form->rdo1User);
  Click(form->btnNext);
  ASSERT_EQ(form->Page(), 2);
  FillDetails(*form, "Notebook", "Carol's own notes");
  std::vector<TBox> none;
  KeepBox(none);  // a refusal shows as a difference instead of waiting
  Click(form->btnNext);
  ASSERT_EQ(form->Page(), 3) << ::testing::PrintToString(none);
  ClearModalAnswers();
  Click(form->btnNext);
  ASSERT_EQ(form->Page(), 5);
  ASSERT_TRUE(Pump([&] { return form->btnUserCategoriesEdit->isEnabled(); }));

  // In the dialog: "Patents" added, "Background Info" renamed, "Products"
  // deleted (its question answered OK), then closed.
  std::vector<std::string> dialogBoxes;
  AnswerNextModal([&dialogBoxes](QDialog& dialog) {
    auto& edit = static_cast<TProjectCategoriesForm&>(dialog);
    auto choose = [&edit](const QString& name) {
      const QList<QListWidgetItem*> rows = edit.lbCategories->findItems(name, Qt::MatchExactly);
      if (rows.isEmpty()) return false;
      edit.lbCategories->scrollToItem(rows.front());
      QTest::mouseClick(edit.lbCategories->viewport(), Qt::LeftButton, {},
                        edit.lbCategories->visualItemRect(rows.front()).center());
      return true;
    };
    auto typeName = [&edit](const QString& text) {
      edit.editCategoryName->setFocus();
      edit.editCategoryName->selectAll();
      QTest::keyClick(edit.editCategoryName, Qt::Key_Delete);
      QTest::keyClicks(edit.editCategoryName, text);
    };
    typeName("Patents");
    QTest::mouseClick(edit.btnAdd, Qt::LeftButton);
    if (choose("Background Info")) {
      typeName("Background");
      QTest::mouseClick(edit.btnUpdate, Qt::LeftButton);
    }
    if (choose("Products")) {
      AnswerNextModal([&dialogBoxes](QDialog& box) {
        dialogBoxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
        return int(QMessageBox::Ok);
      });
      QTest::mouseClick(edit.btnDelete, Qt::LeftButton);
    }
    QTest::mouseClick(edit.btnClose, Qt::LeftButton);
    return dialog.result();
  });
  Click(form->btnUserCategoriesEdit);
  EXPECT_EQ(dialogBoxes, (std::vector<std::string>{"Delete category \"Products\"?"}));

  QListWidget* defaults = form->lbUserCategories;
  Settle();
  std::vector<std::string> listed;
  for (int i = 0; i < defaults->count(); ++i) listed.push_back(defaults->item(i)->text().toStdString());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"Background", "Organizations", "Patents", "Reference Sites",
                                              "Search Resources"}))
      << "the list shows the edits at once";
  const QList<QListWidgetItem*> patents = defaults->findItems("Patents", Qt::MatchExactly);
  ASSERT_EQ(patents.size(), 1);
  QTest::mouseClick(defaults->viewport(), Qt::LeftButton, {}, defaults->visualItemRect(patents.front()).center());
  Click(form->btnUserCategoryAdd);
  ASSERT_NE(form->NewCategories().FindByName("Patents"), nullptr);

  Click(form->btnFinish);
  int32_t id = 0;
  ASSERT_TRUE(Pump([&] {
    const TEnumFolder* node = fClient->Api.Folders.FindChildByName(personal, "Notebook");
    id = node ? node->Id : 0;
    return id != 0;
  }));
  std::lock_guard guard(fServer->ServerLock());
  std::string saved;
  ASSERT_TRUE(fServer->RecordRows().LoadDefCategories(Carol, saved));
  EXPECT_EQ(saved, "Unknown\r\nBackground\r\nOrganizations\r\nReference Sites\r\nSearch Resources\r\nPatents\r\n");
  THeldProject project(*fServer, id);
  ASSERT_TRUE(project);
  EXPECT_NE(project->Categories.FindByName("Patents"), nullptr);
}

// "New &Folder..." on the details page: with the add right on the chosen
// topic folder the named folder is made there for Carol and arrives
// preselected. Once the administrator takes the right away the topic
// folders follow (the folder is no longer offered), so, as while no topic
// folder is chosen, the wizard refuses (an error, the focus on the topic
// folders), asking nothing and sending nothing.
TEST_F(NewProjectWizardRights, ANewTopicFolderArrivesPreselectedOrIsRefusedWithoutTheRight) {
  struct TCase {
    const char* Name;
    bool Chosen;   // a topic folder is chosen
    bool Revoked;  // the right to add in it is gone
    std::vector<TBox> Boxes;
  } const cases[] = {
      {"add right held", true, false, {}},
      {"add right taken away", true, true,
       {{"Select a topic folder to contain your new folder", QMessageBox::Critical}}},
      {"no topic folder chosen", false, false,
       {{"Select a topic folder to contain your new folder", QMessageBox::Critical}}},
  };
  TLiveClient admin;
  ASSERT_TRUE(Admin(admin));
  int made = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string parentName = "Topic " + std::to_string(++made);
    const int32_t parent = NewTopicFolder(admin, kWork, parentName);
    ASSERT_GT(parent, 0);
    ASSERT_TRUE(admin.Grant(Carol, parent, pcProjectAccess, prAll));
    ASSERT_TRUE(Pump([&] {
      return fClient->Api.Folders.FindById(parent) && fClient->Api.Permissions.CanAdd(Carol, parent, pcProjectAccess);
    }));

    auto form = NewWizard();
    if (c.Chosen) {
      form->StartInFolder(parent);
      Click(form->rdo1New);
      Click(form->btnNext);
      ASSERT_EQ(form->Page(), 2);
      ASSERT_NE(form->TopicFolders()->GetSelected(), nullptr);
      ASSERT_EQ(form->TopicFolders()->GetSelected()->Id, parent);
    } else {
      ToDetails(*form, form->rdo1New);
    }
    ASSERT_TRUE(form->btnNewFolder->isEnabled());
    if (c.Revoked) {
      ASSERT_TRUE(admin.Grant(Carol, parent, pcProjectAccess, prView));
      ASSERT_TRUE(Pump([&] { return !fClient->Api.Permissions.CanAdd(Carol, parent, pcProjectAccess); }));
      EXPECT_TRUE(Pump([&] {
        const TEnumFolder* selected = form->TopicFolders()->GetSelected();
        return !selected || selected->Id != parent;
      })) << "the folder is no longer offered";
    }

    const std::string folderName = "Lenses " + std::to_string(made);
    std::vector<TBox> boxes;
    bool asked = false;
    if (c.Boxes.empty()) {
      AnswerNextModal([&asked, folderName](QDialog& dialog) {
        asked = true;
        auto& create = static_cast<TCreateFolderForm&>(dialog);
        create.editName->setFocus();
        QTest::keyClicks(create.editName, QString::fromStdString(folderName));
        QTest::mouseClick(create.btnOk, Qt::LeftButton);
        return dialog.result();
      });
    } else {
      KeepBox(boxes);
    }
    Click(form->btnNewFolder);
    EXPECT_EQ(boxes, c.Boxes);
    EXPECT_EQ(asked, c.Boxes.empty()) << "the name is asked only when the folder can be made";
    if (!c.Boxes.empty()) {
      EXPECT_EQ(form->focusWidget(), form->cb2ProjectFolder);
      // Nothing was sent: after a round trip no such folder was announced.
      ASSERT_TRUE(fClient->Sync());
      EXPECT_EQ(fClient->Api.Folders.FindChildByName(parent, folderName), nullptr);
      continue;
    }
    int32_t folder = 0;
    ASSERT_TRUE(Pump([&] {
      const TEnumFolder* selected = form->TopicFolders()->GetSelected();
      folder = selected && selected->Id != parent ? selected->Id : 0;
      return folder != 0;
    })) << "the new folder arrives preselected";
    const TEnumFolder stored = ServerFolder(folder);
    EXPECT_EQ(stored.Name, folderName);
    EXPECT_EQ(stored.ParentId, parent);
    EXPECT_EQ(stored.Kind, fkFolder);
    EXPECT_EQ(stored.OwnerId, Carol);
    EXPECT_TRUE(form->cb2ProjectFolder->currentText().endsWith(QString::fromStdString("\\" + folderName)))
        << form->cb2ProjectFolder->currentText().toStdString();
  }
}

}  // namespace wizardrights
