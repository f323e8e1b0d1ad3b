// TBrowserServer: the low-disk alert, the configuration update, and the
// count of users connected from other computers.
#include <sys/statvfs.h>

#include <QHostAddress>
#include <QNetworkInterface>
#include <condition_variable>
#include <fmt/printf.h>

#include "core/HookIds.h"
#include "core/ProductIds.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "server/RecordBlobs.h"
#include "server/ServerControl.h"
#include "server/ServerErrors.h"

// Watches free space in the database folder, applies a new server configuration, and lists who is
// logged on from other computers. The disk check is split in two: one method measures and records
// the error text, the other remembers the last outcome and mails that text to administrators. A
// limit of zero or less, or a failed statvfs, counts as enough space. Remote users are collected
// on the server thread, with a bounded wait for callers on other threads.
bool TServerControl::DiskSpaceOk() {
  int32_t limit = Settings.LowDiskAlertMB;
  if (limit <= 0) return true;
  struct statvfs info;
  if (::statvfs(fDatabaseFolder.c_str(), &info) != 0) return true;  // nothing known: no alert
  // Whole megabytes, rounded down, of the space open to unprivileged processes: 256000 blocks of
  // 4096 bytes give 1000, which still meets a limit of 1000.
  int64_t freeMB = static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize) / 1048576;
  if (freeMB >= limit) return true;
  SetLastErr(srverr::kLowDiskSpace, 0, fmt::sprintf(srverr::kLowDiskSpaceText, fDatabaseFolder, freeMB, limit));
  return false;
}

void TServerControl::CheckDiskSpace() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  bool ok = DiskSpaceOk();
  // Only a change of state goes further, so a disk that stays low does not mail again at each
  // check; a recovery arms the alert anew.
  if (ok == DiskWasOk) return;
  DiskWasOk = ok;
  if (ok || !MailQueue) return;  // recovery sends nothing
  std::string subject = fmt::sprintf("%s Alert from %s", kProductName, Config->ServerName);
  std::string body = fmt::sprintf("Low disk space alert has been activated\r\n%s", LastErr().Text);
  for (const std::string& id : GetAdministrators()) {
    TEnumUser* user = nullptr;
    if (!GetUser(std::stoi(id), user)) continue;
    MailQueue->AddMailItem(user->Email + "|" + user->FullName, subject, body);
    ReleaseUser(user);
  }
}

void TServerControl::UpdateServerConfig(const TServerConfig& config) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!fStarted || !Config) return;
  // An empty PortList in the new configuration means keep the current one, so it is copied before
  // Assign overwrites it.
  std::string ports = Config->PortList;
  Config->Assign(config);
  if (config.PortList.empty()) Config->PortList = ports;
  // SaveConfig skips an unmarked configuration, so the mark must come first.
  Config->Changed = 1;
  SaveConfig();
  StartListening(Config->ServerPorts);
  SetAcceptAll(AllowRemote && !(Config->Flags & scfLocalOnly));
  SendToAllSessions(chServerConfig, 0, ClientConfigText());  // never the HTTPS key
  EnsureGuestGroup();
  EnsureGuestUser();
  PostToMainHub(Config.get(), hkServerConfigChanged | ccLoaded);
}

int TServerControl::CollectRemoteUsers(std::vector<std::string>* list) {
  if (list) list->clear();
  std::vector<std::string> own;
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) own.push_back(address.toString().toStdString());
  std::lock_guard<std::recursive_mutex> guard(fLock);
  int count = 0;
  for (const std::unique_ptr<IServerSession>& session : fSessions) {
    std::string address = session->RemoteAddress();
    if (address.empty() || address == "127.0.0.1" || std::find(own.begin(), own.end(), address) != own.end()) continue;
    if (!session->IsLoggedOn()) continue;
    if (list) list->push_back(fmt::sprintf("%s at %s (%s)", session->UserFullName(), session->ClientComputerName(), address));
    ++count;
  }
  return count;
}

int TServerControl::GetRemoteUsers(std::vector<std::string>* list, int timeoutMs) {
  // Other threads hand the work over and wait. Such a caller must not hold fLock: the collection
  // needs it on the server thread, and the wait would end in the timeout.
  if (IsServerThread()) return CollectRemoteUsers(list);
  // The answer is shared with the call, so a late answer after the caller
  // gave up lands in memory the call still owns.
  struct TAnswer {
    std::mutex Lock;
    std::condition_variable Done;
    bool Ready = false;
    int Count = 0;
    std::vector<std::string> Lines;
  };
  auto answer = std::make_shared<TAnswer>();
  CallInThread(0, false, [this, answer](void*, int32_t) {
    // Collected before taking the answer's lock, so a caller whose time is up can leave without
    // waiting for the walk of the sessions.
    std::vector<std::string> lines;
    int count = CollectRemoteUsers(&lines);
    std::lock_guard<std::mutex> guard(answer->Lock);
    answer->Count = count;
    answer->Lines = std::move(lines);
    answer->Ready = true;
    answer->Done.notify_all();
    return count;
  }, nullptr);
  std::unique_lock<std::mutex> guard(answer->Lock);
  // The predicate covers an answer that came before the wait began, and spurious wake-ups.
  if (!answer->Done.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return answer->Ready; })) {
    SetLastErr(srverr::kRemoteUsersUnknown, 0, srverr::kRemoteUsersUnknownText);
    if (list) list->clear();
    return -1;
  }
  if (list) *list = answer->Lines;
  return answer->Count;
}
