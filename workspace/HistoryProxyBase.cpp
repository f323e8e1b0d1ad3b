/*
 * Turns hub changes into steps of a derived history view and keeps the settings that decide what
 * the view shows. Changes arrive in Cleared and OtherChange, where the family given at
 * construction selects ClearView or SelectRemembered. The rebuilding setters store their value
 * before calling Rebuild, so derived code already reads the new one. The filter ids and the user
 * set stay sorted, because both are looked up by binary search.
 */
#include "workspace/HistoryProxyBase.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "core/BinarySearch.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ohooks.h"

// ---- free helpers of the interface header ---------------------------------

namespace {
// A size out of range counts as fsSmall, so the row and font formulas below get a usable index.
int32_t SizeIndex(int32_t fontSize) { return fontSize >= fsSmall && fontSize <= fsLarge ? fontSize : fsSmall; }
}  // namespace

// An index of 1 gives a row of 17 + 2 = 19 and, through ListFontPoints, a font of 19 - 9 = 10
// points.
int32_t ListRowHeight(int32_t fontSize) { return 17 + 2 * SizeIndex(fontSize); }
int32_t ListFontPoints(int32_t fontSize) { return ListRowHeight(fontSize) - 9; }
int32_t TreeFontPoints(int32_t fontSize) { return 8 + 2 * SizeIndex(fontSize); }

THistorySelection ToHistorySelection(const TProxySelection& selection) {
  THistorySelection saved;
  saved.Value = selection.Id;
  saved.Flag = selection.Mark;
  uint64_t bits;
  std::memcpy(&bits, &selection.Stamp, sizeof bits);
  // Shifting stores the lowest byte first whatever the machine's byte order: bits 0x0102 give
  // Data[0] = 2 and Data[1] = 1.
  for (int i = 0; i < 8; ++i) saved.Data[i] = static_cast<uint8_t>(bits >> (8 * i));
  return saved;
}

TProxySelection FromHistorySelection(const THistorySelection& saved) {
  TProxySelection selection;
  selection.Id = saved.Value;
  selection.Mark = saved.Flag;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(saved.Data[i]) << (8 * i);
  std::memcpy(&selection.Stamp, &bits, sizeof bits);
  return selection;
}

// ---- TProxyInfoBase -------------------------------------------------------

TProxyInfoBase::TProxyInfoBase(TChangeRules rules, THooks* hub) : THubAdapter(hub), fRules(rules) {}

TProxyInfoBase::~TProxyInfoBase() = default;

THResult TProxyInfoBase::QueryInterface(const TGuid& iid, void** object) {
  if (!object) return kE_NOINTERFACE;
  if (iid == IID_IProxyInfo || iid == IID_IUnknown) {
    *object = static_cast<IProxyInfo*>(this);
    return kS_OK;
  }
  *object = nullptr;
  return kE_NOINTERFACE;
}

int32_t TProxyInfoBase::GetSourceKey() { return Collection() && fSourceKey ? fSourceKey() : 0; }

void TProxyInfoBase::AttachTo(const void* collection, int32_t hookId, TSourceKeyReader sourceKey) {
  // THubAdapter empties the view first, then replays 0x600 for the new one.
  fAttaching = true;
  // Set before Attach, because the replay inside it builds the view and GetSourceKey must by then
  // read the new collection.
  fSourceKey = collection ? std::move(sourceKey) : nullptr;
  Attach(collection, hookId);
  fAttaching = false;
}

void TProxyInfoBase::DetachCollection() {
  // Dropped first, so the handler hears nothing of the emptying that AttachTo starts.
  THubAdapter::OnChange = nullptr;
  AttachTo(nullptr, 0, {});
}

void TProxyInfoBase::Cleared() {
  // THubAdapter calls this for 0x300 and when attaching; only lists take
  // 0x300, trees clear on pre-clear instead.
  // Attaching empties only a view that showed a collection.
  if (fAttaching) {
    if (Collection()) ClearView();
    return;
  }
  if (fRules == TChangeRules::Lists) ClearView();
}

void TProxyInfoBase::OtherChange(int32_t change, intptr_t data, const std::string& text) {
  // The low byte plays no part: 0x1101 routes like 0x1100.
  switch (change & 0xFF00) {
    case ccPreClear:
      if (fRules != TChangeRules::Lists) ClearView();
      break;
    case ccDownloadComplete:
      if (fRules != TChangeRules::ItemTrees) SelectRemembered();
      break;
    default:
      break;  // pre-update and the bulk codes change nothing here
  }
}

