// The list readers of the larger record collections, fed arbitrary bytes.
//
// Input: a selector byte (bits 0-1: which list; bit 2: read as a bare list
// of an older format version), a version byte (used with bit 2, 1 to 113),
// then the list stream. Errors are expected; crashes, hangs and unbounded
// allocation are not. A list that loads must save and load back to the same
// number of records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ErrorRec.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "core/records/ToDoItemList.h"

namespace {

// Reads the list with its loading reader, then writes and reads it again.
template <class L, class Read>
void Exercise(const std::string& bytes, uint16_t version, Read read) {
  L list;
  TMemoryStream s(bytes);
  if (!read(list, s, version)) return;
  TMemoryStream saved;
  if (!list.SaveToStream(saved)) __builtin_trap();
  saved.SetPosition(0);
  L again;
  if (!read(again, saved, kRecordVersion) || again.Count() != list.Count()) __builtin_trap();
}

template <class L>
bool Load(L& list, TStream& s, uint16_t version) {
  return list.LoadFromStream(s, version);
}
template <class L>
bool MergeIn(L& list, TStream& s, uint16_t version) {
  return list.MergeFromStream(s, version);
}

using TReader = void (*)(const std::string& bytes, uint16_t version);

// One entry per list reader under test; further lists (the to-do task list)
// join this table, and the selector picks among its entries.
const TReader kReaders[] = {
    [](const std::string& b, uint16_t v) { Exercise<TEnumBookmarks>(b, v, Load<TEnumBookmarks>); },
    [](const std::string& b, uint16_t v) { Exercise<TEnumUsers>(b, v, MergeIn<TEnumUsers>); },
    [](const std::string& b, uint16_t v) { Exercise<TEnumProjects>(b, v, Load<TEnumProjects>); },
    // The to-do tasks of a project: bare task records after the count.
    [](const std::string& b, uint16_t v) { Exercise<TToDoItemList>(b, v, Load<TToDoItemList>); },
};
constexpr size_t kReaderCount = sizeof kReaders / sizeof kReaders[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t selector = data[0];
  uint16_t version = kRecordVersion;
  if (selector & 4) version = static_cast<uint16_t>(1 + data[1] % kLastLegacyVersion);
  std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  kReaders[(selector & 3) % kReaderCount](bytes, version);
  ClearLastErr();
  return 0;
}
