/*
 * Shows a title field, a Work/Personal switch and two folder trees that share one grid cell, then
 * checks the input and sends one project record. The rdoWork button is the shared state that picks
 * the tree, its adapter and its request counter. OK runs through QDialog::accept into done, which
 * calls CheckProject and then SendProject; the first leaves the parent in fFolderId for the
 * second, so the order is fixed. A new topic folder is requested from the server, and FolderEvent
 * selects it when the reply comes.
 */
#include "workspace/FNewProject.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/controls/CTipBox.h"

namespace {

constexpr const char* kTitlePrompt = "< type a project name >";
constexpr const char* kNoTopicFolder = "Use of the selected topic folder requires additional access rights";

void NewProjectInfo(const std::string& text) { MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok); }

// Recurses through the whole subtree. The null check covers an empty tree, for which
// topLevelItem(0) returns null.
void ExpandWithAllBelow(QTreeWidgetItem* item) {
  if (!item) return;
  item->setExpanded(true);
  for (int i = 0; i < item->childCount(); ++i) ExpandWithAllBelow(item->child(i));
}

}  // namespace

TNewProjectForm::TNewProjectForm(TBrowserClient& client, THooks& hub, QWidget* owner)
    : TBaseForm(owner), fClient(client), fHub(hub) {
  setObjectName("NewProjectForm");
  setWindowTitle(QStringLiteral("Create New Project"));
  SetHelpContext(kNewProjectHelp);
  BuildControls();
  fWorkProxy = std::make_unique<TFolderTVProxy>(tvWorkFolders, &fClient);
  // Each filter goes in before SetData, so the first fill already applies it; the expansions
  // further down need the rows which that fill creates.
  fWorkProxy->SetFolderFilter([this](const TEnumFolder& node, int32_t& state) { WorkFolderFilter(node, state); });
  fPersonalProxy = std::make_unique<TFolderTVProxy>(tvPersonalFolders, &fClient);
  fPersonalProxy->SetFolderFilter(
      [this](const TEnumFolder& node, int32_t& state) { PersonalFolderFilter(node, state); });
  fWorkProxy->SetData(&fClient.Folders);
  fPersonalProxy->SetData(&fClient.Folders);
  ExpandWithAllBelow(tvWorkFolders->topLevelItem(0));
  ExpandWithAllBelow(tvPersonalFolders->topLevelItem(0));
  fSelectWork = new TFolderSelectWhenPlaced(*fWorkProxy, tvWorkFolders);
  fSelectPersonal = new TFolderSelectWhenPlaced(*fPersonalProxy, tvPersonalFolders);
  fHub.AddHook(chFolders, this, &TNewProjectForm::FolderEvent);
}

TNewProjectForm::~TNewProjectForm() {
  // The hook goes first so that no folder event reaches a half-dismantled dialog. The trees are
  // child widgets and die in the QWidget destructor, after this body, so the adapters are released
  // while their trees still exist.
  fHub.RemoveHook(this, &TNewProjectForm::FolderEvent);
  fWorkProxy.reset();
  fPersonalProxy.reset();
}

int TNewProjectForm::Execute(TBrowserClient& client, THooks& hub, QWidget* owner, bool wizardOffered) {
  TNewProjectForm form(client, hub, owner);
  form.btnUseWizard->setEnabled(wizardOffered);
  return RunModal(&form);
}

QTreeWidget* TNewProjectForm::NewTree(const char* name) {
  auto* tree = new QTreeWidget(this);
  tree->setObjectName(name);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setIndentation(19);
  return tree;
}

