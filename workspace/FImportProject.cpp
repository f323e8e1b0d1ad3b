/*
 * Runs a two-page wizard that reads the head of an exported project file, collects the choices it
 * calls for and starts the import. The file's flags decide what page 1 shows: a full export may go
 * to the database or the briefcase, while a change file goes back to the server it came from. Next
 * and Finish share one handler, which validates the page into the form's fields and then turns to
 * page 2 or builds the request from them. Page 2 picks the parent folder and the workgroups, and
 * is used only for imports into the database. Validation has to come before RunImport, which reads
 * the stored values and not most of the controls.
 */
#include "workspace/FImportProject.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <fmt/printf.h>

#include <cstring>

#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/UserGroupCLBProxies.h"
#include "ui/controls/CPassEdit.h"
#include "ui/forms/FileDialogs.h"
#include "workspace/FolderNodeCommands.h"
#include "workspace/ProjectsDialogs.h"
#include "workspace/ProjectsSeams.h"

namespace {

// Shown in the title and description fields until the file's own texts are known, and left there
// if the file has no description.
constexpr const char* kUnknownText = "(unknown)";
constexpr const char* kNoneText = "(none)";
// QLineEdit applies its limit to text set by code as well, so a longer title from a file is cut to
// this length when shown.
constexpr int kTitleLimit = 25;
constexpr int kDescriptionLimit = 64;
constexpr int kPasswordLimit = 16;
// Protocol versions of servers that take the later file versions.
constexpr uint16_t kLaterFilesSinceVersion = 115;
// Compared with the server's Build in ValidatePage1. A file of version 113 asks before going on,
// 114 passes quietly, and 115 needs a server of at least 23.
constexpr int kLaterFilesServerProtocol = 23;
constexpr uint16_t kQuietFilesSinceVersion = 114;
// Sub-code of the main window's "open this project" (hub 14).
constexpr int32_t kOpenProjectCode = 0x820E;
// Folder flag of a folder in the user's personal branch.
constexpr uint8_t kPersonalFolderFlag = 0x04;
// Bits of the request's Flags. A change file can carry several at once, a briefcase import only
// its own.
constexpr uint16_t ifBriefcaseImport = 0x01, ifChangeFile = 0x02, ifImportUser = 0x04, ifNewExternalUser = 0x08;

void ImportError(const std::string& text) { MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok); }

QLabel* NewLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  return label;
}

// Works for any control with setObjectName and setMaxLength, here QLineEdit and TPasswordEdit. A
// limit of 0 leaves the control's own limit in place.
template <class Edit>
Edit* NewEdit(QWidget* parent, const char* name, int limit) {
  auto* edit = new Edit(parent);
  edit->setObjectName(name);
  if (limit > 0) edit->setMaxLength(limit);
  return edit;
}

}  // namespace

TImportProjectForm::TImportProjectForm(TBrowserClient& client, THooks& hub, QWidget* owner)
    : TBaseForm(owner), fClient(client), fHub(hub) {
  setObjectName("ImportProjectForm");
  setWindowTitle(QStringLiteral("Import Project Wizard"));
  SetHelpContext(kImportProjectHelp);
  auto* layout = new QVBoxLayout(this);
  pages = new QStackedWidget(this);
  pages->setObjectName("pages");
  auto* page1 = new QWidget(pages);
  page1->setObjectName("page1");
  auto* page2 = new QWidget(pages);
  page2->setObjectName("page2");
  pages->addWidget(page1);
  pages->addWidget(page2);
  BuildPage1(page1);
  BuildPage2(page2);
  layout->addWidget(pages, 1);

  btnPrev = new QPushButton(QStringLiteral("< &Back"), this);
  btnPrev->setObjectName("btnPrev");
  btnNext = new QPushButton(QStringLiteral("&Next >"), this);
  btnNext->setObjectName("btnNext");
  btnFinish = new QPushButton(QStringLiteral("&Finish"), this);
  btnFinish->setObjectName("btnFinish");
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName("btnCancel");
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName("btnHelp");
  connect(btnPrev, &QPushButton::clicked, this, [this] { GoToPage(1); });
  // Next and Finish run the same code, which decides by page and import kind. UpdateButtons only
  // changes which of the two is seen.
  connect(btnNext, &QPushButton::clicked, this, &TImportProjectForm::ForwardClicked);
  connect(btnFinish, &QPushButton::clicked, this, &TImportProjectForm::ForwardClicked);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  BindHelpButton(btnHelp);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* button : {btnPrev, btnNext, btnFinish, btnCancel, btnHelp}) {
    // In a dialog, Enter typed in a field presses an auto-default button. Turned off, it cannot
    // set off a page change or an import by accident.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);

  fTreeProxy = std::make_unique<TFolderTVProxy>(tvProjects, &fClient);
  // The filter is set before the data, so the tree's first build already leaves out the folders it
  // hides.
  fTreeProxy->SetFolderFilter([this](const TEnumFolder& node, int32_t& state) { DestinationFilter(node, state); });
  fTreeProxy->SetData(&fClient.Folders);
  if (QTreeWidgetItem* root = tvProjects->topLevelItem(0)) root->setExpanded(true);
  fSelectNew = new TFolderSelectWhenPlaced(*fTreeProxy, tvProjects);
  fGroupsProxy = std::make_unique<TGroupCLBProxy>(lbGroups, fClient, false);
  // Folder events tell the form when a folder it asked for has been made. The destructor must take
  // the hook back, as the hub would otherwise call a destroyed form.
  fHub.AddHook(chFolders, this, &TImportProjectForm::FolderEvent);
  // Set before the file is read, because UpdateReadOnly looks at this button.
  rdoDatabase->setChecked(true);
  ReadImportFile();
  GoToPage(1);
  resize(520, 440);
}

