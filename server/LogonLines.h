// TLogonLines: the password checks of each peer address. An address has at
// most `places` checks with the password workers at once (waiting for their
// growing delay or being compared); its further attempts wait in the
// address's own line, in arrival order, and take no room in the workers'
// bounded queue. So the logons one address piles up - held open, or sent
// again and again on new connections - wait behind each other, and a caller
// from any other address still finds room and a free worker.
//
// A connection holds at most one attempt (its later requests wait for the
// answer), so a line is never longer than the address's connections.
// Only the server thread uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

class TLogonLines {
 public:
  static constexpr size_t kPlacesPerAddress = 4;

  explicit TLogonLines(size_t places = kPlacesPerAddress) : fPlaces(places) {}

  // True, taking one of the address's places, when it has one free.
  bool TakePlace(const std::string& address);
  // An attempt that found no free place waits for one: `start` runs,
  // holding the place, when the place comes to it.
  void Wait(const std::string& address, uint64_t ticket, std::function<void()> start);
  // Gives a place of the address back. The first attempt waiting in its
  // line takes it over: its start is returned, for the caller to run (empty
  // when nobody waits).
  std::function<void()> FreePlace(const std::string& address);
  // Takes a waiting attempt out of its line (its caller left); false when
  // it was not waiting.
  bool Leave(const std::string& address, uint64_t ticket);

  size_t PlacesTaken(const std::string& address) const;
  size_t Waiting(const std::string& address) const;

 private:
  struct TWaiting {
    uint64_t Ticket = 0;
    std::function<void()> Start;
  };
  struct TAddress {
    size_t Taken = 0;
    std::deque<TWaiting> Line;
  };
  void ForgetIfIdle(std::map<std::string, TAddress>::iterator it);

  size_t fPlaces;
  std::map<std::string, TAddress> fAddresses;  // only addresses with a place taken
};
