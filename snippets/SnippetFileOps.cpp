/*
 * Carries out the snippet folder's file operations on the real disk through std::filesystem and
 * std::ofstream, with the error_code overloads turning a failed call into a false result or a
 * shorter list.
 */
#include "snippets/SnippetFileOps.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class TDiskFileOps : public ISnippetFileOps {
 public:
  bool Exists(const std::string& path) override {
    std::error_code error;
    return fs::exists(path, error);
  }
  bool WriteFile(const std::string& path, const std::string& bytes) override {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then, on a full disk for example,
    // still shows in fail().
    out.close();
    return !out.fail();
  }
  bool Remove(const std::string& path) override {
    std::error_code error;
    return fs::remove(path, error) && !error;
  }
  bool Rename(const std::string& from, const std::string& to) override {
    std::error_code error;
    // A plain rename may replace an existing target, on POSIX for one, so the refusal is made
    // here.
    if (fs::exists(to, error)) return false;
    fs::rename(from, to, error);
    return !error;
  }
  std::vector<std::string> ListFiles(const std::string& folder) override {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      if (it->is_regular_file(error)) names.push_back(it->path().filename().string());
    return names;
  }
  bool MakeFolder(const std::string& folder) override {
    std::error_code error;
    fs::create_directories(folder, error);
    // create_directories returns false for a folder that already exists, so the answer comes from
    // is_directory.
    return fs::is_directory(folder, error);
  }
  bool RemoveEmptyFolder(const std::string& folder) override {
    std::error_code error;
    if (!fs::is_empty(folder, error) || error) return false;
    return fs::remove(folder, error);
  }
};

}  // namespace

std::shared_ptr<ISnippetFileOps> DiskFileOps() { return std::make_shared<TDiskFileOps>(); }
