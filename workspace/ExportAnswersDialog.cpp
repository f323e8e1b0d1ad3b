/*
 * Runs the export form modally for one project and copies its choices into the caller's answers;
 * on cancel they stay as they were.
 */
#include "workspace/ExportAnswersDialog.h"

#include "documents/exchange/FExportProject.h"
#include "workspace/ProjectsSeams.h"

bool AskExportAnswers(QWidget* owner, TBrowserClient& client, int32_t projectId, const std::string& smtpServer,
                      TExportAnswers& answers) {
  TExportForm form(client, owner);
  form.SmtpServer = smtpServer;
  form.SetProject(projectId);
  if (RunModal(&form) != QDialog::Accepted) return false;
  answers.ToEmail = form.Destination == TExportForm::edEmail;
  answers.FileName = form.FileName;
  answers.Resources = form.IncludeResources;
  answers.Snippets = form.IncludeSnippets;
  answers.Encrypted = form.Encrypt;
  // Without encryption the password is handed back empty, even if the form still holds one.
  answers.Password = form.Encrypt ? form.Password : std::string();
  answers.LogonProtected = form.Protect;
  answers.BriefcaseOnly = form.BriefcaseUpdatesOnly;
  return true;
}
