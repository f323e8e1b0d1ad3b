// Project export files read into the database (the first run's welcome
// project among them).
#pragma once

#include <cstdint>
#include <string>

class TProjectExchange;

class TProjectImport {
 public:
  virtual ~TProjectImport() = default;
  // Imports the file into the folder; true with the new project's id.
  // The base imports nothing.
  virtual bool ImportProject(int32_t folderId, const std::string& fileName, int32_t& newProjectId) { return false; }
};

// The server's own importer: a plain (not enciphered) export file imported
// by nobody in particular, with the template rights of no workgroup; the
// caller grants what it wants. (ProjectImport.cpp)
class TServerProjectImport final : public TProjectImport {
 public:
  explicit TServerProjectImport(TProjectExchange& server) : fServer(server) {}
  bool ImportProject(int32_t folderId, const std::string& fileName, int32_t& newProjectId) override;

 private:
  TProjectExchange& fServer;
};
