/*
 * Builds one dialog with two faces and turns its controls into plain fields for the caller.
 * SetProject or SetBriefcase picks the face by swapping two panels and sets fBriefcase, which
 * Browse, ProjectEvent and CheckChoices consult later. The size labels fill asynchronously:
 * SetProject sends a request, and LimitsEvent or ProjectEvent on the client's hub writes the
 * figures. OK arrives in done, which runs CheckChoices, then CheckFile for a file destination and
 * CheckRights for a project export; the first refusal keeps the dialog open. ExportFolder has to
 * be set before SetProject, and SmtpServer before OK.
 */
#include "documents/exchange/FExportProject.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/BriefcaseList.h"
#include "core/records/EnumProject.h"
#include "core/records/Permissions.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicatedCollection.h"
#include "ui/forms/FileDialogs.h"

namespace {

// This and kProjectUpdated are sub-codes held in the second byte of a hub code, so the handlers
// compare them after (code >> 8) & 0xFF; 0x0B00, for example, yields 0x0B.
constexpr int32_t kLimitsFailed = 0x0B;
constexpr int32_t kProjectUpdated = 0x01;
// One bit of the folder node's Flags, tested with & so that other bits set beside it do not
// matter.
constexpr uint8_t kNodeAuthorLocked = 0x01;
// From this protocol version on the server keeps recipients to their briefcase.
constexpr uint16_t kFirstBriefcaseOnlyProtocol = 21;
// Compared with the trimmed password, so " abc " counts as 3 and is refused. The hint and the
// refusal message spell the number out and must change with it.
constexpr int kMinPasswordLength = 4;

// Prefers the client's own hub and falls back to the main one. The form keeps the result in fHub,
// so hooks are added to and removed from the same hub.
THooks& ClientHub(TBrowserClient& client) { return client.OwnHub() ? *client.OwnHub() : *MainHub(); }

QCheckBox* NewCheck(QWidget* parent, const char* name, const char* caption, const char* hint) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(name);
  box->setToolTip(QString::fromUtf8(hint));
  return box;
}

// The hint must not be null, because its first character is read; an empty one leaves the label
// without a tooltip.
QLabel* NewLabel(QWidget* parent, const char* name, const char* caption, const char* hint = "") {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(name);
  if (*hint) label->setToolTip(QString::fromUtf8(hint));
  return label;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, const char* hint) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setToolTip(QString::fromUtf8(hint));
  return edit;
}

// Returns false so that a check can show its message and refuse in one statement, as in "return
// Info(...)".
bool Info(const std::string& text) {
  MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok);
  return false;
}

