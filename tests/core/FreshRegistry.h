// A test fixture whose registry store lives in a folder of its own (named
// after the test), so every test starts from empty files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/Paths.h"
#include "platform/Registry.h"

class FreshRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = JoinPath(DataDir(), std::string("reg-") + info->test_suite_name() + "-" + info->name());
    RegistrySetFolder(folder_);
  }
  void TearDown() override {
    RegistryInjectSaveFault(HKEY_CURRENT_USER, -1);
    RegistryInjectSaveFault(HKEY_LOCAL_MACHINE, -1);
    RegistrySetFolder("");
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::string folder_;
};
