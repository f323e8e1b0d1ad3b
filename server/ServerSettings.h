// Settings of the project server, read from the machine key of the registry
// store (core/OSettings.h's kSettingsKey) when the server object is made.
//
//   "ServerLowDiskAlert"   MB of free space below which the administrators
//                          get an alert mail; 0 = no alert
//   "ServerWriteMargin"    MB of free space the server keeps on the disk of
//                          its database (default 64): below it, it warns
//                          and refuses changes (server/DiskGuard.h); 0 =
//                          only a failed write makes it refuse
//   "PasswordHashPasses"   Argon2id passes of stored passwords (default 2)
//   "PasswordHashMemoryKB" Argon2id memory in KiB (default 19456 = 19 MiB);
//                          the defaults are the OWASP minimum for Argon2id
//   "LogonCheckThreads"    threads that check logon passwords (default 2,
//                          1 to 16)
//   "LogonQueueLimit"      logons due for a check that one more may wait
//                          behind (default 256); one that would wait behind
//                          more is answered "server busy" a second later.
//                          Logons still waiting out a growing delay are not
//                          counted. Each peer address holds at most four
//                          checks, and each account name from it one; its
//                          further logons wait in its own line, uncounted
//   "PostsPerSecond"       chat lines, alerts, forum posts and QuickShare
//                          pastes one account may send a second, on average,
//                          however many sessions it holds, and each of its
//                          sessions too (default 10, 1 to 1000)
//   "PostBurst"            how many of them may come at once (default 50,
//                          1 to 10000); past that each is refused (7908)
//   "LargeRequestKBPerSecond"  KB of large requests (above 16 KiB each:
//                          saves of long texts, imports, echoes) one account
//                          may send a second, on average, however many
//                          sessions it holds (default 4096, 64 to 1048576);
//                          a request past it waits, with its session's
//                          later requests, until the pace lets it go
//   "LargeRequestBurstKB"  how many KB of them may come at once (default
//                          16384; at least 1000, the largest request)
//   "ConnectionQueuesMB"   MB of requests and answers queued over all
//                          connections (default 64, at least 4) within which
//                          a large request is read; past it, large requests
//                          wait unread until there is room (small ones go on)
//   "SessionsPerAccount"   sessions one account may hold logged on at once
//                          (default 20, 1 to 10000); one more logon of it
//                          is refused (7106)
//   "SessionsPerConnection"  sessions one connection may hold at once, each
//                          made by a hello (default 16, 1 to 10000); one
//                          more hello is refused (7118)
//   "TransfersPerSession"  downloads, exports and uploads one session may
//                          have open at once, each holding a file on the
//                          server (default 32, 1 to 10000); one more is
//                          refused on its own stream (7119)
//   "ConnectionsBeforeLogonPerAddress"  connections one peer address may
//                          hold before they have logged on (default 128,
//                          1 to 100000); one more is refused (7112)
//   "ConnectionsBeforeLogon"  connections held before logon in all
//                          (default 512, 1 to 100000), and never more than
//                          half the process's open-file limit less 64, so
//                          that logged-on users and the server's own files
//                          always find descriptors; one more is refused
//                          (7113)
//   "LogonSeconds"         how long a connection may stay without a logon
//                          (default 60, 1 to 3600): then it is told (7114)
//                          and closed
//   "ChatLinesPerRoom"     chat lines kept per project chat room (default
//                          10000); the oldest go first
//   "ForumPostsPerTopic"   posts kept per forum topic, and threads per
//                          forum: topics and posts no parent lists
//                          (default 10000); the oldest go first
//   "GuestPassword"        the password of the guest template account made
//                          when guest logins are on (default "tavne")
//   "RPCKeyText"           the key text of the key packets the server sends
//                          its clients (default: the program's built-in text)
//   "ExportKeyText"        the 40-character key of enciphered export files
//                          (default kDefaultExportKeyText of
//                          core/ExportHead.h; every copy that
//                          exchanges files with this one needs the same)
#pragma once

#include <cstdint>
#include <string>

#include "core/ExportHead.h"
#include "rpc/RPCListener.h"

struct TServerSettings {
  int32_t LowDiskAlertMB = 0;
  int32_t WriteMarginMB = 64;
  uint32_t HashPasses = 2;
  uint32_t HashMemoryKB = 19456;
  uint32_t LogonCheckThreads = 2;
  uint32_t LogonQueueLimit = 256;
  uint32_t PostsPerSecond = 10;
  uint32_t PostBurst = 50;
  uint32_t LargeRequestBytesPerSecond = 4096 * 1024;
  uint32_t LargeRequestBurstBytes = 16384 * 1024;
  size_t ConnectionQueuesBytes = size_t{64} << 20;
  uint32_t SessionsPerAccount = 20;
  uint32_t SessionsPerConnection = 16;
  uint32_t TransfersPerSession = 32;
  uint32_t ConnectionsBeforeLogonPerAddress = 128;
  uint32_t ConnectionsBeforeLogon = 512;
  uint32_t LogonSeconds = 60;
  uint32_t ChatLinesPerRoom = 10000;
  uint32_t ForumPostsPerTopic = 10000;
  std::string GuestPassword = "tavne";
  std::string RPCKeyText = kDefaultRPCKeyText;
  std::string ExportKeyText = kDefaultExportKeyText;

  // Values that are missing or out of range keep their defaults.
  void Load();
  // ConnectionsBeforeLogon as far as the open-file limit lets it (above).
  uint32_t ConnectionsBeforeLogonRoom() const;
};

// The stored form of a password: "" for an empty one, otherwise an Argon2id
// string of libsodium (salt and cost inside). False (error 7007) when the
// hash could not be made.
bool HashPassword(const std::string& password, const TServerSettings& settings, std::string& stored);
// Constant-time check of a password against its stored form.
bool CheckPassword(const std::string& password, const std::string& stored);
