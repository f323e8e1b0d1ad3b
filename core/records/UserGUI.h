// A user's window configuration (record type 66): column layouts, view
// states, the history window's settings, the browser's text size and
// security settings. It travels with the user: the client sends it to the
// server when it changed and applies the copy it receives at logon.
//
// Texts 0..13 are column layouts of list views (0 project bookmarks,
// 1 project resources, 2 navigation history, 3 research list, 4 temporary
// bookmarks, 5 and 6 the to-do window, 7 projects, 8 open projects, 10 what's
// new, 13 project snippets; 9, 11 and 12 are carried). Bytes B and E and
// values C and D are carried, not interpreted.
//
// Stream form (v = record version), with the versions a reader expects each
// item from: 8 bytes skipped (v < 85 only, never written); the history
// settings (HistoryConfig.h); text 0 (v > 18); hidden u8 (v >= 20); texts
// 1..4 (v > 20); texts 5..8 (v > 21); font size u8 (v > 22); byte E (v > 36);
// text 9, byte B u8, value C f64, value D f64 (v > 37); text 10 (v > 83); view
// flags 10 x u8 (v > 94); texts 11, 12 (v > 96); text 13 (v > 97); the security
// settings (a record of type 70 in a string; v >= 106, else empty).
//
// Every setter sets Modified when it changes something (the security text:
// always); reading and Assign end with Modified off.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/Streams.h"
#include "core/records/HistoryConfig.h"
#include "core/records/RecordTags.h"
#include "core/records/SparseStringArray.h"

class TUserGUI {
 public:
  static constexpr uint16_t Tag = rtUserGUI;
  static constexpr int32_t kLastText = 13;
  static constexpr int kViewFlags = 10;

  TUserGUI() { Clear(); }

  // Font size 1 and Modified off; nothing else is reset.
  void Clear();
  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TUserGUI& other);

  void SetText(int32_t index, const std::string& text);  // 0..13; others ignored
  std::string GetText(int32_t index) const { return fTexts.GetString(index); }
  void SetViewFlag(int index, uint8_t value);  // 0..9
  uint8_t GetViewFlag(int index) const { return index >= 0 && index < kViewFlags ? fViewFlags[index] : 0; }
  void SetHistoryConfig(const THistoryConfig& config);
  const THistoryConfig& HistoryConfig() const { return fHistory; }
  void SetHidden(uint8_t value) { Set(fHidden, value); }
  void SetFontSize(uint8_t value) { Set(fFontSize, value); }
  void SetByteB(uint8_t value) { Set(fByteB, value); }
  void SetByteE(uint8_t value) { Set(fByteE, value); }
  void SetValueC(double value) { Set(fValueC, value); }
  void SetValueD(double value) { Set(fValueD, value); }
  void SetSecuritySettings(const std::string& text);
  uint8_t Hidden() const { return fHidden; }
  uint8_t FontSize() const { return fFontSize; }
  uint8_t ByteB() const { return fByteB; }
  uint8_t ByteE() const { return fByteE; }
  double ValueC() const { return fValueC; }
  double ValueD() const { return fValueD; }
  const std::string& SecuritySettings() const { return fSecurity; }

  // The hidden byte alone (read only from version 20 on).
  void WriteHideFlag(TStream& s) const { WriteU8(s, fHidden); }
  void ReadHideFlag(TStream& s, uint16_t version);

  bool Modified = false;

  // Equal in content (Modified is not compared).
  bool SameContent(const TUserGUI& other) const;

 private:
  template <class T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = value;
    Modified = true;
  }
  void ReadTextItem(TStream& s, int32_t index);

  TSparseStringArray fTexts{0, kLastText};
  THistoryConfig fHistory;
  uint8_t fHidden = 0, fByteB = 0, fFontSize = 1, fByteE = 0;
  double fValueC = 0, fValueD = 0;
  std::array<uint8_t, kViewFlags> fViewFlags{};
  std::string fSecurity;
};
