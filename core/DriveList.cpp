/*
 * Walks the list of mounts and appends the mount points whose file system type is in one of two
 * fixed sets; types in neither are passed over. Both walks go through ForEachMount, which decodes
 * each line. Entries is never cleared here, so results add up over calls, and Listed keeps the
 * walks from adding a path twice.
 */
#include "core/DriveList.h"

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/debug.h"

namespace {

// File systems on local disks.
const std::set<std::string> kLocalTypes = {"ext2", "ext3",   "ext4",  "xfs",   "btrfs",  "f2fs",    "jfs",
                                           "reiserfs", "vfat", "msdos", "exfat", "ntfs",  "ntfs3", "fuseblk",
                                           "zfs",  "bcachefs", "hfs",   "hfsplus", "nilfs2", "ufs"};
// File systems served by another computer.
const std::set<std::string> kNetworkTypes = {"nfs",  "nfs4",         "cifs",           "smb3",       "smbfs",
                                             "ncpfs", "afs",         "ceph",           "9p",         "fuse.sshfs",
                                             "glusterfs", "fuse.glusterfs", "davfs", "fuse.davfs", "lustre"};

// Mount points write blanks, tabs, newlines and backslashes as "\ooo".
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // "\040" gives 0*64 + 4*8 + 0 = 32, a space. The first digit stops at 3 so that the result
    // fits a byte (at most 255); anything else is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

template <class Take>
void TDriveList::ForEachMount(Take take) {
  std::ifstream in(MountsFile);
  std::string line;
  // A file that cannot be opened simply gives no mounts. An abort keeps the entries found so far.
  while (!Abort && std::getline(in, line)) {
    std::istringstream fields(line);
    std::string source, point, type;
    // Splitting at blanks works only because blanks inside names are still escaped, so Unescape
    // has to come after it.
    if (!(fields >> source >> point >> type)) continue;
    take(Unescape(point), type);
  }
}

// Compares exactly, so the path must already have its final "/".
bool TDriveList::Listed(const std::string& path) const {
  for (const TEntry& entry : Entries)
    if (entry.Path == path) return true;
  return false;
}

void TDriveList::AddFixedDrives() {
  ForEachMount([this](const std::string& point, const std::string& type) {
    // The disk is asked last, only for local types not yet listed. The folder test leaves out
    // single files that are mounted.
    if (kLocalTypes.count(type) && !Listed(WithSlash(point)) && IsFolder(point))
      Entries.push_back({WithSlash(point), dkLocal});
  });
}

// Does not look for duplicates; AddNetworkShares tests Listed before it calls this.
void TDriveList::AddShare(const std::string& path) { Entries.push_back({WithSlash(path), dkNetwork}); }

void TDriveList::AddNetworkShares() {
  if (TraceOn) DE("Enumerating network resources");
  // Network mounts are never touched here: a dead server would hang the walk.
  ForEachMount([this](const std::string& point, const std::string& type) {
    if (kNetworkTypes.count(type) && !Listed(WithSlash(point))) AddShare(point);
  });
  if (TraceOn) DL("Enumerating finished");
}
