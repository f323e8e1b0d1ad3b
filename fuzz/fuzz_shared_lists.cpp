// The readers of the permission, forum, chat, backup, status, share, time-zone
// and blocked-address lists and of the single records that arrive from a
// server (window configuration, search settings, statistics, code lists),
// fed arbitrary bytes.
//
// Input: a selector byte (which reader), a version byte (the enclosing
// version for the list readers that take one; 0 means 120, and up to 113 the
// list is a bare legacy payload), then the bytes. Errors are expected; crashes, hangs
// and unbounded allocation are not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ErrorRec.h"
#include "core/records/BannedUrls.h"
#include "core/records/EnumTimeZones.h"
#include "core/records/FolioBillRead.h"
#include "core/records/ForumPosts.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectStats.h"
#include "core/records/SearchBlob.h"
#include "core/records/ServerBackups.h"
#include "core/records/ServerStatus.h"
#include "core/records/SharedEntries.h"
#include "core/records/UserCommandChats.h"
#include "core/records/UserGUI.h"
#include "core/records/UserStats.h"

namespace {

template <class L>
void LoadAndMerge(const std::string& bytes, uint16_t version) {
  L list;
  TMemoryStream s(bytes);
  list.LoadFromStream(s, version);
  TMemoryStream again(bytes);
  list.MergeFromStream(again, version);
  TMemoryStream saved;
  list.SaveToStream(saved);
}

template <class L>
void PermissionList(const std::string& bytes) {
  L list;
  TMemoryStream s(bytes);
  list.LoadFromStream(s);
  TMemoryStream again(bytes);
  list.MergeFromStream(again);
}

template <class R>
void Record(const std::string& bytes) {
  R rec;
  LoadBlockFromStr(bytes, R::Tag, [&](TStream& s, uint16_t v) { rec.ReadFromStream(s, v); });
}

using TReader = void (*)(const std::string& bytes, uint16_t version);

const TReader kReaders[] = {
    [](const std::string& b, uint16_t) { PermissionList<TPermissions>(b); },
    [](const std::string& b, uint16_t) { PermissionList<TPermissionGroups>(b); },
    [](const std::string& b, uint16_t) { PermissionList<TPermUserGroups>(b); },
    [](const std::string& b, uint16_t v) { LoadAndMerge<TBannedUrls>(b, v); },
    [](const std::string& b, uint16_t v) { LoadAndMerge<TForumPosts>(b, v); },
    [](const std::string& b, uint16_t v) { LoadAndMerge<TUserCommandChats>(b, v); },
    [](const std::string& b, uint16_t v) { LoadAndMerge<TServerBackups>(b, v); },
    [](const std::string& b, uint16_t v) { LoadAndMerge<TEnumTimeZones>(b, v); },
    [](const std::string& b, uint16_t v) { LoadAndMerge<TServerSharedEntries>(b, v); },
    [](const std::string& b, uint16_t) {
      TServerStatus log;
      TMemoryStream s(b);
      log.LoadFromStream(s);
    },
    [](const std::string& b, uint16_t) { Record<TUserGUI>(b); },
    [](const std::string& b, uint16_t) { Record<TSearchBlob>(b); },
    [](const std::string& b, uint16_t) { Record<TUserProjectStats>(b); },
    [](const std::string& b, uint16_t) { Record<TProjectStats>(b); },
    [](const std::string& b, uint16_t) {
      TFolioBillRead codes;
      codes.LoadFromStr(b);
    },
};
constexpr size_t kReaderCount = sizeof kReaders / sizeof kReaders[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint16_t version = data[1] == 0 ? kRecordVersion : static_cast<uint16_t>(data[1]);
  std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  kReaders[data[0] % kReaderCount](bytes, version);
  ClearLastErr();
  return 0;
}
