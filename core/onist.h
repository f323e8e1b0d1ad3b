// The Internet clock check: compares this computer's clock with time
// servers speaking the Time protocol (RFC 868: on connecting, the server
// sends its time as 4 bytes and closes), keeps the reading with the shortest
// round trip, says the difference in words and can set the clock.
//
// TNist2 runs the check on a worker thread ("Nist") with non-blocking
// sockets and host look-ups on the resolver thread; it reports through
// OnNotify on the thread that started it:
//   0x8100 a progress line (or "PC Time changed to Internet Server Time")
//   0x8000 the check has finished, with or without a result
//   0x8200 the network could not be used (a serialised error record, 5078/5079)
// Servers are tried in list order, each with up to three passes (three
// connections); the check ends after the first server that gave a reading.
// A list entry is a host name or dotted address, optionally with ":port"
// (default 37).
//
// Times are date-times (days since 1899-12-30, UTC). The Time protocol's
// 32-bit count of seconds since 1900 runs out in 2036; a count below
// 0x80000000 is taken to be from the next era (from 2036-02-07 06:28:16 on),
// so the readings stay right until 2104.
//
// Setting the clock goes through a setter that tests replace; the real one
// needs the right to set the system time and otherwise fails with 5077.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"

class TMsgTarget;
class TMsgThread;

constexpr int32_t ncFinished = 0x8000;
constexpr int32_t ncProgress = 0x8100;
constexpr int32_t ncNetworkError = 0x8200;

constexpr uint16_t kTimePort = 37;
inline constexpr const char* kTimeServersKey = "Software\\Orbelle.Hub\\Corvallumen Browser\\1.0\\TimeServers";

// (sender, code, data, text): the observer shape of the event hub.
using TNistNotify = std::function<void(void* sender, int32_t code, intptr_t data, const std::string& text)>;
// Sets the computer's clock to a UTC date-time; false with the last error.
using TClockSetter = std::function<bool(double utc)>;

// The Time protocol's seconds as a date-time, with the 2036 rule above.
double TimeProtocolToDateTime(uint32_t seconds);
// The real setter: 5077 "Time check cannot change the system time (%d)".
bool SetSystemClock(double utc);
// Replaces the setter SetPCTime uses (tests); an empty one restores the real one.
void SetClockSetter(TClockSetter setter);

// The servers under `keyPath` ("ts0", "ts1", ... up to the first missing or
// blank one); with none, the built-in seven, which are then written back.
// False (and an empty list) when the key cannot be opened.
bool LoadTimeServerList(TRegRoot root, const std::string& keyPath, std::vector<std::string>& list);

// The words for a result: `difference` and `roundTrip` in days.
void ClockResultText(bool valid, double difference, double roundTrip, bool& differs, std::string& text);

class TNist2 {
 public:
  TNist2();
  ~TNist2();  // StopCheck
  TNist2(const TNist2&) = delete;
  TNist2& operator=(const TNist2&) = delete;

  std::vector<std::string> Servers;
  TNistNotify OnNotify;

  // Starts a check unless one has run and not been stopped; false then, or
  // when the worker cannot start (last error set).
  bool StartCheck();
  // Ends the worker (bounded wait) and the notifications.
  void StopCheck();
  bool Running() const { return fThread != nullptr; }

  // After a stop: an empty text.
  void GetResultText(bool& differs, std::string& text) const;
  // Moves the clock by the difference; false when there is none, or with
  // the setter's error.
  bool SetPCTime();

  bool Valid() const;
  double Difference() const;     // days; positive: this computer is slow
  double BestRoundTrip() const;  // days
  std::string ResultServer() const;

  // Tests: the waits for a look-up, a connection and the data (10 s, 10 s, 5 s).
  void SetTimeouts(int resolveMs, int connectMs, int readMs);

 private:
  struct TWorker;  // the worker thread's state and the result, shared with the thread

  std::unique_ptr<TMsgThread> fThread;
  std::unique_ptr<TMsgTarget> fWindow;  // notifications, on the starting thread
  std::shared_ptr<TWorker> fWorker;
  int fResolveMs = 10000;
  int fConnectMs = 10000;
  int fReadMs = 5000;
};
