/*
 * Watches real temporary folders and checks the messages the monitor sends to a target when
 * something changes in them. Add joins a target to a watch and hands back its handle, and a change
 * sends each target one message and ends the watch. Messages reach `notes` through the window's
 * callback while the test runs the message loop, so a test must process messages before it looks
 * there.
 */
#include "ui/forms/FileChangeMonitor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "platform/Messages.h"

namespace {

// One message as received: Param carries the id the target gave to Add, and Handle the watch it
// came from.
struct TChangeNote {
  uint32_t Msg;
  uintptr_t Param;
  intptr_t Handle;
};

// A failed ASSERT leaves only this helper, not the calling test. The file is closed, and so
// written out, when `file` goes out of scope.
void TouchFile(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
}

class FileChangeMonitorTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(monitor); }
  std::string Folder() const { return dir.path().toStdString(); }
  QTemporaryDir dir;
  std::vector<TChangeNote> notes;
  // Members are destroyed in reverse order, so the monitor reference below goes first, while this
  // window and `notes` still exist.
  TMsgTarget window{[this](uint32_t msg, uintptr_t w, intptr_t l) { notes.push_back({msg, w, l}); }, "ChangeWatcher"};
  std::shared_ptr<IFileChangeMonitor> monitor = GetFileChangeMonitor();
};

}  // namespace

TEST_F(FileChangeMonitorTest, ASameFolderAndFilterShareOneWatchUntilItsLastTargetGoes) {
  uint32_t first = 0, second = 0, other = 0;
  ASSERT_TRUE(monitor->Add(Folder(), 3, window.Handle(), 0x900, 1, first));
  ASSERT_TRUE(monitor->Add(Folder(), 3, window.Handle(), 0x900, 2, second));
  EXPECT_EQ(first, second);
  EXPECT_EQ(monitor->WatchCount(), 1u);
  ASSERT_TRUE(monitor->Add(Folder(), 0x10, window.Handle(), 0x900, 3, other));
  EXPECT_NE(other, first) << "another filter is another watch";
  EXPECT_EQ(monitor->WatchCount(), 2u);
  // Both targets share one handle, so the id has to say which of them leaves.
  monitor->Remove(first, 1);
  EXPECT_EQ(monitor->WatchCount(), 2u) << "the watch keeps its other target";
  monitor->Remove(first, 2);
  EXPECT_EQ(monitor->WatchCount(), 1u);
  monitor->Clear();
  EXPECT_EQ(monitor->WatchCount(), 0u);
}

TEST_F(FileChangeMonitorTest, EmptyOrMissingFoldersCannotBeWatched) {
  // Starts non-zero so that the first check shows a failed Add setting it to 0.
  uint32_t handle = 77;
  EXPECT_FALSE(monitor->Add("", 3, window.Handle(), 0x900, 1, handle));
  EXPECT_EQ(handle, 0u);
  EXPECT_FALSE(monitor->Add(Folder() + "/missing", 3, window.Handle(), 0x900, 1, handle));
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(monitor->WatchCount(), 0u);
}

TEST_F(FileChangeMonitorTest, AChangeTellsEveryTargetOnceAndEndsTheWatch) {
  uint32_t handle = 0, same = 0;
  ASSERT_TRUE(monitor->Add(Folder(), 3, window.Handle(), 0x900, 11, handle));
  // A negative id has to survive the trip through the unsigned message parameter; it is cast back
  // to 32 bits below.
  ASSERT_TRUE(monitor->Add(Folder(), 3, window.Handle(), 0x901, -5, same));
  TouchFile(dir.filePath("new.txt"));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return notes.size() >= 2; }, 5000));
  EXPECT_EQ(notes[0].Msg, 0x900u);
  EXPECT_EQ(notes[0].Param, 11u);
  EXPECT_EQ(static_cast<uint32_t>(notes[0].Handle), handle);
  EXPECT_EQ(notes[1].Msg, 0x901u);
  EXPECT_EQ(static_cast<int32_t>(notes[1].Param), -5);
  EXPECT_EQ(monitor->WatchCount(), 0u);
  TouchFile(dir.filePath("another.txt"));
  // A stray message would show up only while the loop runs, so give it time to arrive before
  // counting.
  ProcessMessages(300);
  EXPECT_EQ(notes.size(), 2u) << "an ended watch tells nobody";
}

TEST(FileChangeMonitorLifetime, OneMonitorWhoseThreadStopsAtTheLastRelease) {
  auto first = GetFileChangeMonitor();
  auto second = GetFileChangeMonitor();
  EXPECT_EQ(first, second);
  const uint32_t thread = FileChangeMonitorThreadId();
  ASSERT_NE(thread, 0u);
  EXPECT_TRUE(IsMsgTarget(thread));
  first.reset();
  EXPECT_TRUE(IsMsgTarget(thread)) << "still referenced";
  QElapsedTimer timer;
  timer.start();
  second.reset();
  EXPECT_LT(timer.elapsed(), 10000);
  // Checked right after the release with no messages processed in between: the thread must be gone
  // by the time reset() returns.
  EXPECT_FALSE(IsMsgTarget(thread));
  EXPECT_EQ(FileChangeMonitorThreadId(), 0u);
}
