// Read, write, read: the text survives our writer, and the writer is
// idempotent (writing what the reader made of our output gives the same bytes).
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdio>

#include "ui/rtf/RtfReader.h"
#include "ui/rtf/RtfWriter.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray rtf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (!LooksLikeRtf(rtf)) rtf.prepend("{\\rtf1\\ansi ");
  QTextDocument first, second, third;
  ReadRtf(rtf, first);
  const QByteArray once = WriteRtf(first);
  ReadRtf(once, second);
  if (second.toRawText() != first.toRawText()) {
    fprintf(stderr, "text changed through write and read\n");
    __builtin_trap();
  }
  const QByteArray twice = WriteRtf(second);
  if (twice != once) {
    fprintf(stderr, "writer not idempotent:\n%s\n----\n%s\n", once.constData(), twice.constData());
    __builtin_trap();
  }
  return 0;
}
