// A user's search settings (record type 51; the user record keeps its
// string form).
//
// Stream form (v = record version): SearchText, Switch1 .. Switch7 (u8 each),
// OptionSwitch u8 (v >= 1), ProjectScope u8, UserIds (u32 n, n int32),
// LocalDrives u8, NetworkDrives u8, Switch8 u8 (v >= 50), BookmarkDescriptions,
// SearchSnippets, ResourceDescriptions u8 (v >= 67), MatchMode u8 (v >= 103).
// A field the version does not carry keeps its value (the constructor's
// defaults below for a new object). The switches are stored for the search
// window, which gives them their meaning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "core/records/RecordTags.h"

// Project scopes and match modes.
enum : uint8_t { psAllProjects = 0, psMyProjects = 1, psSelectedUsers = 2, psOpenProject = 3 };
enum : uint8_t { mmAnyWord = 0, mmAllWords = 1, mmExactPhrase = 2 };

// The text a search-word field shows while it is empty.
constexpr const char* kSearchWordsPrompt = "< type search word(s) >";

class TSearchBlob {
 public:
  static constexpr uint16_t Tag = rtSearchBlob;

  std::string SearchText;
  uint8_t Switch1 = 1, Switch2 = 1, Switch3 = 1, Switch4 = 1, Switch5 = 1, Switch6 = 1, Switch7 = 0;
  uint8_t OptionSwitch = 0;
  uint8_t ProjectScope = psAllProjects;
  std::vector<int32_t> UserIds;
  uint8_t LocalDrives = 1;
  uint8_t NetworkDrives = 0;
  uint8_t Switch8 = 1;
  uint8_t BookmarkDescriptions = 1;
  uint8_t SearchSnippets = 1;
  uint8_t ResourceDescriptions = 1;
  uint8_t MatchMode = mmAllWords;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TSearchBlob& other) { *this = other; }
  bool SaveToStr(std::string& out) const;  // the versioned record in a string
  bool LoadFromStr(const std::string& bytes);

  int IndexOfUser(int32_t user) const;
  void ClearUsers() { UserIds.clear(); }
  // The upper-cased words (split at spaces only), or the whole upper-cased
  // text as one entry for an exact phrase.
  std::vector<std::string> GetSearchWords() const;
  // Empty when the settings can be used, else the first failing check's message.
  std::string Validate() const;
  std::string MatchModeText() const;

  bool operator==(const TSearchBlob&) const = default;
};
