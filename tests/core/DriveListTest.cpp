/*
 * Checks how TDriveList turns a table of mounts into entries with a path and a kind.
 * AddFixedDrives brings the local folders and AddNetworkShares the network mounts, each appending
 * to the same Entries, so the order of calls is the order of the list. The tests point MountsFile
 * at a table of their own, except the last, which reads the machine's.
 */
#include "core/DriveList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "core/debug.h"
#include "platform/Paths.h"

namespace {

std::vector<std::pair<std::string, int>> Listed(const TDriveList& list) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& e : list.Entries) out.emplace_back(e.Path, e.Kind);
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class WindowHelpersDriveList : public ::testing::Test {
 protected:
  void SetUp() override {
    // The space in the name is there for the table below, which has to write it as \040.
    folder_ = JoinPath(TempDir(), "data disk");
    ForceDirectories(folder_);
    const std::string file = JoinPath(TempDir(), "plain-file");
    // The unnamed stream closes at the end of the statement, so the file is complete before a list
    // reads it.
    std::ofstream(file) << "x";
    mounts_ = JoinPath(TempDir(), "mounts");
    // Four of the nine rows should survive. proc and tmpfs are neither disks nor shares, one
    // folder does not exist, one mount point is a plain file, and the last row repeats "/".
    std::ofstream(mounts_) << "/dev/sda1 / ext4 rw,relatime 0 0\n"
                              "proc /proc proc rw 0 0\n"
                              "/dev/sdb1 " << JoinPath(TempDir(), "data\\040disk") << " xfs rw 0 0\n"
                              "/dev/sdc1 /cv-no-such-folder btrfs rw 0 0\n"
                              "/dev/sda1 " << file << " ext4 rw 0 0\n"
                              "server:/export /mnt/nfs nfs4 rw 0 0\n"
                              "//srv/share /mnt/smb\\040share cifs rw 0 0\n"
                              "tmpfs /run tmpfs rw 0 0\n"
                              "/dev/sda1 / ext4 rw 0 0\n";
  }
  std::string folder_, mounts_;
};

}  // namespace

TEST_F(WindowHelpersDriveList, LocalFoldersThenNetworkMounts) {
  TDriveList list;
  list.MountsFile = mounts_;
  list.AddFixedDrives();
  list.AddNetworkShares();
  // Paths end in exactly one "/", so the root stays "/", and \040 is read back as a space. The
  // test makes no folders for the two network mounts, yet they are expected.
  EXPECT_EQ(Listed(list), (std::vector<std::pair<std::string, int>>{{"/", 3},
                                                                    {folder_ + "/", 3},
                                                                    {"/mnt/nfs/", 4},
                                                                    {"/mnt/smb share/", 4}}));
  // Follows the four entries above, hence the indexes 4 and 5. A final "/" is added only where it
  // is lacking.
  list.AddShare("/srv/other");
  list.AddShare("/srv/third/");
  EXPECT_EQ(list.Entries[4].Path, "/srv/other/");
  EXPECT_EQ(list.Entries[5].Path, "/srv/third/");
  EXPECT_EQ(list.Entries[5].Kind, TDriveList::dkNetwork);
}

TEST_F(WindowHelpersDriveList, AbortStopsTheEnumeration) {
  TDriveList list;
  list.MountsFile = mounts_;
  // Set before the calls, so neither may add even its first entry.
  list.Abort = true;
  list.AddFixedDrives();
  list.AddNetworkShares();
  EXPECT_TRUE(list.Entries.empty());
}

TEST_F(WindowHelpersDriveList, NetworkWalkIsTraced) {
  const std::string log = JoinPath(TempDir(), "drivesdebug.txt");
  OpenTraceLogAt(log);
  TraceOn = true;
  TDriveList list;
  list.MountsFile = mounts_;
  list.AddNetworkShares();
  // Tracing is a global switch, so it is turned off again for the tests that follow, and the log
  // is closed before its text is read.
  TraceOn = false;
  CloseTraceLog();
  const std::string text = ReadAll(log);
  EXPECT_NE(text.find("Enumerating network resources"), std::string::npos) << text;
  EXPECT_NE(text.find("Enumerating finished"), std::string::npos);
}

// The real list of this machine: every entry is a folder path with a final "/".
TEST_F(WindowHelpersDriveList, ThisMachine) {
  TDriveList list;
  list.AddFixedDrives();
  list.AddNetworkShares();
  // What is mounted here is unknown, so only the form of each entry is checked; an empty list
  // passes too.
  for (const auto& e : list.Entries) {
    EXPECT_EQ(e.Path.back(), '/');
    EXPECT_TRUE(e.Kind == TDriveList::dkLocal || e.Kind == TDriveList::dkNetwork);
  }
}
