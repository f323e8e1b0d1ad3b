// The RTF reader over any bytes: no crash, no hang, bounded memory; with a
// header, a footer and the page set-up wanted, as the document editor reads.
#include <QTextDocument>

#include "FuzzRtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QTextDocument doc, header, footer;
  TRtfExtras extras;
  extras.Header = &header;
  extras.Footer = &footer;
  ReadRtf(FuzzRtfInput(data, size), doc, &extras);
  (void)doc.toPlainText();
  (void)header.toPlainText();
  return 0;
}
