// The open-tabs record (type 64): the pages of the browser tabs, kept as the
// user's resume point of a project. Payload: u32 count, then per tab a u8
// kind and the URL as a record string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a page is reopened.
enum TOpenTabKind : uint8_t {
  otPage = 0,        // the URL itself
  otSnippets = 1,    // the snippet box's page
  otEngineHome = 2,  // the engine's own home page (never written)
  otStartPage = 3,   // the local start page: reopened as the current home
  otWebHome = 4,     // the web home page: reopened as the current home
};
constexpr uint8_t kLastOpenTabKind = otWebHome;

struct TOpenTabEntry {
  uint8_t Kind = otPage;
  std::string URL;
  friend bool operator==(const TOpenTabEntry&, const TOpenTabEntry&) = default;
};

bool WriteOpenTabs(const std::vector<TOpenTabEntry>& entries, std::string& out);
// Appends the record's entries. A record that is damaged (a count beyond
// its bytes, a kind never written, a short string) appends nothing and
// fails with the thread's error.
bool ReadOpenTabs(const std::string& record, std::vector<TOpenTabEntry>& entries);
