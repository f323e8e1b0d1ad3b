#include "documents/exchange/ExportJobs.h"

#include "documents/exchange/FExportProject.h"

uint32_t ProjectExportFlags(const TExportForm& form) {
  uint32_t flags = 0x02;
  if (form.IncludeResources) flags |= 0x01;
  if (form.IncludeSnippets) flags |= 0x04;
  if (form.Encrypt) flags |= 0x08;
  if (form.Protect) flags |= 0x10;
  if (form.BriefcaseUpdatesOnly) flags |= 0x40;
  return flags;
}

uint32_t BriefcaseJournalFlags(const TExportForm& form) {
  uint32_t flags = 0x20;
  if (form.Encrypt) flags |= 0x08;
  if (form.BriefcaseUpdatesOnly) flags |= 0x40;
  if (!form.Authenticate) flags |= 0x80;
  return flags;
}

bool StartExport(const TExportForm& form, IExportJobs& jobs) {
  const uint32_t flags = form.BriefcaseMode() ? BriefcaseJournalFlags(form) : ProjectExportFlags(form);
  const std::string password = form.Encrypt ? form.Password : std::string();
  if (form.Destination == TExportForm::edEmail)
    return jobs.ExportProjectToEmail(form.ProjectId(), flags, 0, password, form.ImportUserName, form.ImportPassword);
  return jobs.ExportProjectToFile(form.ProjectId(), flags, form.FileName, 0, password, form.ImportUserName,
                                  form.ImportPassword);
}
