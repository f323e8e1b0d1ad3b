// "&Internet Time Sync...": compares this computer's clock with the time
// servers (core/onist.h) while a status window "Time Synchronization" shows
// the progress, then offers to set the clock.
//
// The servers are the machine key's "ts0", "ts1", ... (the built-in list
// when there are none). The status window closes by itself when the check
// ends; its Cancel stops the check, and whatever result there is is still
// shown. When the clock differs the user is asked "%s - update your PC
// clock?"; only a Yes changes the clock, through the clock setter, and a
// refusal (no right to set the clock, 5077) is reported. When the clock
// agrees the result is shown for information. One check at a time: a second
// command while one runs does nothing. The GUI thread keeps running
// throughout: the check has its own thread and the status window its loop.
#pragma once

#include <cstdint>
#include <string>

class QWidget;
class TStatusWindow;

inline constexpr const char* kTimeSyncCaption = "Time Synchronization";
inline constexpr const char* kTimeSyncQuestion = "%s - update your PC clock?";

class TTimeSyncCommand {
 public:
  // Runs the whole command; false when one is running already or the check
  // could not start (reported).
  bool Run(QWidget* owner);
  bool Running() const { return fRunning; }

  // Tests: the check's waits for a look-up, a connection and the data.
  void SetTimeouts(int resolveMs, int connectMs, int readMs);

 private:
  // The check's events while the status window shows.
  static void TimeSyncEvent(TStatusWindow& status, int32_t code, const std::string& text);

  bool fRunning = false;
  int fResolveMs = 10000, fConnectMs = 10000, fReadMs = 5000;
};
