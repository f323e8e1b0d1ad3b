// The Encoding submenu's fixed list of character sets: after "Auto Detect",
// "Right To Left" and "Left to Right", one radio item per set, grouped by
// family with a separator before each family. An item's command id is
// 3609 + its position in the list.
#pragma once

#include <string>
#include <vector>

struct TEncodingEntry {
  const char* Family;
  const char* Caption;  // as the menu shows it
  const char* Name;     // the engine's name of the set
};

const std::vector<TEncodingEntry>& EncodingTable();
// The set of a menu command id; nullptr for ids outside the list.
const TEncodingEntry* EncodingOfCommand(int id);
