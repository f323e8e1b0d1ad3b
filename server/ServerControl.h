// TServerControl: the database start-up, the timers and their housekeeping,
// the clock check, disk and listening checks, and the connections before
// a session exists.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/ServerCore.h"

class TServerControl : public virtual TServerCore {
 public:
  // ---- FirstRun.cpp: the database start-up -------------------------------
  void StartHousekeeping();
  void EnsureDefaultGroups();
  void EnsureGuestGroup();
  void EnsureGuestUser();
  void CreateFirstRunContent();
  void EnsureCommunity();
  void RepairProjectFlags();
  void RepairUserGuids();
  void LoadTasksIntoMonitor();
  // Opens the user table (a damaged one is found now, not at the first
  // logon) and keeps what an administrator must repair as StartupWarnings.
  void NoteStartupWarnings();

  // ---- Housekeeping.cpp: the two timers ---------------------------------
  void TimerEvent(uintptr_t id);
  void Housekeeping();
  void RunToDoMonitor();
  void ArmToDoTimer();
  void CheckScheduledBackup();
  // The earliest scheduled moment not before `now` (local date-times);
  // 9999999.0 for a schedule without weekday bits.
  static double ComputeNextBackupTime(const TServerBackupConfig& schedule, double now);
  void RebroadcastConnections();
  void LogMemoryStatistics();
  // What a session's end logs: the memory statistics, at most once a
  // second - the sessions that end within a second of a report share the one
  // that follows it - so that callers who come and go in a flood cost a
  // heap walk and three status lines a second, not each.
  void LogMemoryAfterSession();
  static TMemoryStats TakeMemorySnapshot(uint32_t tick);
  // "2,048": whole number with "," between thousands, whatever the locale.
  static std::string ThousandsText(int64_t value);
  // "+2,048", "0", "-512".
  static std::string DifferenceText(int64_t value);

  // ---- ServerTimeSync.cpp: the Internet clock check ----------------------
  // Starts a check against the servers of the machine key "...\TimeServers";
  // 5080 while one runs. The result goes to the status log (kind 5); a
  // differing clock is set through the clock setter of core/onist.h.
  bool StartTimeSync();
  void TimeSyncEvent(void* sender, int32_t code, const std::string& text);
  bool TimeSyncRunning() const { return TimeSync != nullptr; }

  // ---- ServerChecks.cpp: disk space, listening, remote users ------------
  bool DiskSpaceOk();
  void CheckDiskSpace();
  // (Re)starts listening when the ports differ or the listener is idle;
  // whether it listens afterwards.
  bool StartListening(const std::string& ports);
  // Whether connections from other computers are taken (changed only when
  // it differs).
  void SetAcceptAll(bool all);
  void UpdateServerConfig(const TServerConfig& config);
  // The number of logged-on sessions from other computers, their lines in
  // `list`; -1 (error 7005) when the server thread did not answer in time.
  int GetRemoteUsers(std::vector<std::string>* list, int timeoutMs = 10000);
  int CollectRemoteUsers(std::vector<std::string>* list);

  // ---- ServerConnect.cpp: connections ----
  // The stub table of every accepted connection (ThreadStart): a request
  // reaches a session only when the connection's listener lists it and it
  // is attached to that very connection.
  void InstallStubs();
  // Operation 1. A hello from another product (2103) or from a client older
  // than protocol version 16 (2104) gets 0x0B25 and nothing else: no
  // session, no key packet. Otherwise the session is made and listed, the
  // server information sent and the key packet queued.
  // A connection the listener took up past one of its bounds of
  // connections before logon gets 0x0B25 (7112 or 7113) instead, and is
  // closed once it has left.
  void ClientConnect(class TRPC& connection, const std::string& hello);
  // Tells the client of a connection why the listener sends it away
  // (0x0B25 with 7112, 7113 or 7114, `bound` in the text); false when the
  // connection has no session to be told on.
  bool TellRefusal(class TRPC& connection, int why, size_t bound);
  // A session of the connection has logged off (or a logged-on one is
  // going) while the connection stays open: once none of its sessions is
  // logged on, it takes no large request any more and the listener holds
  // it as a connection before logon again, within its bounds and its time
  // to log on (rpc/RPCListener.h).
  void SessionLoggedOff(class TRPC& connection);
  // Whether a large request on the connection may be served now, at the
  // pace of the account of the session its context names - or, when that
  // session is not logged on, of the connection's first session that is
  // (its logon let large requests in); otherwise it waits for that pace.
  // A connection none of whose sessions is logged on any more takes
  // nothing large from its next packet on: one read before that goes.
  bool LargeRequestAllowed(class TRPC& connection, uint32_t context, uint32_t bytes);
  // One server message on a connection that has no session; dropped when
  // the connection does not take it.
  void SendRawMessage(class TRPC& connection, int32_t code, const std::string& text, int32_t value = 0);
  // The connection with this handle closed: each of its sessions is
  // detached, 2159 goes to the status log for a logged-on user, and the
  // session is freed later through the hub (0x8003).
  void ConnectionLost(uint32_t connection);
  // The configuration as clients receive it (message 5): without the HTTPS key.
  std::string ClientConfigText();

 private:
  // The sessions each accepted connection made (connection handle to session
  // handles), so that a lost connection finds its own without a walk of
  // every session; entries whose session went another way are skipped.
  std::unordered_multimap<uint32_t, uint32_t> fConnectionSessions;
  uint32_t fSessionReportTick = 0;  // of the last report after a session (0: none yet)
  bool fSessionReportDue = false;   // one is scheduled
};
