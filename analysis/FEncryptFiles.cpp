/*
 * Lets the user pick source files, a destination folder and a circle of readers, then encrypts the
 * files one after another. EncryptClick checks the input and starts a run; TakeNextFile creates
 * one job for the current file, and the job's progress comes back through the hook hub to
 * EncryptEvent, which counts the result and calls TakeNextFile again until the list is used up.
 * fTaken is the list position of the current file: encrypted files leave the list, while the
 * others stay and are stepped over. EndRun is the common way out of a run, finished or broken off.
 */
#include "analysis/FEncryptFiles.h"

#include <fmt/printf.h>
#include <sys/stat.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "analysis/OEncryptFiles.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ProductIds.h"
#include "core/ohooks.h"
#include "platform/Paths.h"
#include "ui/forms/FileDialogs.h"
#include "ui/forms/HelpContexts.h"

namespace {

// The password tooltip and the message in EncryptClick spell out the same 4 and must change
// together with it.
constexpr int kEncryptPasswordMin = 4;
// Inserted as the reason into the destination error when two sources of one run share a file name.
constexpr char kEncryptSameNameReason[] = "a file of this name was already written in this run";

QString EncryptQt(const std::string& text) { return QString::fromStdString(text); }

void EncryptErrorBox(const std::string& text) { MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok); }

// stat follows symbolic links, so a link to a folder counts as a folder.
bool EncryptDestIsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// True for anything of that name, a folder included. A path that cannot be examined counts as
// missing.
bool EncryptDestExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

