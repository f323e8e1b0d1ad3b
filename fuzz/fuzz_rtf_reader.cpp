// The RTF reader over any bytes: no crash, no hang, bounded memory.
#include <QTextDocument>

#include "FuzzRtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QTextDocument doc;
  ReadRtf(FuzzRtfInput(data, size), doc);
  (void)doc.toPlainText();
  return 0;
}
