// Finish: on the categories page the new project goes to the server in one
// request with everything collected; on the start page and the projects
// page the chosen project opens (the main window opens it on 0x820E); the
// import choice hands over to the main window (0x0807).
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include "core/HookIds.h"
#include "core/OKeywordStat.h"
#include "core/Streams.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "rpc/BrowserClient.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasProject.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/adapters/FolderLBProxy.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/UserGroupCLBProxies.h"
#include "workspace/FNewProjectWiz.h"

namespace wizard_finish {

// Counted in QString units and applied before the conversion to UTF-8, so the resulting string can
// be longer than 20 bytes when it holds non-ASCII characters.
constexpr int kWizardReferenceMax = 20;

// Sub-codes of event 14 the main window acts on.
constexpr int32_t kOpenProject = chProjectOpen | 0x8200;
// The sub-code sits in the second byte and the event number in the low one: 0x0E | 0x8400 gives
// 0x840E.
constexpr int32_t kCreatingProject = chProjectOpen | 0x8400;

// Writes a list with the same record version as the project block, so all parts of one creation
// request share a format.
template <class L>
std::string ListBlock(const L& list) {
  TMemoryStream s;
  list.SaveToStream(s, kRecordVersion);
  return s.TakeData();
}

// A reference field's text, the prompt standing for none.
std::string UnlessPrompt(const QComboBox* combo, const char* prompt) {
  const QString text = combo->currentText();
  return SameText(text.toStdString(), prompt) ? std::string() : text.left(kWizardReferenceMax).toStdString();
}

// Override cursors stack in Qt, so each set needs one restore; tying the pair to a scope keeps
// them balanced on every way out.
struct TFinishBusy {
  TFinishBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TFinishBusy() { QApplication::restoreOverrideCursor(); }
};

}  // namespace wizard_finish

using namespace wizard_finish;

// Acts on the current page. LeavePage6 also comes here for the import choice, so the page 6 branch
// serves both Next and Finish.
void TNewProjectWizForm::FinishClicked() {
  switch (fPage) {
    case 5:
      FinishNewProject();
      return;
    case 6:
      if (rdo6OpenRecent->isChecked()) {
        FinishRecent();
      } else if (rdo6Import->isChecked()) {
        // Calling an empty std::function throws, hence the test; without a receiver the wizard
        // just closes.
        if (PostToMainWindow) PostToMainWindow(kWizardImportMessage);
        done(QDialog::Rejected);
      } else {
        done(QDialog::Accepted);
      }
      return;
    case 7:
      FinishAllProjects();
      return;
    default:
      done(QDialog::Accepted);
  }
}

// Posts the request before closing, with the wizard as sender. Access is not examined here, so the
// callers make their checks first.
void TNewProjectWizForm::OpenProject(int32_t folderId) {
  fHub.PostFrom(this, kOpenProject, folderId);
  done(QDialog::Accepted);
}

void TNewProjectWizForm::FinishRecent() {
  const int32_t id = fRecentProxy->GetSelectedId();
  if (id == 0) {
    Fail("Select a project to open", lb6RecentProjects);
    return;
  }
  // A project whose home user is the current user opens even when its row is disabled; any other
  // project needs an enabled row.
  if (fClient.Folders.GetHomeUserId(id) == fClient.GetUserId() || fRecentProxy->IsSelectedEnabled()) {
    OpenProject(id);
    return;
  }
  Fail(std::string("Use of the selected project requires additional access rights") + kAskYourAdministrator,
       lb6RecentProjects);
}

void TNewProjectWizForm::FinishAllProjects() {
  const TEnumFolder* node = fProjectsProxy->GetSelected();
  if (!node || (node->Kind != fkProject && node->Kind != fkScrapbook)) {
    Fail("Select a project to open", tv7Projects);
    return;
  }
  if (!fProjectsProxy->IsSelectedEnabled()) {
    Fail(std::string("Use of the selected projects requires additional access rights") + kAskYourAdministrator,
         tv7Projects);
    return;
  }
  TFinishBusy busy;
  OpenProject(node->Id);
}

void TNewProjectWizForm::OpenScrapbookClicked() {
  TFinishBusy busy;
  OpenProject(fClient.User.ScrapbookFolderId);
}

// Runs in a fixed order: save the default categories, build the project record, send the request,
// announce the project, close. A record that cannot be written ends it before the request, and the
// wizard stays open with its input.
void TNewProjectWizForm::FinishNewProject() {
  // The pointer is null until the default list has arrived; skipping the save then keeps an
  // unloaded list from replacing the stored one with nothing.
  if (fUserCategories) {
    std::string names;
    // Every name is followed by a line break, the last one too: "Tax" and "Legal" become
    // "Tax\r\nLegal\r\n".
    for (const auto& entry : fUserCategories->Items()) names += entry->Name + "\r\n";
    fClient.DefCategoriesSave(names);
  }
  const TEnumFolder* folder = fTopicProxy ? fTopicProxy->GetSelected() : nullptr;
  TEnumProject project;
  project.ParentId = folder ? folder->Id : 0;
  project.Kind = fkProject;
  project.Name = edit2ProjectName->text().toStdString();
  TKeywordStats keywords;
  // The keywords pass through TKeywordStats instead of being copied, so the record carries its
  // rendering of the memo's text.
  keywords.AddKeywordsText(memo2Keywords->toPlainText().toStdString());
  project.Keywords = keywords.GetKeywordsText();
  project.Description = edit2Description->text().toStdString();
  project.FolioRef = UnlessPrompt(cb2FolioRef, kWizardFolioPrompt);
  project.BillingRef = UnlessPrompt(cb2BillingRef, kWizardBillingPrompt);
  std::string projectBlock;
  if (!SaveBlockToStr(kRecordVersion, TEnumProject::Tag,
                      [&project](TStream& s, uint16_t v) { project.WriteToStream(s, v); }, projectBlock)) {
    ReportError(LastErr());
    return;
  }
  // Groups come only from a plain new project; otherwise the string stays empty, whatever is still
  // checked in the list on page 2.
  const std::string groups = rdo1New->isChecked() ? fGroupsProxy->GetCheckedIds() : std::string();
  {
    // The inner scope restores the cursor before the event is posted and the dialog closes.
    TFinishBusy busy;
    fClient.ProjectCreate(projectBlock, ListBlock(*fNewBookmarks), ListBlock(*fNewSnippets),
                          ListBlock(*fNewResources), groups, fTemplateId, 0, ListBlock(*fNewCategories));
  }
  fHub.PostFrom(this, kCreatingProject, 0, project.Name);
  done(QDialog::Accepted);
}