// The hook goes first, so no folder event can reach the form while it is being taken down. The
// adapters follow while the tree and list widgets they work on still exist, since Qt deletes child
// widgets later, in the base class.
TImportProjectForm::~TImportProjectForm() {
  fHub.RemoveHook(this, &TImportProjectForm::FolderEvent);
  fGroupsProxy.reset();
  fTreeProxy.reset();
}

// Lays out one row per field. The row number rises with the last widget of each row, so a new
// field belongs between two complete rows. Rows that depend on the file are hidden by
// ReadImportFile and shown again by ShowHead.
void TImportProjectForm::BuildPage1(QWidget* page) {
  auto* grid = new QGridLayout(page);
  int row = 0;
  grid->addWidget(NewLabel(page, "lblProjectFile", "Project file"), row, 0);
  editProjectFile = NewEdit<QLineEdit>(page, "editProjectFile", 0);
  // Shows the bare file name only. The full path is in fPath, and the import uses that.
  editProjectFile->setReadOnly(true);
  btnBrowse = new QPushButton(QStringLiteral("B&rowse..."), page);
  btnBrowse->setObjectName("btnBrowse");
  connect(btnBrowse, &QPushButton::clicked, this, &TImportProjectForm::BrowseClicked);
  grid->addWidget(editProjectFile, row, 1);
  grid->addWidget(btnBrowse, row++, 2);
  grid->addWidget(NewLabel(page, "lblProjectTitle", "Project Title"), row, 0);
  editProjectTitle = NewEdit<QLineEdit>(page, "editProjectTitle", kTitleLimit);
  grid->addWidget(editProjectTitle, row++, 1, 1, 2);
  grid->addWidget(NewLabel(page, "lblProjectDesc", "Description"), row, 0);
  editProjectDesc = NewEdit<QLineEdit>(page, "editProjectDesc", kDescriptionLimit);
  grid->addWidget(editProjectDesc, row++, 1, 1, 2);
  lblProjectCreated = NewLabel(page, "lblProjectCreated", "Exported by:");
  lblCreated = NewLabel(page, "lblCreated", "");
  grid->addWidget(lblProjectCreated, row, 0);
  grid->addWidget(lblCreated, row++, 1, 1, 2);
  lblPassword = NewLabel(page, "lblPassword", "Decryption Password");
  editPassword = NewEdit<TPasswordEdit>(page, "editPassword", kPasswordLimit);
  grid->addWidget(lblPassword, row, 0);
  grid->addWidget(editPassword, row++, 1, 1, 2);
  lblProtectedName = NewLabel(page, "lblProtectedName", "Protected User Name");
  editProtectedName = NewEdit<QLineEdit>(page, "editProtectedName", 0);
  grid->addWidget(lblProtectedName, row, 0);
  grid->addWidget(editProtectedName, row++, 1, 1, 2);
  lblProtectedPassword = NewLabel(page, "lblProtectedPassword", "User Password");
  editProtectedPassword = NewEdit<TPasswordEdit>(page, "editProtectedPassword", 0);
  grid->addWidget(lblProtectedPassword, row, 0);
  grid->addWidget(editProtectedPassword, row++, 1, 1, 2);
  lblImportUser = NewLabel(page, "lblImportUser", "Import User Name");
  editImportUser = NewEdit<QLineEdit>(page, "editImportUser", 0);
  grid->addWidget(lblImportUser, row, 0);
  grid->addWidget(editImportUser, row++, 1, 1, 2);
  lblImportPassword = NewLabel(page, "lblImportPassword", "Import User Password");
  editImportPassword = NewEdit<TPasswordEdit>(page, "editImportPassword", 0);
  grid->addWidget(lblImportPassword, row, 0);
  grid->addWidget(editImportPassword, row++, 1, 1, 2);
  chkNewUser = new QCheckBox(QStringLiteral("Create a new external user with the above username"), page);
  chkNewUser->setObjectName("chkNewUser");
  grid->addWidget(chkNewUser, row++, 1, 1, 2);
  rdoDatabase = new QRadioButton(QStringLiteral("Import project into Project Database"), page);
  rdoDatabase->setObjectName("rdoDatabase");
  rdoBriefcase = new QRadioButton(QStringLiteral("Import project into my Personal Briefcase"), page);
  rdoBriefcase->setObjectName("rdoBriefcase");
  // Uses clicked, which Qt sends for the user's clicks but not for setChecked. ShowHead can
  // therefore preset a button without running ImportKindClicked, and calls UpdateReadOnly itself.
  connect(rdoDatabase, &QRadioButton::clicked, this, &TImportProjectForm::ImportKindClicked);
  connect(rdoBriefcase, &QRadioButton::clicked, this, &TImportProjectForm::ImportKindClicked);
  grid->addWidget(rdoDatabase, row++, 0, 1, 3);
  grid->addWidget(rdoBriefcase, row++, 0, 1, 3);
  grid->setRowStretch(row, 1);
}

