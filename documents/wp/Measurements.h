// Page measurements as the dialogs show them, and the format number of a
// document file.
//
// The text control measures in twips (1440 per inch, 567 per centimetre);
// the dialogs show centimetres with two decimals in the user's locale.
//
// GUI thread only (an unknown unit shows an error box).
#pragma once

#include <string>
#include <string_view>

// Measurement units of the dialogs.
constexpr int kUnitInches = 1;
constexpr int kUnitCentimetres = 2;
// The program always measures in centimetres.
constexpr int kMeasurementUnit = kUnitCentimetres;

constexpr int kTwipsPerInch = 1440;
constexpr int kTwipsPerCentimetre = 567;
constexpr int kTwipsPerPoint = 20;  // frame lines and distances, paper in points

// The twips in the unit with exactly two decimals, thousands separators and
// the locale's decimal separator: 1440 gives "2.54". An unknown unit shows
// "Internal Error in Twips2DlgString()" and gives an empty text.
std::string Twips2DlgString(double twips, int unit = kMeasurementUnit);

// The text (blanks around it ignored) read as a number in the locale and
// turned into twips, truncated toward zero: "2.5" gives 1417. A text that is
// empty, not a number, or too large for twips gives 0. An unknown unit
// shows "Internal Error in DlgString2Twips()" and gives 0.
int DlgString2Twips(std::string_view text, int unit = kMeasurementUnit);

// The text control's load and save format of a file by its extension, case
// ignored: ".txt" 1, ".txw" 3, ".htm" and ".html" 4, ".rtf" 5, ".doc" 9;
// anything else -1.
int GetDocFileFormat(std::string_view fileName);
