#include "server/LogonLines.h"

#include <algorithm>

bool TLogonLines::TakePlace(const std::string& address) {
  TAddress& entry = fAddresses[address];
  if (entry.Taken >= fPlaces) return false;
  ++entry.Taken;
  return true;
}

void TLogonLines::Wait(const std::string& address, uint64_t ticket, std::function<void()> start) {
  fAddresses[address].Line.push_back({ticket, std::move(start)});
}

std::function<void()> TLogonLines::FreePlace(const std::string& address) {
  auto it = fAddresses.find(address);
  if (it == fAddresses.end()) return {};
  TAddress& entry = it->second;
  if (!entry.Line.empty()) {
    // The place passes straight to the first in line.
    std::function<void()> start = std::move(entry.Line.front().Start);
    entry.Line.pop_front();
    return start;
  }
  if (entry.Taken > 0) --entry.Taken;
  ForgetIfIdle(it);
  return {};
}

bool TLogonLines::Leave(const std::string& address, uint64_t ticket) {
  auto it = fAddresses.find(address);
  if (it == fAddresses.end()) return false;
  std::deque<TWaiting>& line = it->second.Line;
  auto waiting = std::find_if(line.begin(), line.end(), [ticket](const TWaiting& w) { return w.Ticket == ticket; });
  if (waiting == line.end()) return false;
  line.erase(waiting);
  ForgetIfIdle(it);
  return true;
}

size_t TLogonLines::PlacesTaken(const std::string& address) const {
  auto it = fAddresses.find(address);
  return it == fAddresses.end() ? 0 : it->second.Taken;
}

size_t TLogonLines::Waiting(const std::string& address) const {
  auto it = fAddresses.find(address);
  return it == fAddresses.end() ? 0 : it->second.Line.size();
}

void TLogonLines::ForgetIfIdle(std::map<std::string, TAddress>::iterator it) {
  if (it->second.Taken == 0 && it->second.Line.empty()) fAddresses.erase(it);
}
