/*
 * Collects statistics that arrive as hook events and reports when a request is complete. A request
 * takes a new RequestId, sets a bit in Pending for each awaited stream and calls the client;
 * HookEvent then drops foreign ids, stores records by channel and clears bits as streams end.
 * Project requests have two stages, because the project's own record must arrive before its
 * contributors can be asked about. SetProject must come first, since it subscribes to the channels
 * and decides which per-user list is in use.
 */
#include "analysis/ProjectStats2.h"

#include <cmath>

#include "analysis/StatsRounding.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/ReplicatedCollection.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;

std::string PackedIds(const std::vector<int32_t>& ids) {
  std::string out;
  for (int32_t id : ids) {
    const auto u = static_cast<uint32_t>(id);
    // Four bytes for each id, lowest first, whatever the machine's byte order: 258 becomes 02 01
    // 00 00. The unsigned copy keeps the shifts free of sign bits.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((u >> shift) & 0xFF));
  }
  return out;
}

template <class T>
bool ReadRecord(const std::string& text, T& rec) {
  return LoadBlockFromStr(text, T::Tag, [&rec](TStream& s, uint16_t v) { rec.ReadFromStream(s, v); });
}

// The record types name their user field differently; these overloads give StoreRecord one way to
// form the key.
int32_t OwnerOf(const TUserStats& r) { return r.OwnerId; }
int32_t OwnerOf(const TFocusQuotient& r) { return r.UserId; }
int32_t OwnerOf(const TUserPersonalTime& r) { return r.UserId; }
int32_t OwnerOf(const TUserProjectStatsBlob& r) { return static_cast<int32_t>(r.UserId); }

uint8_t PendingBit(int32_t channel) {
  switch (channel) {
    case chUserProjectStats: return psUserProjectTimes;
    case chUserStats: return psUsers;
    case chProjectStats: return psProject;
    case chProjectUserStats: return psProjectUsers;
    case chSessionStats: return psFocus;
    case chPersonalTime: return psPersonal;
    // Zero clears nothing, so an unknown channel leaves Pending as it is.
    default: return 0;
  }
}

// Days to whole seconds, a half going to the even neighbour; a result beyond 32 bits is held at
// the limit.
int32_t RoundSeconds(double days) { return SaturatedInt32(RoundHalfEven(days * kSecondsPerDay)); }

}  // namespace

TProjectStats2::TProjectStats2(IBrowserClient& client, std::function<THooks*()> hub)
    : fClient(client), fHub(std::move(hub)) {}

// The hub holds a pointer to this object, so the hook must go before the object does.
TProjectStats2::~TProjectStats2() { Unsubscribe(); }

THooks* TProjectStats2::Hub() const { return fHub ? fHub() : MainHub(); }

void TProjectStats2::Unsubscribe() {
  if (!fSubscribed) return;
  if (THooks* hub = Hub()) hub->RemoveHook(this, &TProjectStats2::HookEvent);
  fSubscribed = false;
}

// Zero or a negative id selects the user streams. Lists already filled and an outstanding request
// are left alone; ClearLists and Forget deal with those.
void TProjectStats2::SetProject(int32_t projectId) {
  Unsubscribe();
  fProject = projectId > 0;
  ProjectId = fProject ? projectId : 0;
  THooks* hub = Hub();
  if (!hub) return;
  const std::vector<int32_t> channels = fProject
      ? std::vector<int32_t>{chSessionStats, chProjectStats, chProjectUserStats, chUserProjectStats}
      : std::vector<int32_t>{chSessionStats, chUserStats, chPersonalTime};
  for (int32_t channel : channels) hub->AddHook(channel, this, &TProjectStats2::HookEvent);
  fSubscribed = true;
}

void TProjectStats2::RequestProjectStats() {
  if (!fProject) return;
  RequestId = NextRequestId();
  // The bits of the second stage are set now although ProjectRecord sends those requests later;
  // otherwise the project record alone would make the request look complete.
  Pending = psProject | psProjectUsers | psUserProjectTimes;
  fInsideUpdate.clear();
  fClient.ProjectStatsGet(RequestId, PackedIds({ProjectId}));
}

void TProjectStats2::RequestUserStats(int32_t userId, double localOffset) {
  RequestId = NextRequestId();
  Pending = psFocus | psPersonal | psUsers;
  // Drops the open marks of a replaced request, whose end events will now be ignored.
  fInsideUpdate.clear();
  const std::string ids = PackedIds({userId});
  fClient.UserStatsGet(RequestId, ids, PeriodStart, PeriodEnd, localOffset);
  fClient.SessionStatsGet(RequestId, ids, PeriodStart, PeriodEnd, localOffset);
  fClient.UserPersonalTimeGet(ids, RequestId);
}

void TProjectStats2::ClearLists() {
  UserStatsList.clear();
  ProjectUserStatsList.clear();
  FocusQuotientList.clear();
  PersonalTimeList.clear();
  UserProjectTimeList.clear();
}

// The pointers belong to the lists and are dead after ClearLists.
std::vector<TUserStats*> TProjectStats2::PerUserStats() const {
  std::vector<TUserStats*> out;
  if (fProject) {
    for (const auto& [key, rec] : ProjectUserStatsList) out.push_back(rec.get());
  } else {
    for (const auto& [key, rec] : UserStatsList) out.push_back(rec.get());
  }
  return out;
}

