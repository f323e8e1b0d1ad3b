// What the export dialogs start: a project export or a briefcase journal,
// written into a file or sent as a mail attachment. The export and import
// jobs of the client carry them out; windows reach them through this.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TBrowserClient;
class TExportForm;

class IExportJobs {
 public:
  virtual ~IExportJobs() = default;
  // True when the export has started.
  virtual bool ExportProjectToFile(int32_t projectId, uint32_t flags, const std::string& fileName,
                                   double lastModified, const std::string& password, const std::string& importUser,
                                   const std::string& importPassword) = 0;
  virtual bool ExportProjectToEmail(int32_t projectId, uint32_t flags, double lastModified,
                                    const std::string& password, const std::string& importUser,
                                    const std::string& importPassword) = 0;
};

// Export flags of a project export: 0x02, +0x01 resource files, +0x04
// snippets, +0x08 encrypted, +0x10 protected with the user's logon, +0x40
// briefcase only.
uint32_t ProjectExportFlags(bool resources, bool snippets, bool encrypted, bool logonProtected, bool briefcaseOnly);
// The same of the choices a dialog closed with OK.
uint32_t ProjectExportFlags(const TExportForm& form);
// A briefcase journal: 0x20, +0x08 encrypted, +0x40 briefcase only, +0x80
// when the changes are not to be credited to the import user's account.
uint32_t BriefcaseJournalFlags(const TExportForm& form);
// Starts what the dialog chose for its project or briefcase item (the
// last-modified time is always 0); true when the export started.
bool StartExport(const TExportForm& form, IExportJobs& jobs);

// Who runs the exports of a client. The program's default is the client's
// export and import jobs; a test may install its own (an empty function
// brings the default back). Null when the client has none.
using TExportJobsSource = std::function<std::unique_ptr<IExportJobs>(TBrowserClient&)>;
void SetExportJobsSource(TExportJobsSource source);
std::unique_ptr<IExportJobs> NewExportJobs(TBrowserClient& client);
