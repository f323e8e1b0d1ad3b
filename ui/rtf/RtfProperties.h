// What the reader stores in a QTextDocument beyond Qt's own formats, so that
// the writer can give it back: groups kept byte for byte (pictures we do not
// show, OLE objects), the original bytes of embedded pictures, paragraph
// styles and frames, and project-link fields.
#pragma once

#include <QString>
#include <QTextFormat>

enum TRtfProperty : int {
  kRtfKeptGroup = QTextFormat::UserProperty + 0x5200,  // QByteArray: "{...}" written back verbatim
  kRtfImageBytes,                                     // QByteArray: the picture's file bytes
  kRtfImageKind,                                      // QString: "png" or "jpeg"
  kRtfImagePixelWidth,                                // int: \picw as read
  kRtfImagePixelHeight,                               // int: \pich as read
  kRtfStyleName,                                      // QString (block): the paragraph's named style
  kRtfFrameStyle,                                     // int (block): kRtfFrame... bits
  kRtfFrameLineWidth,                                 // int (block): the frame's line width, twips
  kRtfFrameDistance,                                  // int (block): the frame's distance from the text, twips
  kRtfFieldType,                                      // int (character): 2 for a project link
  kRtfFieldData,                                      // QString (character): the project link's kind
  kRtfFieldTarget,                                    // QString (character): the project link's target
};

// Frame bits of a paragraph, as the word-processing control numbers them.
enum TRtfFrameBits : int {
  kRtfFrameLeft = 1,
  kRtfFrameRight = 2,
  kRtfFrameTop = 4,
  kRtfFrameBottom = 8,
  kRtfFrameTabLines = 16,  // a vertical line at each tab stop (RTF bar tabs)
  kRtfFrameDouble = 64,
};
inline constexpr int kRtfFrameSides = kRtfFrameLeft | kRtfFrameRight | kRtfFrameTop | kRtfFrameBottom;

// Qt's border properties of a table cell, by side as RTF's cell words
// count them here: left, top, right, bottom.
struct TRtfCellSide {
  QTextFormat::Property Width, Style, Brush;
};
inline constexpr TRtfCellSide kRtfCellSides[4] = {
    {QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellLeftBorderBrush},
    {QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellTopBorderBrush},
    {QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle, QTextFormat::TableCellRightBorderBrush},
    {QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
     QTextFormat::TableCellBottomBorderBrush},
};

// The field type of a project link, as the word-processing control numbers it.
inline constexpr int kRtfProjectLinkField = 2;

// The object type of a kept group's placeholder character.
inline constexpr int kRtfKeptObjectType = QTextFormat::UserObject + 0x52;

// Twips per pixel at 96 dots per inch: document lengths are in pixels.
inline constexpr double kTwipsPerPixel = 15.0;

// What a project link keeps of its kind and target: no blanks, quotes or
// control characters, which would split or end the field instruction.
inline QString RtfLinkWord(const QString& word) {
  QString out = word;
  out.removeIf([](QChar c) { return c.isSpace() || c == u'"' || c.category() == QChar::Other_Control; });
  return out;
}
