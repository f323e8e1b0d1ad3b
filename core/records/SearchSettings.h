// A user's web-search engine table (record type 67): tabs of two engine
// lists each. The client keeps it, the search bar shows it, the options
// dialog edits it and the server stores its string form as the user sent it.
//
// Stream form (v = record version): u32 tab count, then per tab Caption,
// List1Caption, List2Caption (strings), List1Names, List2Names,
// List1Commands, List2Commands, List1Tips, List2Tips (string lists),
// List1Default, List2Default (int32); then PromptForTab u8 when v > 112.
// A stream with nothing left leaves the table as it is; a count of 0 reads
// as the built-in table.
//
// A command (URL template) holds "<SEARCHTEXT>" or "<PARAM1>", "<PARAM2>"...
// (any letter case); one that begins with "POST:" is posted: the address is
// the part before the first "?", the form body the part after it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Streams.h"
#include "core/records/RecordTags.h"

// One side of a tab: index-aligned names, commands and tips.
struct TSearchEngineList {
  std::string& Caption;
  std::vector<std::string>& Names;
  std::vector<std::string>& Commands;
  std::vector<std::string>& Tips;
  int32_t& Default;
  int& Selected;

  int Count() const { return static_cast<int>(Names.size()); }
  // Empty for an index outside the list.
  std::string Command(int index) const;
  std::string Tip(int index) const;
};

class TSearchSettingsItem {
 public:
  std::string Caption, List1Caption, List2Caption;
  std::vector<std::string> List1Names, List2Names, List1Commands, List2Commands, List1Tips, List2Tips;
  int32_t List1Default = -1, List2Default = -1;  // -1: none
  // Not stored: the engine chosen now (the stored default after reading,
  // never below 0) and the list in use (0 = list 1, 1 = list 2).
  int List1Selected = 0, List2Selected = 0;
  int ActiveList = 0;

  // side 0 = list 1, 1 = list 2.
  TSearchEngineList List(int side);

  void ReadFromStream(TStream& s, uint16_t version);
  void WriteToStream(TStream& s, uint16_t version) const;
  void Assign(const TSearchSettingsItem& other) { *this = other; }

  void AddEngine1(const std::string& name, const std::string& command, const std::string& tip, bool makeDefault) {
    AddEngine(0, name, command, tip, makeDefault);
  }
  void AddEngine2(const std::string& name, const std::string& command, const std::string& tip, bool makeDefault) {
    AddEngine(1, name, command, tip, makeDefault);
  }
  void AddEmptyEngine1() { AddEngine(0, {}, {}, {}, false); }
  void AddEmptyEngine2() { AddEngine(1, {}, {}, {}, false); }
  void DeleteEngine1(int index) { DeleteEngine(0, index); }
  void DeleteEngine2(int index) { DeleteEngine(1, index); }
  void AddEngine(int side, const std::string& name, const std::string& command, const std::string& tip,
                 bool makeDefault);
  void DeleteEngine(int side, int index);

  bool operator==(const TSearchSettingsItem&) const = default;
};

class TSearchSettings {
 public:
  static constexpr uint16_t Tag = rtSearchSettings;

  TSearchSettings() = default;
  TSearchSettings(const TSearchSettings& other) { Assign(other); }
  TSearchSettings& operator=(const TSearchSettings& other) {
    Assign(other);
    return *this;
  }

  bool PromptForTab = false;

  int Count() const { return static_cast<int>(fTabs.size()); }
  // Null outside the table.
  TSearchSettingsItem* GetItem(int index);
  const TSearchSettingsItem* GetItem(int index) const;
  void Clear() { fTabs.clear(); }
  void LoadDefaults();
  // A new empty tab named "Tab%d", counting up from the tab count plus two
  // to the first name no tab has.
  TSearchSettingsItem& AddTab();
  void DeleteTab(int index);
  void Assign(const TSearchSettings& other);

  void ReadFromStream(TStream& s, uint16_t version);
  void WriteToStream(TStream& s, uint16_t version) const;
  bool SaveToStr(std::string& out) const;  // the versioned record (v120) in a string
  // The whole record or nothing: a record that cannot be read leaves the
  // table as it was.
  bool LoadFromStr(const std::string& bytes);

  // The first tab with a template that starts like the address up to and
  // including its first "?"; null when the address has no "?" or no tab
  // has such a template.
  const TSearchSettingsItem* FindTabForUrl(std::string_view url) const;

  bool operator==(const TSearchSettings& other) const;

 private:
  std::vector<std::unique_ptr<TSearchSettingsItem>> fTabs;
};

// A filled template: where to go and, for a posted template, the form body.
struct TSearchRequest {
  std::string Address;
  std::string FormBody;
};

// Fills a command with the (already URL-encoded) search text: the first
// "<SEARCHTEXT>" takes the whole text; otherwise "<PARAM1>", "<PARAM2>", ...
// take the comma-separated fields, trimmed (empty past the last field).
// False when the command has no placeholder: no search.
bool FillSearchTemplate(std::string_view command, std::string_view encodedText, TSearchRequest& request);

// True when the command holds a placeholder the search bar fills.
bool HasSearchPlaceholder(std::string_view command);
