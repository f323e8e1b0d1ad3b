// The projects window's search of all projects: the server's search, whose
// finds the server stores in the user's search results folder, and beside
// it the search of the user's drives, whose finds this run adds to that
// folder. The run keeps their state, acknowledges the server's chunks,
// words the progress for the status bar and tells the window when both
// have ended. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "workspace/ProjectsSeams.h"

class TBrowserClient;

// The drive search stops after this many finds.
constexpr int kDriveSearchMaxItems = 500;

class TProjectsSearchRun {
 public:
  struct TOutlet {
    std::function<void(const std::string& text)> Status;  // the status bar's first panel
    std::function<void()> Ended;                          // both searches are over
  };
  TProjectsSearchRun(TBrowserClient& client, TOutlet outlet);
  ~TProjectsSearchRun();
  TProjectsSearchRun(const TProjectsSearchRun&) = delete;
  TProjectsSearchRun& operator=(const TProjectsSearchRun&) = delete;

  bool Running() const { return fRequestId != 0 || fDrive; }
  uint32_t RequestId() const { return fRequestId; }
  const IDriveSearch* DriveSearch() const { return fDrive.get(); }
  // The search words in double quotes and the match mode in parentheses.
  const std::string& Caption() const { return fCaption; }
  // The user stopped the last search.
  bool Stopped() const { return fStopped; }
  int32_t ResultsFolderId() const { return fResultsFolderId; }

  // Starts both searches with the settings record; the finds go to the
  // results folder. `drive` may be null (no drive search).
  void Start(const std::string& settings, int32_t resultsFolderId, std::unique_ptr<IDriveSearch> drive);
  // Event 4 of the hub.
  void ServerMessage(int32_t code, intptr_t data, const std::string& text);
  // Event 176 of the hub; only the run's own drive search is heard.
  void DriveMessage(void* sender, int32_t code, const std::string& text);
  // The user's stop: both searches end.
  void Stop();
  // The window goes: the server search is cancelled and released, the
  // drive search freed, nobody told.
  void Abandon();

 private:
  void SearchEnded();

  TBrowserClient& fClient;
  TOutlet fOutlet;
  uint32_t fRequestId = 0;
  std::unique_ptr<IDriveSearch> fDrive;
  int32_t fResultsFolderId = 0;
  std::string fCaption;
  bool fStopped = false;
};