// ---- THistoryProxyBase ----------------------------------------------------

THistoryProxyBase::THistoryProxyBase(TChangeRules rules, QWidget* control, int32_t viewMode, THooks* hub)
    : TProxyInfoBase(rules, hub), fViewMode(viewMode), fControl(control) {}

THResult THistoryProxyBase::QueryInterface(const TGuid& iid, void** object) {
  if (object && iid == IID_IHistoryProxy) {
    *object = static_cast<IHistoryProxy*>(this);
    return kS_OK;
  }
  return TProxyInfoBase::QueryInterface(iid, object);
}

void THistoryProxyBase::SetUserFilterOn(bool on) {
  if (on == fUserFilterOn) return;
  fUserFilterOn = on;
  // Switching off forgets the list too, so switching on again shows no user until SetUserFilter
  // brings ids.
  if (!on) {
    fUserFilter.clear();
    fUserFilterIds.clear();
  }
  Rebuild();
}

void THistoryProxyBase::SetUserFilter(const std::vector<std::string>& list) {
  if (list == fUserFilter) return;
  fUserFilter = list;
  std::sort(fUserFilter.begin(), fUserFilter.end());
  fUserFilter.erase(std::unique(fUserFilter.begin(), fUserFilter.end()), fUserFilter.end());
  // A user's items show when the id's decimal text is a line of the filter;
  // lines that are not such a text (other users' junk) match nobody.
  fUserFilterIds.clear();
  for (const std::string& line : fUserFilter) {
    int32_t id = 0;
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), id);
    // The whole line must parse and print back the same: "12x" stops early and "007" comes back as
    // "7", so neither counts.
    if (error == std::errc() && end == line.data() + line.size() && std::to_string(id) == line)
      fUserFilterIds.push_back(id);
  }
  // Sorted again as numbers: text order puts "10" before "9", which would break the binary search
  // in UserShown.
  std::sort(fUserFilterIds.begin(), fUserFilterIds.end());
  Rebuild();
}

void THistoryProxyBase::SetRatingMode(int32_t mode) {
  if (mode == fRatingMode) return;
  fRatingMode = mode;
  Rebuild();
}

void THistoryProxyBase::SetViewMode(int32_t mode) {
  if (mode == fViewMode) return;
  fViewMode = mode;
  // Without a collection the mode is only stored; the replay of the next attach builds with it.
  if (Collection()) Rebuild();
}

void THistoryProxyBase::SetSortMode(int32_t mode) {
  if (mode < smDate || mode > smPopularity) {
    fSortMode = smDate;  // stored without rebuilding: the next rebuild uses it
    return;
  }
  if (mode == fSortMode) return;
  fSortMode = mode;
  if (Collection()) Rebuild();
}

void THistoryProxyBase::SetFontSize(int32_t size) {
  if (size == fFontSize) return;
  // Clamped after the comparison, so an out-of-range size reaches ApplyFontSize as fsSmall even
  // when fsSmall is already set.
  if (size < fsSmall || size > fsLarge) size = fsSmall;
  fFontSize = size;
  ApplyFontSize(size);
}

void THistoryProxyBase::AssignSettings(IHistoryProxy* source) {
  if (!source) return;
  SetRatingMode(source->GetRatingMode());
  // The switch goes before the list, because switching off clears the list and would wipe one
  // copied earlier.
  SetUserFilterOn(source->GetUserFilterOn());
  SetUserFilter(source->GetUserFilter());
  SetSortMode(source->GetSortMode());
  SetFontSize(source->GetFontSize());
}

bool THistoryProxyBase::HasUser(int32_t userId) { return std::binary_search(fUserSet.begin(), fUserSet.end(), userId); }

void THistoryProxyBase::AddUser(int32_t userId) {
  if (userId <= 0) return;
  int index;
  const int count = static_cast<int>(fUserSet.size());
  // A hit leaves the set alone; otherwise index is the insertion place: 5 added to {3, 8} gets
  // index 1 and gives {3, 5, 8}.
  if (BinarySearch(0, count - 1, index, [&](int i) { return CompareInt(fUserSet[i], userId); })) return;
  fUserSet.insert(fUserSet.begin() + index, userId);
}

bool THistoryProxyBase::UserShown(int32_t userId) const {
  return !fUserFilterOn || std::binary_search(fUserFilterIds.begin(), fUserFilterIds.end(), userId);
}

void THistoryProxyBase::ReportViewEnd(const std::string& text) {
  DoError(0, erfInformation, text);
  if (THooks* hub = Hub()) hub->Fire(hkListEnd, 0, {});
}
