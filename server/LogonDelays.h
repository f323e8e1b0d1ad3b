// TLogonDelays: the growing wait a repeating caller meets. After each
// failed logon of an account name from one peer address, the next attempt
// of that pair is not checked before 250 ms x 2^(failures - 1), at most
// 30 s, counted from the failure; a successful logon forgets the pair.
// The password workers (server/PasswordChecks.h) start no comparison of a
// pair before that moment, nor while another of the pair is being
// compared, and count a wrong password as they finish comparing it, before
// its answer leaves them: so the bound holds whatever connections carry the
// attempts, first attempts of new connections included.
// Names are compared as account names are (case-insensitively).
//
// The standing of a pair orders the checks that are due at once (the
// password workers take the lowest first): the pair's own failures in a row
// plus the failures of every name from its address, counted while they come
// within the longest wait of each other, plus one for an address no logon
// has succeeded from yet. An address some user logs on from, that has
// failed nothing lately, stands first, however many others are failing -
// even callers at new addresses that have not failed yet.
//
// The server thread and the password workers share it: every call takes its
// lock (the workers call it under their own, never the other way round).
// Pairs and addresses quiet for longer than
// the longest wait are forgotten first when a table is full, so a caller
// trying many names or addresses cannot make it grow without limit.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

class TLogonDelays {
 public:
  using TClock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFirstDelay{250};
  static constexpr std::chrono::milliseconds kLongestDelay{30000};

  explicit TLogonDelays(size_t capacity = 10000) : fCapacity(capacity) {}

  // The earliest moment the pair's next attempt may be checked (`now` or
  // before it when there is nothing to wait for).
  TClock::time_point NotBefore(const std::string& name, const std::string& address, TClock::time_point now) const;
  // 0 for a pair and an address without recent failures; higher goes later.
  uint32_t Standing(const std::string& name, const std::string& address, TClock::time_point now) const;
  void NoteFailure(const std::string& name, const std::string& address, TClock::time_point now);
  void NoteSuccess(const std::string& name, const std::string& address);
  // The wait after `failures` failures in a row.
  static std::chrono::milliseconds DelayAfter(int failures);
  size_t Size() const;

 private:
  struct TFailures {
    int Count = 0;
    TClock::time_point Last{};
  };
  template <class Key>
  void MakeRoom(std::map<Key, TFailures>& table, TClock::time_point now);

  mutable std::mutex fMutex;
  size_t fCapacity;
  std::map<std::pair<std::string, std::string>, TFailures> fPairs;  // (name as compared, address)
  std::map<std::string, TFailures> fAddresses;
  // Addresses a logon succeeded from, with the order of their last success
  // (the oldest is forgotten first when full).
  std::map<std::string, uint64_t> fSucceeded;
  uint64_t fSuccesses = 0;
};
