// Whether a process holds a file open: a child process that opens the file
// and then lets go, a file named like the held one, a path that reaches the
// file through a link, and a missing file.
#include "platform/OpenFileHolders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <functional>

namespace {

bool WaitFor(const std::function<bool()>& condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > 20000) return false;
    QThread::msleep(20);
  }
  return true;
}

}  // namespace

TEST(OpenFileHolders, AChildHoldingTheFileCountsUntilItLetsGo) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("notes.txt").toStdString();
  const std::string other = dir.filePath("notes.txt2").toStdString();
  const std::string started = dir.filePath("started").toStdString();
  const std::string release = dir.filePath("release").toStdString();
  for (const std::string& path : {file, other}) std::ofstream(path) << "text\n";
  const std::string viaLink = dir.filePath("link").toStdString();
  ASSERT_EQ(::symlink(dir.path().toStdString().c_str(), viaLink.c_str()), 0);
  EXPECT_FALSE(FileHeldOpen(file)) << "nobody has it open";

  // The child holds the file named like the other one, then lets go.
  QProcess child;
  child.start("/bin/sh", {"-c", QString("exec 3<'%1'; : > '%2'; while [ ! -e '%3' ]; do sleep 0.05 3<&-; done")
                                    .arg(QString::fromStdString(other), QString::fromStdString(started),
                                         QString::fromStdString(release))});
  ASSERT_TRUE(child.waitForStarted());
  ASSERT_TRUE(WaitFor([&] { return access(started.c_str(), F_OK) == 0; }));
  EXPECT_TRUE(FileHeldOpen(other));
  EXPECT_TRUE(FileHeldOpen(viaLink + "/notes.txt2")) << "the same file by another path";
  EXPECT_FALSE(FileHeldOpen(file)) << "a name that begins like a held one";
  std::ofstream(release) << "x";
  ASSERT_TRUE(child.waitForFinished(20000));
  EXPECT_FALSE(FileHeldOpen(other));
  EXPECT_FALSE(FileHeldOpen(dir.filePath("missing").toStdString()));
  EXPECT_FALSE(FileHeldOpen(""));
}
