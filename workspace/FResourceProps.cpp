/*
 * Fills, checks and reads back a form over a private copy of a resource record. SetResource copies
 * the record in, binds the project box and fills the controls. BindDestination swaps the category
 * and resource lists whenever the project changes, and fDestId names the project those lists
 * belong to. On OK, done runs ValidateFields, then PassesDuplicateTest, then ApplyFields, and only
 * the last two write to the copy. The lists are acquired from the client and must be released
 * before another project is bound or the form goes.
 */
#include "workspace/FResourceProps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <fmt/format.h>

#include "core/ErrorRec.h"
#include "core/TextUtils.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/ResourceFields.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/adapters/ProjectCategoryProxies.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/forms/DialogButtons.h"
#include "ui/forms/FileDialogs.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/ResourcePropsRules.h"

// BuildControls must run before the proxy and the length limits, since these use the widgets it
// creates. The project proxy waits for SetResource, so code that may run earlier tests
// fProjectProxy for null.
TResourcePropertiesForm::TResourcePropertiesForm(TBrowserClient& client, QWidget* owner)
    : TBaseForm(owner), fClient(client) {
  setObjectName("ResourcePropertiesForm");
  SetHelpContext(kResourcePropsHelp);
  BuildControls();
  fCategoryProxy = std::make_unique<TProjectCategoryCBProxy>(cbCategory);
  editDescription->setMaxLength(kResourceDescriptionMax);
  // The category's length is held once the box takes the focus: the prompt
  // it shows till then is longer, and cut short it would pass for a name.
  editFilename->setMaxLength(kResourceFileNameMax);
}

// The category proxy goes first because it may be bound to fCategories, which ReleaseReplicas
// hands back to the client. The widgets are children of the form and outlive this body, so both
// proxies still have their boxes while they are torn down.
TResourcePropertiesForm::~TResourcePropertiesForm() {
  fCategoryProxy.reset();
  ReleaseReplicas();
  fProjectProxy.reset();
}

