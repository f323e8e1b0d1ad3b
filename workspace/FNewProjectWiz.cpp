/*
 * Runs the seven-page Project Wizard, which opens on page 6 with the recent projects. SetPage
 * jumps directly, while GoNext and GoBack first ask LeavePage for the target; both ways end in
 * EnterPage, which sets the buttons and prepares the page. Found items and the new project's items
 * live in separate lists, each set with its own view. The folder controls filter their nodes
 * through shared rules fed by FolderFacts, and hub events reach the handlers that Subscribe
 * registers.
 */
#include "workspace/FNewProjectWiz.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolTip>
#include <QTreeWidget>

#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasProject.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/adapters/FolderLBProxy.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ProjectCategoryProxies.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "ui/adapters/SearchOutlineProxy.h"
#include "ui/adapters/UserGroupCLBProxies.h"
#include "workspace/ProjectsSeams.h"
#include "workspace/SearchTextHistory.h"

namespace {

// A new list of the client's kind, announcing under the kind's hook id.
template <class T>
std::unique_ptr<T> NewWizardList(TBrowserClient& client, uint32_t hookId) {
  // The found list and the new list of a kind get the same hook id, so the id alone does not tell
  // which of the two has changed.
  auto list = std::make_unique<T>(client.ReplicaContext());
  list->HookId = hookId;
  return list;
}

// The two categories every new list starts with.
void ResetWizardCategories(TProjectCategories& categories) {
  categories.Clear();
  categories.AddWithId(TProjectCategories::kUnknownName, 1);
  categories.AddWithId(TProjectCategories::kUnbookmarkedName, 0);
}

}  // namespace

