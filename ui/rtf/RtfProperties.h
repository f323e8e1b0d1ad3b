// What the reader stores in a QTextDocument beyond Qt's own formats, so that
// the writer can give it back: groups kept byte for byte (pictures we do not
// show, OLE objects) and the original bytes of embedded pictures.
#pragma once

#include <QTextFormat>

enum TRtfProperty : int {
  kRtfKeptGroup = QTextFormat::UserProperty + 0x5200,  // QByteArray: "{...}" written back verbatim
  kRtfImageBytes,                                     // QByteArray: the picture's file bytes
  kRtfImageKind,                                      // QString: "png" or "jpeg"
  kRtfImagePixelWidth,                                // int: \picw as read
  kRtfImagePixelHeight,                               // int: \pich as read
};

// The object type of a kept group's placeholder character.
inline constexpr int kRtfKeptObjectType = QTextFormat::UserObject + 0x52;

// Twips per pixel at 96 dots per inch: document lengths are in pixels.
inline constexpr double kTwipsPerPixel = 15.0;
