/*
 * Lets the user pick a destination project and a category, existing or typed, for an item to copy
 * or move. One proxy fills the project box and asks ProjectFilter which entries may be chosen;
 * another shows the categories of the chosen project, a list acquired from the client and released
 * when the project changes or the form goes. Callers set the rights category, source and mode
 * before showing the form. On OK, accept asks CloseProblem and keeps the form open while there is
 * something to correct.
 */
#include "snippets/FMoveSnippet.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <cstring>
#include <fmt/format.h>

#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/TextUtils.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicasProject.h"
#include "snippets/SnippetCapture.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/adapters/ProjectCategoryProxies.h"

namespace {

QString MoveFormText(const std::string& text) { return QString::fromStdString(text); }

// Lowering goes through QString so that letters outside ASCII are handled too.
std::string LowerCaseName(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

// Items go to projects and scrapbooks only.
bool IsDestinationKind(int32_t kind) { return kind == fkProject || kind == fkScrapbook; }

}  // namespace

TMoveSnippetForm::TMoveSnippetForm(TBrowserClient& client, QWidget* owner) : TBaseForm(owner), fClient(client) {
  setObjectName("MoveSnippetForm");
  setWindowTitle("Copy or Move Snippet");
  setToolTip("Copy or move this snippet to a new category");
  SetHelpContext(kMoveSnippetHelp);
  BuildControls();
  fProjectsView = std::make_unique<TFolderCBProxy>(cbProjects, &fClient);
  // The filter is set before the data, so the first fill already uses it; the change signal is
  // connected last, so that fill does not reach ProjectChanged.
  fProjectsView->SetFolderFilter([this](const TEnumFolder& node, int32_t& state) { ProjectFilter(node, state); });
  fProjectsView->SetData(&fClient.Folders);
  fCategoriesView = std::make_unique<TProjectCategoryCBProxy>(cboFolder);
  connect(cbProjects, &QComboBox::currentIndexChanged, this, [this] { ProjectChanged(); });
}

TMoveSnippetForm::~TMoveSnippetForm() {
  // The views empty their boxes as they go; nothing may answer that.
  cbProjects->disconnect(this);
  // The view lets go of the list before the list is released. Both views are then destroyed while
  // their boxes, children of this form, still exist.
  fCategoriesView->SetData(nullptr);
  if (fChosenCategories) fClient.Categories.Release(fChosenCategories);
  fCategoriesView.reset();
  fProjectsView.reset();
}

void TMoveSnippetForm::BuildControls() {
  auto* grid = new QGridLayout(this);
  lblMessage = new QLabel(
      "Select destination project and category for this snippet (or you can create a new category by typing its "
      "name)",
      this);
  lblMessage->setObjectName("lblMessage");
  lblMessage->setWordWrap(true);
  grid->addWidget(lblMessage, 0, 0, 1, 2);

  auto* lblProject = new QLabel("Project", this);
  lblProject->setObjectName("lblProject");
  cbProjects = new QComboBox(this);
  cbProjects->setObjectName("cbProjects");
  grid->addWidget(lblProject, 1, 0);
  grid->addWidget(cbProjects, 1, 1);

  auto* lblCategory = new QLabel("Category", this);
  lblCategory->setObjectName("lblCategory");
  cboFolder = new QComboBox(this);
  cboFolder->setObjectName("cboFolder");
  cboFolder->setEditable(true);
  // Typed text stays in the edit field and is not added to the list as an item.
  cboFolder->setInsertPolicy(QComboBox::NoInsert);
  cboFolder->lineEdit()->setMaxLength(kSnippetCategoryMax);
  cboFolder->setToolTip("Select an existing category or type a new name (up to 20 characters)");
  cboFolder->installEventFilter(this);
  cboFolder->lineEdit()->installEventFilter(this);
  // textEdited comes from typing but not from setEditText, so showing the prompt does not bring
  // the short limit back.
  connect(cboFolder->lineEdit(), &QLineEdit::textEdited, this, [this] {
    cboFolder->lineEdit()->setMaxLength(kSnippetCategoryMax);
  });
  grid->addWidget(lblCategory, 2, 0);
  grid->addWidget(cboFolder, 2, 1);

  rdoCopy = new QRadioButton("Copy", this);
  rdoCopy->setObjectName("rdoCopy");
  rdoMove = new QRadioButton("Move", this);
  rdoMove->setObjectName("rdoMove");
  rdoMove->setChecked(true);
  auto* radios = new QHBoxLayout;
  radios->addWidget(rdoCopy);
  radios->addWidget(rdoMove);
  radios->addStretch();
  grid->addLayout(radios, 3, 1);

  btnOk = new QPushButton("OK", this);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  grid->addLayout(buttons, 4, 0, 1, 2);
  connect(btnOk, &QPushButton::clicked, this, &TMoveSnippetForm::accept);
  connect(btnCancel, &QPushButton::clicked, this, &TMoveSnippetForm::reject);

  setTabOrder(cbProjects, cboFolder);
  setTabOrder(cboFolder, rdoCopy);
  setTabOrder(rdoCopy, rdoMove);
  setTabOrder(rdoMove, btnOk);
  setTabOrder(btnOk, btnCancel);
}

// Decides an entry's state from its kind, its home user and the user's rights. The result depends
// on fAddRight and fRightsCategory, so whoever changes either must call ReevaluateFolders.
void TMoveSnippetForm::ProjectFilter(const TEnumFolder& node, int32_t& state) const {
  switch (node.Kind) {
    case fkTop0:
    case fkTop1:
      state = fsGrey;
      return;
    case fkProject:
    case fkScrapbook: {
      const int32_t home = fClient.Folders.GetHomeUserId(node.Id);
      // Another user's own project is ruled out before rights are looked at; a home of 0 goes on
      // to the rights check.
      if (home != 0 && home != fClient.GetUserId()) {
        state = fsCarrier;
        return;
      }
      // Select mode asks for the right to add; otherwise the right to modify is needed.
      const uint8_t right = fAddRight ? prAdd : prModify;
      state = fClient.Permissions.HasRight(fClient.GetUserId(), node.Id, fRightsCategory, right) ? fsSelectable
                                                                                                  : fsCarrier;
      return;
    }
    default:
      state = fsCarrier;
  }
}

// The order matters: the view is detached, the old list released and the pointer cleared before
// another list is acquired. With an id of 0 or less the view ends up without data.
void TMoveSnippetForm::ShowCategoriesOf(int32_t projectId) {
  fCategoriesView->SetData(nullptr);
  if (fChosenCategories) fClient.Categories.Release(fChosenCategories);
  fChosenCategories = nullptr;
  cboFolder->clear();
  if (projectId > 0) fClient.Categories.Acquire(projectId, fChosenCategories);
  fCategoriesView->SetData(fChosenCategories);
}

void TMoveSnippetForm::SetSource(int32_t categoryId, int32_t projectId) {
  fChosenProject = fSourceProject = projectId;
  {
    // Signals are blocked because ProjectChanged would reset the source category if the box ended
    // on another project; the categories are loaded below instead.
    const QSignalBlocker quiet(cbProjects);
    fProjectsView->SelectFolder(projectId);
  }
  // Bookmarks can only be moved within their source project. The rights category is read here, so
  // SetRightsCategory has to be called before this.
  if (fRightsCategory == pcBookmarks) {
    rdoCopy->setEnabled(false);
    rdoMove->setChecked(true);
  }
  fSourceCategory = categoryId;
  ShowCategoriesOf(projectId);
  fCategoriesView->SelectCategory(categoryId);
  if (cboFolder->currentText().isEmpty()) ShowPrompt();
}

void TMoveSnippetForm::ShowPrompt() {
  // The prompt is longer than a name may be; the limit returns with typing.
  cboFolder->lineEdit()->setMaxLength(static_cast<int>(std::strlen(kCategoryPrompt)));
  cboFolder->setEditText(kCategoryPrompt);
}

// Only the prompt itself is cleared; a chosen or typed name stays when the field gets the focus.
void TMoveSnippetForm::LeavePrompt() {
  if (cboFolder->currentText() == kCategoryPrompt) cboFolder->setEditText(QString());
  cboFolder->lineEdit()->setMaxLength(kSnippetCategoryMax);
}

void TMoveSnippetForm::SetSelectMode() {
  rdoCopy->hide();
  rdoMove->hide();
  setWindowTitle("Select Snippet Category");
  SetHelpContext(kSelectSnippetCategoryHelp);
  fAddRight = true;
  // Choosing the preset category again is a valid answer when merely selecting, so the
  // same-category check is off.
  fCheckSameCategory = false;
  fProjectsView->ReevaluateFolders();
}

// The title keeps the name's case and the other texts use lower case: "Bookmark" gives "Copy or
// Move Bookmark" and "category for bookmark".
void TMoveSnippetForm::SetItemName(const std::string& name) {
  fItemName = name;
  const std::string lower = LowerCaseName(name);
  setWindowTitle(MoveFormText(fmt::format("Copy or Move {}", name)));
  lblMessage->setText(MoveFormText(fmt::format(
      "Select destination project and category for {} (or you can create a new category by typing its name)",
      lower)));
  setToolTip(MoveFormText(fmt::format("Copy or move {} to another project", lower)));
}

void TMoveSnippetForm::SetRightsCategory(uint8_t category) {
  fRightsCategory = category;
  fProjectsView->ReevaluateFolders();
}

bool TMoveSnippetForm::IsCopy() const { return rdoCopy->isChecked(); }

int32_t TMoveSnippetForm::GetCategoryId() const { return fCategoriesView->GetSelectedId(); }

std::string TMoveSnippetForm::GetCategoryName() const { return Trim(cboFolder->currentText().toStdString()); }

// Looked up by id on each call, so the result is null when nothing is chosen or the folder is no
// longer in the list.
const TEnumFolder* TMoveSnippetForm::ChosenProject() const {
  return fChosenProject > 0 ? fClient.Folders.FindById(fChosenProject) : nullptr;
}

void TMoveSnippetForm::ProjectChanged() {
  if (!fProjectsView) return;
  // Copy is enabled first and switched off again below if bookmarks are back in their source
  // project.
  rdoCopy->setEnabled(true);
  const TEnumFolder* selected = fProjectsView->GetSelected();
  const int32_t id = selected ? selected->Id : 0;
  // Selecting the same project again keeps its category list and the source category.
  if (id != fChosenProject) {
    fChosenProject = id;
    // Category ids belong to a project, so the old source id means nothing here; -1 turns the
    // same-category check off.
    fSourceCategory = -1;
    ShowCategoriesOf(id);
  }
  if (fRightsCategory == pcBookmarks && fChosenProject == fSourceProject) {
    rdoCopy->setEnabled(false);
    rdoMove->setChecked(true);
  }
}

void TMoveSnippetForm::showEvent(QShowEvent* event) {
  // The form's size is set, so its layout only grows it to its minimum,
  // which holds the wrapped message on one line: sized to its hint once
  // its texts and lists are in, the form gives the message its lines.
  if (!fShownOnce) adjustSize();
  TBaseForm::showEvent(event);
  cboFolder->setFocus();
  if (fShownOnce) return;
  fShownOnce = true;
  // The box comes after the form is on screen.
  QMetaObject::invokeMethod(this, &TMoveSnippetForm::CheckAddRightOnShow, Qt::QueuedConnection);
}

// Tells the user when the preset project lacks the right to add snippets, then falls back to the
// project open in the client. With no project open the selection stays, and CloseProblem judges it
// on OK.
void TMoveSnippetForm::CheckAddRightOnShow() {
  const TEnumFolder* chosen = ChosenProject();
  if (!fAddRight || !chosen) return;
  if (fClient.Permissions.HasRight(fClient.GetUserId(), chosen->Id, pcSnippets, prAdd)) return;
  DoError(kSelectModeAddRightMissing, 0, SnippetAddPrivilegeText(chosen->Name));
  const int32_t open = fClient.CurrentProjectId;
  if (open <= 0) return;
  fCategoriesView->SelectCategory(-1);
  cboFolder->setEditText(QString());
  fProjectsView->SelectFolder(open);
  // Called directly in case the selection raised no signal; a second run finds the same id and
  // reloads nothing.
  ProjectChanged();
}

bool TMoveSnippetForm::eventFilter(QObject* watched, QEvent* event) {
  // The combo box takes the focus and hands it to its edit without events.
  if ((watched == cboFolder || watched == cboFolder->lineEdit()) && event->type() == QEvent::FocusIn) LeavePrompt();
  // The event is passed on, so the widgets still handle their focus as usual.
  return TBaseForm::eventFilter(watched, event);
}

// Returns the first problem found, or an empty text when the form may close. The project is
// checked before the category, and `projectField` tells accept which box should get the focus.
std::string TMoveSnippetForm::CloseProblem(bool& projectField) const {
  projectField = true;
  const TEnumFolder* chosen = ChosenProject();
  if (!chosen || !IsDestinationKind(chosen->Kind)) return "Select a destination project";
  if (!fProjectsView->IsSelectedEnabled())
    return "Use of the selected project requires additional access permissions\r\n\r\n"
           "If required, contact your Administrator with above details.";
  projectField = false;
  const std::string name = GetCategoryName();
  const std::string lower = LowerCaseName(name);
  // Compared in lower case, so "Unknown" and "UNKNOWN" are refused alike.
  if (lower == "unknown" || lower == "unbookmarked navigation list")
    return fmt::format("Category name '{}' is reserved - choose another", name);
  // An untouched prompt counts as no choice, just like an empty field.
  if (name.empty() || name == kCategoryPrompt) return "Select an existing category, or type a new category name";
  // Applies only inside the open project with a known source: source 7 and choice 7 are refused,
  // while any choice in another project passes.
  if (fCheckSameCategory && fChosenProject == fClient.CurrentProjectId && fSourceCategory != -1 &&
      GetCategoryId() == fSourceCategory)
    return "Select a different category, or type a new category name";
  if (!IsValidFileName(name)) return "Category cannot include the following characters: / \\ | < > * ? \" :";
  return {};
}

// The base class closes the form only when no problem is left; otherwise the message is shown and
// the focus goes to the field concerned.
void TMoveSnippetForm::accept() {
  bool projectField = false;
  const std::string problem = CloseProblem(projectField);
  if (problem.empty()) {
    TBaseForm::accept();
    return;
  }
  MessageDlg(problem, TMsgDlgType::Error, QMessageBox::Ok);
  if (projectField) cbProjects->setFocus();
  else cboFolder->setFocus();
}