TEncryptFilesForm::TEncryptFilesForm(THooks& hub, TPageKeys keys, QWidget* owner)
    : TBaseForm(owner), fHub(hub), fKeys(std::move(keys)) {
  setObjectName("EncryptFilesForm");
  setWindowTitle(QStringLiteral("Select Files to Encrypt"));
  // F1 anywhere in the chooser shows the page about encrypting files.
  SetHelpContext(kHelpEncryptFiles);
  setToolTip(QStringLiteral("Process selected source files to create encrypted copies in the destination folder"));
  auto* layout = new QVBoxLayout(this);

  lblSource = new QLabel(QStringLiteral("Source files to encrypt"), this);
  lblSource->setObjectName("lblSource");
  lbSourceFiles = new QListWidget(this);
  lbSourceFiles->setObjectName("lbSourceFiles");
  lbSourceFiles->setToolTip(QStringLiteral("List of source files to be processed"));
  lbSourceAdd = new QPushButton(QStringLiteral("Add files..."), this);
  lbSourceAdd->setObjectName("lbSourceAdd");
  lbSourceAdd->setToolTip(QStringLiteral("Click to browse and locate source files to encrypt"));
  btnSourceDelete = new QPushButton(QStringLiteral("Remove..."), this);
  btnSourceDelete->setObjectName("btnSourceDelete");
  btnSourceDelete->setToolTip(QStringLiteral("Click to remove a selected source file from the list to be encrypted"));
  layout->addWidget(lblSource);
  auto* sourceRow = new QHBoxLayout;
  sourceRow->addWidget(lbSourceFiles, 1);
  auto* sourceButtons = new QVBoxLayout;
  sourceButtons->addWidget(lbSourceAdd);
  sourceButtons->addWidget(btnSourceDelete);
  sourceButtons->addStretch(1);
  sourceRow->addLayout(sourceButtons);
  layout->addLayout(sourceRow);

  lblDest = new QLabel(QStringLiteral("Destination Folder"), this);
  lblDest->setObjectName("lblDest");
  editDest = new QLineEdit(this);
  editDest->setObjectName("editDest");
  editDest->setToolTip(QStringLiteral("Select a destination folder to store your encrypted files"));
  lblDest->setBuddy(editDest);
  btnDest = new QPushButton(QStringLiteral("..."), this);
  btnDest->setObjectName("btnDest");
  btnDest->setToolTip(QStringLiteral("Browse to select a destination folder"));
  layout->addWidget(lblDest);
  auto* destRow = new QHBoxLayout;
  destRow->addWidget(editDest, 1);
  destRow->addWidget(btnDest);
  layout->addLayout(destRow);

  lblAllowedUsers = new QLabel(QStringLiteral("Who can decrypt these files?"), this);
  lblAllowedUsers->setObjectName("lblAllowedUsers");
  rdoProjectUsers = new QRadioButton(QStringLiteral("Current Project Users"), this);
  rdoProjectUsers->setObjectName("rdoProjectUsers");
  rdoServerUsers = new QRadioButton(QStringLiteral("Current Server Users"), this);
  rdoServerUsers->setObjectName("rdoServerUsers");
  rdoProgramUsers = new QRadioButton(QString::fromStdString(fmt::sprintf("All %s Users", kProductName)), this);
  rdoProgramUsers->setObjectName("rdoProgramUsers");
  rdoPassword = new QRadioButton(QStringLiteral("Secret Password"), this);
  rdoPassword->setObjectName("rdoPassword");
  fCircles = new QButtonGroup(this);
  // The button ids are the key modes themselves, so ChosenMode can hand the checked id straight to
  // the job.
  fCircles->addButton(rdoProjectUsers, kPageKeyProjectUsers);
  fCircles->addButton(rdoServerUsers, kPageKeyServerUsers);
  fCircles->addButton(rdoProgramUsers, kPageKeyProgramUsers);
  fCircles->addButton(rdoPassword, kPageKeyPassword);
  // A circle whose key this client lacks could write files nobody can prove
  // a right to: it cannot be chosen.
  rdoProjectUsers->setEnabled(!ProjectUsersKey(fKeys).empty());
  // The two remaining circles are always offered, since neither depends on an open project or a
  // connection.
  rdoServerUsers->setEnabled(!ServerUsersKey(fKeys).empty());
  editPassword = new QLineEdit(this);
  editPassword->setObjectName("editPassword");
  editPassword->setEchoMode(QLineEdit::Password);
  editPassword->setToolTip(
      QStringLiteral("Specify the password required when decrypting files (case sensitive, 4..20 characters)"));
  layout->addWidget(lblAllowedUsers);
  for (QRadioButton* circle : {rdoProjectUsers, rdoServerUsers, rdoProgramUsers}) layout->addWidget(circle);
  auto* passwordRow = new QHBoxLayout;
  passwordRow->addWidget(rdoPassword);
  passwordRow->addWidget(editPassword, 1);
  layout->addLayout(passwordRow);

  chkOverwritePrompt = new QCheckBox(QStringLiteral("Ask before overwriting any files"), this);
  chkOverwritePrompt->setObjectName("chkOverwritePrompt");
  chkOverwritePrompt->setToolTip(
      QStringLiteral("Tick to prompt before overwriting any destination files during the encrypt process"));
  layout->addWidget(chkOverwritePrompt);

  btnEcrypt = new QPushButton(QStringLiteral("&Encrypt"), this);
  btnEcrypt->setObjectName("btnEcrypt");
  // Enter in the form starts the encryption.
  btnEcrypt->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Close"), this);
  btnCancel->setObjectName("btnCancel");
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName("btnHelp");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnEcrypt);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  layout->addLayout(buttons);

  connect(lbSourceAdd, &QPushButton::clicked, this, [this] { AddFilesClick(); });
  connect(btnSourceDelete, &QPushButton::clicked, this, [this] { RemoveClick(); });
  connect(btnDest, &QPushButton::clicked, this, [this] { DestClick(); });
  connect(btnEcrypt, &QPushButton::clicked, this, [this] { EncryptClick(); });
  // Goes through reject(), so the Close button also ends a run that is still going.
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  BindHelpButton(btnHelp);
  // Hooked last, when every widget that EncryptEvent uses exists. The destructor must remove the
  // same object and method pair.
  fHub.AddHook(hkEncryptProgress, this, &TEncryptFilesForm::EncryptEvent);
  resize(460, 420);
}

TEncryptFilesForm::~TEncryptFilesForm() {
  // Unhooked before the job is stopped, so that no progress event reaches a form being torn down.
  fHub.RemoveHook(this, &TEncryptFilesForm::EncryptEvent);
  fJob.reset();  // stops it
  // A run cut short by the destructor never reaches EndRun, so the status display is closed here.
  if (fRunning && Status.Close) Status.Close();
}

// Ignores a path already in the list. The comparison is by exact text, so one file written in two
// ways is listed twice.
void TEncryptFilesForm::AddSourceFile(const std::string& path) {
  const QString text = EncryptQt(path);
  for (int i = 0; i < lbSourceFiles->count(); ++i)
    if (lbSourceFiles->item(i)->text() == text) return;
  lbSourceFiles->addItem(text);
}