void TNewProjectForm::BuildControls() {
  auto* grid = new QGridLayout(this);
  auto* titleLabel = new QLabel(QStringLiteral("Project Title"), this);
  edtTitle = new QLineEdit(this);
  edtTitle->setObjectName("edtTitle");
  edtTitle->setToolTip(QStringLiteral("Specify a title for this project [up to 25 characters]"));
  edtTitle->setPlaceholderText(QString::fromUtf8(kTitlePrompt));
  edtTitle->setMaxLength(kProjectTitleMax);
  titleLabel->setBuddy(edtTitle);
  grid->addWidget(titleLabel, 0, 0, 1, 2);
  grid->addWidget(edtTitle, 1, 0, 1, 2);

  auto* typeLabel = new QLabel(QStringLiteral("Choose a project type"), this);
  rdoWork = new QRadioButton(QStringLiteral("Work Project"), this);
  rdoWork->setObjectName("rdoWork");
  rdoPersonal = new QRadioButton(QStringLiteral("Personal Project"), this);
  rdoPersonal->setObjectName("rdoPersonal");
  for (QRadioButton* button : {rdoWork, rdoPersonal})
    button->setToolTip(QStringLiteral("Select to create a new Work or Personal project"));
  // Checked before the signal is connected: ProjectTypeClicked touches both trees, which are still
  // null at this point. The radio buttons share a parent and so exclude each other, which makes
  // rdoWork's toggled signal enough to notice either choice.
  rdoWork->setChecked(true);
  connect(rdoWork, &QRadioButton::toggled, this, &TNewProjectForm::ProjectTypeClicked);
  auto* types = new QHBoxLayout;
  types->addWidget(rdoWork);
  types->addWidget(rdoPersonal);
  types->addStretch();
  grid->addWidget(typeLabel, 2, 0, 1, 2);
  grid->addLayout(types, 3, 0, 1, 2);

  tbBriefcaseProjects = new TTipBox(this);
  tbBriefcaseProjects->setObjectName("tbBriefcaseProjects");
  tbBriefcaseProjects->SetTitle(QStringLiteral("Creating a new project"));
  tbBriefcaseProjects->SetText(
      QStringLiteral("Workgroup projects are projects you can share with other workgroup users.  Personal projects "
                     "can only be accessed by you."));
  tbBriefcaseProjects->setMinimumHeight(64);
  grid->addWidget(tbBriefcaseProjects, 4, 0, 1, 2);

  auto* folderLabel = new QLabel(QStringLiteral("Choose a folder for your project ..."), this);
  btnNewFolder = new QToolButton(this);
  btnNewFolder->setObjectName("btnNewFolder");
  btnNewFolder->setText(QStringLiteral("+"));
  btnNewFolder->setToolTip(QStringLiteral("Create New Topic Folder"));
  btnNewFolder->setStatusTip(QStringLiteral("Create a new topic folder here e.g. Office Technology"));
  btnNewFolder->setAutoRaise(true);
  connect(btnNewFolder, &QToolButton::clicked, this, &TNewProjectForm::NewFolderClicked);
  grid->addWidget(folderLabel, 5, 0);
  grid->addWidget(btnNewFolder, 5, 1, Qt::AlignRight);
  tvWorkFolders = NewTree("tvWorkFolders");
  tvPersonalFolders = NewTree("tvPersonalFolders");
  tvPersonalFolders->setToolTip(QStringLiteral(
      "Choose an existing topic folder or create a new topic folder for this project e.g. Office Technology"));
  // Sets by hand what ProjectTypeClicked would set for a checked rdoWork. Both trees occupy grid
  // row 6, so only one may be visible.
  tvPersonalFolders->setVisible(false);
  folderLabel->setBuddy(tvWorkFolders);
  grid->addWidget(tvWorkFolders, 6, 0, 1, 2);
  grid->addWidget(tvPersonalFolders, 6, 0, 1, 2);
  grid->setRowStretch(6, 1);

  btnUseWizard = new QPushButton(QStringLiteral("Use Wizard"), this);
  btnUseWizard->setObjectName("btnUseWizard");
  btnUseWizard->setToolTip(QStringLiteral("Use the Project Wizard to open or create a new project"));
  // This code is not Accepted, so done skips the checks and sends nothing.
  connect(btnUseWizard, &QPushButton::clicked, this, [this] { done(kNewProjectUseWizard); });
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName("btnCancel");
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName("btnHelp");
  BindHelpButton(btnHelp);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnUseWizard);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  grid->addLayout(buttons, 7, 0, 1, 2);
  resize(380, 440);
}

void TNewProjectForm::ProjectTypeClicked() {
  const bool work = rdoWork->isChecked();
  tvWorkFolders->setVisible(work);
  tvPersonalFolders->setVisible(!work);
}

QTreeWidget* TNewProjectForm::ActiveTree() const {
  return rdoWork->isChecked() ? tvWorkFolders : tvPersonalFolders;
}

