// Leaving a page: the checks each page makes before the wizard moves on,
// and the page it moves to. A failed check keeps the page, says why and
// puts the focus on the control to mend.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <fmt/printf.h>

#include "core/FileUtils.h"
#include "core/TextUtils.h"
#include "core/records/EnumFolders.h"
#include "rpc/BrowserClient.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/UserGroupCLBProxies.h"
#include "workspace/FNewProjectWiz.h"

namespace wizard_checks {

constexpr const char* kNoTopicRight = "Use of the selected topic folder requires additional access rights";

// The first child of the folder with the name (any case), deleted ones skipped.
const TEnumFolder* ChildNamed(const TEnumFolders& folders, int32_t parentId, const std::string& name) {
  // The lookup covers direct children of the parent, so the same title under another topic folder
  // does not count as a clash.
  return folders.FindChildByName(parentId, name);
}

}  // namespace wizard_checks

using namespace wizard_checks;

// The focus moves once the modal message has closed, and only to a control that can take it. When
// an author lock has disabled the description field, for example, the message still appears but
// the focus stays where it was.
void TNewProjectWizForm::Fail(const std::string& text, QWidget* focus, bool information) {
  MessageDlg(text, information ? TMsgDlgType::Information : TMsgDlgType::Error, QMessageBox::Ok);
  if (focus && focus->isVisible() && focus->isEnabled()) focus->setFocus();
}

// Decides whether the review page has a place in the walk: one bookmark or a chosen template is
// enough, while snippets and resources are not consulted.
bool TNewProjectWizForm::ItemsOrTemplate() const { return fNewBookmarks->Count() > 0 || fTemplateId != 0; }

// Returns the page to show next; returning the page passed in means staying. The search test comes
// first and holds in both directions, whereas the checks of the single pages run only on the way
// forwards, so going back never demands complete input.
int TNewProjectWizForm::LeavePage(bool forwards, int page) {
  if (page == 3 && Searching()) {
    Fail("Stop current search before continuing", nullptr, true);
    return page;
  }
  if (!forwards) return WizardBackPage(page, ItemsOrTemplate());
  switch (page) {
    case 6:
      return LeavePage6();
    case 1:
      return LeavePage1();
    case 2:
      return LeavePage2();
    case 3:
      // Without bookmarks or a template the review is skipped and page 3 leads directly to the
      // categories.
      return ItemsOrTemplate() ? 4 : 5;
    case 4:
      return LeavePage4();
    default:
      return page;
  }
}

int TNewProjectWizForm::LeavePage6() {
  if (!rdo6OpenRecent->isChecked() && !rdo6CreateNew->isChecked() && !rdo6Import->isChecked()) {
    Fail("Select an option", rdo6OpenRecent);
    return 6;
  }
  // Tested before the other choices, so a request to see all projects wins over whichever radio
  // button is checked.
  if (fShowAllProjects) return 7;
  if (rdo6CreateNew->isChecked()) return 1;
  // Import has no further page: FinishClicked tells the main window and closes the dialog, and the
  // 6 returned below merely leaves the page unchanged.
  if (rdo6Import->isChecked()) FinishClicked();
  return 6;
}

int TNewProjectWizForm::LeavePage1() {
  // The default categories are requested here, ahead of page 5, because the reply arrives later as
  // an event. The flag limits this to one request even when a check below keeps the user on page 1
  // and Next is pressed again.
  if (!fDefaultsAsked && !fUserCategories) {
    fDefaultsAsked = true;
    fClient.DefCategoriesLoad(0);
  }
  if (!rdo1New->isChecked() && !rdo1NewTemplate->isChecked() && !rdo1User->isChecked()) {
    Fail("Select either a New project or New from Template project", rdo1New);
    return 1;
  }
  if (!rdo1NewTemplate->isChecked()) return 2;
  const TEnumFolder* chosen = fTemplateProxy->GetSelected();
  // The tree can also select nodes of other kinds, such as topic folders, which cannot serve as a
  // template.
  if (!chosen || (chosen->Kind != fkProject && chosen->Kind != fkScrapbook)) {
    Fail("Select a project to use as the template", tv1Projects);
    return 1;
  }
  if (!fTemplateProxy->IsSelectedEnabled()) {
    Fail(std::string("Use of the selected project requires additional access rights") + kAskYourAdministrator,
         tv1Projects);
    return 1;
  }
  return 2;
}

int TNewProjectWizForm::LeavePage2() {
  const TEnumFolder* folder = fTopicProxy ? fTopicProxy->GetSelected() : nullptr;
  if (!folder || folder->Kind != fkFolder) {
    Fail("Select or create a topic folder for your new project", cb2ProjectFolder);
    return 2;
  }
  if (!fTopicProxy->IsSelectedEnabled()) {
    Fail(kNoTopicRight, cb2ProjectFolder);
    return 2;
  }
  const std::string title = Trim(edit2ProjectName->text().toStdString());
  // The prompt is compared as ordinary field text, so an untouched field counts as empty.
  if (title.empty() || title == kWizardTitlePrompt) {
    Fail("Enter a project name", edit2ProjectName);
    return 2;
  }
  if (!IsValidFileName(title)) {
    Fail("Project title cannot include the following characters: / \\ | < > * ? \" :", edit2ProjectName);
    return 2;
  }
  if (ChildNamed(fClient.Folders, folder->Id, title)) {
    Fail(fmt::sprintf("A project titled '%s' already exists under the parent folder '%s'", title, folder->Name),
         edit2ProjectName);
    return 2;
  }
  const std::string description = Trim(edit2Description->text().toStdString());
  if (description.empty() || description == kWizardDescriptionPrompt) {
    Fail("Enter a description for this project", edit2Description);
    return 2;
  }
  // Workgroups matter only for a plain new project; FinishNewProject sends none for the other
  // kinds. An empty choice is allowed after a confirmation.
  if (rdo1New->isChecked() && fGroupsProxy->GetCheckedIds().empty()) {
    const int answer = MessageDlg(
        "No workgroups selected for access to this project\n(you can also use your Personal folder for private "
        "projects)\n\nContinue?",
        TMsgDlgType::Warning, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
      lb2Groups->setFocus();
      return 2;
    }
  }
  setWindowTitle(QString::fromStdString(fmt::sprintf("Project Wizard - %s", edit2ProjectName->text().toStdString())));
  return 3;
}

int TNewProjectWizForm::LeavePage4() {
  if (fTemplateId == 0) return 5;
  // All three lists must be complete, because FinishNewProject writes whatever they hold at that
  // moment; leaving earlier could create a project with part of the template's items.
  if (fNewBookmarks->IsComplete() && fNewSnippets->IsComplete() && fNewResources->IsComplete()) return 5;
  Fail("Downloading template contents - please wait...", nullptr, true);
  return 4;
}