void TEncryptFilesForm::AddFilesClick() {
  TFileDialogOptions options;
  options.Title = "Select Files to Encrypt";
  options.Filter = "HTML files|*.htm;*.html|Text files|*.txt";
  TFileDialog dialog(options, false, this);
  // Allows several files in one go; each passes through AddSourceFile, which drops repeats.
  dialog.setFileMode(QFileDialog::ExistingFiles);
  if (RunModal(&dialog) != QDialog::Accepted) return;
  for (const QString& file : dialog.selectedFiles()) AddSourceFile(file.toStdString());
}

void TEncryptFilesForm::RemoveClick() {
  QListWidgetItem* item = lbSourceFiles->currentItem();
  // The current item may exist without being selected, for example after a click that cleared the
  // selection, so both are tested.
  if (!item || !item->isSelected()) return EncryptErrorBox("Select a file to remove from the source list");
  // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
  if (MessageDlg(fmt::sprintf("Remove file \"%s\" from the source list?", item->text().toStdString()),
                 TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    delete item;
}

void TEncryptFilesForm::DestClick() {
  TFileDialogOptions options;
  options.Title = "Destination folder";
  // Opens at the folder typed so far, in the same cleaned form a run would use.
  options.Folder = DestFolder();
  TFileDialog dialog(options, false, this);
  // The general file dialog is turned into a folder chooser; editDest changes only when a folder
  // was accepted.
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Select folder for encrypted files"));
  // F1 in the folder dialog tells what the destination is for.
  SetWidgetHelpContext(dialog, kHelpEncryptFiles);
  InstallHelpKey(dialog);
  if (RunModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  editDest->setText(dialog.selectedFiles().first());
}

// Qt reports -1 when no button is checked; this becomes 0, which is free because the modes start
// at 1.
uint16_t TEncryptFilesForm::ChosenMode() const {
  const int id = fCircles->checkedId();
  return id < 0 ? 0 : static_cast<uint16_t>(id);
}

// Trims blanks and trailing slashes, as TakeNextFile adds its own: "/tmp/out//" becomes
// "/tmp/out". The length test keeps a lone "/" from becoming an empty text, which would count as
// no folder chosen.
std::string TEncryptFilesForm::DestFolder() const {
  std::string folder = editDest->text().trimmed().toStdString();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

void TEncryptFilesForm::EncryptClick() {
  // A second click during a run must not reset the counters or replace the job.
  if (fRunning) return;
  if (lbSourceFiles->count() == 0) return EncryptErrorBox("Select one or more source files to encrypt");
  const std::string folder = DestFolder();
  if (folder.empty()) return EncryptErrorBox("Select a Destination Folder for your encrypted files");
  // Tries to create a missing folder. The outcome is judged by the second look at the disk, not by
  // what the call returns.
  if (!EncryptDestIsFolder(folder)) ForceDirectories(folder, 0755);
  if (!EncryptDestIsFolder(folder)) return EncryptErrorBox("Destination Folder does not exist");
  // The password matters only when its circle is chosen; text left in the field does not hold up
  // the other modes.
  if (rdoPassword->isChecked() && editPassword->text().size() < kEncryptPasswordMin)
    return EncryptErrorBox("Password must be 4 characters or more");
  if (ChosenMode() == 0) return EncryptErrorBox("Select who is allowed to decrypt these files");
  // Fixed for the whole run, so every file and the final summary name the same folder.
  fRunFolder = folder;
  fRunning = true;
  if (Status.Open) Status.Open("Encrypting files");
  // Freezes the list and the choices: fTaken indexes the list, and each job reads the mode and the
  // password from the widgets again.
  setEnabled(false);
  fTaken = fEncrypted = fNotEncrypted = 0;
  // Clashes of names are tracked per run. A file left by an earlier run is a matter for the
  // overwrite question instead.
  fWrittenThisRun.clear();
  TakeNextFile();
}

// Prepares a single job and returns; the next call comes from EncryptEvent when this file is
// finished. It never advances fTaken itself.
void TEncryptFilesForm::TakeNextFile() {
  if (!fRunning) return;
  // The list shrinks with each success. With A, B and C where B fails: A is removed and fTaken
  // stays 0, B raises it to 1, C at position 1 is removed, and one item is left with fTaken at 1,
  // so the run ends with 2 encrypted and 1 not.
  if (fTaken >= lbSourceFiles->count()) return EndRun(true);
  const std::string source = lbSourceFiles->item(fTaken)->text().toStdString();
  auto job = std::make_unique<TEncryptFile>(fHub);
  job->HubEvent = hkEncryptProgress;
  job->SourceFile = source;
  // Only the file name is kept, so sources from different folders can end up with the same
  // destination.
  job->DestFile = fRunFolder + "/" + ExtractFileName(source);
  job->KeyMode = ChosenMode();
  job->Password = editPassword->text().toStdString();
  job->Keys = fKeys;
  job->AfterPiece = JobAfterPiece;
  // The job must be in fJob before it starts or posts anything, because EncryptEvent drops events
  // whose handle is not that of fJob.
  fJob = std::move(job);
  // Two sources of one name would write one destination: the second is not
  // encrypted rather than replacing the first.
  if (fWrittenThisRun.count(fJob->DestFile)) {
    TDoErrorRec error;
    MakeErrorRec(error, kEncryptOpenFailed, 0, fmt::sprintf(kEncryptDestOpenText, fJob->DestFile, kEncryptSameNameReason));
    return fJob->PostSkipped(error);
  }
  // Asked only if the box is ticked and the destination exists. Anything but Yes skips this file
  // with an empty error record, and the run is not cancelled.
  if (chkOverwritePrompt->isChecked() && EncryptDestExists(fJob->DestFile) &&
      MessageDlg(fmt::sprintf("Destination file \"%s\" already exists - Overwrite?", fJob->DestFile),
                 TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return fJob->PostSkipped(TDoErrorRec{});
  // If the job cannot start, the file is skipped with an error, so the rest of the list still gets
  // its turn.
  if (!fJob->Start()) {
    TDoErrorRec error;
    MakeErrorRec(error, kEncryptOpenFailed, 0, fmt::sprintf(kEncryptSourceOpenText, source, "no thread could be started"));
    fJob->PostSkipped(error);
  }
}

// Moves the run forward. The data value carries the job's handle, which tells events of the
// current job from late ones of a job already replaced or stopped.
void TEncryptFilesForm::EncryptEvent(int32_t code, intptr_t data, const std::string& text) {
  if (!fJob || static_cast<uint32_t>(data) != fJob->Handle()) return;  // a job already let go
  // The kind of event is in the second byte of the code: 0x0300 gives 3.
  switch ((code >> 8) & 0xFF) {
    case kEncryptStarted:
      if (Status.SetText) Status.SetText(text);
      return;
    case kEncryptFailed: {
      fJob.reset();
      TDoErrorRec error;
      // An empty text means there is nothing to report; the file still counts as not encrypted.
      if (!text.empty() && StrToErrorRec(text, error)) ReportError(error);
      // Steps over the file, which stays in the list so the user can see it and try again.
      ++fTaken;
      ++fNotEncrypted;
      return TakeNextFile();
    }
    case kEncryptDone:
      // Must come before the reset, since the destination name belongs to the job. Only files
      // really written are recorded, so a failed one does not block a later source of the same
      // name.
      fWrittenThisRun.insert(fJob->DestFile);
      fJob.reset();
      // takeItem hands the item over to the caller, so it has to be deleted here. fTaken stays,
      // because it already points at the following file.
      delete lbSourceFiles->takeItem(fTaken);  // the next file moves into its place
      ++fEncrypted;
      return TakeNextFile();
    default: return;
  }
}

void TEncryptFilesForm::EndRun(bool showSummary) {
  // With fJob empty, EncryptEvent ignores events still on their way from the stopped job.
  fJob.reset();
  fRunning = false;
  if (Status.Close) Status.Close();
  // The form is usable again before the summary appears, and also when no summary is shown.
  setEnabled(true);
  if (!showSummary) return;
  std::string summary = "File encryption completed...";
  // Each part of the summary appears only if its count is above zero, so a run without failures
  // does not mention them.
  if (fEncrypted > 0)
    summary += fmt::sprintf(
        "\r\n\r\n%d encrypted file(s) stored in the \"%s\" folder.\r\nUpload these files to your website and use the "
        "qdlhttp: protocol to view them.",
        fEncrypted, fRunFolder);
  if (fNotEncrypted > 0) summary += fmt::sprintf("\r\n\r\n%d file(s) not encrypted.", fNotEncrypted);
  MessageDlg(summary, TMsgDlgType::Information, QMessageBox::Ok);
}

void TEncryptFilesForm::reject() {
  // Closing during a run stops the job and skips the summary. EndRun comes first, so the status
  // display is closed and the form enabled before the dialog goes away.
  if (fRunning) EndRun(false);
  TBaseForm::reject();
}
