/*
 * Fills the server's settings from the registry and turns passwords into stored strings and back
 * into a yes or no. Load replaces a field only when its value is present and passes the test
 * beside it, so the initial values of the struct act as defaults. HashPassword takes its cost from
 * those settings, while CheckPassword reads cost and salt from the stored string itself; a changed
 * cost setting therefore affects new strings and leaves existing ones usable.
 */
#include "server/ServerSettings.h"

#include <sodium.h>
#include <sys/resource.h>

#include <algorithm>

#include "core/ErrorRec.h"
#include "core/OSettings.h"
#include "platform/Registry.h"
#include "server/ServerErrors.h"

void TServerSettings::Load() {
  TRegistry reg(HKEY_LOCAL_MACHINE);
  // Without the key every field stays as it was, the export key text included.
  if (!reg.OpenKeyReadOnly(kSettingsKey)) return;
  int32_t value = 0;
  if (reg.ReadInteger("ServerLowDiskAlert", value) && value >= 0) LowDiskAlertMB = value;
  if (reg.ReadInteger("ServerWriteMargin", value) && value >= 0) WriteMarginMB = value;
  if (reg.ReadInteger("PasswordHashPasses", value) && value >= static_cast<int32_t>(crypto_pwhash_argon2id_OPSLIMIT_MIN))
    HashPasses = static_cast<uint32_t>(value);
  if (reg.ReadInteger("PasswordHashMemoryKB", value) &&
      static_cast<uint64_t>(value) * 1024 >= crypto_pwhash_argon2id_MEMLIMIT_MIN)
    HashMemoryKB = static_cast<uint32_t>(value);
  if (reg.ReadInteger("LogonCheckThreads", value) && value >= 1 && value <= 16)
    LogonCheckThreads = static_cast<uint32_t>(value);
  if (reg.ReadInteger("LogonQueueLimit", value) && value >= 1) LogonQueueLimit = static_cast<uint32_t>(value);
  if (reg.ReadInteger("PostsPerSecond", value) && value >= 1 && value <= 1000) PostsPerSecond = static_cast<uint32_t>(value);
  if (reg.ReadInteger("PostBurst", value) && value >= 1 && value <= 10000) PostBurst = static_cast<uint32_t>(value);
  // The upper bound keeps the product within 32 bits: 1048576 * 1024 is 1073741824.
  if (reg.ReadInteger("LargeRequestKBPerSecond", value) && value >= 64 && value <= 1048576)
    LargeRequestBytesPerSecond = static_cast<uint32_t>(value) * 1024;
  if (reg.ReadInteger("LargeRequestBurstKB", value) && value >= 1000 && value <= 1048576)
    LargeRequestBurstBytes = static_cast<uint32_t>(value) * 1024;
  // Widened before the shift, since 2048 << 20 would already overflow an int32_t.
  if (reg.ReadInteger("ConnectionQueuesMB", value) && value >= 4) ConnectionQueuesBytes = static_cast<size_t>(value) << 20;
  if (reg.ReadInteger("SessionsPerAccount", value) && value >= 1 && value <= 10000)
    SessionsPerAccount = static_cast<uint32_t>(value);
  if (reg.ReadInteger("SessionsPerConnection", value) && value >= 1 && value <= 10000)
    SessionsPerConnection = static_cast<uint32_t>(value);
  if (reg.ReadInteger("TransfersPerSession", value) && value >= 1 && value <= 10000)
    TransfersPerSession = static_cast<uint32_t>(value);
  if (reg.ReadInteger("ConnectionsBeforeLogonPerAddress", value) && value >= 1 && value <= 100000)
    ConnectionsBeforeLogonPerAddress = static_cast<uint32_t>(value);
  if (reg.ReadInteger("ConnectionsBeforeLogon", value) && value >= 1 && value <= 100000)
    ConnectionsBeforeLogon = static_cast<uint32_t>(value);
  if (reg.ReadInteger("LogonSeconds", value) && value >= 1 && value <= 3600) LogonSeconds = static_cast<uint32_t>(value);
  if (reg.ReadInteger("ChatLinesPerRoom", value) && value >= 1) ChatLinesPerRoom = static_cast<uint32_t>(value);
  if (reg.ReadInteger("ForumPostsPerTopic", value) && value >= 1) ForumPostsPerTopic = static_cast<uint32_t>(value);
  std::string text;
  // An empty guest password is accepted as a setting, whereas an empty key text below leaves the
  // default in place.
  if (reg.ReadString("GuestPassword", text)) GuestPassword = text;
  if (reg.ReadString("RPCKeyText", text) && !text.empty()) RPCKeyText = text;
  ExportKeyText = ReadExportKeyText();
}

uint32_t TServerSettings::ConnectionsBeforeLogonRoom() const {
  rlimit files{};
  // With no limit to be learned, or none set, the configured number stands.
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return ConnectionsBeforeLogon;
  // Half of the descriptors, less the server's own files and sockets, go to
  // strangers at the most.
  constexpr rlim_t kOwnFiles = 64;
  // A limit of 1024 gives 1024 / 2 - 64 = 448, which then undercuts the default of 512. At 128 or
  // less the unsigned subtraction would reach zero or wrap around, so one connection is still let
  // in.
  const rlim_t room = files.rlim_cur > 2 * kOwnFiles ? files.rlim_cur / 2 - kOwnFiles : 1;
  return static_cast<uint32_t>(std::min<rlim_t>(ConnectionsBeforeLogon, room));
}

bool HashPassword(const std::string& password, const TServerSettings& settings, std::string& stored) {
  // Cleared first, so a failure leaves no old string behind. An empty result is also the form of
  // an empty password, so callers must go by the return value.
  stored.clear();
  if (password.empty()) return true;
  // sodium_init may be called repeatedly: it returns 1 when already initialised, and only a
  // negative result is a failure.
  if (sodium_init() < 0) {
    SetLastErr(srverr::kPasswordHashFailed, 0, srverr::kPasswordHashFailedText);
    return false;
  }
  char out[crypto_pwhash_argon2id_STRBYTES];
  // Passes and memory are raised to libsodium's minimum here too, because the settings need not
  // have come through Load and lower costs would make the hash call fail.
  unsigned long long passes = std::max<unsigned long long>(settings.HashPasses, crypto_pwhash_argon2id_OPSLIMIT_MIN);
  size_t memory = std::max<size_t>(static_cast<size_t>(settings.HashMemoryKB) * 1024, crypto_pwhash_argon2id_MEMLIMIT_MIN);
  if (crypto_pwhash_argon2id_str(out, password.data(), password.size(), passes, memory) != 0) {
    SetLastErr(srverr::kPasswordHashFailed, 0, srverr::kPasswordHashFailedText);
    return false;
  }
  stored = out;
  return true;
}

bool CheckPassword(const std::string& password, const std::string& stored) {
  // An account without a stored password matches the empty password and no other.
  if (stored.empty()) return password.empty();
  // If libsodium cannot start, the answer is the same as for a wrong password.
  if (password.empty() || sodium_init() < 0) return false;
  return crypto_pwhash_argon2id_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}
