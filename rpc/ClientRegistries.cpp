/*
 * Keeps one record per project and fills it from the server's channel 1 messages. Acquiring a new
 * project runs Fetch, which hands back a record holding only its id and sends a request; the
 * answer is matched by its request id and merged in later. Pushed flags and usage find their
 * record by the project id in the payload, and those for projects not held are ignored. Record
 * changes are announced under HookId.
 */
#include "rpc/ClientRegistries.h"

#include "core/Streams.h"
#include "core/TimeUtils.h"
#include "core/records/ProjectRecords.h"

namespace {
// Only the address counts: together with the registry's own it identifies the subscription, so
// Unsubscribe can build the same key without the callback.
const char kProjectsTag = 0;
}  // namespace

TClientProjects::TClientProjects(TReplicaContext context, int32_t hookId)
    : TClientRegistry([this](const int32_t& projectId) { return Fetch(projectId); }, true, true),
      HookId(hookId),
      Context(std::move(context)) {
  Subscribe();
}

// Channel 1 for the registry's whole life, on the hub the client's server
// messages arrive on. A registry made before that hub existed subscribes at
// its first fetch; one whose client got a hub of its own since moves there.
void TClientProjects::Subscribe() {
  bool main = false;
  THooks* hub = ServerMessageHubOf(Context, &main);
  // An unchanged hub ends here, so calling this on every fetch does not add the handler twice.
  if (hub == fSubscribed) return;
  Unsubscribe();
  fSubscribed = hub;
  fSubscribedIsMain = main;
  if (fSubscribed)
    fSubscribed->AddHook2(chProjects, MakeHookFn2(this, &kProjectsTag,
                                                   [this](void* sender, int32_t code, intptr_t data, const std::string& s) {
                                                     ServerEvent(sender, code, data, s);
                                                   }));
}

// A main hub replaced since (tests, shutdown) is not touched any more.
void TClientProjects::Unsubscribe() {
  if (fSubscribed && (!fSubscribedIsMain || fSubscribed == MainHub()))
    fSubscribed->RemoveHook2(MakeHookFn2(this, &kProjectsTag, {}).Key);
  fSubscribed = nullptr;
}

// The handler captures this registry, so it has to be gone before the members are.
TClientProjects::~TClientProjects() { Unsubscribe(); }

std::unique_ptr<TEnumProject> TClientProjects::Fetch(int32_t projectId) {
  Subscribe();
  auto project = std::make_unique<TEnumProject>();
  project->Id = projectId;
  const uint32_t handle = NextRequestId();
  // Noted before the request goes out, so that the answer can be traced back to its project.
  fHandles[handle] = projectId;
  if (Context.Client) Context.Client->ProjectEnum(handle, projectId, 0);
  return project;
}

// The index is set on a miss too, to the insertion point: with ids 3, 7 and 9 held, looking for 8
// returns false and index 2.
bool TClientProjects::Find(int32_t projectId, int& index) const {
  size_t at;
  bool found = Search(projectId, at);
  index = static_cast<int>(at);
  return found;
}

uint32_t TClientProjects::HandleOf(const TEnumProject* project) const {
  for (const auto& [handle, id] : fHandles)
    if (project && id == project->Id) return handle;
  return 0;
}

// Null for a request id not in the map, and for a project whose entry has no object yet, as while
// Acquire is still inside the factory.
TEnumProject* TClientProjects::ByHandle(intptr_t data) const {
  auto it = fHandles.find(static_cast<uint32_t>(data));
  return it == fHandles.end() ? nullptr : Peek(it->second);
}

void TClientProjects::ServerEvent(void*, int32_t code, intptr_t data, const std::string& s) {
  switch (code & 0xFF00) {
    case 0x0100:
      if (TEnumProject* project = ByHandle(data)) ProjectAnswer(*project, s);
      return;
    case 0x8100:
      ProjectFlags(s);
      return;
    case 0x8300:
      ProjectUsage(s);
      return;
    case 0x8200:
    case 0x8500:
    case 0x8600:
    case 0x8700:
    case 0x8800:
    case 0x8900:
      // The low byte of the code gives way to the hook id: 0x8201 goes out as 0x8200 | HookId,
      // with data and text unchanged.
      if (THooks* hub = Hub()) hub->FireFrom(this, HookId | (code & 0xFF00), data, s);
      return;
    default:
      return;
  }
}

