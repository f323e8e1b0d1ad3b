// TLogonLines: the password checks of each peer address and account name.
//
// A check waits with the password workers for its name's growing delay
// (server/LogonDelays.h) before it is compared, so two checks of one name
// from one address would only wait one behind the other there: each (address,
// name) has at most one check with the workers, and its further attempts wait
// in line here. An address has at most `places` checks with the workers at
// once, whatever their names; its attempts beyond them wait here too. So the
// logons one address piles up - held open, or sent again and again on new
// connections - take at most `places` of the workers' queue, a name under
// attack holds up only that name, and another name from the same address, or
// a caller from any other address, still finds room.
//
// A connection's first attempt, which cannot have failed yet, at a name
// that has earned no wait from its address, is not held by the checks of
// the address's other connections: it has places of its own (`firstPlaces`
// per address) and waits only for those. The password workers compare it
// at once, ranked before the others and within its budgets
// (server/PasswordChecks.h), so whoever knows the password gets in while
// strangers at the same address - an office behind one router - keep
// failing at other names. Its places bound how many such checks one
// address has with the workers; they are held until the comparison ends.
// First attempts of one name take them one at a time: a caller opening
// connection after connection at a name whose budget is spent would
// otherwise hold all of them while its checks wait for that budget, and a
// user of another name at that address would wait behind them all.
//
// Names are compared as account names are (case-insensitively). An empty
// name stands for checks of no account (hashing a new password): those
// wait only for the address's places.
//
// Attempts of an address wait in one line in arrival order: a freed place
// goes to the first whose name has no check under way (a freed first
// attempt's place, to the first first attempt whose name has none of those
// under way). A connection holds
// at most one attempt (its later requests wait for the answer), so a line is
// never longer than the address's connections. Only the server thread uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>

class TLogonLines {
 public:
  static constexpr size_t kPlacesPerAddress = 4;
  static constexpr size_t kFirstPlacesPerAddress = 2;

  explicit TLogonLines(size_t places = kPlacesPerAddress, size_t firstPlaces = kFirstPlacesPerAddress)
      : fPlaces(places), fFirstPlaces(firstPlaces) {}

  // True, taking one of the address's places for the name, when the
  // address has one free and the name has no check of this address under
  // way; for a first attempt (`first`), when one of the address's places
  // for first attempts is free and the name has no first attempt of this
  // address under way.
  bool TakePlace(const std::string& address, const std::string& name, bool first = false);
  // An attempt that found no place waits for one: `start` runs, holding the
  // place, when the place comes to it.
  void Wait(const std::string& address, const std::string& name, uint64_t ticket, std::function<void()> start,
            bool first = false);
  // Gives back the place a check of the name held (`first`: a first
  // attempt's). The first attempt waiting at the address that may now go
  // takes it over: its start is returned, for the caller to run (empty when
  // nobody may go).
  std::function<void()> FreePlace(const std::string& address, const std::string& name, bool first = false);
  // Takes a waiting attempt out of its line (its caller left); false when
  // it was not waiting.
  bool Leave(const std::string& address, uint64_t ticket);

  size_t PlacesTaken(const std::string& address) const;
  size_t FirstPlacesTaken(const std::string& address) const;
  size_t Waiting(const std::string& address) const;

 private:
  struct TWaiting {
    uint64_t Ticket = 0;
    std::string Name;  // as compared
    bool First = false;
    std::function<void()> Start;
  };
  struct TAddress {
    size_t Taken = 0;
    size_t FirstTaken = 0;  // places of first attempts
    std::set<std::string> Checking;  // names with a check under way
    std::set<std::string> FirstChecking;  // names with a first attempt under way
    std::deque<TWaiting> Line;
  };
  void ForgetIfIdle(std::map<std::string, TAddress>::iterator it);

  size_t fPlaces;
  size_t fFirstPlaces;
  std::map<std::string, TAddress> fAddresses;  // only addresses with a place taken or a line
};
