/*
 * Keeps one set of counters for the session and one for the open project. A project change clears
 * both and requests the server's record, whose totals the reply adds to the project's counters;
 * navigation entries that arrive once the list is loaded are added on top. Project changes and
 * accepted records are announced at once, entries through a queued call that covers a whole burst.
 */
#include "analysis/UserPerfStats.h"

#include <QMetaObject>
#include <QCoreApplication>

#include <cmath>
#include <memory>

#include "analysis/ProjectStats2.h"
#include "analysis/StatsRounding.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumURLs.h"
#include "core/records/ProjectStats.h"
#include "core/records/RecordCollection.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/ReplicatedCollection.h"

namespace {

constexpr uint8_t kBookmarkedAtVisit = 0x40;
constexpr int kAutoRank = 4;

}  // namespace

// Halves go to the even neighbour: a sum of 5 over 2 pages gives 2, a sum of 7 over 2 pages gives
// 4.
int32_t TUserPerfStatsInfo::AverageAutoRank() const {
  if (Pages <= 0) return 0;
  return SaturatedInt32(RoundHalfEven(static_cast<double>(AutoRankSum) / Pages));
}

namespace {
// Counters of a long project can pass the 32-bit range: they stop at its ends.
void AddSaturated(int32_t& counter, int64_t amount) { counter = SaturatedInt32(int64_t{counter} + amount); }
}  // namespace

void TUserPerfStatsInfo::Count(const TEnumUrl& entry) {
  // Entries of inner frames count as pages too; only their seconds are left out.
  AddSaturated(Pages, 1);
  // Entries of inner frames carry their page's time, which is counted once.
  if (entry.FrameLevel == 0) AddSaturated(ResearchSeconds, entry.Seconds);
  if (entry.Flags & kBookmarkedAtVisit) AddSaturated(BookmarkedPages, 1);
  AddSaturated(AutoRankSum, entry.Measures[kAutoRank]);
}

TUserPerfStats::TUserPerfStats(IBrowserClient& client, std::function<THooks*()> hub)
    : fClient(client), fHub(std::move(hub)) {
  if (THooks* h = Hub()) {
    h->AddHook(hkProjectChanged, this, &TUserPerfStats::ProjectChanged);
    h->AddHook(chProjectStats, this, &TUserPerfStats::ProjectStatsReply);
  }
  // Navigation entries come from the main hub even when a hub function was given, so the
  // destructor removes this hook there as well.
  if (THooks* main = MainHub()) main->AddHook2(hidURLs, this, &TUserPerfStats::NavigationEntry);
}

TUserPerfStats::~TUserPerfStats() {
  *fAlive = false;
  if (THooks* h = Hub()) {
    h->RemoveHook(this, &TUserPerfStats::ProjectChanged);
    h->RemoveHook(this, &TUserPerfStats::ProjectStatsReply);
  }
  if (THooks* main = MainHub()) main->RemoveHook2(this, &TUserPerfStats::NavigationEntry);
}

THooks* TUserPerfStats::Hub() const { return fHub ? fHub() : MainHub(); }

// The flag is cleared before the event fires, so an entry that arrives while handlers run can
// queue another notice.
void TUserPerfStats::Announce() {
  Notified = false;
  if (THooks* main = MainHub()) main->FireFrom(this, hkResearchStats);
}

void TUserPerfStats::ProjectChanged(int32_t, intptr_t data, const std::string&) {
  // The list may have finished loading before this event, so its state is asked for here instead
  // of waiting for ccDownloadComplete.
  fListLoaded = NavigationListLoaded && NavigationListLoaded();
  SessionInfo.Clear();
  ProjectInfo.Clear();
  Announce();
  const auto id = static_cast<int32_t>(data);
  if (id <= 0) return;
  RequestId = NextRequestId();
  ProjectId = id;
  // The id travels as four bytes, lowest first: 258 becomes 2, 1, 0, 0. The unsigned copy keeps
  // the shifts free of sign bits.
  const auto u = static_cast<uint32_t>(id);
  std::string ids;
  for (int shift = 0; shift < 32; shift += 8) ids.push_back(static_cast<char>((u >> shift) & 0xFF));
  fClient.ProjectStatsGet(RequestId, ids);
}

void TUserPerfStats::ProjectStatsReply(int32_t code, intptr_t data, const std::string& text) {
  // A RequestId of 0 means nothing is outstanding. The cast drops the upper half of data, so an id
  // above the signed 32-bit range still matches after sign extension.
  if (RequestId == 0 || static_cast<uint32_t>(data) != RequestId) return;
  const int32_t sub = (code >> 8) & 0xFF;
  if (sub == kStatsFailed && !text.empty()) {
    TDoErrorRec error;
    if (StrToErrorRec(text, error) && OnError) OnError(error);
    return;
  }
  if (sub != kStatsRecord) return;
  TProjectStats stats;
  if (!LoadBlockFromStr(text, TProjectStats::Tag, [&stats](TStream& s, uint16_t v) { stats.ReadFromStream(s, v); }))
    return;
  const TStatsSummary& s = stats.GetSummary();
  // Added, not assigned: entries counted since the project change stay in the totals.
  AddSaturated(ProjectInfo.Pages, s[ssEntryCount]);
  AddSaturated(ProjectInfo.BookmarkedPages, s[ssFlaggedCount]);
  AddSaturated(ProjectInfo.ResearchSeconds, s[ssEntrySeconds]);
  AddSaturated(ProjectInfo.AutoRankSum, s[ssMeasureSums + kAutoRank]);
  Announce();
}

void TUserPerfStats::NavigationEntry(void* sender, int32_t code, intptr_t data, const std::string&) {
  if (!IsNavigationList || !IsNavigationList(sender)) return;
  if ((code & 0xFF00) == ccDownloadComplete) fListLoaded = true;
  // Only for ccAdd is data read as a pointer to an entry, so the code is checked before the cast.
  if ((code & 0xFF00) != ccAdd || data == 0 || !fListLoaded) return;
  const auto& entry = *reinterpret_cast<const TEnumUrl*>(data);
  // The session's counters need both the session number and the user to match; the project's
  // counters grow either way.
  if (OwnSessionNo && entry.SessionNo == OwnSessionNo()) {
    if (LoggedOnUser && entry.UserId == LoggedOnUser()) SessionInfo.Count(entry);
  }
  ProjectInfo.Count(entry);
  // Of 50 entries in one burst the first queues the notice and the other 49 stop here, already
  // counted when it fires.
  if (Notified) return;
  Notified = true;
  std::weak_ptr<bool> alive = fAlive;
  // The call is bound to the application object, so Qt does not drop it when this object dies; the
  // weak pointer does that job.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, alive] {
        if (auto still = alive.lock(); still && *still) Announce();
      },
      Qt::QueuedConnection);
}
