// Files dropped on the Resources pane become resources of the pane's
// project: a single file through the resource properties dialog, several
// (at most kMaxDroppedUploads of them) straight to the resource manager,
// into the category dropped on or the one the category dialog gives.
// Names that are not plain files are passed over. GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IResourceManager;

inline constexpr int kMaxDroppedUploads = 100;
inline constexpr const char* kTooManyDroppedFilesText = "Only a maximum of %d files can dropped at a time";

struct TDroppedUploadPorts {
  IResourceManager& Manager;
  // One file: the properties dialog, then its upload.
  std::function<void(int32_t projectId, const std::string& file, int32_t categoryId)> UploadWithProperties;
  // The category dialog over the open project's categories: false on
  // Cancel, else an id, or -1 with the name of a new category.
  std::function<bool(int32_t projectId, int32_t& categoryId, std::string& newCategory)> ChooseCategory;
  std::function<void(const std::string& text)> Inform;
};

// Returns how many uploads were started.
int UploadDroppedFiles(const TDroppedUploadPorts& ports, int32_t projectId, int32_t categoryId,
                       const std::vector<std::string>& files);
