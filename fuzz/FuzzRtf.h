// What both RTF fuzz targets share: a GUI application on the offscreen
// platform (documents need fonts), and input turned into RTF so that the
// parser, not the plain-text path, sees every byte.
#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

#include "ui/rtf/RtfReader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

inline QByteArray FuzzRtfInput(const uint8_t* data, size_t size) {
  QByteArray rtf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (!LooksLikeRtf(rtf)) rtf.prepend("{\\rtf1\\ansi ");
  return rtf;
}
