// A test with a fresh folder of its own under the program's temporary
// folder (named after the test), and a writer of files into it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Paths.h"

class TTempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    fDir = std::filesystem::path(TempDir()) / testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(fDir);
    std::filesystem::create_directories(fDir);
  }
  // Writes the bytes as they are to a file of the folder; its path.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (fDir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path fDir;
};
