/*
 * Checks the add right, asks for a file, then runs the properties dialog until an upload starts or
 * the user cancels. The right comes first, so a user without it gets the error before any file
 * dialog.
 */
#include "browser/panes/ResourceImport.h"

#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "platform/Paths.h"
#include "core/records/EnumProject.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"
#include "ui/forms/FileDialogs.h"
#include "workspace/FResourceProps.h"

namespace {

constexpr const char* kImportRightMissingText =
    "Resource [%s] privilege required for project '%s'\r\n\r\nIf required, contact your Administrator with above "
    "details.";

}  // namespace

bool ImportResource(TBrowserClient& client, int32_t projectId, const TStartUpload& startUpload, QWidget* owner) {
  if (projectId == 0) return false;
  if (!client.Permissions.CanAdd(client.GetUserId(), projectId, pcResources)) {
    const TEnumProject* project = client.Projects.Peek(projectId);
    // A project without a record is named by its number, so id 42 reads "project '42'".
    DoError(kImportRightMissing, 0,
            fmt::sprintf(kImportRightMissingText, "add", project ? project->Name : std::to_string(projectId)));
    return false;
  }
  TFileDialogOptions options;
  options.Title = "Import Project Resource";
  options.Filter = "All Files (*.*)|*.*";
  std::string file;
  if (!ChooseOpenFile(options, file, owner)) return false;

  TEnumResource resource;
  // For C:\docs\plan.pdf both fields start as plan.pdf, while SourceFile below keeps the full
  // path.
  resource.Description = resource.FileName = ExtractFileName(file);
  resource.CreatorId = client.GetUserId();
  TResourcePropertiesForm dialog(client, owner);
  dialog.SetResource(projectId, resource);
  dialog.SourceFile = file;
  // The same dialog again keeps what the user entered.
  while (RunModal(&dialog) == QDialog::Accepted) {
    const TEnumResource& entered = dialog.Resource();
    // Project and file are read back from the dialog, not from the arguments. An empty startUpload
    // counts as a failed start, so the dialog comes back.
    if (startUpload && startUpload(dialog.DestProjectId(), dialog.SourceFile, entered.TypeText, entered,
                                   dialog.CategoryText(), dialog.ResourcePassword()))
      return true;
  }
  return false;
}
