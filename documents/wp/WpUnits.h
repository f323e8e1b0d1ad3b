// Lengths of the word-processing engine. Its documents are laid out in
// pixels at 96 dpi, the unit Qt's text layout works in; everything the
// engine shows to callers is in twips (1/1440 inch).
#pragma once

#include <QtGlobal>
#include <cstdint>

#include "ui/rtf/RtfExtras.h"      // kMinPageTwips, kMaxPageTwips: the page values files carry
#include "ui/rtf/RtfProperties.h"  // kTwipsPerPixel: the RTF reader lays out in the same pixels

inline constexpr int kLayoutDpi = 96;

// A4 with one-inch margins, what a new document starts with.
inline constexpr int kDefaultPageWidth = 11906;
inline constexpr int kDefaultPageHeight = 16837;
inline constexpr int kDefaultPageMargin = 1440;

// Page values outside kMinPageTwips..kMaxPageTwips are ignored; margins
// always leave this much room for text.
inline constexpr int kMinTextTwips = 567;

// Where the header and the footer sit: this far from the paper's edge.
inline constexpr int kHeaderFooterDistance = 720;

inline qreal TwipsToPixels(int twips) { return twips / qreal(kTwipsPerPixel); }
inline int PixelsToTwips(qreal pixels) { return qRound(pixels * kTwipsPerPixel); }

// a * b / c in 64 bits, rounded half away from zero; 0 when c is 0.
inline int64_t MulDivRounded(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  int64_t product = a * b;
  bool negative = (product < 0) != (c < 0);
  int64_t magnitude = (product < 0 ? -product : product);
  int64_t divisor = c < 0 ? -c : c;
  int64_t q = (magnitude + divisor / 2) / divisor;
  return negative ? -q : q;
}
