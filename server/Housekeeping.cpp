// TBrowserServer: the two timers of the server thread.
//
// Timer 1 (60000 ms) runs the housekeeping pass and then the disk check;
// timer 2 wakes the to-do monitor and is armed again to its next interval;
// timer 3 syncs the tables written through and timer 4, while changes are
// refused, looks at the disk again (server/DurableAnswers.cpp).
// They run under the server lock for their whole pass, between requests.
// Ticks are milliseconds of the server clock (TServerClock).
#include <malloc.h>

#include <cmath>
#include <cstring>
#include <fmt/printf.h>
#include <fstream>
#include <sstream>

#include "core/TimeUtils.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "rpc/RPCListener.h"
#include "server/RecordBlobs.h"
#include "server/ServerControl.h"

namespace {

constexpr uint32_t kIdleAgeMs = 120000;
constexpr uint32_t kMemoryLogMs = 3600000;
constexpr double kNoBackup = 9999999.0;
constexpr double kHalfMs = 0.5 / 86400000.0;

// A "Name:  123 kB" line of /proc/self/status, in bytes; 0 when missing.
int64_t StatusValue(const std::string& status, const char* name) {
  size_t at = status.find(std::string("\n") + name + ":");
  if (at == std::string::npos) return 0;
  std::istringstream line(status.substr(at + std::strlen(name) + 2, 64));
  int64_t kb = 0;
  line >> kb;
  return kb * 1024;
}

}  // namespace

void TServerControl::TimerEvent(uintptr_t id) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (id == 1) {
    Housekeeping();
    CheckDiskSpace();
  } else if (id == 2) {
    RunToDoMonitor();
  } else if (id == 3) {
    SyncTables();
  } else if (id == 4) {
    CheckDisk();
  }
}

void TServerControl::Housekeeping() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  SavePermissions();
  FlushAllTables();
  if (FolioBilling) FolioBilling->SaveFiles();
  PurgeCaches(kIdleAgeMs);
  if (Journal) Journal->CloseIdle(kIdleAgeMs);
  if (static_cast<uint32_t>(Clock.TickNow() - MemoryStats.Tick) > kMemoryLogMs) LogMemoryStatistics();
  if (Listener) Listener->PingAll();
  RebroadcastConnections();
  CheckScheduledBackup();
}

void TServerControl::RunToDoMonitor() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (ToDoMonitor) ToDoMonitor->Run();
  ArmToDoTimer();
}

void TServerControl::ArmToDoTimer() {
  int interval = ToDoMonitor ? ToDoMonitor->NextInterval() : 0;
  SetTimer(2, interval > 0 ? interval : 0);
}

void TServerControl::CheckScheduledBackup() {
  if (Clock.Local() + kHalfMs < NextBackupTime) return;
  if (Backup && !Backup->BackupDatabase("Scheduled database backup started")) ReportError(LastErr());
  NextBackupTime = ComputeNextBackupTime(*BackupConfig, Clock.Local());
}

double TServerControl::ComputeNextBackupTime(const TServerBackupConfig& schedule, double now) {
  double next = kNoBackup;
  int dayOfWeek = DecodeDateTime(now).DayOfWeek;  // 0 = Sunday
  double sunday = std::floor(now) - dayOfWeek;
  for (int i = 0; i < 7; ++i) {  // 0 Sunday .. 6 Saturday
    uint8_t bit = i == 0 ? 0x40 : static_cast<uint8_t>(1u << (i - 1));
    if (!(schedule.BackupDays & bit)) continue;
    double t = sunday + i + schedule.BackupTime;
    if (t + kHalfMs < now) t += 7;
    if (t < next) next = t;
  }
  return next;
}

