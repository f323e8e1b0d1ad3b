// Entry point of every test program: a fresh data folder per process, so
// parallel test runs never share a trace log, registry or temporary folder,
// and a Qt application object on the offscreen platform.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <string>

int main(int argc, char** argv) {
  std::string home = "/tmp/cvtest-XXXXXX";
  if (const char* tmp = getenv("TMPDIR"); tmp && *tmp) home = std::string(tmp) + "/cvtest-XXXXXX";
  if (!mkdtemp(home.data())) return 2;
  setenv("CORVALLUMEN_HOME", home.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  int rc = RUN_ALL_TESTS();
  if (!getenv("CV_KEEP_TEST_HOME")) std::system(("rm -rf '" + home + "'").c_str());
  return rc;
}
