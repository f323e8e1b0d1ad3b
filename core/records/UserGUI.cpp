/*
 * Keeps a user's window configuration, notes changes in Modified and moves the whole to and from a
 * stream. Setters compare before they store, and reading and Assign reuse them, so both must
 * switch Modified off as their last step. Writing ignores the version and emits every item, while
 * reading takes only the items its version has; the two must therefore list the items in the same
 * order.
 */
#include "core/records/UserGUI.h"

#include "core/VersionedRecord.h"
#include "core/records/RecordIO.h"

void TUserGUI::Clear() {
  fFontSize = 1;
  Modified = false;
}

void TUserGUI::SetText(int32_t index, const std::string& text) {
  // An unchanged text returns early, so setting the same layout again does not mark the record as
  // modified.
  if (index < 0 || index > kLastText || fTexts.GetString(index) == text) return;
  fTexts.SetString(index, text);
  Modified = true;
}

void TUserGUI::SetViewFlag(int index, uint8_t value) {
  if (index >= 0 && index < kViewFlags) Set(fViewFlags[index], value);
}

void TUserGUI::SetHistoryConfig(const THistoryConfig& config) { Set(fHistory, config); }

void TUserGUI::SetSecuritySettings(const std::string& text) {
  fSecurity = text;
  Modified = true;
}

void TUserGUI::ReadHideFlag(TStream& s, uint16_t version) {
  if (version >= 20) fHidden = ReadU8(s);
}

// Since every item is written, the result matches the reader's gates only for version 106 or
// later.
void TUserGUI::WriteToStream(TStream& s, uint16_t) const {
  fHistory.WriteToStream(s);
  WriteStr(s, GetText(0));
  WriteU8(s, fHidden);
  for (int32_t i = 1; i <= 8; ++i) WriteStr(s, GetText(i));
  WriteU8(s, fFontSize);
  WriteU8(s, fByteE);
  WriteStr(s, GetText(9));
  WriteU8(s, fByteB);
  WriteF64(s, fValueC);
  WriteF64(s, fValueD);
  WriteStr(s, GetText(10));
  WriteBuffer(s, fViewFlags.data(), fViewFlags.size());
  for (int32_t i = 11; i <= 13; ++i) WriteStr(s, GetText(i));
  WriteStr(s, fSecurity);
}

void TUserGUI::ReadTextItem(TStream& s, int32_t index) { SetText(index, ReadStr(s)); }

void TUserGUI::ReadFromStream(TStream& s, uint16_t v) {
  // Clear resets just the font size and Modified, so an item too new for the stream keeps its
  // earlier value. With version 22, texts 0 to 8 and the hidden byte are read, the font size is 1,
  // and byte E stays as it was.
  Clear();
  if (v < 85) recio::Skip(s, 8);
  fHistory.ReadFromStream(s, v);
  if (v > 18) ReadTextItem(s, 0);
  if (v >= 20) fHidden = ReadU8(s);
  if (v > 20) for (int32_t i = 1; i <= 4; ++i) ReadTextItem(s, i);
  if (v > 21) for (int32_t i = 5; i <= 8; ++i) ReadTextItem(s, i);
  if (v > 22) fFontSize = ReadU8(s);
  if (v > 36) fByteE = ReadU8(s);
  if (v > 37) {
    ReadTextItem(s, 9);
    fByteB = ReadU8(s);
    fValueC = ReadF64(s);
    fValueD = ReadF64(s);
  }
  if (v > 83) ReadTextItem(s, 10);
  if (v > 94) ReadBuffer(s, fViewFlags.data(), fViewFlags.size());
  if (v > 96) for (int32_t i = 11; i <= 12; ++i) ReadTextItem(s, i);
  if (v > 97) ReadTextItem(s, 13);
  // Unlike the other items, the security text is emptied when the version lacks it.
  fSecurity = v >= 106 ? ReadStr(s) : std::string();
  Modified = false;
}

void TUserGUI::Assign(const TUserGUI& other) {
  for (int32_t i = 0; i <= kLastText; ++i) SetText(i, other.GetText(i));
  SetHistoryConfig(other.fHistory);
  SetHidden(other.fHidden);
  SetFontSize(other.fFontSize);
  SetByteB(other.fByteB);
  SetByteE(other.fByteE);
  SetValueC(other.fValueC);
  SetValueD(other.fValueD);
  fViewFlags = other.fViewFlags;
  fSecurity = other.fSecurity;
  Modified = false;
}

bool TUserGUI::SameContent(const TUserGUI& o) const {
  for (int32_t i = 0; i <= kLastText; ++i)
    if (GetText(i) != o.GetText(i)) return false;
  return fHistory == o.fHistory && fHidden == o.fHidden && fByteB == o.fByteB &&
         fFontSize == o.fFontSize && fByteE == o.fByteE && fValueC == o.fValueC && fValueD == o.fValueD &&
         fViewFlags == o.fViewFlags && fSecurity == o.fSecurity;
}
