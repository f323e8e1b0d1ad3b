// Project export files read into the database (the first run's welcome
// project among them).
#pragma once

#include <cstdint>
#include <string>

class TProjectImport {
 public:
  virtual ~TProjectImport() = default;
  // Imports the file into the folder; true with the new project's id.
  // Not built yet: nothing is imported.
  virtual bool ImportProject(int32_t folderId, const std::string& fileName, int32_t& newProjectId) { return false; }
};
