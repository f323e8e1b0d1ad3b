/*
 * Moves one set of search settings to and from its record form, and turns it into search words, a
 * validity check and a description. SaveToStr and LoadFromStr wrap the stream methods in an
 * envelope, and its version tells the reader which fields to expect. The writer ignores the
 * version and writes every field, so both methods must keep the same field order.
 */
#include "core/records/SearchBlob.h"

#include <algorithm>

#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/IdListIO.h"

void TSearchBlob::WriteToStream(TStream& s, uint16_t) const {
  WriteStr(s, SearchText);
  for (uint8_t v : {Switch1, Switch2, Switch3, Switch4, Switch5, Switch6, Switch7, OptionSwitch, ProjectScope})
    WriteU8(s, v);
  recio::PutIds<uint32_t>(s, UserIds);
  for (uint8_t v : {LocalDrives, NetworkDrives, Switch8, BookmarkDescriptions, SearchSnippets, ResourceDescriptions,
                    MatchMode})
    WriteU8(s, v);
}

void TSearchBlob::ReadFromStream(TStream& s, uint16_t version) {
  ReadStr(s, SearchText);
  for (uint8_t* v : {&Switch1, &Switch2, &Switch3, &Switch4, &Switch5, &Switch6, &Switch7}) *v = ReadU8(s);
  // A version 0 record goes straight from Switch7 to ProjectScope; reading a byte here for it
  // would shift all later fields by one.
  if (version >= 1) OptionSwitch = ReadU8(s);
  ProjectScope = ReadU8(s);
  recio::GetIds<uint32_t>(s, UserIds);
  LocalDrives = ReadU8(s);
  NetworkDrives = ReadU8(s);
  if (version >= 50) Switch8 = ReadU8(s);
  if (version >= 67) {
    BookmarkDescriptions = ReadU8(s);
    SearchSnippets = ReadU8(s);
    ResourceDescriptions = ReadU8(s);
  }
  if (version >= 103) MatchMode = ReadU8(s);
}

bool TSearchBlob::SaveToStr(std::string& out) const {
  return SaveBlockToStr(kRecordVersion, Tag, [this](TStream& s, uint16_t v) { WriteToStream(s, v); }, out);
}

bool TSearchBlob::LoadFromStr(const std::string& bytes) {
  return LoadBlockFromStr(bytes, Tag, [this](TStream& s, uint16_t v) { ReadFromStream(s, v); });
}

int TSearchBlob::IndexOfUser(int32_t user) const {
  auto it = std::find(UserIds.begin(), UserIds.end(), user);
  return it == UserIds.end() ? -1 : static_cast<int>(it - UserIds.begin());
}

std::vector<std::string> TSearchBlob::GetSearchWords() const {
  if (MatchMode == mmExactPhrase) return {UpperCase(SearchText)};
  std::vector<std::string> words;
  // Empty runs between spaces are dropped: for "a  b" the ends found are 1, 2 and 4, which gives A
  // and B.
  size_t i = 0;
  while (i < SearchText.size()) {
    size_t end = SearchText.find(' ', i);
    if (end == std::string::npos) end = SearchText.size();
    if (end > i) words.push_back(UpperCase(SearchText.substr(i, end - i)));
    i = end + 1;
  }
  return words;
}

std::string TSearchBlob::Validate() const {
  std::string words = Trim(SearchText);
  if (words.empty() || words == kSearchWordsPrompt) return "Specify one or more search words";
  // Switch1, Switch2, Switch6 and Switch7 do not count here: settings with only those set are
  // refused.
  if (!(OptionSwitch || Switch3 || Switch4 || Switch5 || Switch8 || LocalDrives || NetworkDrives))
    return "Select bookmark fields or drives to search";
  if (ProjectScope == psSelectedUsers && UserIds.empty()) return "Select users to search";
  // The reader takes any byte as the mode, so a value above 2 is refused only here.
  if (MatchMode > mmExactPhrase) return "Select a search match criteria";
  return {};
}

std::string TSearchBlob::MatchModeText() const {
  switch (MatchMode) {
    case mmAnyWord: return "match Any Word";
    case mmAllWords: return "match All Words";
    case mmExactPhrase: return "match Exact Phrase";
    default: return {};
  }
}
