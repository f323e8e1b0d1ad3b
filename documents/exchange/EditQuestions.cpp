/*
 * Puts each question or notice about a job into a modal box and turns the button pressed into an
 * answer. The yes/no questions come back as a bool that is true only for the accepting button,
 * while AskSaveBack and AskCopyChanged hand back the button itself because their callers tell more
 * than two answers apart. TellKeptCopy goes one step further: on Yes it passes the kept copy to
 * OpenFolderOf, which starts a program on the folder. No state is held between calls.
 */
#include "documents/exchange/EditQuestions.h"

#include <fmt/printf.h>

#include <QMessageBox>
#include <QProcess>
#include <QStringList>

#include "core/ErrorRec.h"
#include "core/ProductIds.h"
#include "documents/exchange/EditJobs.h"
#include "platform/Paths.h"
#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"
#include "ui/forms/WindowHelpers.h"

namespace {

constexpr const char* kEditQuestionText =
    "Edit '%s' with the application registered for this file type?\r\n\r\nRemember to CLOSE your "
    "application to save changes and unlock the resource.\r\n\r\nYou can also periodically save changes by task "
    "switching back to %s.\r\n\r\nImportant: Keep your antivirus software up to date when sharing files.";
constexpr const char* kViewQuestionText =
    "View '%s' (READ ONLY) with the application registered for this file type?\r\n\r\nImportant: Keep your "
    "antivirus software up to date when sharing files.";
constexpr const char* kResumeText = "You already have resource '%s' locked for editing - resume edit session";
constexpr const char* kChangedText =
    "Resource '%s' has changed.\r\rSelect [Yes] to save changes back to the project\rSelect [No] to wait for the "
    "file to change before asking again";
constexpr const char* kKeepLockedText = "Keep resource locked to prevent editing by other users";
constexpr const char* kReloadText = "Resource '%s' has changed - reload";
constexpr const char* kSaveQuickShareText = "Save changes to QuickShare file '%s'?";
constexpr const char* kSaveJpegText = "Save changes to '%s'?";
constexpr const char* kSaveBackText = "Save '%s' back to project?";
// The arguments are the shown name, the reason and the path of the copy, in that order. The reason
// lands in the middle of a sentence, before a full stop, so it has to be a lower-case clause
// without its own punctuation, as the reasons KeptVerdict gives are.
constexpr const char* kKeptCopyText =
    "Resource '%s' was being edited in another program when the session ended, and the changes cannot be saved "
    "back to the project: %s.\r\n\r\nThe edited copy is kept in \"%s\".";
// Added behind kKeptCopyText and before kOpenFolderText; both additions open with their own blank
// line, so the text reads properly with or without this part.
constexpr const char* kStillOpenText =
    "\r\n\r\nThe other program still has the resource open: what it saves from now on goes to \"%s\", which is "
    "kept as well.";
constexpr const char* kOpenFolderText = "\r\n\r\nOpen the folder that holds it?";
constexpr const char* kFolderFailedText = "Unable to open the folder \"%s\" (%s)";
constexpr uint16_t kFolderFailed = 5030;
constexpr THelpContext kChangeHelpContext = kHelpResourcesSection;

int Ask(const std::string& text, QMessageBox::StandardButtons buttons, THelpContext help = kNoHelpContext) {
  return MessageDlg(text, TMsgDlgType::Confirmation, buttons, help);
}

}  // namespace

bool AskEditInApplication(const std::string& shownName) {
  return MessageDlg(fmt::sprintf(kEditQuestionText, shownName, kProductName), TMsgDlgType::Information,
                    QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool AskViewInApplication(const std::string& shownName) {
  return MessageDlg(fmt::sprintf(kViewQuestionText, shownName), TMsgDlgType::Information,
                    QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool AskResumeEdit(const std::string& shownName) {
  return Ask(fmt::sprintf(kResumeText, shownName), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// The QuickShare flag is tested before the kind, so a QuickShare record in an ejEditJpeg job gets
// the QuickShare text. That text takes its name from the record's file name, the other two from
// the job's ShownName.
int AskSaveBack(const TEditResource& job, bool withCancel) {
  std::string text;
  if ((job.Resource.Flags & rfQuickShare) != 0)
    text = fmt::sprintf(kSaveQuickShareText, ResourceShownFileName(job.Resource));
  else if (job.Kind == ejEditJpeg)
    text = fmt::sprintf(kSaveJpegText, job.ShownName());
  else
    text = fmt::sprintf(kSaveBackText, job.ShownName());
  return Ask(text, withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                              : QMessageBox::Yes | QMessageBox::No);
}

// Without lockChoice the plain box is shown and keepLocked is left as the caller set it; with it,
// the check box reads and writes keepLocked.
int AskCopyChanged(const std::string& shownName, bool lockChoice, bool& keepLocked) {
  const std::string text = fmt::sprintf(kChangedText, shownName);
  if (!lockChoice) return Ask(text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Help, kChangeHelpContext);
  return MessageDlgWithCheck(text, kKeepLockedText, TMsgDlgType::Confirmation, keepLocked, kChangeHelpContext,
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Help);
}

bool AskReload(const std::string& shownName) {
  return Ask(fmt::sprintf(kReloadText, shownName), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TellKeptCopy(const std::string& shownName, const std::string& reason, const std::string& copy,
                  const std::string& stillSavedTo) {
  std::string text = fmt::sprintf(kKeptCopyText, shownName, reason, copy);
  if (!stillSavedTo.empty()) text += fmt::sprintf(kStillOpenText, stillSavedTo);
  // The question about the folder always ends the text, so "it" refers to the path named last. Any
  // answer but Yes leaves without opening anything.
  if (MessageDlg(text + kOpenFolderText, TMsgDlgType::Warning, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  std::string why;
  // A folder that does not open is reported as an error of its own; the copy stays where it is,
  // and the message names its folder so that the user can still find it.
  if (!OpenFolderOf(copy, why)) DoError(kFolderFailed, 0, fmt::sprintf(kFolderFailedText, ExtractFileDir(copy), why));
}

// The folder itself is looked up like a document: its type has a registered application, and that
// one is started on it.
bool OpenFolderOf(const std::string& file, std::string& reason) {
  const std::string folder = ExtractFileDir(file);
  std::vector<std::string> argv;
  if (!DefaultApplicationCommand(folder, argv, reason)) return false;
  QStringList arguments;
  // The first element is the program and the rest are its arguments, the folder being the last:
  // {"files", "/tmp/kept"} starts "files" with the single argument "/tmp/kept".
  for (size_t i = 1; i < argv.size(); ++i) arguments << QString::fromStdString(argv[i]);
  // The folder's window is the user's: nothing here waits for it.
  if (QProcess::startDetached(QString::fromStdString(argv[0]), arguments)) return true;
  reason = "the program \"" + argv[0] + "\" did not start";
  return false;
}
