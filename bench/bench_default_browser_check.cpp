// The 10-second default-browser check on a desktop of typical size: a user
// list of 200 types, a system list of 600, and 300 installed entries. The
// check only reads files (it starts no process), so it must stay far below
// the GUI thread's 50 ms. Prints "BENCH default_browser_check ours=<ms>
// peer=n/a" (the best of several checks).
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BenchTiming.h"
#include "core/DefaultBrowser.h"

namespace {

void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  for (const char* folder : {"/config", "/sysconfig", "/data/applications", "/sysdata/applications"})
    std::system(("mkdir -p '" + root + folder + "'").c_str());
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (root + "/sysconfig").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("XDG_DATA_DIRS", (root + "/sysdata").c_str(), 1);
  unsetenv("XDG_CURRENT_DESKTOP");

  std::string user = "# the user's defaults\n[Default Applications]\n", system = "[Default Applications]\n";
  for (int i = 0; i < 200; ++i) user += "application/x-user-" + std::to_string(i) + "=app" + std::to_string(i % 300) + ".desktop;\n";
  for (int i = 0; i < 600; ++i) system += "application/x-sys-" + std::to_string(i) + "=app" + std::to_string(i % 300) + ".desktop;\n";
  user += "text/html=app7.desktop;\n";
  Write(root + "/config/mimeapps.list", user);
  Write(root + "/sysconfig/mimeapps.list", system);
  for (int i = 0; i < 300; ++i)
    Write(root + "/sysdata/applications/app" + std::to_string(i) + ".desktop",
          "[Desktop Entry]\nType=Application\nName=App " + std::to_string(i) + "\nExec=/usr/bin/app" +
              std::to_string(i) + " %u\nMimeType=text/html;\n");

  bool notDefault = false;
  const double best = benchtiming::BestMs(20, [&](int) { notDefault = NotDefaultBrowser(); });
  std::printf("BENCH default_browser_check ours=%.3f peer=n/a\n", best);
  return notDefault ? 0 : 1;
}
