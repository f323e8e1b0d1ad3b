// The window's transfers: the transfer window (made hidden at start-up; it
// follows the client's transfer list on its own), the engine's downloads
// (the engine's download handler while the window lives), the status bar's
// progress of a transfer running longer than a second, and the wait for
// running transfers before a project closes (a project switch, a log-off,
// the end of the program).
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

class IBrowserEngine;
class TBrowserForm;
class TDownloadStatus;
class TDownloadStatusForm;
class TPageDownloads;

class TWindowTransfers {
 public:
  explicit TWindowTransfers(TBrowserForm& window);
  ~TWindowTransfers();

  // Start-up: the transfer window, hidden, and the engine's downloads.
  void Create();
  // After a project opened: the window shown minimised while it lists
  // transfers, hidden otherwise.
  void Update();
  // Before a project closes, with transfers active: the transfer window
  // waits modally ("Pending - closing project") until none is active; its
  // Cancel goes on without waiting, its close box (only when the close may
  // be cancelled) keeps the project open. True when the project may close.
  bool WaitForTransfers(bool allowCancel);

  TDownloadStatusForm* Form() const { return fForm.get(); }
  TPageDownloads* Downloads() const { return fDownloads.get(); }

 private:
  TDownloadStatus* List() const;
  void ListChanged();

  TBrowserForm& fWindow;
  std::unique_ptr<TDownloadStatusForm> fForm;
  std::unique_ptr<TPageDownloads> fDownloads;
  IBrowserEngine* fEngine = nullptr;  // whose downloads come here
  bool fHooked = false;
  // When each active transfer was first seen, and the progress shown.
  std::map<const void*, std::chrono::steady_clock::time_point> fFirstSeen;
  std::string fShownProgress;
};
