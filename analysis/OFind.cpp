/*
 * Walks the highlighted keyword marks of a page, forwards or backwards, and shows one of them as
 * current. The page object picks the frame; the frame record tests its marks one by one until one
 * qualifies and reports that one through the mark sink. Both levels keep a position, so a frame
 * entered again goes on from where it stopped. A frame needs statistics and mark names before a
 * walk can find anything, and a selection refers to the statistics held when it was made. When the
 * frames run out, a callback decides whether to start over.
 */
#include "analysis/OFind.h"

#include <algorithm>
#include <charconv>

// The second initialiser tests the member fOwned, since the parameter has been moved from by then;
// this relies on fOwned being declared before fFrameStats.
TFrameKeywords::TFrameKeywords(int frameId, std::unique_ptr<TKeywordStats> owned, const TKeywordStats* frameStats)
    : fFrameId(frameId), fOwned(std::move(owned)), fFrameStats(fOwned ? nullptr : frameStats) {}

// The selection holds indexes into the old statistics' found list, so it is dropped with them and
// has to be set again.
void TFrameKeywords::SetStats(std::unique_ptr<TKeywordStats> owned, const TKeywordStats* frameStats) {
  fOwned = std::move(owned);
  fFrameStats = fOwned ? nullptr : frameStats;
  fSelected.clear();
}

void TFrameKeywords::Clear() {
  ReleaseHits();
  fSelected.clear();
  fOwned.reset();
  fFrameStats = nullptr;
}

void TFrameKeywords::SetHits(std::vector<std::string> names) {
  ReleaseHits();
  fHits = std::move(names);
}

void TFrameKeywords::AddHits(const std::vector<std::string>& names) {
  fHits.insert(fHits.end(), names.begin(), names.end());
}

// Forgets the position without telling the mark sink, unlike ResetHits, which has the current mark
// unmarked first.
void TFrameKeywords::ReleaseHits() {
  fHits.clear();
  fCurrent = -1;
  fHitIndex = 0;
  fAtStart = true;
}

// Stores each text with its place in the found list, which is what the marks' names refer to. With
// "fee" and "tax" found in that order, selecting "tax" stores 1.
void TFrameKeywords::SetSelected(const std::vector<std::string>& texts) {
  fSelected.clear();
  const TKeywordStats* stats = GetStats();
  if (!stats) return;
  for (const std::string& text : texts)
    for (size_t i = 0; i < stats->Found.size(); ++i)
      if (stats->Found[i]->Text == text) {
        fSelected.emplace_back(text, static_cast<int>(i));
        break;
      }
}

// The mark's name must be a decimal number naming a found keyword of the
// statistics; in mode 2 that keyword must be selected as well.
bool TFrameKeywords::Qualifies(int index) const {
  // "12" is accepted, while an empty name, "12a" or a number too large for int throws. "-1", or
  // "7" with three keywords found, is a number that names no keyword and just does not qualify.
  const std::string& name = fHits[static_cast<size_t>(index)];
  int found = 0;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data(), end, found);
  if (name.empty() || error != std::errc() || stop != end)
    throw TFindWalkError("keyword mark named \"" + name + "\"");
  const TKeywordStats* stats = GetStats();
  if (!stats || found < 0 || found >= static_cast<int>(stats->Found.size())) return false;
  if (fMode != kFindProjectKeywords) return true;
  return std::any_of(fSelected.begin(), fSelected.end(), [found](const auto& entry) { return entry.second == found; });
}

void TFrameKeywords::Show(int index) {
  fCurrent = index;
  if (fMark) fMark(fFrameId, index);
}

// One step at a time (+1 forwards, -1 backwards) to the next mark that
// qualifies; a step that would leave the marks ends the walk in this frame.
bool TFrameKeywords::Walk(int step) {
  // Take marks named "1", "0", "1" with keyword 1 selected in mode 2. The first forward step tests
  // mark 0 without moving and shows it, the second passes over mark 1 and shows mark 2, and the
  // third breaks off with the position still at 2, so a step back goes on from there.
  while (fHitIndex >= 0 && fHitIndex < HitCount() && GetStats()) {
    if (!fAtStart) {
      if (fHitIndex + step < 0 || fHitIndex + step >= HitCount()) break;
      fHitIndex += step;
    }
    fAtStart = false;
    if (Qualifies(fHitIndex)) {
      Show(fHitIndex);
      return true;
    }
  }
  return false;
}

bool TFrameKeywords::NextHit() { return Walk(1); }

bool TFrameKeywords::PrevHit() {
  // SetHitIndex stores whatever it is given, so a position beyond the marks is first brought back
  // to the last one.
  fHitIndex = std::min(fHitIndex, HitCount() - 1);
  return Walk(-1);
}

bool TFrameKeywords::FirstHit() {
  for (fHitIndex = 0; fHitIndex < HitCount(); ++fHitIndex) {
    if (!Qualifies(fHitIndex)) continue;
    Show(fHitIndex);
    // The next walk has to move on from this mark instead of testing it again.
    fAtStart = false;
    return true;
  }
  fHitIndex = 0;
  return false;
}

// Keeps fHitIndex, so the frame's walk can go on from the same place after its red mark is gone.
void TFrameKeywords::UnmarkCurrent() {
  if (fCurrent < 0) return;
  fCurrent = -1;
  if (fMark) fMark(fFrameId, -1);
}

void TFrameKeywords::ResetHits() {
  UnmarkCurrent();
  fHitIndex = 0;
  fAtStart = true;
}

