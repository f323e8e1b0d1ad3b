/*
 * Turns what an export dialog chose into a flag word and a start call, and decides who carries
 * that call out. NewExportJobs takes the installed source first and otherwise wraps the client's
 * own jobs, where the build has them. StartExport then picks journal or project flags and sends
 * the work to a file or to mail.
 */
#include "documents/exchange/ExportJobs.h"

#include "documents/exchange/FExportProject.h"

// The client's export and import jobs live beside the dialogs; where they
// are not part of the build yet, an export has nobody to run it.
#if __has_include("documents/exchange/OExportProject.h")
#include "documents/exchange/OExportProject.h"
#define CV_CLIENT_EXPORT_JOBS 1
#endif

namespace {

// Built on the first call, so a source can be installed at any time, even during static start-up;
// it stays empty until then.
TExportJobsSource& InstalledSource() {
  static TExportJobsSource source;
  return source;
}

#ifdef CV_CLIENT_EXPORT_JOBS
// The dialogs' starts handed to the client's jobs.
class TClientExportJobs : public IExportJobs {
 public:
  explicit TClientExportJobs(TExportProjectJobs& jobs) : fJobs(jobs) {}
  bool ExportProjectToFile(int32_t projectId, uint32_t flags, const std::string& fileName, double lastModified,
                           const std::string& password, const std::string& importUser,
                           const std::string& importPassword) override {
    return fJobs.ExportProjectToFile(projectId, flags, fileName, lastModified, password, importUser, importPassword);
  }
  bool ExportProjectToEmail(int32_t projectId, uint32_t flags, double lastModified, const std::string& password,
                            const std::string& importUser, const std::string& importPassword) override {
    return fJobs.ExportProjectToEmail(projectId, flags, lastModified, password, importUser, importPassword);
  }

 private:
  // Borrowed: deleting the adapter leaves the client's jobs alone, and they must outlive it.
  TExportProjectJobs& fJobs;
};
#endif

}  // namespace

void SetExportJobsSource(TExportJobsSource source) { InstalledSource() = std::move(source); }

std::unique_ptr<IExportJobs> NewExportJobs(TBrowserClient& client) {
  // An installed source has the last word: a null from it is returned as it is, with no fall back
  // to the client's jobs.
  if (InstalledSource()) return InstalledSource()(client);
#ifdef CV_CLIENT_EXPORT_JOBS
  if (TExportProjectJobs* jobs = ExportProjectJobs(client)) return std::make_unique<TClientExportJobs>(*jobs);
#else
  (void)client;
#endif
  return nullptr;
}

uint32_t ProjectExportFlags(bool resources, bool snippets, bool encrypted, bool logonProtected, bool briefcaseOnly) {
  // 0x02 is in every result; resources and encryption, for example, give 0x02 + 0x01 + 0x08 =
  // 0x0B.
  uint32_t flags = 0x02;
  if (resources) flags |= 0x01;
  if (snippets) flags |= 0x04;
  if (encrypted) flags |= 0x08;
  if (logonProtected) flags |= 0x10;
  if (briefcaseOnly) flags |= 0x40;
  return flags;
}

uint32_t ProjectExportFlags(const TExportForm& form) {
  return ProjectExportFlags(form.IncludeResources, form.IncludeSnippets, form.Encrypt, form.Protect,
                            form.BriefcaseUpdatesOnly);
}

uint32_t BriefcaseJournalFlags(const TExportForm& form) {
  uint32_t flags = 0x20;
  if (form.Encrypt) flags |= 0x08;
  if (form.BriefcaseUpdatesOnly) flags |= 0x40;
  // The one inverted choice: encrypted without authentication gives 0x20 + 0x08 + 0x80 = 0xA8.
  if (!form.Authenticate) flags |= 0x80;
  return flags;
}

bool StartExport(const TExportForm& form, IExportJobs& jobs) {
  const uint32_t flags = form.BriefcaseMode() ? BriefcaseJournalFlags(form) : ProjectExportFlags(form);
  // A password left in the form after encryption was switched off is not passed on.
  const std::string password = form.Encrypt ? form.Password : std::string();
  if (form.Destination == TExportForm::edEmail)
    return jobs.ExportProjectToEmail(form.ProjectId(), flags, 0, password, form.ImportUserName, form.ImportPassword);
  return jobs.ExportProjectToFile(form.ProjectId(), flags, form.FileName, 0, password, form.ImportUserName,
                                  form.ImportPassword);
}
