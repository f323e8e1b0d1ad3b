// The RTF reader over any bytes: no crash, no hang, bounded memory. Input
// that does not start as RTF gets the RTF start, so the parser sees it all.
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>

#include "ui/rtf/RtfReader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray rtf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (!LooksLikeRtf(rtf)) rtf.prepend("{\\rtf1\\ansi ");
  QTextDocument doc;
  ReadRtf(rtf, doc);
  (void)doc.toPlainText();
  return 0;
}
