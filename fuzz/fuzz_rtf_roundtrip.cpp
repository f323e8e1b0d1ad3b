// Read, write, read: the text survives our writer, and the writer is
// idempotent (writing what the reader made of our output gives the same
// bytes), for the body alone and with header, footer, page and styles.
#include <QTextDocument>
#include <cstdio>

#include "FuzzRtf.h"
#include "ui/rtf/RtfWriter.h"

namespace {

struct TRead {
  QTextDocument Body, Header, Footer;
  TRtfExtras Extras;
  TRead() {
    Extras.Header = &Header;
    Extras.Footer = &Footer;
  }
};

void Check(bool ok, const char* what, const QByteArray& once, const QByteArray& twice) {
  if (ok) return;
  fprintf(stderr, "%s:\n%s\n----\n%s\n", what, once.constData(), twice.constData());
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input = FuzzRtfInput(data, size);
  {
    QTextDocument first, second;
    ReadRtf(input, first);
    const QByteArray once = WriteRtf(first);
    ReadRtf(once, second);
    Check(second.toRawText() == first.toRawText(), "text changed through write and read", once, {});
    const QByteArray twice = WriteRtf(second);
    Check(twice == once, "writer not idempotent", once, twice);
  }
  TRead first, second;
  ReadRtf(input, first.Body, &first.Extras);
  const QByteArray once = WriteRtf(first.Body, &first.Extras);
  ReadRtf(once, second.Body, &second.Extras);
  Check(second.Body.toRawText() == first.Body.toRawText() && second.Header.toRawText() == first.Header.toRawText() &&
            second.Footer.toRawText() == first.Footer.toRawText() && second.Extras.Page == first.Extras.Page,
        "text or page changed through write and read with extras", once, {});
  const QByteArray twice = WriteRtf(second.Body, &second.Extras);
  Check(twice == once, "writer with extras not idempotent", once, twice);
  return 0;
}