void TResourcePropertiesForm::BuildControls() {
  auto* grid = new QGridLayout(this);
  // Ties a caption to its control, so the letter after & moves the focus there. The control must
  // exist before its label is made.
  auto label = [this](const char* name, const char* caption, QWidget* buddy) {
    auto* l = new QLabel(QString::fromUtf8(caption), this);
    l->setObjectName(name);
    l->setBuddy(buddy);
    return l;
  };

  editDescription = new QLineEdit(this);
  editDescription->setObjectName("editDescription");
  editDescription->installEventFilter(this);
  // Only the user's own edits count: the dialog's fills do not.
  connect(editDescription, &QLineEdit::textEdited, this, [this] { fDescriptionEdited = true; });
  grid->addWidget(label("lblDescription", "&Description", editDescription), 0, 0);
  grid->addWidget(editDescription, 0, 1, 1, 2);

  cbProjects = new QComboBox(this);
  cbProjects->setObjectName("cbProjects");
  connect(cbProjects, &QComboBox::activated, this, &TResourcePropertiesForm::ProjectChosen);
  lblProject = label("lblProject", "&Project", cbProjects);
  grid->addWidget(lblProject, 1, 0);
  grid->addWidget(cbProjects, 1, 1, 1, 2);

  cbCategory = new QComboBox(this);
  cbCategory->setObjectName("cbCategory");
  cbCategory->setEditable(true);
  // Pressing Enter on a typed category must not add it to the list as if it were a stored one.
  cbCategory->setInsertPolicy(QComboBox::NoInsert);
  cbCategory->installEventFilter(this);
  cbCategory->lineEdit()->installEventFilter(this);
  lblCategory = label("lblCategory", "&Category", cbCategory);
  grid->addWidget(lblCategory, 2, 0);
  grid->addWidget(cbCategory, 2, 1, 1, 2);

  pnlFilename = new QWidget(this);
  pnlFilename->setObjectName("pnlFilename");
  auto* panel = new QHBoxLayout(pnlFilename);
  panel->setContentsMargins(0, 0, 0, 0);
  txtFileName = new TEllipsisLabel(pnlFilename);
  txtFileName->setObjectName("txtFileName");
  txtFileName->AutoTextHint = true;
  txtFileName->ShowAccelChar = false;
  panel->addWidget(txtFileName);
  // The edit and the panel share one row of the grid. SetResource shows one of them according to
  // EditableFileName, and the hidden one takes no room.
  editFilename = new QLineEdit(this);
  editFilename->setObjectName("editFilename");
  editFilename->hide();
  btnOpen = new QPushButton(QStringLiteral("..."), this);
  btnOpen->setObjectName("btnOpen");
  btnOpen->setToolTip(QStringLiteral("Choose the file to add"));
  connect(btnOpen, &QPushButton::clicked, this, &TResourcePropertiesForm::OpenClick);
  lblFileName = label("lblFileName", "File &Name", editFilename);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(pnlFilename, 1);
  fileRow->addWidget(editFilename, 1);
  fileRow->addWidget(btnOpen);
  grid->addWidget(lblFileName, 3, 0);
  grid->addLayout(fileRow, 3, 1, 1, 2);

  editPassword = new QLineEdit(this);
  editPassword->setObjectName("editPassword");
  editPassword->setEchoMode(QLineEdit::Password);
  lblPassword = label("lblPassword", "Pass&word", editPassword);
  grid->addWidget(lblPassword, 4, 0);
  grid->addWidget(editPassword, 4, 1, 1, 2);

  chkbArchive = new QCheckBox(QStringLiteral("Save as Web Archive file"), this);
  chkbArchive->setObjectName("chkbArchive");
  chkbArchive->hide();
  grid->addWidget(chkbArchive, 5, 1, 1, 2);

  QHBoxLayout* buttons = NewOkCancelRow(this, btnOk, btnCancel);
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName("btnHelp");
  BindHelpButton(btnHelp);
  buttons->addWidget(btnHelp);
  grid->addLayout(buttons, 6, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  resize(400, 230);
}

// The flag is kept beside the hide because SetResource sets the button's visibility later and
// would otherwise bring it back.
void TResourcePropertiesForm::HideOpenButton() {
  fOpenHidden = true;
  btnOpen->hide();
}

void TResourcePropertiesForm::ShowArchiveChoice(bool checked) {
  chkbArchive->show();
  chkbArchive->setChecked(checked);
}

// Tests isHidden rather than isVisible: once the dialog has closed no child is visible, yet the
// caller reads the answer then. A box hidden by OpenClick counts as not chosen even if its tick
// remains.
bool TResourcePropertiesForm::IsArchiveChosen() const { return !chkbArchive->isHidden() && chkbArchive->isChecked(); }

std::string TResourcePropertiesForm::CategoryText() const { return cbCategory->currentText().toStdString(); }

// ---- filling -----------------------------------------------------------------------

void TResourcePropertiesForm::SetResource(int32_t projectId, TEnumResource& resource) {
  // The copy and the QuickShare flag are set before the project proxy is built, because
  // ProjectFilter reads both.
  fResource = resource;
  fQuickShare = IsQuickShareResource(resource.Flags);
  const bool isNew = resource.Id == 0;

  fProjectProxy = std::make_unique<TFolderCBProxy>(cbProjects, &fClient);
  fProjectProxy->SetFolderFilter([this](const TEnumFolder& node, int32_t& state) { ProjectFilter(node, state); });
  fProjectProxy->SetData(&fClient.Folders);
  fProjectProxy->SelectFolder(projectId);
  // Selecting a folder from code does not go through ProjectChosen, so the lists are bound by hand
  // here. This also has to come before SelectCategory below, which needs the categories in the
  // box.
  BindDestination(projectId);

  editFilename->setVisible(EditableFileName);
  pnlFilename->setVisible(!EditableFileName);

  editDescription->setText(QString::fromStdString(
      resource.Description.empty() ? std::string(kResourceDescriptionPrompt) : OneLineDescription(resource.Description)));
  setWindowTitle(QString::fromStdString(ResourceDialogCaption(resource.Flags, fQuickShare)));

  // An earlier HideOpenButton wins. Otherwise the button shows only for a new resource that has no
  // source URL and is not a QuickShare file.
  if (!fOpenHidden) btnOpen->setVisible(isNew && ResourceSourceUrl(resource).empty() && !fQuickShare);
  cbProjects->setEnabled(isNew && !fQuickShare);
  if (fQuickShare) {
    editDescription->setEnabled(false);
    lblCategory->hide();
    cbCategory->hide();
  }

  // What users see is the name the file was added under; the caller's
  // record gets the cleaned name as well.
  const std::string name = CleanResourceFileName(ResourceFileName(resource));
  // The caller's record, the dialog's copy and the shown name all get the same cleaned name. Its
  // extension is kept so that ApplyFields can tell whether the file type changed.
  SetAddedFileName(resource, name);
  SetAddedFileName(fResource, name);
  SetShownFileName(QString::fromStdString(name));
  fStartExtension = FileNameExtension(name);

  fCategoryProxy->SelectCategory(resource.CategoryId);

  if (!isNew) {
    const TEnumProject* project = fClient.Projects.FindProject(projectId);
    const int32_t user = fClient.GetUserId();
    // The description is locked only when the project has pfAuthorLock and the user is neither the
    // project's author nor the resource's creator. With author 5 and creator 7, user 9 is locked
    // out, while users 5 and 7 may edit.
    const bool locked = project && (project->Flags & pfAuthorLock) != 0 && ProjectAuthor(*project) != user &&
                        resource.CreatorId != user;
    if (locked) {
      EnableControl(editDescription, false);
      EnableControl(btnOpen, false);
    }
  }
  lblPassword->setVisible(isNew);
  editPassword->setVisible(isNew);
  // The prompt is put in only when selecting the category left the box blank, so it never covers a
  // real name.
  if (cbCategory->currentText().trimmed().isEmpty()) cbCategory->setEditText(QString::fromUtf8(kCategoryPrompt));
  // Cleared last, so a form that is filled again starts without the marks of earlier typing.
  fDescriptionEdited = false;
  // Only a new resource aimed at a folder the client knows has its add right checked on show.
  fCheckRightOnShow = isNew && fClient.Folders.FindById(projectId) != nullptr;
}

void TResourcePropertiesForm::ProjectFilter(const TEnumFolder& node, int32_t& state) const {
  state = ResourceProjectState(fClient, node, fResource.Id != 0, fQuickShare);
}

// Nulling the pointers lets this run repeatedly, from each BindDestination and again from the
// destructor, without releasing a list twice.
void TResourcePropertiesForm::ReleaseReplicas() {
  if (fCategories) fClient.Categories.Release(fCategories);
  if (fResources) fClient.Resources.Release(fResources);
  fCategories = nullptr;
  fResources = nullptr;
}

// Makes folderId the destination and swaps the lists to match. An id of 0 or less, or one not
// among the folders, leaves both lists null; PassesDuplicateTest then has nothing to compare with
// and passes.
void TResourcePropertiesForm::BindDestination(int32_t folderId) {
  // A typed category name stays as typed across the change of project.
  const QString typed = cbCategory->currentText();
  // The proxy lets go of the old categories before they are released.
  fCategoryProxy->SetData(nullptr);
  ReleaseReplicas();
  fDestId = folderId;
  if (folderId > 0 && fClient.Folders.FindById(folderId)) {
    fClient.Categories.Acquire(folderId, fCategories);
    fClient.Resources.Acquire(folderId, fResources);
    // The mark is taken together with the lists, so the duplicate test can later tell whether they
    // still belong to the current session.
    fBoundSession = TSessionMark(fClient);
    if (!fQuickShare) fCategoryProxy->SetData(fCategories);
  }
  // Restored last, because rebinding the proxy may change the box's text.
  cbCategory->setEditText(typed);
}

// The box's activated signal comes only from the user's choice, and also when the same row is
// picked again. Comparing ids avoids releasing and acquiring the same lists then. No selection
// counts as id 0.
void TResourcePropertiesForm::ProjectChosen(int) {
  const TEnumFolder* node = fProjectProxy ? fProjectProxy->GetSelected() : nullptr;
  const int32_t chosen = node ? node->Id : 0;
  if (chosen != fDestId) BindDestination(chosen);
}

QString TResourcePropertiesForm::ShownFileName() const {
  return EditableFileName ? editFilename->text() : txtFileName->Caption();
}

// Both controls get the name, so ShownFileName gives it back whichever of them is in use.
void TResourcePropertiesForm::SetShownFileName(const QString& name) {
  editFilename->setText(name);
  txtFileName->SetCaption(name);
}

// ---- showing ---------------------------------------------------------------------------

void TResourcePropertiesForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // Queued so that the check, which may raise an error, runs after the show event has finished and
  // not in the middle of it.
  if (fCheckRightOnShow)
    QMetaObject::invokeMethod(this, &TResourcePropertiesForm::CheckAddRight, Qt::QueuedConnection);
}