TNewProjectWizForm::TNewProjectWizForm(TBrowserClient& client, THooks& hub, QWidget* owner)
    : TBaseForm(owner), fClient(client), fHub(hub) {
  setObjectName("NewProjectWizForm");
  setWindowTitle(QStringLiteral("Project Wizard"));
  SetHelpContext(kNewProjectWizardHelp);
  // Lists first, then controls, then views: the views take widgets from BuildControls and raw
  // pointers to the lists, so both must exist before them and outlive them.
  fFoundBookmarks = NewWizardList<TEnumBookmarks2>(fClient, hidBookmarks);
  fNewBookmarks = NewWizardList<TEnumBookmarks2>(fClient, hidBookmarks);
  fFoundResources = NewWizardList<TEnumResources2>(fClient, hidResources);
  fNewResources = NewWizardList<TEnumResources2>(fClient, hidResources);
  fFoundSnippets = NewWizardList<TEnumSnippets2>(fClient, hidSnippets);
  fNewSnippets = NewWizardList<TEnumSnippets2>(fClient, hidSnippets);
  fFoundCategories = std::make_unique<TProjectCategories2>(fClient.ReplicaContext());
  fNewCategories = std::make_unique<TProjectCategories2>(fClient.ReplicaContext());
  BuildControls();

  fFoundView = std::make_unique<TProjectSearchRVProxy>(rv3Search, &fClient.Users, &fHub);
  fFoundView->SetCategoryCaption({});
  fFoundView->SetCategories(fFoundCategories.get());
  fFoundView->SetBookmarks(fFoundBookmarks.get());
  fFoundView->SetResources(fFoundResources.get());
  fFoundView->SetSnippets(fFoundSnippets.get());
  fNewView = std::make_unique<TProjectSearchRVProxy>(rv4Bookmarks, &fClient.Users, &fHub);
  fNewView->SetCategories(fNewCategories.get());
  fNewView->SetBookmarks(fNewBookmarks.get());
  fNewView->SetResources(fNewResources.get());
  fNewView->SetSnippets(fNewSnippets.get());
  fNewCategoriesView = std::make_unique<TProjectCategoryLBProxy>(lbProjectCategories);
  fNewCategoriesView->SetData(fNewCategories.get());
  fUserCategoriesView = std::make_unique<TProjectCategoryLBProxy>(lbUserCategories);

  // Makes one filter per rule set. The returned function holds copies of which and this, so it
  // stays valid after this local is gone. It calls FolderFacts for every node, so rights and tree
  // are read as they stand then.
  auto filter = [this](TWizardFilter which) {
    return [this, which](const TEnumFolder& node, int32_t& state) {
      state = WizardFolderState(which, node, FolderFacts());
    };
  };
  fTemplateProxy = std::make_unique<TFolderTVProxy>(tv1Projects, &fClient);
  fTemplateProxy->SetFolderFilter(filter(TWizardFilter::Template));
  fTemplateProxy->SetData(&fClient.Folders);
  fTemplateProxy->SetGrayed(true);
  fProjectsProxy = std::make_unique<TFolderTVProxy>(tv7Projects, &fClient);
  fProjectsProxy->SetFolderFilter(filter(TWizardFilter::AllProjects));
  fProjectsProxy->SetData(&fClient.Folders);
  fRecentProxy = std::make_unique<TFolderLBProxy>(lb6RecentProjects, &fClient);
  fRecentProxy->SetFolderFilter([this](const TEnumFolder& node, int32_t& state) {
    state = RecentProjectState(node, fClient.User.RecentProjects, FolderFacts());
  });
  // Orders rows by their place in the recent list: positions 1 and 3 give -2, so a comes before b.
  fRecentProxy->SetCompare([this](const TEnumFolder& a, const TEnumFolder& b, int& result) {
    result = RecentPosition(a.Id, fClient.User.RecentProjects) - RecentPosition(b.Id, fClient.User.RecentProjects);
  });
  fRecentProxy->SetData(&fClient.Folders);
  // Right after a logon the folder tree may arrive after the start page
  // shows: the most recent project is selected once its row is there.
  connect(lb6RecentProjects->model(), &QAbstractItemModel::rowsInserted, this, [this] {
    // Only an empty selection is filled, so rows arriving later do not displace the user's choice.
    // Rows made by SetData above precede this connection; SetPage(6) at the end takes care of
    // those.
    if (fPage == 6 && fRecentProxy->GetSelectedId() == 0) SelectLatestRecentProject();
  });
  fGroupsProxy = std::make_unique<TGroupCLBProxy>(lb2Groups, fClient, false);
  fGroupsProxy->SetUser(fClient.GetUserId());

  fOutline = std::make_unique<TSearchOutlineProxy>(ol3Options, cbo3Keywords, cbx3SearchAll, nullptr);
  fOutline->AnyWord = rdoAnyWord;
  fOutline->AllWords = rdoAllWords;
  fOutline->ExactPhrase = rdoExactPhrase;
  fOutline->SetSearchData({});
  fSearchHistory = std::make_unique<TSearchTextHistory>(fClient.ServerConfig.ServerId, fClient.GetUserId());
  fSearchHistory->Load();
  fSearchHistory->ShowIn(cbo3Keywords);
  // QComboBox makes the first item it receives current, so the loaded history would look like a
  // search already typed. Emptying the field lets EnterPage put the prompt there on page 3.
  cbo3Keywords->setCurrentIndex(-1);
  cbo3Keywords->setEditText({});

  for (const std::string& code : fClient.FolioBilling.FolioCodes()) cb2FolioRef->addItem(QString::fromStdString(code));
  for (const std::string& code : fClient.FolioBilling.BillingCodes())
    cb2BillingRef->addItem(QString::fromStdString(code));
  btnNewFolder->setEnabled(fClient.ServerInfo.Build > 1);
  // Comes after the views and adapters are made, since events may arrive from here on. SetPage(6)
  // needs them too: it selects through fRecentProxy.
  Subscribe();
  rdo6OpenRecent->setChecked(true);
  SetPage(6);
}

TNewProjectWizForm::~TNewProjectWizForm() {
  // Events are cut off before anything is taken down. The explicit resets then remove views and
  // adapters while the lists and widgets they point to still exist, whatever the order in which
  // the members are declared.
  CancelServerSearch();
  Unsubscribe();
  fDriveSearch.reset();
  fFoundView.reset();
  fNewView.reset();
  fNewCategoriesView.reset();
  fUserCategoriesView.reset();
  fTopicProxy.reset();
  fTemplateProxy.reset();
  fProjectsProxy.reset();
  fRecentProxy.reset();
  fGroupsProxy.reset();
}

