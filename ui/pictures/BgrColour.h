// Colours as the program's records, settings and pictures hold them: one
// 32-bit value of blue, green and red (0x00BBGGRR, red in the lowest byte).
// They become Qt colours here, once, where they are drawn.
#pragma once

#include <QColor>
#include <cstdint>

inline QColor QColorFromBgr(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
