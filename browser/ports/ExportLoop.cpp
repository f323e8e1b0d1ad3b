/*
 * Turns each choice accepted in the dialog into flags and one exporter call, looping on failure.
 */
#include "browser/ports/ExportLoop.h"

#include "core/ErrorRec.h"
#include "core/debug.h"
#include "documents/exchange/ExportJobs.h"
#include "platform/Paths.h"
#include "workspace/PrivilegeText.h"

// The destination is no flag: ToEmail only picks the exporter call below.
uint32_t ExportFlags(const TExportChoice& choice) {
  return ProjectExportFlags(choice.IncludeResources, choice.IncludeSnippets, choice.Encrypt, choice.ProtectWithLogon,
                            choice.BriefcaseUpdatesOnly);
}

bool miProjectExportClick(bool mayExport, const std::string& projectName, IExportDialog& dialog,
                          IProjectExporter& exporter, std::string& exportFolder) {
  if (!mayExport) {
    DoError(kExportRightMissing, 0, PrivilegeText("Export", "modify", projectName));
    return false;
  }
  dialog.Prepare(exportFolder);
  // Lives outside the loop, so after a failed start the next Run receives the same choice, not a
  // blank one.
  TExportChoice choice;
  while (dialog.Run(choice)) {
    const uint32_t flags = ExportFlags(choice);
    bool started;
    if (choice.ToEmail) {
      started = exporter.ExportProjectToEmail(flags, choice.Password);
    } else {
      // Stored before the start is tried, so even a failed file export changes the caller's
      // folder.
      exportFolder = ExtractFileDir(choice.FileName);
      started = exporter.ExportProjectToFile(flags, choice.Password, choice.FileName);
    }
    if (started) return true;
  }
  return false;
}