void TNewProjectWizForm::Subscribe() {
  fHub.AddHook(chProjectSearch, this, &TNewProjectWizForm::ServerSearchEvent);
  fHub.AddHook(chProjectTemplate, this, &TNewProjectWizForm::TemplateEvent);
  fHub.AddHook(chDefaultCategories, this, &TNewProjectWizForm::DefaultCategoriesEvent);
  fHub.AddHook2(chFolders, this, &TNewProjectWizForm::FolderEvent);
  for (int32_t id : {hidBookmarks, hidResources, hidSnippets}) fHub.AddHook2(id, this, &TNewProjectWizForm::ItemsEvent);
  fHub.AddHook2(hkNetworkSearch, this, &TNewProjectWizForm::DriveSearchEvent);
}

void TNewProjectWizForm::Unsubscribe() {
  // Mirrors Subscribe: AddHook pairs with RemoveHook, AddHook2 with RemoveHook2. The removal names
  // no id, so the one ItemsEvent line answers its three registrations.
  fHub.RemoveHook(this, &TNewProjectWizForm::ServerSearchEvent);
  fHub.RemoveHook(this, &TNewProjectWizForm::TemplateEvent);
  fHub.RemoveHook(this, &TNewProjectWizForm::DefaultCategoriesEvent);
  fHub.RemoveHook2(this, &TNewProjectWizForm::FolderEvent);
  fHub.RemoveHook2(this, &TNewProjectWizForm::ItemsEvent);
  fHub.RemoveHook2(this, &TNewProjectWizForm::DriveSearchEvent);
}

TProjectCategories& TNewProjectWizForm::NewCategories() const { return *fNewCategories; }
TProjectCategories& TNewProjectWizForm::FoundCategories() const { return *fFoundCategories; }
TProjectCategories* TNewProjectWizForm::UserCategories() const { return fUserCategories.get(); }

TWizardFolderFacts TNewProjectWizForm::FolderFacts() const {
  // The user id and node count are fixed when this runs, while the functions query the client on
  // each call. They refer to the client object, not to this method's locals, so the result may be
  // returned but must not outlive the client.
  TWizardFolderFacts facts;
  const TBrowserClient& client = fClient;
  const int32_t me = client.GetUserId();
  facts.Me = me;
  facts.HomeUser = [&client](int32_t id) { return client.Folders.GetHomeUserId(id); };
  facts.RootKind = [&client](int32_t id) { return static_cast<uint8_t>(client.Folders.FolderKind(id)); };
  facts.CanView = [&client, me](int32_t id) { return client.Permissions.CanView(me, id, pcProjectAccess); };
  facts.CanAdd = [&client, me](int32_t id) { return client.Permissions.CanAdd(me, id, pcProjectAccess); };
  facts.CanModify = [&client, me](int32_t id) { return client.Permissions.CanModify(me, id, pcProjectAccess); };
  facts.Find = [&client](int32_t id) -> const TEnumFolder* { return client.Folders.FindById(id); };
  facts.Limit = client.Folders.Count();
  return facts;
}

// ---- entry points and navigation ----------------------------------------------------

void TNewProjectWizForm::StartInFolder(int32_t folderId) {
  EnsureTopicCombo();
  // Entering page 1 forwards discards the combo's adapter, so the folder is remembered here;
  // EnterPage2 builds the adapter again and selects the folder.
  fStartFolder = folderId;
  SetPage(1);
}

void TNewProjectWizForm::GoToPage(int page) {
  if (page >= 1 && page <= 7) SetPage(page);
}

void TNewProjectWizForm::SetPage(int page) {
  // Does not ask LeavePage and counts as a forward move, so a jump to page 1 resets the template,
  // the new lists and the input fields. Page 6 is stack index 5.
  fPage = page;
  pages->setCurrentIndex(page - 1);
  EnterPage(true, page);
}

