// A data folder whose temporary folder ("tmp") can hold no new file while
// the object lives: a plain file stands in its place, so that a program on
// that data folder fails to make its temporary files (a folder's mode bits
// would not stop a process of root, which tests may be). The folder, with
// what it held, comes back when the object goes.
//
//   testsupport::TBlockedTempFolder blocked(server.Home());
//   ASSERT_TRUE(blocked.Blocked());
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testsupport {

class TBlockedTempFolder {
 public:
  explicit TBlockedTempFolder(const std::string& dataFolder)
      : fTemp(std::filesystem::path(dataFolder) / "tmp"), fAway(std::filesystem::path(dataFolder) / "tmp.blocked") {
    std::error_code error;
    std::filesystem::create_directories(fTemp, error);
    std::filesystem::rename(fTemp, fAway, error);
    if (error) return;
    std::ofstream(fTemp) << "not a folder";
    fBlocked = std::filesystem::is_regular_file(fTemp, error);
  }
  ~TBlockedTempFolder() {
    std::error_code error;
    if (std::filesystem::is_regular_file(fTemp, error)) std::filesystem::remove(fTemp, error);
    if (std::filesystem::exists(fAway, error)) std::filesystem::rename(fAway, fTemp, error);
  }
  TBlockedTempFolder(const TBlockedTempFolder&) = delete;
  TBlockedTempFolder& operator=(const TBlockedTempFolder&) = delete;

  bool Blocked() const { return fBlocked; }

 private:
  const std::filesystem::path fTemp, fAway;
  bool fBlocked = false;
};

}  // namespace testsupport
