/*
 * Keeps a user's table of web-search engines, arranged in tabs of two lists each, and turns an
 * engine's command into a request. Edits go through List, which hands out references into the tab,
 * so names, commands and tips change together and stay aligned by index. Loading reads into a copy
 * and replaces the table only on success. FillSearchTemplate needs no table: it works on a single
 * command and text that the caller has already encoded.
 */
#include "core/records/SearchSettings.h"

#include <algorithm>

#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"

namespace {

// The smallest tab on the stream: three empty strings, six empty lists and
// two defaults. A count that could not fit in the bytes left is refused
// before anything is made for it.
constexpr int64_t kSmallestTabBytes = 3 * 2 + 6 * 4 + 2 * 4;

std::string At(const std::vector<std::string>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : std::string();
}

// Position of the first occurrence of `what` in any letter case.
size_t FindNoCase(std::string_view text, std::string_view what) {
  // Callers use the position in the original text, so UpperCase has to keep the byte length.
  return UpperCase(text).find(UpperCase(what));
}

// The comma-separated field `n` (from 1) of the text, trimmed; empty past the last.
std::string Field(std::string_view text, int n) {
  // For "a, b" and n = 2 the comma is at 1, start becomes 2 and the trimmed result is "b"; n = 3
  // finds no further comma and gives an empty string.
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
  const size_t end = text.find(',', start);
  return Trim(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// Names, commands and tips are read as three lists; a record whose lists
// differ in length gets the short ones padded, so that every engine has all
// three and an index into one is good in the others.
void AlignLists(TSearchEngineList list) {
  // The list is passed by value but refers to the tab's own vectors, so resizing here changes the
  // tab.
  const size_t n = std::max({list.Names.size(), list.Commands.size(), list.Tips.size()});
  list.Names.resize(n);
  list.Commands.resize(n);
  list.Tips.resize(n);
}

}  // namespace

std::string TSearchEngineList::Command(int index) const { return At(Commands, index); }
std::string TSearchEngineList::Tip(int index) const { return At(Tips, index); }

TSearchEngineList TSearchSettingsItem::List(int side) {
  if (side == 1) return {List2Caption, List2Names, List2Commands, List2Tips, List2Default, List2Selected};
  return {List1Caption, List1Names, List1Commands, List1Tips, List1Default, List1Selected};
}

void TSearchSettingsItem::ReadFromStream(TStream& s, uint16_t) {
  for (std::string* text : {&Caption, &List1Caption, &List2Caption}) ReadStr(s, *text);
  for (auto* list : {&List1Names, &List2Names, &List1Commands, &List2Commands, &List1Tips, &List2Tips})
    ReadStrings(s, *list);
  List1Default = ReadI32(s);
  List2Default = ReadI32(s);
  // The selection is not stored: it starts at the default, and a negative default selects row 0.
  List1Selected = std::max(List1Default, 0);
  List2Selected = std::max(List2Default, 0);
  ActiveList = 0;
  AlignLists(List(0));
  AlignLists(List(1));
}

// Lists are written in pairs by kind, both name lists first; the order must match ReadFromStream.
void TSearchSettingsItem::WriteToStream(TStream& s, uint16_t) const {
  for (const std::string* text : {&Caption, &List1Caption, &List2Caption}) WriteStr(s, *text);
  for (const auto* list : {&List1Names, &List2Names, &List1Commands, &List2Commands, &List1Tips, &List2Tips})
    WriteStrings(s, *list);
  WriteI32(s, List1Default);
  WriteI32(s, List2Default);
}

void TSearchSettingsItem::AddEngine(int side, const std::string& name, const std::string& command,
                                    const std::string& tip, bool makeDefault) {
  TSearchEngineList list = List(side);
  list.Names.push_back(name);
  list.Commands.push_back(command);
  list.Tips.push_back(tip);
  if (makeDefault) list.Default = list.Selected = list.Count() - 1;
}

void TSearchSettingsItem::DeleteEngine(int side, int index) {
  TSearchEngineList list = List(side);
  if (index < 0 || index >= list.Count()) return;
  for (auto* column : {&list.Names, &list.Commands, &list.Tips}) column->erase(column->begin() + index);
}

TSearchSettingsItem* TSearchSettings::GetItem(int index) {
  return index >= 0 && index < Count() ? fTabs[static_cast<size_t>(index)].get() : nullptr;
}

const TSearchSettingsItem* TSearchSettings::GetItem(int index) const {
  return index >= 0 && index < Count() ? fTabs[static_cast<size_t>(index)].get() : nullptr;
}

TSearchSettingsItem& TSearchSettings::AddTab() {
  auto tab = std::make_unique<TSearchSettingsItem>();
  // Starts two above the current count and moves up past captions in use: with two tabs it tries
  // "Tab4", then "Tab5".
  for (int n = Count() + 2;; ++n) {
    const std::string caption = "Tab" + std::to_string(n);
    if (std::none_of(fTabs.begin(), fTabs.end(), [&](const auto& t) { return t->Caption == caption; })) {
      tab->Caption = caption;
      break;
    }
  }
  fTabs.push_back(std::move(tab));
  return *fTabs.back();
}

void TSearchSettings::DeleteTab(int index) {
  if (index >= 0 && index < Count()) fTabs.erase(fTabs.begin() + index);
}

void TSearchSettings::Assign(const TSearchSettings& other) {
  // Without this check, clearing the tabs would destroy the source before it is copied.
  if (&other == this) return;
  fTabs.clear();
  for (const auto& tab : other.fTabs) fTabs.push_back(std::make_unique<TSearchSettingsItem>(*tab));
  PromptForTab = other.PromptForTab;
}

void TSearchSettings::ReadFromStream(TStream& s, uint16_t version) {
  if (s.Remaining() == 0) return;
  Clear();
  const uint32_t count = ReadU32(s);
  // A tab takes at least 6 + 24 + 8 = 38 bytes, so with 100 bytes left a count of 3 is refused.
  if (count > static_cast<uint64_t>(s.Remaining() / kSmallestTabBytes)) throw EStreamError("tab count beyond the record");
  // A table saved with no tabs therefore comes back as the built-in one.
  if (count == 0) {
    LoadDefaults();
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      auto tab = std::make_unique<TSearchSettingsItem>();
      tab->ReadFromStream(s, version);
      fTabs.push_back(std::move(tab));
    }
  }
  if (version > 112) PromptForTab = ReadU8(s) != 0;
}

void TSearchSettings::WriteToStream(TStream& s, uint16_t version) const {
  WriteU32(s, static_cast<uint32_t>(fTabs.size()));
  for (const auto& tab : fTabs) tab->WriteToStream(s, version);
  if (version > 112) WriteU8(s, PromptForTab ? 1 : 0);
}

bool TSearchSettings::SaveToStr(std::string& out) const {
  return SaveBlockToStr(kRecordVersion, Tag, [this](TStream& s, uint16_t v) { WriteToStream(s, v); }, out);
}

bool TSearchSettings::LoadFromStr(const std::string& bytes) {
  // Starts from a copy because an empty payload changes nothing and must leave the current table.
  // A failure partway spoils only the copy. On success the old tabs are freed, so pointers from
  // GetItem end here.
  TSearchSettings read(*this);
  if (!LoadBlockFromStr(bytes, Tag, [&read](TStream& s, uint16_t v) { read.ReadFromStream(s, v); })) return false;
  fTabs = std::move(read.fTabs);
  PromptForTab = read.PromptForTab;
  return true;
}

const TSearchSettingsItem* TSearchSettings::FindTabForUrl(std::string_view url) const {
  const size_t question = url.find('?');
  if (question == std::string_view::npos) return nullptr;
  // Compares up to and including the question mark, with letter case: "host/find?q=cat" is cut to
  // "host/find?" and matches a command starting that way. The first tab in order wins.
  const std::string_view cut = url.substr(0, question + 1);
  for (const auto& tab : fTabs)
    for (const auto* commands : {&tab->List1Commands, &tab->List2Commands})
      for (const std::string& command : *commands)
        if (std::string_view(command).substr(0, cut.size()) == cut) return tab.get();
  return nullptr;
}

bool TSearchSettings::operator==(const TSearchSettings& other) const {
  return PromptForTab == other.PromptForTab &&
         std::equal(fTabs.begin(), fTabs.end(), other.fTabs.begin(), other.fTabs.end(),
                    [](const auto& a, const auto& b) { return *a == *b; });
}

// Tests the same two placeholders as FillSearchTemplate, so it is true exactly when that call
// would succeed.
bool HasSearchPlaceholder(std::string_view command) {
  return FindNoCase(command, "<SEARCHTEXT>") != std::string::npos ||
         FindNoCase(command, "<PARAM1>") != std::string::npos;
}

bool FillSearchTemplate(std::string_view command, std::string_view encodedText, TSearchRequest& request) {
  std::string filled(command);
  const size_t whole = FindNoCase(filled, "<SEARCHTEXT>");
  if (whole != std::string::npos) {
    // 12 is the length of "<SEARCHTEXT>"; only its first occurrence is replaced.
    filled.replace(whole, 12, encodedText);
  } else if (FindNoCase(filled, "<PARAM1>") != std::string::npos) {
    // Stops at the first number not found, so numbering must have no gaps. "a=<PARAM1>&b=<PARAM2>"
    // with "x, y" gives "a=x&b=y".
    for (int n = 1;; ++n) {
      const std::string placeholder = "<PARAM" + std::to_string(n) + ">";
      const size_t at = FindNoCase(filled, placeholder);
      if (at == std::string::npos) break;
      filled.replace(at, placeholder.size(), Field(encodedText, n));
    }
  } else {
    return false;
  }
  // Cleared only once a placeholder was filled: on false the caller's request is unchanged, and on
  // true no old form body remains.
  request = {};
  if (filled.size() >= 5 && SameText(std::string_view(filled).substr(0, 5), "POST:")) {
    // "POST:host/find?s=cat" has its question mark at 14, so the address is the 9 characters
    // "host/find" and the body "s=cat".
    const size_t question = filled.find('?');
    request.Address = filled.substr(5, question == std::string::npos ? std::string::npos : question - 5);
    if (question != std::string::npos) request.FormBody = filled.substr(question + 1);
  } else {
    request.Address = std::move(filled);
  }
  return true;
}