void TClientProjects::ProjectAnswer(TEnumProject& project, const std::string& s) {
  // Read into a fresh record: a block that does not read changes nothing.
  TEnumProject read;
  const double now = NowUTC();
  if (!LoadBlockFromStr(s, TEnumProject::Tag, [&](TStream& p, uint16_t v) { read.ReadFromStream(p, v, now); })) return;
  // Another project's record under this one's request is not this project.
  if (read.Id != 0 && read.Id != project.Id) return;
  AnnounceChange(this, HookId, ccPreUpdate, reinterpret_cast<intptr_t>(&project));
  // Copied because Assign overwrites the field that the comparison below needs.
  const std::string keywords = project.Keywords;
  const int32_t id = project.Id;
  project.Assign(read);
  project.Id = id;  // the record stays the one of its key
  if (project.Keywords != keywords) AnnounceKeywords(project);
  AnnounceChange(this, HookId, ccUpdate, reinterpret_cast<intptr_t>(&project));
}

// The text is packed five-byte entries, a 32-bit project id and a flags byte: ten bytes give ids
// at 0 and 5, flags at 4 and 9. A trailing remainder is ignored. Two or more entries are bracketed
// by begin and end, even when none of their projects is held.
void TClientProjects::ProjectFlags(const std::string& s) {
  const size_t n = s.size() / 5;
  if (n > 1) AnnounceChange(this, HookId, ccBeginUpdate);
  for (size_t i = 0; i < n; ++i) {
    int32_t id;
    // Copied bytewise, since ids at multiples of five are not aligned.
    std::memcpy(&id, s.data() + i * 5, 4);
    if (TEnumProject* project = Peek(id)) {
      project->Flags = static_cast<uint8_t>(s[i * 5 + 4]);
      AnnounceChange(this, HookId, ccUpdate, reinterpret_cast<intptr_t>(project));
    }
  }
  if (n > 1) AnnounceChange(this, HookId, ccEndUpdate);
}

void TClientProjects::ProjectUsage(const std::string& s) {
  int32_t id = 0, modifier = 0;
  double modified = 0;
  TProjectLimitsStatus limits;
  // Everything is read into locals first, so a message that throws or whose limits block does not
  // load leaves the record as it was.
  try {
    TMemoryStream m;
    m.Write(s.data(), s.size());
    m.SetPosition(0);
    id = ReadI32(m);
    modifier = ReadI32(m);
    modified = ReadF64(m);
    if (!LoadBlock(m, TProjectLimitsStatus::Tag, [&limits](TStream& p, uint16_t v) { limits.ReadFromStream(p, v); }))
      return;
  } catch (const std::exception&) {
    return;
  }
  TEnumProject* project = Peek(id);
  if (!project) return;
  AnnounceChange(this, HookId, ccPreUpdate, reinterpret_cast<intptr_t>(project));
  project->ModifierId = modifier;
  project->LastModified = modified;
  project->LimitsStatus.Assign(limits);
  AnnounceChange(this, HookId, ccUpdate, reinterpret_cast<intptr_t>(project));
}

// Sends the keywords as a block that carries the project id itself, so data is 0. With the default
// HookId the code equals that of the forwarded 0x8600 pushes.
void TClientProjects::AnnounceKeywords(const TEnumProject& project) {
  TProjectKeywords keywords;
  keywords.ProjectId = static_cast<uint32_t>(project.Id);
  keywords.Keywords = project.Keywords;
  std::string block;
  if (!SaveBlockToStr(kRecordVersion, TProjectKeywords::Tag,
                      [&keywords](TStream& p, uint16_t v) { keywords.WriteToStream(p, v); }, block))
    return;
  if (THooks* hub = Hub()) hub->FireFrom(this, kProjectKeywordsCode, 0, block);
}
