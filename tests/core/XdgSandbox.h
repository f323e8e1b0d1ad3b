// A desktop of its own for a test: the XDG folders point into a fresh
// folder under the data folder, the registry store is fresh too, and the
// desktop's own tool (xdg-mime, from xdg-utils) answers which program opens
// a type there. The environment is put back when the sandbox ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/Paths.h"
#include "platform/Registry.h"

class XdgSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = JoinPath(DataDir(), std::string("xdg-") + info->test_suite_name() + "-" + info->name());
    RegistrySetFolder(JoinPath(root_, "registry"));
    for (const char* name : {"config", "sysconfig", "data/applications", "sysdata/applications"})
      ASSERT_TRUE(ForceDirectories(JoinPath(root_, name)));
    Set("XDG_CONFIG_HOME", JoinPath(root_, "config"));
    Set("XDG_CONFIG_DIRS", JoinPath(root_, "sysconfig"));
    Set("XDG_DATA_HOME", JoinPath(root_, "data"));
    Set("XDG_DATA_DIRS", JoinPath(root_, "sysdata"));
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "XDG_SESSION_DESKTOP", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "XDG_MENU_PREFIX"})
      Set(name, {}, true);
  }
  void TearDown() override {
    for (const auto& [name, old] : saved_) {
      if (old.second)
        setenv(name.c_str(), old.first.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    RegistrySetFolder("");
  }

  std::string Path(const std::string& relative) const { return JoinPath(root_, relative); }
  std::string UserList() const { return Path("config/mimeapps.list"); }

  static void WriteText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(ForceDirectories(ExtractFileDir(path)));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // An installed application entry (user or system folder) that runs `program`.
  void InstallEntry(const std::string& id, const std::string& exec, bool system = false) {
    WriteText(Path(std::string(system ? "sysdata" : "data") + "/applications/" + id),
              "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + exec + "\n");
  }
  static std::string SomeProgram() { return QStandardPaths::findExecutable("true").toStdString(); }

  // The desktop's own answer: `xdg-mime query default <type>`.
  static std::string XdgMimeDefault(const std::string& type) {
    const QString tool = QStandardPaths::findExecutable("xdg-mime");
    EXPECT_FALSE(tool.isEmpty()) << "xdg-mime (xdg-utils) is needed: scripts/install-deps.sh installs it";
    if (tool.isEmpty()) return "(no xdg-mime)";
    QProcess query;
    query.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    query.start(tool, {"query", "default", QString::fromStdString(type)});
    if (!query.waitForFinished(20000)) return "(xdg-mime hung)";
    return query.readAllStandardOutput().trimmed().toStdString();
  }

 private:
  void Set(const std::string& name, const std::string& value, bool remove = false) {
    if (!saved_.count(name)) {
      const char* old = getenv(name.c_str());
      saved_[name] = {old ? old : "", old != nullptr};
    }
    if (remove)
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), value.c_str(), 1);
  }

  std::string root_;
  std::map<std::string, std::pair<std::string, bool>> saved_;
};
