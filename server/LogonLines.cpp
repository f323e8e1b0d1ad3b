/*
 * Grants each address two separate pools of places for password checks and keeps one shared line
 * for attempts that found none. A caller asks TakePlace, queues with Wait when refused, and gives
 * the place back through FreePlace with the same name and `first` flag. FreePlace hands a freed
 * place on within the same call, so the start it returns already holds it.
 */
#include "server/LogonLines.h"

#include <algorithm>

#include "core/TextCase.h"

bool TLogonLines::TakePlace(const std::string& address, const std::string& name, bool first) {
  TAddress& entry = fAddresses[address];
  const std::string key = UpperCase(name);
  if (first) {
    // With two first places, "bob" then "BOB" give one key: the second is refused although
    // FirstTaken is only 1.
    if (entry.FirstTaken >= fFirstPlaces || (!key.empty() && entry.FirstChecking.count(key) != 0)) return false;
    ++entry.FirstTaken;
    if (!key.empty()) entry.FirstChecking.insert(key);
    return true;
  }
  if (entry.Taken >= fPlaces || (!key.empty() && entry.Checking.count(key) != 0)) return false;
  ++entry.Taken;
  if (!key.empty()) entry.Checking.insert(key);
  return true;
}

void TLogonLines::Wait(const std::string& address, const std::string& name, uint64_t ticket,
                       std::function<void()> start, bool first) {
  // Only queues: no free place is looked for here, so the attempt moves when a later FreePlace of
  // its kind picks it.
  fAddresses[address].Line.push_back({ticket, UpperCase(name), first, std::move(start)});
}

std::function<void()> TLogonLines::FreePlace(const std::string& address, const std::string& name, bool first) {
  auto it = fAddresses.find(address);
  if (it == fAddresses.end()) return {};
  TAddress& entry = it->second;
  if (first) {
    entry.FirstChecking.erase(UpperCase(name));
    if (entry.FirstTaken > 0) --entry.FirstTaken;
    // The place passes straight to the first first attempt in line whose
    // name is free.
    auto next = std::find_if(entry.Line.begin(), entry.Line.end(), [&entry](const TWaiting& w) {
      return w.First && (w.Name.empty() || entry.FirstChecking.count(w.Name) == 0);
    });
    if (next != entry.Line.end()) {
      std::function<void()> start = std::move(next->Start);
      if (!next->Name.empty()) entry.FirstChecking.insert(next->Name);
      ++entry.FirstTaken;
      entry.Line.erase(next);
      return start;
    }
    ForgetIfIdle(it);
    return {};
  }
  // The name is released before the search, so a waiting attempt of the same name can follow.
  entry.Checking.erase(UpperCase(name));
  if (entry.Taken > 0) --entry.Taken;
  // The place passes straight to the first in line whose name is free.
  auto next = std::find_if(entry.Line.begin(), entry.Line.end(), [&entry](const TWaiting& w) {
    return !w.First && (w.Name.empty() || entry.Checking.count(w.Name) == 0);
  });
  if (next != entry.Line.end()) {
    std::function<void()> start = std::move(next->Start);
    if (!next->Name.empty()) entry.Checking.insert(next->Name);
    // With four places taken, the count goes 4, 3, 4, leaving no gap for a newcomer to overtake
    // the line.
    ++entry.Taken;
    entry.Line.erase(next);
    return start;
  }
  ForgetIfIdle(it);
  return {};
}

bool TLogonLines::Leave(const std::string& address, uint64_t ticket) {
  auto it = fAddresses.find(address);
  if (it == fAddresses.end()) return false;
  std::deque<TWaiting>& line = it->second.Line;
  auto waiting = std::find_if(line.begin(), line.end(), [ticket](const TWaiting& w) { return w.Ticket == ticket; });
  // An attempt already handed its start is no longer in line; its place returns only through
  // FreePlace.
  if (waiting == line.end()) return false;
  line.erase(waiting);
  ForgetIfIdle(it);
  return true;
}

size_t TLogonLines::PlacesTaken(const std::string& address) const {
  auto it = fAddresses.find(address);
  return it == fAddresses.end() ? 0 : it->second.Taken;
}

size_t TLogonLines::FirstPlacesTaken(const std::string& address) const {
  auto it = fAddresses.find(address);
  return it == fAddresses.end() ? 0 : it->second.FirstTaken;
}

size_t TLogonLines::Waiting(const std::string& address) const {
  auto it = fAddresses.find(address);
  return it == fAddresses.end() ? 0 : it->second.Line.size();
}

void TLogonLines::ForgetIfIdle(std::map<std::string, TAddress>::iterator it) {
  // Erasing invalidates the iterator and references into the entry, so callers do this last.
  if (it->second.Taken == 0 && it->second.FirstTaken == 0 && it->second.Line.empty()) fAddresses.erase(it);
}