void TResourcePropertiesForm::CheckAddRight() {
  // The dialog may have closed before the queued call arrives. The flag then stays set, and the
  // next show checks again; after a check that did run, later shows skip it.
  if (!fCheckRightOnShow || !isVisible()) return;
  fCheckRightOnShow = false;
  if (CanAddResources(fClient, fDestId)) return;
  // Paints the dialog at once, so that it is not left blank while the error is reported.
  repaint();
  DoError(kResourceAddAtOpenMissing, 0, ResourcePrivilegeText("add", fClient.Folders.GetName(fDestId)));
  // The open project is offered instead.
  const int32_t current = fClient.CurrentProjectId;
  // SelectFolder does not raise the activated signal, so ProjectChosen is called directly to move
  // fDestId and the lists along with the box.
  if (current > 0 && fProjectProxy) {
    fProjectProxy->SelectFolder(current);
    ProjectChosen(cbProjects->currentIndex());
  }
}

bool TResourcePropertiesForm::eventFilter(QObject* watched, QEvent* event) {
  // The prompt gives way when the user comes to type.
  if (watched == editDescription && event->type() == QEvent::FocusIn && editDescription->isEnabled() &&
      editDescription->text() == QLatin1String(kResourceDescriptionPrompt))
    editDescription->clear();
  // The category's edit takes the focus through its box, which hands the
  // event on directly.
  if ((watched == cbCategory || watched == cbCategory->lineEdit()) && event->type() == QEvent::FocusIn) {
    // The prompt is cleared before the limit is set, since setMaxLength cuts any longer text
    // already in the edit.
    if (cbCategory->currentText() == QLatin1String(kCategoryPrompt)) cbCategory->setEditText(QString());
    cbCategory->lineEdit()->setMaxLength(kResourceCategoryMax);
  }
  return TBaseForm::eventFilter(watched, event);
}