void TImportProjectForm::BuildPage2(QWidget* page) {
  auto* grid = new QGridLayout(page);
  grid->addWidget(NewLabel(page, "lblDestination", "Choose a destination folder for the project"), 0, 0);
  btnNewFolder = new QPushButton(QStringLiteral("New &Folder..."), page);
  btnNewFolder->setObjectName("btnNewFolder");
  connect(btnNewFolder, &QPushButton::clicked, this, &TImportProjectForm::NewFolderClicked);
  grid->addWidget(btnNewFolder, 0, 1, Qt::AlignRight);
  tvProjects = new QTreeWidget(page);
  tvProjects->setObjectName("tvProjects");
  tvProjects->setHeaderHidden(true);
  tvProjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvProjects->setContextMenuPolicy(Qt::CustomContextMenu);
  // Connected before the group list and the tree's adapter exist, so the slot has to cope with
  // either being null.
  connect(tvProjects, &QTreeWidget::currentItemChanged, this, &TImportProjectForm::DestinationChanged);
  grid->addWidget(tvProjects, 1, 0, 1, 2);
  lblGroups = NewLabel(page, "lblGroups", "Workgroups given access to the project");
  lbGroups = new QListWidget(page);
  lbGroups->setObjectName("lbGroups");
  grid->addWidget(lblGroups, 2, 0, 1, 2);
  grid->addWidget(lbGroups, 3, 0, 1, 2);
  grid->setRowStretch(1, 2);
  grid->setRowStretch(3, 1);
  BuildTreeMenu();
}