void TNewProjectWizForm::GoNext() {
  // The current page as LeavePage's answer means stay: neither the stack nor the buttons change
  // then.
  const int target = LeavePage(true, fPage);
  if (target == fPage) return;
  fPage = target;
  pages->setCurrentIndex(target - 1);
  EnterPage(true, target);
}

void TNewProjectWizForm::GoBack() {
  const int target = LeavePage(false, fPage);
  if (target == fPage) return;
  fPage = target;
  pages->setCurrentIndex(target - 1);
  EnterPage(false, target);
}

void TNewProjectWizForm::EnterPage(bool forwards, int page) {
  const bool middle = page >= 1 && page <= 4;
  // Pages 1 to 4 show Next, 5 and 7 show Finish. Page 6 starts with neither and calls
  // ShowPage6Buttons in the switch, so the default button is chosen only after it. That choice
  // uses isHidden because isVisible is false for every button until the wizard itself shows.
  btnPrevious->setVisible(page != 6);
  btnNext->setVisible(middle);
  btnFinish->setVisible(page == 5 || page == 7);
  switch (page) {
    case 1:
      if (forwards) EnterPage1Forwards();
      break;
    case 2:
      EnterPage2(forwards);
      break;
    case 3:
      if (Trim(cbo3Keywords->currentText().toStdString()).empty())
        cbo3Keywords->setEditText(QString::fromUtf8(kSearchWordsPrompt));
      break;
    case 6:
      fShowAllProjects = false;
      ShowPage6Buttons();
      SelectLatestRecentProject();
      break;
    default:
      break;
  }
  // Whether the wizard shows yet or not: Enter presses the page's button.
  (btnNext->isHidden() ? btnFinish : btnNext)->setDefault(true);
}

void TNewProjectWizForm::SelectLatestRecentProject() {
  if (lb6RecentProjects->count() == 0) return;
  const int32_t latest = fClient.User.RecentProjects[0];
  // The latest project may have no row, because the filter left it out or the tree has not
  // arrived. Nothing is selected then, and a later rowsInserted tries again.
  if (fRecentProxy->RowOf(latest) >= 0) fRecentProxy->SelectFolder(latest);
}

void TNewProjectWizForm::ResetNewProject() {
  // The lists are emptied, not replaced, because the views hold pointers to them. This also runs
  // when another template is picked, so the previous template's items do not stay behind.
  ResetWizardCategories(*fNewCategories);
  fNewBookmarks->SetProject(0, {});
  fNewSnippets->SetProject(0, {});
  fNewResources->SetProject(0, {});
  fNewBookmarks->Clear();
  fNewSnippets->Clear();
  fNewResources->Clear();
  pbTemplateItems->setVisible(false);
  lblDownloadingContent->setVisible(false);
}

void TNewProjectWizForm::EnterPage1Forwards() {
  // The adapter works on cb2ProjectFolder, so it goes before the combo is cleared and given its
  // single fixed row.
  fTopicProxy.reset();
  cb2ProjectFolder->clear();
  cb2ProjectFolder->addItem(QString::fromUtf8(kWizardNoTopicFolder));
  cb2ProjectFolder->setCurrentIndex(0);
  // Zero makes the next forward step fetch even the same template again. Example: with 42 chosen,
  // going back to page 1 and on with 42 sends nothing, while a fresh start sets 0, and 42 != 0
  // sends a request.
  fTemplateId = 0;
  fTemplateRequestId = 0;
  fTemplateAuthor = 0;
  fTemplateFlags = 0;
  ResetNewProject();
  edit2ProjectName->clear();
  edit2Description->clear();
  memo2Keywords->clear();
  edit2ProjectName->setEnabled(true);
  edit2Description->setEnabled(true);
  cb2FolioRef->setEditText(QString::fromUtf8(kWizardFolioPrompt));
  cb2BillingRef->setEditText(QString::fromUtf8(kWizardBillingPrompt));
}

