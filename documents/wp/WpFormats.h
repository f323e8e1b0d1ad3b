// What the engine keeps in Qt's text formats beyond Qt's own properties:
// paragraph frames on blocks, field identity on characters.
#pragma once

#include <QTextFormat>

// Paragraph frames (block format).
inline constexpr int kFrameStyleProperty = QTextFormat::UserProperty + 0x100;      // bits below
inline constexpr int kFrameLineWidthProperty = QTextFormat::UserProperty + 0x101;  // twips
inline constexpr int kFrameDistanceProperty = QTextFormat::UserProperty + 0x102;   // twips

// Frame style bits: the four sides, lines at the tab stops, double lines.
inline constexpr int kFrameLeft = 1;
inline constexpr int kFrameRight = 2;
inline constexpr int kFrameTop = 4;
inline constexpr int kFrameBottom = 8;
inline constexpr int kFrameTabLines = 16;
inline constexpr int kFrameSingleLines = 32;  // written to turn double lines off
inline constexpr int kFrameDoubleLines = 64;
inline constexpr int kFrameConnected = 128;
inline constexpr int kFrameLineBits = kFrameLeft | kFrameRight | kFrameTop | kFrameBottom | kFrameTabLines;

inline constexpr int kDefaultFrameLineWidth = 20;  // one point

// Fields (character format): a field is the run of characters carrying one id.
inline constexpr int kFieldIdProperty = QTextFormat::UserProperty + 0x110;
inline constexpr int kFieldTypeProperty = QTextFormat::UserProperty + 0x111;    // 1 link, 2 project link
inline constexpr int kFieldDataProperty = QTextFormat::UserProperty + 0x112;    // URL or link kind
inline constexpr int kFieldTargetProperty = QTextFormat::UserProperty + 0x113;  // project id