// Takes over a file picked by the user; cancelling leaves everything as it was. SourceFile keeps
// the full path, while the dialog shows only the name.
void TResourcePropertiesForm::OpenClick() {
  TFileDialogOptions options;
  options.Title = "Import Project Resource";
  options.Filter = "All Files (*.*)|*.*";
  if (!SourceFile.empty()) options.Folder = ExtractFileDir(SourceFile);
  std::string path;
  if (!ChooseOpenFile(options, path, this)) return;
  SourceFile = path;
  const QString name = QString::fromStdString(ExtractFileName(path));
  // setText does not raise textEdited, so the flag stays false and a second pick replaces the
  // description again. Once the user has typed one, it is kept.
  if (!fDescriptionEdited) editDescription->setText(name.left(kResourceDescriptionMax));
  SetShownFileName(name);
  chkbArchive->hide();
}

// ---- OK -----------------------------------------------------------------------------------

void TResourcePropertiesForm::done(int result) {
  // A call that comes when the dialog is no longer on screen is dropped, so the checks and the
  // result are not run twice.
  if (!isVisible()) return;
  if (result == QDialog::Accepted) {
    // The duplicate question is asked only about fields that have passed the checks. A plain
    // return leaves the dialog open with what was entered.
    if (!ValidateFields() || !PassesDuplicateTest()) return;
    ApplyFields();
  }
  TBaseForm::done(result);
}