void TImportProjectForm::BuildTreeMenu() {
  menuProjectTreeview = new QMenu(tvProjects);
  menuProjectTreeview->setObjectName("menuProjectTreeview");
  auto add = [this](QMenu* menu, const char* name, const char* text, auto slot) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  // The id is read when the item is chosen, not when the menu is built. TreeMenuOpening has set it
  // by then.
  add(menuProjectTreeview, "miOpen", "&Open", [this] { fHub.PostFrom(this, kOpenProjectCode, fMenuTarget); });
  QAction* copy = menuProjectTreeview->addAction(QStringLiteral("Copy"));
  copy->setObjectName("miCopy");
  // Has no action connected, and TreeMenuOpening does not enable it.
  copy->setEnabled(false);
  QAction* paste = menuProjectTreeview->addAction(QStringLiteral("&Paste"));
  paste->setObjectName("miPaste");
  paste->setEnabled(false);
  QMenu* newMenu = menuProjectTreeview->addMenu(QStringLiteral("&New"));
  newMenu->setObjectName("miNew");
  add(newMenu, "miNewFolder", "&Folder", [this] { NewFolderClicked(); });
  add(menuProjectTreeview, "miDelete", "&Delete...", [this] {
    // Looked up again by id, because the folder may have gone while the menu was open. A missing
    // one is passed over.
    if (const TEnumFolder* node = fClient.Folders.FindById(fMenuTarget)) DeleteFolderNode(fClient, *node);
  });
  add(menuProjectTreeview, "miProperties", "P&roperties...", [this] {
    if (const TEnumFolder* node = fTreeProxy->GetSelected())
      EditFolderNodeProperties(this, fClient, DefaultProjectsDialogs(fClient, fHub, true), *node);
  });
  connect(menuProjectTreeview, &QMenu::aboutToShow, this, &TImportProjectForm::TreeMenuOpening);
  connect(tvProjects, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menuProjectTreeview->popup(tvProjects->viewport()->mapToGlobal(at)); });
}

// Only stores the path and shows the name. Reading is left to showEvent or BrowseClicked, so a
// caller may set the file before showing the form.
void TImportProjectForm::SetImportFile(const std::string& path) {
  fPath = path;
  editProjectFile->setText(QFileInfo(QString::fromStdString(path)).fileName());
}

void TImportProjectForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // The constructor reads before a caller can set a path, so the file is read again here. The
  // buttons are updated after it, as their choice depends on the head just read.
  ReadImportFile();
  UpdateButtons();
}

// ---- page 1: the file ------------------------------------------------------------

void TImportProjectForm::ReadImportFile() {
  // Goes back to the state without a file, so nothing of a former file survives a failed read.
  // With fRead false ValidatePage1 refuses to go on, and with fExport false the title and
  // description are read-only.
  fRead = fExport = false;
  fHead = TExportHead{};
  // Everything that depends on the file is hidden, and ShowHead brings back only what the flags
  // call for.
  for (QWidget* w : std::initializer_list<QWidget*>{
           lblProjectCreated, lblCreated, lblPassword, editPassword, lblProtectedName, editProtectedName,
           lblProtectedPassword, editProtectedPassword, lblImportUser, editImportUser, lblImportPassword,
           editImportPassword, chkNewUser, rdoDatabase, rdoBriefcase})
    w->hide();
  UpdateReadOnly();
  if (fPath.empty() || !QFileInfo(QString::fromStdString(fPath)).isFile()) return;
  editProjectTitle->setText(QString::fromUtf8(kUnknownText));
  editProjectDesc->setText(QString::fromUtf8(kUnknownText));
  // Clears an older error, so that the one reported below belongs to this read.
  ClearLastErr();
  if (!ReadExportHeadFile(fPath, fHead)) {
    ReportError(LastErr());
    return;
  }
  fRead = true;
  ShowHead();
}

void TImportProjectForm::ShowHead() {
  // The file was read but does not describe itself. The title and description keep their
  // placeholder and the import choices stay hidden.
  if (!fHead.HasDescription) {
    UpdateReadOnly();
    return;
  }
  const TExportProjectInfo& info = fHead.Info;
  editProjectTitle->setText(QString::fromStdString(info.Title));
  editProjectDesc->setText(QString::fromStdString(info.Description.empty() ? kNoneText : info.Description));
  lblCreated->setText(QString::fromStdString(
      fmt::sprintf("%s on %s", info.CreatedBy, FormatLocalDateTime("ddmmmyyyy hh:nn:ss", info.Created))));
  lblProjectCreated->show();
  lblCreated->show();
  const uint32_t flags = info.ExportFlags;
  lblPassword->setVisible(flags & edEnciphered);
  editPassword->setVisible(flags & edEnciphered);
  // Without the journal flag the file is a full export, the one case where the user chooses
  // between database and briefcase.
  if (!(flags & edJournal)) {
    fExport = true;
    for (QWidget* w : std::initializer_list<QWidget*>{lblProtectedName, editProtectedName, lblProtectedPassword,
                                                      editProtectedPassword})
      w->setVisible(flags & edLogin);
    rdoDatabase->show();
    rdoBriefcase->show();
    // A project that may not be exported again can go only to the briefcase, so that button is
    // preset and the other one disabled.
    rdoDatabase->setEnabled(!(flags & edNoReExport));
    rdoBriefcase->setEnabled(true);
    if (flags & edNoReExport)
      rdoBriefcase->setChecked(true);
    else
      rdoDatabase->setChecked(true);
  } else if (AsksImportUser()) {
    for (QWidget* w : std::initializer_list<QWidget*>{lblImportUser, editImportUser, lblImportPassword,
                                                      editImportPassword})
      w->show();
    // The file names the user; no file carries a password.
    editImportUser->setText(QString::fromStdString(info.ImportUserName));
    editImportPassword->clear();
    // Only an administrator may have the server make an external account.
    chkNewUser->setVisible(fClient.IsAdministrator());
    chkNewUser->setChecked(false);
  }
  UpdateReadOnly();
}

