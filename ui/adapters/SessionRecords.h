// Records of the client's lists held across a modal loop (ui/forms/LiveRef.h):
// a command takes the session it started in and the ids of its records
// before it asks the user anything, and after the answer looks them up again
// through the client, which outlives every window. A record is found only
// while the same logged-on session lasts: a list of a later session may not
// have it yet, and a lost connection is told as such, not as a deletion.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "core/records/EnumResources.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/LiveRef.h"

// The logged-on session a command started in.
class TSessionMark {
 public:
  explicit TSessionMark(const TBrowserClient& client)
      : fClient(&client), fSerial(client.SessionSerial()), fOpen(client.SessionOpen()) {}

  // The session the mark was taken in is still the open one.
  bool Lasts() const { return fOpen && fClient->SessionOpen() && fClient->SessionSerial() == fSerial; }

 private:
  const TBrowserClient* fClient;
  uint32_t fSerial;
  bool fOpen;
};

namespace session_records {
// A list's record by its id (a resource's current revision, 0).
template <class TList>
auto FindRecord(const TList& list, int32_t id) {
  if constexpr (std::is_base_of_v<TEnumResources, TList>)
    return list.FindById(id, 0);
  else
    return list.FindById(id);
}
}  // namespace session_records

// The record `id` of the client's list of `key` in one of its registries
// (client.Resources, client.ForumPosts, ...), looked up on each use.
template <class Registry, class Key>
auto SessionRecord(const TSessionMark& session, const Registry& registry, Key key, int32_t id) {
  using TList = std::remove_pointer_t<decltype(registry.Peek(key))>;
  using TRecord = const typename TList::TRecord;
  return TLiveRef<TRecord>([session, &registry, key, id]() -> TRecord* {
    if (!session.Lasts()) return nullptr;
    const TList* list = registry.Peek(key);
    return list ? session_records::FindRecord(*list, id) : nullptr;
  });
}

// The list of `key` itself while the session lasts.
template <class Registry, class Key>
auto SessionList(const TSessionMark& session, const Registry& registry, Key key) {
  using TList = std::remove_pointer_t<decltype(registry.Peek(key))>;
  return TLiveRef<TList>([session, &registry, key]() -> TList* { return session.Lasts() ? registry.Peek(key) : nullptr; });
}

// The resource the project's list holds under the file name, held by its
// id (an empty reference when none is listed); `listed` tells whether the
// list itself is still there.
TLiveRef<const TEnumResource> ResourceNamed(const TSessionMark& session, const TBrowserClient& client,
                                            int32_t projectId, const std::string& fileName, bool& listed);

// What a command that changes nothing because its session ended says.
constexpr const char* kConnectionLostText = "The connection was lost";
void TellConnectionLost();

// What the user is told when a command changes nothing because what it was
// asked for went while the question was open: "The connection was lost"
// once the session has ended, else "'<what>' was deleted by another user".
std::string GoneText(const TSessionMark& session, const std::string& what);
// Shows GoneText in an information box.
void TellGone(const TSessionMark& session, const std::string& what);

// Whether the project a command started on in `session` is still there;
// false once the user is told it went (TellGone with its name). The open
// project marked deleted is told by the window as it closes it, once the
// last question has ended: nothing more is said here then.
bool ProjectStandsOrTold(const TSessionMark& session, const TBrowserClient& client, int32_t projectId,
                         const std::string& name);

// The held thing now, or null after telling the user it went (TellGone).
template <class T>
T* FoundOrTold(const TSessionMark& session, const TLiveRef<T>& held, const std::string& what) {
  T* found = held.Get();
  if (!found) TellGone(session, what);
  return found;
}
