/*
 * Holds the character sets of the menu and turns a command id back into its entry by position
 * alone, so the order of the table is part of the command numbering.
 */
#include "browser/viewer/EncodingMenu.h"

#include "browser/viewer/ViewerCommands.h"

const std::vector<TEncodingEntry>& EncodingTable() {
  // Built on the first call and kept until the program ends, so pointers into it stay valid.
  // Inserting an entry shifts the ids of those after it, and entries of one family must stay
  // adjacent for the menu's grouping.
  static const std::vector<TEncodingEntry> table = {
      {"Unicode", "Unicode (UTF-8)", "UTF-8"},
      {"Western", "Western European (ISO)", "ISO-8859-1"},
      {"Western", "Western European (Windows)", "windows-1252"},
      {"Western", "Latin 9 (ISO)", "ISO-8859-15"},
      {"Central European", "Central European (ISO)", "ISO-8859-2"},
      {"Central European", "Central European (Windows)", "windows-1250"},
      {"Cyrillic", "Cyrillic (ISO)", "ISO-8859-5"},
      {"Cyrillic", "Cyrillic (Windows)", "windows-1251"},
      {"Cyrillic", "Cyrillic (KOI8-R)", "KOI8-R"},
      {"Greek", "Greek (ISO)", "ISO-8859-7"},
      {"Greek", "Greek (Windows)", "windows-1253"},
      {"Turkish", "Turkish (ISO)", "ISO-8859-9"},
      {"Turkish", "Turkish (Windows)", "windows-1254"},
      {"Hebrew", "Hebrew (ISO-Visual)", "ISO-8859-8"},
      {"Hebrew", "Hebrew (Windows)", "windows-1255"},
      {"Arabic", "Arabic (ISO)", "ISO-8859-6"},
      {"Arabic", "Arabic (Windows)", "windows-1256"},
      {"Baltic", "Baltic (ISO)", "ISO-8859-13"},
      {"Baltic", "Baltic (Windows)", "windows-1257"},
      {"Japanese", "Japanese (Shift-JIS)", "Shift_JIS"},
      {"Japanese", "Japanese (EUC)", "EUC-JP"},
      {"Chinese Simplified", "Chinese Simplified (GBK)", "GBK"},
      {"Chinese Traditional", "Chinese Traditional (Big5)", "Big5"},
      {"Korean", "Korean (EUC)", "EUC-KR"},
  };
  return table;
}

const TEncodingEntry* EncodingOfCommand(int id) {
  // kMenuFirstCodePage + 7 gives position 7, windows-1251; one below the first id gives -1 and,
  // like position 24, nullptr.
  const int position = id - kMenuFirstCodePage;
  const auto& table = EncodingTable();
  return position >= 0 && position < static_cast<int>(table.size()) ? &table[size_t(position)] : nullptr;
}

