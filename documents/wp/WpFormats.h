// What the engine keeps in Qt's text formats beyond Qt's own properties:
// paragraph frames on blocks and fields on characters. Frames and project
// links use the RTF reader's and writer's properties, so they travel
// through files and the clipboard as they are.
#pragma once

#include <QTextFormat>

#include "ui/rtf/RtfProperties.h"

// Paragraph frames (block format).
inline constexpr int kFrameStyleProperty = kRtfFrameStyle;          // bits below
inline constexpr int kFrameLineWidthProperty = kRtfFrameLineWidth;  // twips
inline constexpr int kFrameDistanceProperty = kRtfFrameDistance;    // twips

// Frame style bits: the four sides, lines at the tab stops, double lines.
inline constexpr int kWpFrameLeft = kRtfFrameLeft;
inline constexpr int kWpFrameRight = kRtfFrameRight;
inline constexpr int kWpFrameTop = kRtfFrameTop;
inline constexpr int kWpFrameBottom = kRtfFrameBottom;
inline constexpr int kWpFrameTabLines = kRtfFrameTabLines;
inline constexpr int kWpFrameSingleLines = 32;  // written to turn double lines off
inline constexpr int kWpFrameDoubleLines = kRtfFrameDouble;
inline constexpr int kWpFrameConnected = 128;
inline constexpr int kWpFrameLineBits = kWpFrameLeft | kWpFrameRight | kWpFrameTop | kWpFrameBottom | kWpFrameTabLines;

inline constexpr int kDefaultFrameLineWidth = 20;  // one point

// Fields (character format): a link is an anchor (type 1, its address the
// data); a project link carries kRtfFieldType 2 with its kind and target.
// The id names the field while the document is open.
inline constexpr int kFieldIdProperty = QTextFormat::UserProperty + 0x110;
inline constexpr int kFieldTypeProperty = kRtfFieldType;
inline constexpr int kFieldDataProperty = kRtfFieldData;
inline constexpr int kFieldTargetProperty = kRtfFieldTarget;