// Gathers the controls into plain values for CheckResourceFields, which names the first field to
// correct or None. The password is taken over only on success; on failure the user gets the
// message and then the focus in the field concerned.
bool TResourcePropertiesForm::ValidateFields() {
  TResourceFieldValues values;
  values.QuickShare = fQuickShare;
  values.Project = fProjectProxy ? fProjectProxy->GetSelected() : nullptr;
  values.ProjectSelectable = fProjectProxy && fProjectProxy->IsSelectedEnabled();
  values.FileNameEditable = EditableFileName;
  values.FileName = ShownFileName().toStdString();
  values.Description = editDescription->text().toStdString();
  values.Category = cbCategory->currentText().toStdString();
  values.CategoryShown = !cbCategory->isHidden();
  const TResourceFieldCheck check = CheckResourceFields(values);
  if (check.Field == TResourceField::None) {
    fPassword = editPassword->text().toStdString();
    return true;
  }
  MessageDlg(check.Text, TMsgDlgType::Error, QMessageBox::Ok);
  switch (check.Field) {
    case TResourceField::Project: cbProjects->setFocus(); break;
    case TResourceField::FileName: editFilename->setFocus(); break;
    case TResourceField::Description: editDescription->setFocus(); break;
    case TResourceField::Category: cbCategory->setFocus(); break;
    case TResourceField::None: break;
  }
  return false;
}

// Only a new resource is tested, against the bound project's list. True lets OK go on, and false
// keeps the dialog open.
bool TResourcePropertiesForm::PassesDuplicateTest() {
  if (fResource.Id != 0 || !fResources) return true;
  const std::string name = ShownFileName().toStdString();
  // The list and the record may go while the question is open (a deletion
  // elsewhere, a lost connection): only the project and the id cross it.
  bool listed = false;
  // Two answers come back: listed tells whether the list could be consulted at all, and the
  // reference whether it holds that name. Without the first, a lost list would look like a free
  // name.
  const TLiveRef<const TEnumResource> existing = ResourceNamed(fBoundSession, fClient, fDestId, name, listed);
  if (!listed) {
    TellGone(fBoundSession, name);
    return false;
  }
  if (!existing.Alive()) return true;
  TMessageForm box(fmt::format("Resource with filename '{}' already exists\r\n\r\n"
                               "Select [Continue] to add a new copy to the project\r\n"
                               "Select [Overwrite] to replace the existing resource",
                               name),
                   TMsgDlgType::Confirmation, QMessageBox::NoButton);
  QPushButton* keepNew = box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
  QPushButton* overwrite = box.addButton(QStringLiteral("Overwrite"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(keepNew);
  // Escape and closing the box count as Cancel, so neither button that goes on is taken by
  // accident.
  box.setEscapeButton(cancel);
  RunModal(&box);
  if (box.clickedButton() == overwrite) {
    // The record is looked up again after the question, because it may have gone while the box was
    // open.
    const TEnumResource* now = FoundOrTold(fBoundSession, existing, name);
    if (!now) return false;
    // The upload then replaces the stored resource.
    fResource = *now;
    // The copy now carries the stored record's id, so ApplyFields leaves its stored name alone.
    // The description and category entered in the dialog are still written over it.
    return true;
  }
  return box.clickedButton() == keepNew;
}

// Writes the controls into the copy once every check has passed. The name is settled first, since
// the stored name and the file type both follow from it.
void TResourcePropertiesForm::ApplyFields() {
  const std::string name = WithDefaultExtension(ShownFileName().toStdString(), fStartExtension);
  SetAddedFileName(fResource, name);
  // A new upload is stored under the name it comes with; a stored file's
  // own name is the server's.
  if (fResource.Id == 0) SetStoredFileName(fResource, name);
  fResource.Description = Trim(editDescription->text().toStdString());
  // A QuickShare file's category field is its slot.
  if (!fQuickShare) fResource.CategoryId = fCategoryProxy->GetSelectedId();
  // The type's looks are renewed only when the extension differs from the one the dialog opened
  // with: going from notes.txt to notes.pdf renews them, going from notes.txt to plan.txt keeps
  // them.
  if (FileNameExtension(name) != fStartExtension) TakeFileTypeLooks(fResource, name);
}
