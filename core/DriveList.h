// The computer's drives for the drive search: the mounted local disk file
// systems (kind 3) and the mounted network file systems (kind 4), read from
// the kernel's list of mounts. Each entry is a mount point with a final "/".
//
// Filled on the drive-search worker thread; another thread may set Abort at
// any time, and the enumeration tests it before each mount.
#pragma once

#include <atomic>
#include <string>
#include <vector>

class TDriveList {
 public:
  static constexpr int dkLocal = 3;
  static constexpr int dkNetwork = 4;

  struct TEntry {
    std::string Path;  // with a final "/"
    int Kind = 0;      // dkLocal or dkNetwork
  };

  std::atomic<bool> Abort{false};
  std::string MountsFile = "/proc/self/mounts";  // "source point type options ..." per line
  std::vector<TEntry> Entries;

  // Mount points of local disk file systems that are folders, in mount order.
  void AddFixedDrives();
  // The path with a final "/" as a network entry.
  void AddShare(const std::string& path);
  // Mount points of network file systems (traced with the trace switch).
  void AddNetworkShares();

 private:
  template <class Take>
  void ForEachMount(Take take);
  bool Listed(const std::string& path) const;
};