// Must decide by the same button as ActiveTree, since CheckProject reads the selection from here
// and moves the focus there.
TFolderTVProxy& TNewProjectForm::ActiveTreeAdapter() const {
  return rdoWork->isChecked() ? *fWorkProxy : *fPersonalProxy;
}

uint32_t TNewProjectForm::RequestId() const {
  return rdoWork->isChecked() ? fWorkRequests.Last() : fPersonalRequests.Last();
}

// ---- what each tree offers ----------------------------------------------------------

void TNewProjectForm::WorkFolderFilter(const TEnumFolder& node, int32_t& state) const { state = WorkState(node, 0); }

void TNewProjectForm::PersonalFolderFilter(const TEnumFolder& node, int32_t& state) const {
  state = PersonalState(node, 0);
}

// A project takes its parent's state; a damaged tree whose parents loop stops
// after as many steps as there are nodes.
int32_t TNewProjectForm::WorkState(const TEnumFolder& node, int depth) const {
  // Only a project recurses, so depth counts the steps climbed. Example: for a project in a work
  // folder where the user may add, the folder yields fsSelectable, and the project becomes fsGrey
  // with the modify right or fsHidden without it. Under an fsCarrier folder the project is
  // fsCarrier too; with no parent found it is hidden.
  const int32_t user = fClient.GetUserId();
  switch (node.Kind) {
    case fkTop0:
      return fsGrey;
    case fkProject: {
      const TEnumFolder* parent = fClient.Folders.FindById(node.ParentId);
      const int32_t state = parent && depth < fClient.Folders.Count() ? WorkState(*parent, depth + 1) : fsHidden;
      if (state != fsSelectable) return state;
      return fClient.Permissions.CanModify(user, node.Id, pcProjectAccess) ? fsGrey : fsHidden;
    }
    case fkFolder:
      // node.Kind is already fkFolder here, so this asks which top the folder belongs to, not the
      // folder's own kind.
      if (fClient.Folders.FolderKind(node.Id) != fkTop0) return fsCarrier;
      return fClient.Permissions.CanAdd(user, node.Id, pcProjectAccess) ? fsSelectable : fsCarrier;
    default:
      return fsCarrier;
  }
}

// The counterpart of WorkState for the fkTop1 side, with the same bound on depth: a project whose
// parent is missing, or whose climb reaches the node count, is hidden.
int32_t TNewProjectForm::PersonalState(const TEnumFolder& node, int depth) const {
  const int32_t user = fClient.GetUserId();
  switch (node.Kind) {
    case fkTop1:
    case fkBriefcase:
    case fkUserHome:
    case fkSearchResults:
    case fkScrapbook:
      return fsHidden;
    case fkProject: {
      const TEnumFolder* parent = fClient.Folders.FindById(node.ParentId);
      const int32_t state = parent && depth < fClient.Folders.Count() ? PersonalState(*parent, depth + 1) : fsHidden;
      return state == fsSelectable && fClient.Permissions.CanModify(user, node.Id, pcProjectAccess) ? fsGrey : state;
    }
    case fkPersonal:
    case fkFolder:
      // Two conditions come before the right is asked: the folder belongs to fkTop1, and the home
      // found from its parent is the current user's. With user 5 logged on, a folder in the home
      // of user 7 therefore ends as fsCarrier.
      if (fClient.Folders.FolderKind(node.Id) != fkTop1 || fClient.Folders.GetHomeUserId(node.ParentId) != user)
        return fsCarrier;
      return fClient.Permissions.CanAdd(user, node.Id, pcProjectAccess) ? fsSelectable : fsCarrier;
    default:
      return fsCarrier;
  }
}

// ---- OK ----------------------------------------------------------------------------

void TNewProjectForm::done(int result) {
  // Returning without calling the base keeps the dialog open. Cancel and the wizard code skip this
  // block.
  if (result == QDialog::Accepted) {
    if (!CheckProject()) return;
    SendProject();
  }
  TBaseForm::done(result);
}