// ShowHead, ValidatePage1 and RunImport all ask this one question, so the fields shown, the checks
// made and the flags sent agree. A change in the condition reaches all three.
bool TImportProjectForm::AsksImportUser() const {
  const uint32_t flags = fHead.Info.ExportFlags;
  return ChangeFile() && !(flags & edJournalMark) && !fHead.Info.ImportUserName.empty();
}

void TImportProjectForm::UpdateReadOnly() {
  // Title and description can be changed only for a full export going to the database. Both parts
  // can change, so this is called after each read of a file and each click on the import kind.
  const bool editable = fExport && rdoDatabase->isChecked();
  for (QLineEdit* edit : {editProjectTitle, editProjectDesc}) {
    edit->setReadOnly(!editable);
    edit->setBackgroundRole(editable ? QPalette::Base : QPalette::Window);
    edit->setAutoFillBackground(!editable);
  }
}

// Page 2 offers Back and Finish. Page 1 offers Finish when there is no destination to choose, as
// with a change file or the briefcase, and Next otherwise. Reading a file does not update the
// buttons, so the callers do it afterwards.
void TImportProjectForm::UpdateButtons() {
  if (fPage == 2) {
    btnPrev->show();
    btnFinish->show();
    btnNext->hide();
    return;
  }
  btnPrev->hide();
  const bool finish = rdoBriefcase->isChecked() || ChangeFile();
  btnFinish->setVisible(finish);
  btnNext->setVisible(!finish);
}

void TImportProjectForm::GoToPage(int page) {
  fPage = page;
  // Pages count from 1 here and from 0 in the stacked widget: page 2 is index 1.
  pages->setCurrentIndex(page - 1);
  UpdateButtons();
}

void TImportProjectForm::BrowseClicked() {
  TFileDialogOptions options;
  options.Title = "Import Project";
  options.Filter = "Corvallumen Browser Projects (*.kwx,*.kwz)|*.kwx;*.kwz";
  // The first time the general start folder is used, later the folder of the last file chosen. A
  // cancelled dialog returns before fLastFolder is changed.
  options.Folder = !fLastFolder.empty() ? fLastFolder : InitialFolder;
  std::string path;
  if (!ChooseOpenFile(options, path, this)) return;
  SetImportFile(path);
  ReadImportFile();
  fLastFolder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString() + "/";
  UpdateButtons();
}

void TImportProjectForm::ImportKindClicked() {
  if (rdoBriefcase->isChecked() && fExport) {
    // The briefcase makes both fields read-only, so the file's own texts are put back. Anything
    // typed before is lost and does not return with a switch back to the database.
    editProjectTitle->setText(QString::fromStdString(fHead.Info.Title));
    editProjectDesc->setText(
        QString::fromStdString(fHead.Info.Description.empty() ? kNoneText : fHead.Info.Description));
  }
  UpdateReadOnly();
  UpdateButtons();
}

void TImportProjectForm::ForwardClicked() {
  if (fPage == 1) {
    // Page 1 is validated on each way forward. Its results stay in the form's fields, so RunImport
    // after page 2 still finds the title and passwords.
    if (ValidatePage1()) {
      if (ChangeFile() || rdoBriefcase->isChecked())
        RunImport();
      else
        GoToPage(2);
    }
  } else if (ValidatePage2()) {
    RunImport();
  }
}