int64_t TProjectStats2::TotalResearchSeconds() const {
  int64_t total = 0;
  for (TUserStats* rec : PerUserStats()) total += rec->GetSummary()[ssEntrySeconds];
  return total;
}

std::pair<int32_t, int32_t> TProjectStats2::Times(int32_t userId, int32_t projectId) const {
  // Live times are used only when all three callbacks are set and both ids match.
  if (LiveTimes && LoggedOnUser && CurrentProject && userId == LoggedOnUser() && projectId == CurrentProject()) {
    double active = 0, open = 0;
    LiveTimes(active, open);
    return {RoundSeconds(active), RoundSeconds(open)};
  }
  // The list is keyed by user alone, so it holds one record for each user and the project still
  // has to be compared. Timer1 counts towards both results, and the sums are made before rounding
  // so that the rounding happens once.
  for (const auto& [key, rec] : UserProjectTimeList)
    if (OwnerOf(*rec) == userId && static_cast<int32_t>(rec->ProjectId) == projectId)
      return {RoundSeconds(rec->Timer1 + rec->Timer2), RoundSeconds(rec->Timer1 + rec->Timer3)};
  return {0, 0};
}

int32_t TProjectStats2::ActiveSeconds(int32_t userId, int32_t projectId) const { return Times(userId, projectId).first; }

int32_t TProjectStats2::OpenSeconds(int32_t userId, int32_t projectId) const { return Times(userId, projectId).second; }

// Runs after every event of the current request, so OnComplete can be called again when something
// arrives after completion.
void TProjectStats2::CheckComplete() {
  if (Pending == 0 && OnComplete) OnComplete();
}

template <class T>
void TProjectStats2::StoreRecord(TStatsList<T>& list, int channel, const std::string& text) {
  auto rec = std::make_unique<T>();
  if (!ReadRecord(text, *rec)) return;  // a damaged record is left out
  const std::string key = Key(OwnerOf(*rec));
  if (auto found = list.find(key); found != list.end())
    found->second->Assign(*rec);
  else
    list.emplace(key, std::move(rec));
  // A record outside a begin and end pair is a single update and is announced at once; inside a
  // pair the end event does it.
  if (!fInsideUpdate[channel] && OnComplete) OnComplete();
}

void TProjectStats2::ProjectRecord(const std::string& text) {
  TProjectStats rec;
  if (!ReadRecord(text, rec)) return;
  const int32_t own = ProjectId;
  Assign(rec);
  // Assign overwrites the whole record, so the id this object follows is put back for the requests
  // below and for the filter in HookEvent.
  ProjectId = own;
  Pending &= static_cast<uint8_t>(~psProject);
  if (Contributors.Count() == 0) {
    // Without contributors there is no second stage. Clearing every bit lets the CheckComplete at
    // the end of HookEvent report completion.
    Pending = 0;
    return;
  }
  std::vector<int32_t> ids;
  for (size_t i = 0; i < Contributors.Count(); ++i) ids.push_back(Contributors[i]);
  const std::string users = PackedIds(ids);
  fClient.ProjectUserStatsGet(RequestId, users, PackedIds({ProjectId}));
  fClient.UserProjectStatsGet(users, ProjectId, RequestId);
}

void TProjectStats2::HookEvent(int32_t code, intptr_t data, const std::string& text) {
  if (RequestId == 0 || static_cast<uint32_t>(data) != RequestId) return;
  // The low byte is the channel and the next the sub-code: 0x051C is channel 28, user statistics,
  // with sub-code 5, the end of the stream.
  const int32_t channel = code & 0xFF;
  const int32_t sub = (code >> 8) & 0xFF;
  // The project's own record comes without begin and end events, so ProjectRecord clears its bit
  // itself.
  if (channel == chProjectStats) {
    if (sub == kStatsRecord) ProjectRecord(text);
  } else if (sub == kStatsBegin) {
    fInsideUpdate[channel] = true;
  } else if (sub == kStatsEnd) {
    // An end without its begin is ignored and leaves the stream pending.
    if (fInsideUpdate[channel]) {
      fInsideUpdate[channel] = false;
      Pending &= static_cast<uint8_t>(~PendingBit(channel));
    }
  } else if (sub == kStatsRecord) {
    switch (channel) {
      case chUserProjectStats: StoreRecord(UserProjectTimeList, channel, text); break;
      case chUserStats: StoreRecord(UserStatsList, channel, text); break;
      case chProjectUserStats: {
        TUserProjectStats probe;
        // Read once just to see its project: the list is keyed by user only, so a record of
        // another project would overwrite the right one.
        if (ReadRecord(text, probe) && probe.ProjectId == ProjectId) StoreRecord(ProjectUserStatsList, channel, text);
        break;
      }
      case chSessionStats: StoreRecord(FocusQuotientList, channel, text); break;
      case chPersonalTime: StoreRecord(PersonalTimeList, channel, text); break;
      default: break;
    }
  } else if (sub == kStatsFailed && channel == chPersonalTime) {
    TDoErrorRec error;
    if (StrToErrorRec(text, error) && OnError) OnError(error);
  }
  CheckComplete();
}