void TNewProjectWizForm::EnterPage2(bool forwards) {
  if (forwards) {
    if (rdo1NewTemplate->isChecked()) {
      const TEnumFolder* chosen = fTemplateProxy->GetSelected();
      if (chosen) edit2ProjectName->setText(QString::fromStdString(chosen->Name));
      fTopicFilter = TWizardFilter::WorkTopic;
      if (chosen && chosen->Id != fTemplateId) {
        ResetNewProject();
        fTemplateId = chosen->Id;
        // Stored before the call, so the id is in place whenever the reply comes.
        fTemplateRequestId = NextRequestId();
        fClient.ProjectGetTemplate(fTemplateRequestId, fTemplateId);
      }
    }
    const bool personal = rdo1User->isChecked();
    // Set before the refill below, because the combo's filter reads fTopicFilter each time it
    // runs.
    fTopicFilter = personal ? TWizardFilter::PersonalTopic : TWizardFilter::WorkTopic;
    lbl2Groups->setVisible(!personal);
    lb2Groups->setVisible(!personal);
    // A combo made for another kind of project offers the wrong folders.
    if (fTopicProxy) static_cast<TFolderAdapterBase&>(*fTopicProxy).Fill();
  }
  // The prompts are real text in the fields, not placeholders: eventFilter removes them on focus,
  // and code reading the fields has to treat them as no entry.
  if (Trim(edit2ProjectName->text().toStdString()).empty())
    edit2ProjectName->setText(QString::fromUtf8(kWizardTitlePrompt));
  if (Trim(edit2Description->text().toStdString()).empty())
    edit2Description->setText(QString::fromUtf8(kWizardDescriptionPrompt));
  if (fStartFolder != 0) {
    EnsureTopicCombo();
    fTopicProxy->SelectFolder(fStartFolder);
  }
}

// The combo lists the whole tree: it is made only once the user needs it.
void TNewProjectWizForm::EnsureTopicCombo() {
  // An existing adapter is kept, so repeated focus does not lose the chosen folder. Its filter
  // reads fTopicFilter on each call, which lets EnterPage2 change the rules and refill without a
  // new adapter.
  if (fTopicProxy) return;
  cb2ProjectFolder->clear();
  fTopicProxy = std::make_unique<TFolderCBProxy>(cb2ProjectFolder, &fClient);
  fTopicProxy->SetFolderFilter([this](const TEnumFolder& node, int32_t& state) {
    state = WizardFolderState(fTopicFilter, node, FolderFacts());
  });
  fTopicProxy->SetData(&fClient.Folders);
  fTopicProxy->SelectFolder(-1);
}

// ---- hints and events -------------------------------------------------------------------

std::string TNewProjectWizForm::RecentHint(const QPoint& at) const {
  // itemAt expects viewport coordinates, which the caller has because it watches the viewport.
  // Empty space below the rows gives an empty string.
  const QListWidgetItem* item = lb6RecentProjects->itemAt(at);
  return item ? item->text().toStdString() : std::string();
}

bool TNewProjectWizForm::event(QEvent* event) { return TBaseForm::event(event); }

bool TNewProjectWizForm::eventFilter(QObject* watched, QEvent* event) {
  // Returning true stops the list's own tool tip handling. An empty hint hides a tip left from
  // another row.
  if (watched == lb6RecentProjects->viewport() && event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const std::string hint = RecentHint(help->pos());
    if (hint.empty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), QString::fromStdString(hint), lb6RecentProjects);
    return true;
  }
  // Focus events are not consumed here but passed on to the base. The keyword field is matched
  // both as combo and as line edit, since either may receive the focus. The topic combo gets its
  // folders on first focus.
  if (event->type() == QEvent::FocusIn) {
    if (watched == edit2ProjectName) ClearPrompt(edit2ProjectName, kWizardTitlePrompt);
    if (watched == edit2Description) ClearPrompt(edit2Description, kWizardDescriptionPrompt);
    if (watched == cbo3Keywords || watched == cbo3Keywords->lineEdit()) ClearPrompt(cbo3Keywords, kSearchWordsPrompt);
    if (watched == cb2ProjectFolder) EnsureTopicCombo();
  }
  return TBaseForm::eventFilter(watched, event);
}
