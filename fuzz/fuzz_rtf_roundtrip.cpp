// Read, write, read: the text survives our writer, and the writer is
// idempotent (writing what the reader made of our output gives the same bytes).
#include <QTextDocument>
#include <cstdio>

#include "FuzzRtf.h"
#include "ui/rtf/RtfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QTextDocument first, second;
  ReadRtf(FuzzRtfInput(data, size), first);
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
