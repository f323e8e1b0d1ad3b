// The file operations the snippet manager uses on its folder, behind one
// interface so a test can make any of them fail (the folder's owner, root
// included, could otherwise always delete and rename).
#pragma once

#include <memory>
#include <string>
#include <vector>

class ISnippetFileOps {
 public:
  virtual ~ISnippetFileOps() = default;
  virtual bool Exists(const std::string& path) = 0;
  // Replaces the file's content; false when it cannot be written whole.
  virtual bool WriteFile(const std::string& path, const std::string& bytes) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // Fails when `to` exists.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // Names of the regular files of the folder.
  virtual std::vector<std::string> ListFiles(const std::string& folder) = 0;
  virtual bool MakeFolder(const std::string& folder) = 0;
  // Removes the folder when it is empty.
  virtual bool RemoveEmptyFolder(const std::string& folder) = 0;
};

// The real file system.
std::shared_ptr<ISnippetFileOps> DiskFileOps();