// Stops at the first failure, shows one message and puts the focus on the control to correct.
// fFolderId is written only after every test has passed, so a refused attempt leaves its earlier
// value.
bool TNewProjectForm::CheckProject() {
  // Trimming makes a title of blanks count as empty.
  const std::string title = Trim(edtTitle->text().toStdString());
  if (title.empty() || title == kTitlePrompt) {
    NewProjectInfo("Enter a project name");
    edtTitle->setFocus();
    return false;
  }
  if (!IsValidFileName(title)) {
    NewProjectInfo("Project title cannot include the following characters: / \\ | < > * ? \" :");
    edtTitle->setFocus();
    return false;
  }
  TFolderTVProxy& tree = ActiveTreeAdapter();
  // The selection can be null, so that test precedes the reads of Kind, Id and Name. A selected
  // project fails on its kind, before its state is asked.
  const TEnumFolder* folder = tree.GetSelected();
  if (!folder || folder->Kind != fkFolder) {
    NewProjectInfo("Select or create a topic folder for your new project");
    ActiveTree()->setFocus();
    return false;
  }
  if (!tree.IsSelectedEnabled()) {
    NewProjectInfo(kNoTopicFolder);
    ActiveTree()->setFocus();
    return false;
  }
  // Looks only under the chosen folder; the same title under another folder passes.
  if (fClient.Folders.FindChildByName(folder->Id, title)) {
    MessageDlg(fmt::sprintf("A project titled '%s' already exists under the parent folder '%s'", title, folder->Name),
               TMsgDlgType::Error, QMessageBox::Ok);
    edtTitle->setFocus();
    return false;
  }
  fFolderId = folder->Id;
  return true;
}

void TNewProjectForm::SendProject() {
  TEnumProject project;
  project.ParentId = fFolderId;
  project.Kind = fkProject;
  project.Name = edtTitle->text().toStdString();  // as typed
  std::string record;
  // The lambda writes the record body in the version it is handed. On failure the error is
  // reported and ProjectCreate is not reached.
  if (!SaveBlockToStr(kRecordVersion, TEnumProject::Tag,
                      [&project](TStream& s, uint16_t v) { project.WriteToStream(s, v); }, record)) {
    ReportError(LastErr());
    return;
  }
  // The project alone: no items, workgroups, template, flags or categories.
  fClient.ProjectCreate(record, {}, {}, {}, {}, 0, 0, {});
}

// ---- a new folder on the way ----------------------------------------------------------

void TNewProjectForm::NewFolderClicked() {
  const TEnumFolder* parent = ActiveTreeAdapter().GetSelected();
  // The dereference after the switch is valid only because Fits is the sole case that gets there,
  // and Fits must never be returned for a null parent.
  switch (CheckNewFolderParent(fClient, parent)) {
    case TNewFolderParent::NotAFolder:
      NewProjectInfo("Select a topic folder to contain your new folder");
      ActiveTree()->setFocus();
      return;
    case TNewFolderParent::NoAddRight:
      NewProjectInfo(std::string(kNoTopicFolder) + kAskYourAdministrator);
      ActiveTree()->setFocus();
      return;
    case TNewFolderParent::Fits:
      break;
  }
  // Id and project type are copied before the name dialog runs, so nothing afterwards depends on
  // the record pointer or on the button's later state.
  const int32_t parentId = parent->Id;
  const bool work = rdoWork->isChecked();
  std::string name;
  if (!TCreateFolderForm::AskNewFolderName(fClient, this, parentId, name)) return;
  // The conditional evaluates one branch only, so just the counter of the tree in use advances. A
  // cancelled name dialog has returned by now and uses up no id.
  SendNewTopicFolder(fClient, parentId, name, work ? fWorkRequests.Next() : fPersonalRequests.Next());
}

// CreatedFolder returns the new folder's id, or 0, which selects nothing. Example: after a request
// from the work tree and a switch to Personal, the reply is tested against fPersonalRequests, so
// the work tree's selection is left alone.
void TNewProjectForm::FolderEvent(int32_t code, intptr_t data, const std::string& text) {
  // The reply selects in the tree it was asked from, while that tree shows.
  if (rdoWork->isChecked()) {
    if (const int32_t made = fWorkRequests.CreatedFolder(code, data, text)) fSelectWork->Select(made);
  } else if (const int32_t made = fPersonalRequests.CreatedFolder(code, data, text)) {
    fSelectPersonal->Select(made);
  }
}