// The records are held by pointer, so the returned reference survives later insertions and lasts
// until its frame is removed or the page cleared.
TFrameKeywords& TPageFrames::AddFrame(int frameId, std::unique_ptr<TKeywordStats> owned,
                                      const TKeywordStats* frameStats, size_t position) {
  auto record = std::make_unique<TFrameKeywords>(frameId, std::move(owned), frameStats);
  record->SetMarkSink(fMark);
  record->SetMode(fMode);
  TFrameKeywords& added = *record;
  const size_t at = std::min(position, fFrames.size());
  fFrames.insert(fFrames.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
  // Keeps fShowing on the same record: with frame 1 showing, an insertion at 0 makes it 2.
  if (fShowing >= static_cast<int>(at)) ++fShowing;
  return added;
}

void TPageFrames::RemoveFrame(int frameId) {
  for (size_t i = 0; i < fFrames.size(); ++i) {
    if (fFrames[i]->FrameId() != frameId) continue;
    fFrames.erase(fFrames.begin() + static_cast<std::ptrdiff_t>(i));
    if (fShowing == static_cast<int>(i)) fShowing = -1;
    else if (fShowing > static_cast<int>(i)) --fShowing;
    return;
  }
}

TFrameKeywords* TPageFrames::FindFrame(int frameId) {
  for (auto& record : fFrames)
    if (record->FrameId() == frameId) return record.get();
  return nullptr;
}

TFrameKeywords* TPageFrames::GetFrame(int index) {
  return index >= 0 && index < FrameCount() ? fFrames[static_cast<size_t>(index)].get() : nullptr;
}

void TPageFrames::Clear() {
  fFrames.clear();
  fFrameIndex = -1;
  fShowing = -1;
}

void TPageFrames::SetMode(uint8_t mode) {
  fMode = mode;
  for (auto& record : fFrames) record->SetMode(mode);
}

void TPageFrames::SelectKeywords(const std::vector<std::string>& texts) {
  fSelectedTexts = texts;
  for (auto& record : fFrames) {
    record->SetSelected(texts);
    record->SetHitIndex(0);
  }
  fFrameIndex = -1;
}

// The red mark moves to another frame: the one it leaves turns navy.
void TPageFrames::Showing(size_t index) {
  if (fShowing >= 0 && fShowing != static_cast<int>(index) && fShowing < FrameCount())
    fFrames[static_cast<size_t>(fShowing)]->UnmarkCurrent();
  fShowing = static_cast<int>(index);
}

// Frames without a further hit are passed over; the last hit shown stays
// red until the end question's Yes starts over.
bool TPageFrames::Step(bool forward) {
  // An index of -1 after a reset, or one left beyond either end by the last walk, starts at frame
  // 0, in both directions.
  if (fFrameIndex < 0 || fFrameIndex >= FrameCount()) fFrameIndex = 0;
  for (; fFrameIndex >= 0 && fFrameIndex < FrameCount(); fFrameIndex += forward ? 1 : -1) {
    TFrameKeywords& record = *fFrames[static_cast<size_t>(fFrameIndex)];
    if (forward ? record.NextHit() : record.PrevHit()) {
      Showing(static_cast<size_t>(fFrameIndex));
      return true;
    }
  }
  return EndReached();
}

bool TPageFrames::EndReached() {
  if (!OnEndReached) return false;
  // The question runs a loop of its own, in which these frames may go (the
  // tab closed, the project changed): it is asked through a copy, and its
  // Yes starts over only while they last.
  const std::function<bool()> ask = OnEndReached;
  const std::weak_ptr<void> alive = fAlive;
  // The question must come first, as the frames can go while it is open. After a Yes no mark is
  // shown yet; the next step shows the first one.
  if (ask() && !alive.expired()) ResetHits();
  return true;
}

bool TPageFrames::NextHit() { return Step(true); }

bool TPageFrames::PrevHit() { return Step(false); }

bool TPageFrames::FirstHit() {
  for (fFrameIndex = 0; fFrameIndex < FrameCount(); ++fFrameIndex)
    if (fFrames[static_cast<size_t>(fFrameIndex)]->FirstHit()) {
      Showing(static_cast<size_t>(fFrameIndex));
      return true;
    }
  return EndReached();
}

void TPageFrames::ResetHits() {
  for (auto& record : fFrames) record->ResetHits();
  fFrameIndex = -1;
  fShowing = -1;
}

// Counts found keywords, not their occurrences, and counts a keyword once per frame. If one frame
// found "tax" and "fee" and another "fee", this gives 3, while GetFoundTexts gives "fee" and
// "tax".
int TPageFrames::TotalFound() const {
  int total = 0;
  for (const auto& record : fFrames)
    if (const TKeywordStats* stats = record->GetStats()) total += static_cast<int>(stats->Found.size());
  return total;
}

std::vector<std::string> TPageFrames::GetFoundTexts() const {
  std::vector<std::string> texts;
  for (const auto& record : fFrames)
    if (const TKeywordStats* stats = record->GetStats())
      for (const auto& found : stats->Found) {
        // The search gives the place that keeps the list sorted, and a text already standing there
        // is a duplicate.
        auto at = std::lower_bound(texts.begin(), texts.end(), found->Text);
        if (at == texts.end() || *at != found->Text) texts.insert(at, found->Text);
      }
  return texts;
}

bool GuardedWalk(const std::function<bool()>& step) {
  try {
    return step();
  } catch (const TFindWalkError&) {
    return true;
  }
}

// A count of 3 for "tax" gives "tax (3)", or "tax (3, h)" when some are hidden; the hidden number
// itself is not shown.
std::string TKeyword::DisplayText() const {
  std::string text = Name + " (" + std::to_string(Count);
  if (HiddenCount != 0) text += ", h";
  return text + ")";
}