void TServerControl::RebroadcastConnections() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // One pass over the records, each finding its session by handle, and one
  // over the sessions for the broadcast: with thousands of connections open
  // (most of them never logged on, all of them just pinged), a look-up in
  // the list per session and a pass over all sessions per record took the
  // server thread from everybody for a noticeable moment every minute.
  std::vector<uint32_t> sessions;
  std::vector<std::string> records;  // of those sessions, as sent
  Connections.Lock();
  for (const std::unique_ptr<TEnumConnection>& rec : Connections.Items()) {
    IServerSession* session = FindSession(rec->Session);
    uint64_t received = 0, sent = 0;
    if (!session || !session->TrafficCounters(received, sent)) continue;
    // The record keeps the low 32 bits, so compare those: a connection past
    // 4 GiB is not rebroadcast every minute.
    auto low = [](uint64_t v) { return static_cast<uint32_t>(v & 0xFFFFFFFFu); };
    if (rec->Traffic1 == low(received) && rec->Traffic2 == low(sent)) continue;
    rec->Traffic1 = low(received);
    rec->Traffic2 = low(sent);
    sessions.push_back(rec->Session);
    records.push_back(RecordText(*rec));
  }
  Connections.Unlock();
  // Each session's streams get the records in one go, not one pass over
  // every session for each record.
  BroadcastEach(bkConnections, 0, records, ccUpdate);
  for (uint32_t session : sessions) PostToMainHub(&Connections, hidConnections | ccUpdate, static_cast<intptr_t>(session));
}

TMemoryStats TServerControl::TakeMemorySnapshot(uint32_t tick) {
  TMemoryStats m;
  m.Tick = tick;
  std::ifstream in("/proc/self/status");
  std::stringstream all;
  all << "\n" << in.rdbuf();
  std::string status = all.str();
  m.AddrSpace = StatusValue(status, "VmSize");
  m.Committed = StatusValue(status, "VmRSS");
  m.Uncommitted = m.AddrSpace - m.Committed;
  m.TotalAllocated = StatusValue(status, "VmData");
  struct mallinfo2 heap = mallinfo2();
  m.TotalFree = static_cast<int64_t>(heap.fordblks);
  m.AllocMemSize = static_cast<int64_t>(heap.uordblks + heap.hblkhd);
  m.AllocMemCount = static_cast<int64_t>(heap.ordblks + heap.hblks);
  return m;
}

std::string TServerControl::ThousandsText(int64_t value) {
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  int count = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (count > 0 && count % 3 == 0) out.insert(out.begin(), ',');
    out.insert(out.begin(), *it);
    ++count;
  }
  return value < 0 ? "-" + out : out;
}

std::string TServerControl::DifferenceText(int64_t value) {
  return value >= 1 ? "+" + ThousandsText(value) : ThousandsText(value);
}

void TServerControl::LogMemoryAfterSession() {
  constexpr uint32_t kReportEveryMs = 1000;
  if (fSessionReportDue) return;
  const uint32_t since = Clock.TickNow() - fSessionReportTick;
  if (fSessionReportTick == 0 || since >= kReportEveryMs) {
    fSessionReportTick = Clock.TickNow();
    LogMemoryStatistics();
    return;
  }
  fSessionReportDue = RunLater(static_cast<int>(kReportEveryMs - since), [this] {
    fSessionReportDue = false;
    fSessionReportTick = Clock.TickNow();
    LogMemoryStatistics();
  });
}

void TServerControl::LogMemoryStatistics() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TMemoryStats now = TakeMemorySnapshot(Clock.TickNow());
  const TMemoryStats& base = MemoryBaseline;
  auto pair = [](int64_t value, int64_t baseline) {
    return std::make_pair(ThousandsText(value), DifferenceText(value - baseline));
  };
  auto [size, sizeDiff] = pair(now.AllocMemSize, base.AllocMemSize);
  auto [count, countDiff] = pair(now.AllocMemCount, base.AllocMemCount);
  StatusLog(skInfo, fmt::sprintf("Memory: AllocMemSize=%s (%s) AllocMemCount=%s (%s)", size, sizeDiff, count, countDiff));
  auto [space, spaceDiff] = pair(now.AddrSpace, base.AddrSpace);
  auto [unc, uncDiff] = pair(now.Uncommitted, base.Uncommitted);
  auto [com, comDiff] = pair(now.Committed, base.Committed);
  StatusLog(skProcess, fmt::sprintf("Process: AddrSpace=%s (%s), Uncommitted=%s (%s), Committed=%s (%s)", space,
                                    spaceDiff, unc, uncDiff, com, comDiff));
  auto [total, totalDiff] = pair(now.TotalAllocated, base.TotalAllocated);
  auto [free, freeDiff] = pair(now.TotalFree, base.TotalFree);
  StatusLog(skProcess, fmt::sprintf("Program: TotalAllocated=%s (%s), TotalFree=%s (%s)", total, totalDiff, free, freeDiff));
  MemoryStats = now;
}
