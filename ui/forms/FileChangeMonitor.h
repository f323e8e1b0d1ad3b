// The folder monitor: one worker thread for the whole process that watches
// folders for their next change and tells each watcher by a posted message.
//
// A watch is one folder with one filter; watchers of the same folder (same
// path, compared exactly) and the same filter share it, each a target
// {window, message, param}. When the folder changes, every target of every
// watch on it gets its message (wParam = its param, lParam = the watch's
// handle) and the watch ends: a watcher adds it again to hear of the next
// change. Watches live only on the monitor's thread and are known elsewhere
// by their handle (the process's handle table), never by address.
//
// Add, Remove and Clear run on the monitor's thread and block the caller
// until done. The monitor is made by the first GetFileChangeMonitor and its
// thread stops (within 10 seconds) when the last reference is released.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Watch filter bits. The watch fires on any change of the folder's entries;
// the filter only tells watches apart. The folder menus use 3.
constexpr uint8_t kWatchFileNames = 0x01;
constexpr uint8_t kWatchDirNames = 0x02;
constexpr uint8_t kWatchAttributes = 0x04;
constexpr uint8_t kWatchSize = 0x08;
constexpr uint8_t kWatchLastWrite = 0x10;
constexpr uint8_t kWatchSecurity = 0x20;
constexpr uint8_t kWatchSubtree = 0x40;

class IFileChangeMonitor {
 public:
  virtual ~IFileChangeMonitor() = default;
  // Watches the folder for its next change for the target. False with handle
  // 0 for an empty path or a folder that cannot be watched.
  virtual bool Add(const std::string& path, uint8_t filter, uint32_t window, uint32_t message, int32_t param,
                   uint32_t& handle) = 0;
  // Drops the watch's first target with the param; a watch left without
  // targets ends.
  virtual void Remove(uint32_t handle, int32_t param) = 0;
  // Ends every watch.
  virtual void Clear() = 0;
  // The number of live watches (tests).
  virtual size_t WatchCount() = 0;
};

std::shared_ptr<IFileChangeMonitor> GetFileChangeMonitor();
// The thread id of the process's monitor while one exists, else 0 (tests).
uint32_t FileChangeMonitorThreadId();
