// A fixture with the project server running in this process on a free
// loopback port, over a data folder of its own that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <memory>
#include <string>

#include "core/OCmdLine.h"
#include "testsupport/InProcessServer.h"

class TLiveServerTest : public testing::Test {
 protected:
  explicit TLiveServerTest(std::string folderName) : fFolderName(std::move(folderName)) {}
  void SetUp() override {
    Folder = testsupport::NewTempFolder(fFolderName);
    ASSERT_TRUE(testsupport::UseDataFolder(Folder));
    Address = "127.0.0.1:" + std::to_string(testsupport::ListenOnFreeLoopbackPort());
    Server = std::make_unique<TBrowserServer>();
    ASSERT_TRUE(testsupport::StartServer(*Server)) << LastErr().Text;
  }
  void TearDown() override {
    Server.reset();
    CmdLine().UseProcessArguments();
    if (!Folder.empty()) QDir(QString::fromStdString(Folder)).removeRecursively();
  }
  std::string Folder;
  std::string Address;
  std::unique_ptr<TBrowserServer> Server;

 private:
  std::string fFolderName;
};