bool TImportProjectForm::ValidatePage1() {
  // Shows the message, puts the focus on the control to correct and returns false, so each check
  // below can be a single return.
  auto refuse = [](QWidget* focus, const std::string& text, TMsgDlgType type = TMsgDlgType::Error) {
    MessageDlg(text, type, QMessageBox::Ok);
    focus->setFocus();
    return false;
  };
  if (!fRead) return refuse(btnBrowse, "Select a project file to import");
  const uint32_t flags = fHead.Info.ExportFlags;
  fTitle = Trim(editProjectTitle->text().toStdString());
  if (fTitle.empty()) return refuse(editProjectTitle, "Specify a title for import project", TMsgDlgType::Information);
  if (!IsValidFileName(fTitle))
    return refuse(editProjectTitle,
                  "Project title cannot include the following characters: / \\ | < > * ? \" :");
  fDescription = editProjectDesc->text().toStdString();
  // The placeholder for an empty description is turned back into an empty text, or it would be
  // stored as the project's description. The title is trimmed, the description is taken as typed.
  if (fDescription == kNoneText) fDescription.clear();
  // Emptied before the test, so a password typed for an earlier file is not sent with one that
  // needs none. The import user's fields below are emptied for the same reason.
  fPassword.clear();
  if (fHead.HasDescription && (flags & edEnciphered)) {
    fPassword = Trim(editPassword->Text().toStdString());
    // The lower limit is checked here. The upper one is kept by the field, which takes no more
    // than kPasswordLimit characters.
    if (fPassword.size() < 4) return refuse(editPassword, "Password must be 4 to 16 characters");
    // Checked against the head already read, so a wrong password is noticed before any job starts.
    if (!CheckExportPassword(fHead, ReadExportKeyText(), fPassword))
      return refuse(editPassword, "Password invalid, contact person who exported this project");
  }
  fImportUser.clear();
  fImportPassword.clear();
  fNewUser = false;
  if (ChangeFile()) {
    // Changes can go back only to the server the project came from, so the id in the file must
    // equal that of the connected server.
    if (!(fHead.Info.HomeServerId == fClient.ServerConfig.ServerId))
      return refuse(btnBrowse,
                    "This project change file is for a project from a different server.\r\n\r\n"
                    "Update your login to the server the project was exported from");
    if (AsksImportUser()) {
      fImportUser = Trim(editImportUser->text().toStdString());
      fImportPassword = Trim(editImportPassword->Text().toStdString());
      // The administrator's right is asked again along with the box, so the request does not
      // depend on the box having been hidden.
      fNewUser = fClient.IsAdministrator() && chkNewUser->isChecked();
      if (fImportUser.empty()) return refuse(editImportUser, "Import User Name missing");
      // An empty password passes only when a new external user is to be made. An existing user has
      // to give one.
      if (fImportPassword.empty() && !fNewUser) return refuse(editImportPassword, "Import User Password missing");
    }
  } else if (fExport && (flags & edLogin)) {
    // Only the name is in the file; the server checks the password.
    if (editProtectedName->text().toStdString() != fHead.Info.ImportUserName)
      return refuse(editProtectedName, "This project is protected by a different username or password");
    fImportUser = editProtectedName->text().toStdString();
    fImportPassword = editProtectedPassword->Text().toStdString();
  }
  const uint16_t version = fHead.Header.Version;
  // For example, version 115 is refused by a server of 22 and accepted by one of 23. There is no
  // way to continue, unlike the question for old files below.
  if (version >= kLaterFilesSinceVersion && static_cast<int>(fClient.ServerInfo.Build) < kLaterFilesServerProtocol) {
    MessageDlg(fmt::sprintf("Import file is from a later project version (%d) - a later server is required", version),
               TMsgDlgType::Warning, QMessageBox::Ok);
    return false;
  }
  // Files of version 113 and below need a Yes. No ends the validation quietly, with the page as it
  // was.
  if (version < kQuietFilesSinceVersion &&
      MessageDlg(fmt::sprintf("Import file was created by an earlier project version (%d) - continue import?", version),
                 TMsgDlgType::Warning, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return false;
  // The briefcase is for projects from elsewhere, so a full export whose home is the connected
  // server is refused there. Change files are exempt, as they must come from this server.
  if (!ChangeFile() && rdoBriefcase->isChecked() && fHead.Info.HomeServerId == fClient.ServerConfig.ServerId)
    return refuse(btnBrowse,
                  "Project is from this project database - use the Briefcase to import external projects and "
                  "export changes");
  return true;
}

// ---- page 2: the destination -------------------------------------------------------------

void TImportProjectForm::DestinationFilter(const TEnumFolder& node, int32_t& state) const {
  state = FilterState(node, 0);
}

// A project takes its parent's state; a damaged tree whose parents loop stops
// after as many steps as there are nodes.
int32_t TImportProjectForm::FilterState(const TEnumFolder& node, int depth) const {
  // Decides how a folder appears in the destination tree for the current user. Only a folder or
  // personal folder can become fsSelectable; projects and scrapbooks are at best shown grey for
  // orientation.
  const int32_t me = fClient.GetUserId();
  switch (node.Kind) {
    case fkTop0:
    case fkTop1:
      return fsGrey;
    case fkBriefcase:
      return fsHidden;
    case fkProject:
    case fkScrapbook: {
      const TEnumFolder* parent = fClient.Folders.FindById(node.ParentId);
      // The depth limit ends a loop. With two projects naming each other as parent in a table of
      // two nodes, the calls run at depth 0, 1 and 2, and the last answers fsCarrier. A missing
      // parent gives the same answer.
      const int32_t state = parent && depth < fClient.Folders.Count() ? FilterState(*parent, depth + 1) : fsCarrier;
      if (state != fsSelectable) return state;
      // Reached only under a selectable parent. The project is then grey if the user may modify it
      // and hidden if not, but cannot be picked in either case.
      return fClient.Permissions.CanModify(me, node.Id, pcProjectAccess) ? fsGrey : fsHidden;
    }
    case fkPersonal:
    case fkFolder: {
      const bool mayAdd = fClient.Permissions.CanAdd(me, node.Id, pcProjectAccess);
      const int root = fClient.Folders.FolderKind(node.Id);
      if (root == fkTop0) return mayAdd ? fsSelectable : fsCarrier;
      // In this branch the right to add is not enough: the parent's home user must also be the
      // current user, so another user's folders cannot be chosen.
      if (root == fkTop1) return mayAdd && fClient.Folders.GetHomeUserId(node.ParentId) == me ? fsSelectable : fsCarrier;
      return fsCarrier;
    }
    default:
      return fsCarrier;
  }
}

// True for a personal folder itself and for a folder flagged as lying in the personal branch. Such
// a destination takes no workgroups, so the list is disabled, the question about missing groups is
// skipped and none are sent.
bool TImportProjectForm::PersonalDestination() const {
  const TEnumFolder* node = fTreeProxy ? fTreeProxy->GetSelected() : nullptr;
  return node && (node->Kind == fkPersonal || (node->Flags & kPersonalFolderFlag));
}

void TImportProjectForm::DestinationChanged() {
  if (lbGroups) lbGroups->setEnabled(!PersonalDestination());
}

bool TImportProjectForm::ValidatePage2() {
  auto refuse = [this](const std::string& text) {
    MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok);
    tvProjects->setFocus();
    return false;
  };
  const TEnumFolder* node = fTreeProxy->GetSelected();
  if (!node) return refuse("Select a destination parent folder");
  // The tree also shows rows that only give context, and one of them may be selected, so being
  // selected does not make a folder a valid destination.
  if (!fTreeProxy->IsSelectedEnabled()) return refuse("You cannot use this as the destination folder");
  // Having no group ticked is allowed but must be confirmed. No returns to page 2 with the focus
  // on the group list.
  if (!PersonalDestination() && fGroupsProxy->GetCheckedIds().empty() &&
      MessageDlg("No workgroups selected for access to this project\r\n(you can also use your Personal folder for "
                 "private projects)\r\n\r\nContinue?",
                 TMsgDlgType::Warning, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    lbGroups->setFocus();
    return false;
  }
  // The id is kept instead of the pointer, so RunImport does not depend on the node still being
  // there.
  fDestination = node->Id;
  // Compares with the title stored by ValidatePage1. On a clash the user has to choose another
  // folder or go back and change the title.
  if (fClient.Folders.FindChildByName(node->Id, fTitle))
    return refuse(fmt::sprintf("A project titled '%s' already exists under the parent folder '%s'", fTitle,
                               node->Name));
  return true;
}

void TImportProjectForm::TreeMenuOpening() {
  const TEnumFolder* node = fTreeProxy->GetSelected();
  // Remembers the row the menu was opened for, with 0 for none. Open and Delete work from this id.
  fMenuTarget = node ? node->Id : 0;
  const bool mayDelete =
      node && fClient.Permissions.HasRight(fClient.GetUserId(), node->Id, pcProjectAccess, prDelete);
  // The two items that depend on the row are found by object name, so renaming one in
  // BuildTreeMenu means renaming it here as well.
  for (QAction* action : menuProjectTreeview->actions()) {
    if (action->objectName() == "miDelete") action->setEnabled(mayDelete);
    if (action->objectName() == "miProperties") action->setEnabled(node != nullptr);
  }
}

void TImportProjectForm::NewFolderClicked() {
  const TEnumFolder* parent = fTreeProxy->GetSelected();
  auto refuse = [this](const std::string& text) {
    MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok);
    tvProjects->setFocus();
  };
  // These kinds cannot hold a topic folder, so they are refused before the access rights are
  // looked at.
  if (!parent || parent->Kind == fkProject || parent->Kind == fkSearchResults || parent->Kind == fkScrapbook ||
      parent->Kind == fkCommunity)
    return refuse("Select a parent topic folder to contain your new folder");
  if (!fClient.Permissions.CanAdd(fClient.GetUserId(), parent->Id, pcProjectAccess))
    return refuse(std::string("Use of the selected parent topic folder requires additional access rights") +
                  kAskYourAdministrator);
  // The id is copied before the dialog opens. Folder events can arrive while it is open, and the
  // node may be gone by the time it closes.
  const int32_t parentId = parent->Id;
  std::string name;
  if (!TCreateFolderForm::AskNewFolderName(fClient, this, parentId, name)) return;
  // Only sends the request; the folder appears later. The number from fRequests lets FolderEvent
  // pick out the answer to it.
  SendNewTopicFolder(fClient, parentId, name, fRequests.Next());
}

void TImportProjectForm::FolderEvent(int32_t code, intptr_t data, const std::string& text) {
  // Zero means the event brought no folder this form asked for, and the selection stays where it
  // is.
  if (const int32_t made = fRequests.CreatedFolder(code, data, text)) fSelectNew->Select(made);
}

// ---- the import ----------------------------------------------------------------------

void TImportProjectForm::RunImport() {
  // Builds the request from the values the validation stored. A change file sends flags and a user
  // but no title or destination, while a full export sends a title and then either the briefcase
  // flag or a parent and groups.
  TImportFileRequest request;
  request.Path = fPath;
  request.Password = fPassword;
  if (ChangeFile()) {
    request.Flags = ifChangeFile;
    // The bits add up: a change file for an import user who is to be newly made sends 0x02, 0x04
    // and 0x08, together 0x0E.
    if (AsksImportUser()) request.Flags |= ifImportUser;
    if (fNewUser) request.Flags |= ifNewExternalUser;
    request.ImportUserName = fImportUser;
    request.ImportUserPassword = fImportPassword;
  } else {
    request.Title = fTitle;
    request.Description = fDescription;
    // A protected file's login goes to the server, which checks it.
    request.ImportUserName = fImportUser;
    request.ImportUserPassword = fImportPassword;
    if (rdoBriefcase->isChecked()) {
      request.Flags = ifBriefcaseImport;
    } else {
      request.ParentId = fDestination;
      // Boxes ticked before a personal folder was chosen may still be ticked in the disabled list,
      // so they are left out here.
      if (!PersonalDestination()) {
        const std::string ids = fGroupsProxy->GetCheckedIds();
        // The ids come packed as 4 bytes each in one string: 12 bytes give three groups, an empty
        // string none. An incomplete rest at the end is not read, and memcpy copes with any
        // alignment.
        for (size_t at = 0; at + 4 <= ids.size(); at += 4) {
          int32_t id;
          std::memcpy(&id, ids.data() + at, 4);
          request.Groups.push_back(id);
        }
      }
    }
  }
  // A job that refuses to start has said why; what was typed stays for another try.
  if (!ProjectsServices().ImportFile(fClient, request)) return;
  // Reached only when ImportFile has returned true. Otherwise the form stays open on the same page
  // with its fields as they were.
  done(QDialog::Accepted);
}