// Only Yes counts as consent; a different result of the message box is taken as a refusal.
bool Asked(const std::string& text) {
  return MessageDlg(text, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

std::string DefaultExportFolder() { return JoinPath(DataDir(), "Projects.QDL/Exports"); }

// Whole units, rounded down: 1536 gives "1KB", 1048575 gives "1023KB" and 1572864 gives "1MB".
// Sizes from 1 to 1023 get "<1KB", so that they do not look like an empty "0KB".
std::string ExportSizeText(int64_t bytes) {
  if (bytes <= 0) return "0KB";
  if (bytes < 1024) return "<1KB";
  if (bytes < 1048576) return fmt::sprintf("%dKB", bytes / 1024);
  return fmt::sprintf("%dMB", bytes / 1048576);
}

TExportForm::TExportForm(TBrowserClient& client, QWidget* owner)
    : TBaseForm(owner), fClient(client), fHub(ClientHub(client)) {
  setObjectName("ExportForm");
  setWindowTitle(QStringLiteral("Export Project as file"));
  setToolTip(QStringLiteral("Save a copy of the current project in an export file"));
  BuildControls();
  // Hooked after BuildControls, because the handlers write to labels and boxes that must exist by
  // then.
  fHub.AddHook(chProjectLimits, this, &TExportForm::LimitsEvent);
  fHub.AddHook2(hidProjects, this, &TExportForm::ProjectEvent);
  fHub.AddHook(hkFeaturesChanged, this, &TExportForm::FeaturesEvent);
}

// The hub can outlive the dialog and would otherwise call into a destroyed object. Each hook added
// in the constructor needs its counterpart here.
TExportForm::~TExportForm() {
  fHub.RemoveHook(this, &TExportForm::LimitsEvent);
  fHub.RemoveHook2(this, &TExportForm::ProjectEvent);
  fHub.RemoveHook(this, &TExportForm::FeaturesEvent);
}

void TExportForm::BuildControls() {
  auto* column = new QVBoxLayout(this);

  grpExportDestination = new QGroupBox(QStringLiteral("Choose Destination"), this);
  grpExportDestination->setObjectName("grpExportDestination");
  auto* destination = new QGridLayout(grpExportDestination);
  rdoExportProject = new QRadioButton(QStringLiteral("Save file to Disk"), grpExportDestination);
  rdoExportProject->setObjectName("rdoExportProject");
  rdoExportProject->setToolTip(QStringLiteral("Select to export a copy of the selected project to file"));
  rdoEmailProject = new QRadioButton(QStringLiteral("Send file by Email"), grpExportDestination);
  rdoEmailProject->setObjectName("rdoEmailProject");
  rdoEmailProject->setToolTip(QStringLiteral("Select to email a copy of the selected project"));
  lblExportFile = NewLabel(grpExportDestination, "lblExportFile", "Filename");
  editExportFile = NewEdit(grpExportDestination, "editExportFile", "Specify export filename");
  lblExportFile->setBuddy(editExportFile);
  btnBrowse = new QPushButton(QStringLiteral("Browse..."), grpExportDestination);
  btnBrowse->setObjectName("btnBrowse");
  btnBrowse->setToolTip(QStringLiteral("Browse to locate the export file destination"));
  destination->addWidget(rdoExportProject, 0, 0, 1, 3);
  destination->addWidget(lblExportFile, 1, 0);
  destination->addWidget(editExportFile, 1, 1);
  destination->addWidget(btnBrowse, 1, 2);
  destination->addWidget(rdoEmailProject, 2, 0, 1, 3);
  destination->setColumnStretch(1, 1);
  column->addWidget(grpExportDestination);

  auto* passwordRow = new QHBoxLayout;
  chkProjectPassword = NewCheck(this, "chkProjectPassword", "Encrypt file with this password:",
                                "If ticked, the following password will be required by the recipient to import the "
                                "project");
  edtProjectPassword = NewEdit(this, "edtProjectPassword",
                               "Specify the password required to import this project (case sensitive, 4 to 16 "
                               "characters) - don't forget to supply the password to the recipient! ");
  edtProjectPassword->setEchoMode(QLineEdit::Password);
  // Matches the unticked box above; from here on the toggled connection below keeps the two in
  // step.
  edtProjectPassword->setEnabled(false);
  passwordRow->addWidget(chkProjectPassword);
  passwordRow->addWidget(edtProjectPassword, 1);
  column->addLayout(passwordRow);

  panelnormal = new QWidget(this);
  panelnormal->setObjectName("panelnormal");
  auto* normal = new QGridLayout(panelnormal);
  normal->setContentsMargins(0, 0, 0, 0);
  chkIncludeSnippets = NewCheck(panelnormal, "chkIncludeSnippets", "Include snippets",
                                "Tick to include project snippets with the exported project");
  chkIncludeSnippets->setChecked(true);
  lblSnippetSize = NewLabel(panelnormal, "lblSnippetSize", "(0 K)", "The current size of Snippets content in this project");
  chkIncludeResources = NewCheck(panelnormal, "chkIncludeResources", "Include resource files",
                                 "Tick to include project resources (e.g. documents, data files etc.) with the "
                                 "exported project");
  chkIncludeResources->setChecked(true);
  lblResourceSize = NewLabel(panelnormal, "lblResourceSize", "(0 K uncompressed)",
                             "The current size of Resource Files in this project");
  chkProtect = NewCheck(panelnormal, "chkProtect", "Protect with my current user name and password",
                        "You will be asked for your original login user name and password when importing this project");
  chkImportBriefcaseOnly = NewCheck(panelnormal, "chkImportBriefcaseOnly", "Enforce use for briefcase updates only",
                                    "If ticked, recipients can only import this project into their briefcase (they "
                                    "cannot modify and redistribute)");
  normal->addWidget(chkIncludeSnippets, 0, 0);
  normal->addWidget(lblSnippetSize, 0, 1);
  normal->addWidget(chkIncludeResources, 1, 0);
  normal->addWidget(lblResourceSize, 1, 1);
  normal->addWidget(chkProtect, 2, 0, 1, 2);
  normal->addWidget(chkImportBriefcaseOnly, 3, 0, 1, 2);
  normal->setColumnStretch(1, 1);
  column->addWidget(panelnormal);

  panelbriefcase = new QWidget(this);
  panelbriefcase->setObjectName("panelbriefcase");
  auto* briefcase = new QGridLayout(panelbriefcase);
  briefcase->setContentsMargins(0, 0, 0, 0);
  editBriefcaseUsername = NewEdit(panelbriefcase, "editBriefcaseUsername",
                                  "Type your original login user name (project changes are accredited to this user "
                                  "when importing at the original server)");
  editBriefcasePassword = NewEdit(panelbriefcase, "editBriefcasePassword",
                                  "Type your original login user password (project changes are accredited to this "
                                  "user when importing at the original server)");
  editBriefcasePassword->setEchoMode(QLineEdit::Password);
  auto* userLabel = NewLabel(panelbriefcase, "lblBriefcaseUsername", "User Name at Import Server");
  auto* passwordLabel = NewLabel(panelbriefcase, "lblBriefcasePassword", "User Password at Import Server ");
  userLabel->setBuddy(editBriefcaseUsername);
  passwordLabel->setBuddy(editBriefcasePassword);
  chkUserAccount = NewCheck(panelbriefcase, "chkUserAccount",
                            "Authenticate updates under this user account at the Import Server",
                            "Tick to only use these details when importing change file on other server ");
  briefcase->addWidget(userLabel, 0, 0);
  briefcase->addWidget(editBriefcaseUsername, 0, 1);
  briefcase->addWidget(passwordLabel, 1, 0);
  briefcase->addWidget(editBriefcasePassword, 1, 1);
  briefcase->addWidget(chkUserAccount, 2, 0, 1, 2);
  // A new form starts with the project face; SetBriefcase shows this panel and hides panelnormal.
  panelbriefcase->setVisible(false);
  column->addWidget(panelbriefcase);

  auto* buttons = new QHBoxLayout;
  MakeOkCancelHelp(btnOk, btnCancel, btnHelp);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  column->addStretch();
  column->addLayout(buttons);

  connect(btnBrowse, &QPushButton::clicked, this, &TExportForm::Browse);
  // The two radio buttons share a parent and exclude each other, so choosing e-mail also toggles
  // this one and a single connection covers both directions.
  connect(rdoExportProject, &QRadioButton::toggled, this, &TExportForm::DestinationChanged);
  connect(chkProjectPassword, &QCheckBox::toggled, edtProjectPassword, &QLineEdit::setEnabled);

  // Comes after the connections so that the toggle runs DestinationChanged and gives the file
  // controls their first state.
  rdoExportProject->setChecked(true);
  resize(460, 340);
}

// Evaluated at each call, so a folder the caller sets after construction still counts.
std::string TExportForm::ProposedFolder() const { return ExportFolder.empty() ? DefaultExportFolder() : ExportFolder; }

void TExportForm::SetProject(int32_t projectId) {
  fBriefcase = false;
  fProjectId = projectId;
  setWindowTitle(QStringLiteral("Export Project as file"));
  panelbriefcase->setVisible(false);
  panelnormal->setVisible(true);
  // The node may be unknown to the client; the name is then empty and the project counts as not
  // locked.
  const TEnumFolder* node = fClient.Folders.FindById(projectId);
  fName = node ? node->Name : std::string();
  editExportFile->setText(QString::fromStdString(JoinPath(ProposedFolder(), SafeBaseName(fName) + ".KWX")));
  // Stored before the request goes out, so that LimitsEvent can recognise the answer. A second
  // SetProject replaces the id, and a late answer for the previous project is then ignored.
  fLimitsRequestId = NextRequestId();
  fClient.ProjectGetLimits(projectId, fLimitsRequestId);

  const bool locked = node && (node->Flags & kNodeAuthorLocked);
  // Disabling leaves the ticks as they are, and CheckChoices reads the ticks alone: an
  // author-locked project keeps both include choices at their current state, and the user cannot
  // change them.
  for (QWidget* w : std::initializer_list<QWidget*>{chkIncludeSnippets, chkIncludeResources, lblSnippetSize, lblResourceSize})
    w->setEnabled(!locked);
  // Build is compared as the protocol version: 20 hides the box, 21 shows it. CheckChoices relies
  // on this hiding to ignore a tick the server would not honour.
  chkImportBriefcaseOnly->setVisible(fClient.ServerInfo.Build >= kFirstBriefcaseOnlyProtocol);
  if (locked)
    MessageDlg("Project is Author Locked (Project Properties) - author content cannot be changed outside this "
               "database, disable to allow editing.",
               TMsgDlgType::Warning, QMessageBox::Ok);
}

// Asks the server for nothing, since the size labels sit on the hidden panel. The name is that of
// the source project, and the proposed file always lies in DefaultExportFolder().
void TExportForm::SetBriefcase(const TBriefcaseItem& item) {
  fBriefcase = true;
  fProjectId = item.Id;
  fName = item.SourceProjectName;
  setWindowTitle(QStringLiteral("Export Project Briefcase Journal as file"));
  panelnormal->setVisible(false);
  panelbriefcase->setVisible(true);
  editExportFile->setText(QString::fromStdString(JoinPath(DefaultExportFolder(), SafeBaseName(fName) + ".KWZ")));
}

void TExportForm::DestinationChanged() {
  const bool toFile = rdoExportProject->isChecked();
  lblExportFile->setEnabled(toFile);
  editExportFile->setEnabled(toFile);
  btnBrowse->setEnabled(toFile);
  // The visibility test keeps the focus alone while the form is still being built; only a choice
  // made on screen moves it to the file name.
  if (toFile && isVisible()) editExportFile->setFocus();
}

void TExportForm::Browse() {
  TFileDialogOptions options;
  // A folder chosen earlier with Browse wins over the proposed one, so repeated browsing continues
  // where the user left off.
  options.Folder = !fBrowseFolder.empty() ? fBrowseFolder : ProposedFolder();
  if (fBriefcase) {
    options.DefaultExtension = "KWZ";
    options.Filter = "Corvallumen Browser Project Briefcase Journal (*.kwz)|*.kwz";
    options.Title = fmt::sprintf("Export %s project briefcase journal to...", "Corvallumen Browser");
    options.FileName = SafeBaseName(fName) + ".KWZ";
  } else {
    options.DefaultExtension = "KWX";
    options.Filter = "Corvallumen Browser Projects (*.kwx)|*.kwx";
    options.Title = fmt::sprintf("Export %s project file to...", "Corvallumen Browser");
    options.FileName = SafeBaseName(fName) + ".KWX";
  }
  // The form asks about an existing file itself, on OK.
  options.ConfirmOverwrite = false;
  std::string path;
  // Cancel leaves both the typed name and the remembered folder untouched.
  if (!ChooseSaveFile(options, path, this)) return;
  editExportFile->setText(QString::fromStdString(path));
  fBrowseFolder = ExtractFileDir(path);
}

// Shared by the limits answer and the project update, so both give the same format: 2097152
// resource bytes show as "(2MB uncompressed)" and 0 snippet bytes as "(0KB)".
void TExportForm::ShowSizes(uint32_t snippetBytes, uint32_t resourceBytes) {
  lblResourceSize->setText(QString::fromStdString(fmt::sprintf("(%s uncompressed)", ExportSizeText(resourceBytes))));
  lblSnippetSize->setText(QString::fromStdString(fmt::sprintf("(%s)", ExportSizeText(snippetBytes))));
}

void TExportForm::LimitsEvent(int32_t code, intptr_t data, const std::string& text) {
  // The hub also delivers answers to other requesters. The test for 0 comes first so that an event
  // whose data is 0 does not match when nothing is pending.
  if (fLimitsRequestId == 0 || static_cast<uint32_t>(data) != fLimitsRequestId) return;
  const int32_t sub = (code >> 8) & 0xFF;
  if (sub == kLimitsFailed) {
    // Cleared before the error is shown, so the request already counts as finished while the
    // message is open.
    fLimitsRequestId = 0;
    TDoErrorRec error;
    if (StrToErrorRec(text, error)) ReportError(error);
    return;
  }
  // Other sub-codes leave the id in place, and the form goes on waiting for the real answer.
  if (sub != 0) return;
  fLimitsRequestId = 0;
  TProjectLimitsStatus limits;
  // The block carries its own version, which is handed to ReadFromStream. If it cannot be read,
  // the labels keep their previous text.
  if (!LoadBlockFromStr(text, TProjectLimitsStatus::Tag,
                        [&limits](TStream& s, uint16_t v) { limits.ReadFromStream(s, v); })) {
    ReportError(LastErr());
    return;
  }
  ShowSizes(limits.SnippetBytes, limits.ResourceBytes);
}

void TExportForm::ProjectEvent(void*, int32_t code, intptr_t data, const std::string&) {
  // data holds a pointer to a TEnumProject only for the update sub-code, so the code and null are
  // tested before the cast below.
  if (fBriefcase || ((code >> 8) & 0xFF) != kProjectUpdated || data == 0) return;
  const auto* project = reinterpret_cast<const TEnumProject*>(data);
  if (project->Id == fProjectId) ShowSizes(project->LimitsStatus.SnippetBytes, project->LimitsStatus.ResourceBytes);
}

// Features may come and go; resource files stay offered whatever they are.
void TExportForm::FeaturesEvent(int32_t, intptr_t, const std::string&) {
  // Shows the controls only within their panel: in briefcase mode panelnormal is hidden and they
  // stay out of sight.
  chkIncludeResources->setVisible(true);
  lblResourceSize->setVisible(true);
}

void TExportForm::done(int result) {
  // Returning without calling the base keeps the dialog open. Cancel skips the checks and closes
  // at once.
  if (result == QDialog::Accepted && !CheckChoices()) return;
  TBaseForm::done(result);
}

// Copies the controls into the public fields first and judges them afterwards, so a refused OK
// leaves the fields partly updated. They hold a complete set only once the dialog has been
// accepted.
bool TExportForm::CheckChoices() {
  Destination = rdoEmailProject->isChecked() ? edEmail : edFile;
  IncludeResources = chkIncludeResources->isChecked();
  IncludeSnippets = chkIncludeSnippets->isChecked();
  // isHidden tells whether the box itself was hidden, as SetProject does for older servers, so a
  // tick on a hidden box does not count.
  BriefcaseUpdatesOnly = !chkImportBriefcaseOnly->isHidden() && chkImportBriefcaseOnly->isChecked();
  Authenticate = chkUserAccount->isChecked();
  Encrypt = chkProjectPassword->isChecked();
  FileName = Trim(editExportFile->text().toStdString());

  if (fBriefcase) {
    ImportUserName = Trim(editBriefcaseUsername->text().toStdString());
    ImportPassword = Trim(editBriefcasePassword->text().toStdString());
    // Name and password may stay empty unless the user asked for authentication; they are stored
    // either way.
    if (Authenticate && ImportUserName.empty()) {
      Info("User Name field must be specified");
      editBriefcaseUsername->setFocus();
      return false;
    }
    if (Authenticate && ImportPassword.empty()) {
      Info("Password field must be specified");
      editBriefcasePassword->setFocus();
      return false;
    }
  }
  // Filled even when encryption is off, so Encrypt and not an empty Password tells whether it
  // applies.
  Password = Trim(edtProjectPassword->text().toStdString());
  if (Encrypt && Password.size() < kMinPasswordLength) {
    edtProjectPassword->setFocus();
    return Info("Password must be between 4 and 16 characters (case sensitive)");
  }
  if (Destination == edEmail && Trim(SmtpServer).empty())
    return Info(
        "Email setup incomplete (Outgoing (SMTP) Mail Server)\r\n\r\nSee View menu (Corehall Configuration Setup "
        "tab)");
  // Runs after the checks that only read fields, because this one may ask questions and create a
  // folder. The folder stays even if a rights question is then declined.
  if (Destination == edFile && !CheckFile()) return false;
  Protect = chkProtect->isChecked();
  // The rights questions concern project content, which a journal export does not offer to choose.
  if (fBriefcase) return true;
  return CheckRights();
}

bool TExportForm::CheckFile() {
  // An emptied field falls back to the proposed folder and project name instead of being refused.
  if (FileName.empty()) FileName = JoinPath(ProposedFolder(), SafeBaseName(fName));
  // Looks for the dot in the last path part only, since the default folder "Projects.QDL/Exports"
  // has one too: "Projects.QDL/Exports/report" becomes "report.KWX" there, while "report.txt" is
  // kept.
  if (ExtractFileName(FileName).find('.') == std::string::npos) FileName += ".KWX";
  // Shows the completed name before the questions below, so the user sees which file they refer
  // to.
  editExportFile->setText(QString::fromStdString(FileName));
  const std::string folder = ExtractFileDir(FileName);
  // A bare file name has no folder part and skips this step.
  if (!folder.empty() && !DirectoryExists(folder)) {
    if (!Asked(fmt::sprintf("Path '%s' does not exist - create?", folder))) {
      editExportFile->setFocus();
      editExportFile->selectAll();
      return false;
    }
    if (!ForceDirectories(folder)) {
      ReportError(LastErr());
      return false;
    }
  }
  // This is the only overwrite question, as Browse switches off the one in the file dialog.
  if (FileExists(FileName) && !Asked("Specified export file exists - overwrite?")) return false;
  return true;
}

// A missing view right is a warning, not a bar: each one raises a question, and Yes goes on to the
// next. The first No ends the checks and keeps the dialog open.
bool TExportForm::CheckRights() {
  const int32_t me = fClient.GetUserId();
  auto may = [&](uint8_t category) { return fClient.Permissions.HasRight(me, fProjectId, category, prView); };
  const char* advice = "\r\n\r\nIf required, contact your Administrator with above details.";
  // Bookmarks have no include box, so this right is looked up for every project export. The advice
  // is appended after formatting and is not part of the format string.
  if (!may(pcBookmarks) &&
      !Asked(fmt::sprintf("%s [view] privilege required for exporting %s (including project document) in project "
                          "'%s' - continue?",
                          "Bookmark", "bookmarks", fName) +
             advice))
    return false;
  // The tick is tested first, so content left out of the export raises no question about its
  // right.
  if (IncludeSnippets && !may(pcSnippets) &&
      !Asked(fmt::sprintf("%s [view] privilege required for exporting %s in project '%s' - continue?", "Snippet",
                          "snippets", fName) +
             advice))
    return false;
  if (IncludeResources && !may(pcResources) &&
      !Asked(fmt::sprintf("%s [view] privilege required for exporting %s in project '%s' - continue?", "Resource",
                          "resources", fName) +
             advice))
    return false;
  return true;
}
