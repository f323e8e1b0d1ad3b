/*
 * Branches on the number of files: one is handed to UploadWithProperties, while several share one
 * category that is settled before the loop calls the manager for each. A missing or cancelled
 * ChooseCategory ends the drop before any upload.
 */
#include "browser/services/DroppedFileUploads.h"

#include <fmt/printf.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "browser/services/ResourceServices.h"
#include "platform/Paths.h"

int UploadDroppedFiles(const TDroppedUploadPorts& ports, int32_t projectId, int32_t categoryId,
                       const std::vector<std::string>& files) {
  if (files.empty()) return 0;
  if (files.size() == 1) {
    if (ports.UploadWithProperties) ports.UploadWithProperties(projectId, files.front(), categoryId);
    // Zero even though the dialog may go on to upload: only uploads started by the loop below are
    // counted.
    return 0;
  }
  std::string newCategory;
  if (categoryId < 1) {
    categoryId = -1;
    if (!ports.ChooseCategory || !ports.ChooseCategory(projectId, categoryId, newCategory)) return 0;
  }
  int started = 0;
  // The limit counts names, not uploads: with 120 files, 3 folders among the first 100 leave at
  // most 97 uploads.
  const size_t taken = std::min(files.size(), static_cast<size_t>(kMaxDroppedUploads));
  for (size_t i = 0; i < taken; ++i) {
    const std::string& file = files[i];
    std::error_code error;
    // A pipe or device would never end; a folder is no resource.
    if (!std::filesystem::is_regular_file(std::filesystem::path(file), error)) continue;
    TEnumResource resource;
    resource.FileName = ExtractFileName(file);
    resource.Description = resource.FileName;
    resource.CategoryId = categoryId > 0 ? categoryId : -1;
    if (ports.Manager.UploadFile(projectId, file, std::string(), 0, resource, newCategory)) ++started;
  }
  if (files.size() > static_cast<size_t>(kMaxDroppedUploads) && ports.Inform)
    ports.Inform(fmt::sprintf(kTooManyDroppedFilesText, kMaxDroppedUploads));
  return started;
}
