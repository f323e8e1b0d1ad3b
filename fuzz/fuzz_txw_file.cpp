// Any bytes as the program's document file: the header read and judged,
// the text loaded into the text control by the layout found, and a file
// that loaded saved and read back with its page. No crash, no hang.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "documents/TxwFile.h"
#include "documents/wp/TXTextControl.h"

// The font library keeps its configuration, read once when the first text
// is laid out, until the process ends: not a leak of any input.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(*argc, *argv);  // never freed, as in the other control targets
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir folder;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString path = folder.filePath(QStringLiteral("input.txw"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(bytes);
  }
  const TTxwLayout layout = SniffTxwFile(path);
  if (layout.Readable != SniffTxw(bytes.left(64)).Readable) std::abort();
  if (layout.Readable && layout.Offset > bytes.size()) std::abort();

  TTXTextControl control;
  QString error;
  if (!LoadTxwInto(control, path, layout, error)) return 0;
  TPageValues page = layout.Page;
  const QString saved = folder.filePath(QStringLiteral("saved.txw"));
  if (!SaveTxwFrom(control, saved, page, error)) std::abort();
  const TTxwLayout again = SniffTxwFile(saved);
  // Saved with its header; a page the header may carry comes back as it
  // went (the control may have narrowed margins below what files carry).
  if (!again.Readable || again.Offset != kTxwHeaderSize || (again.HasHeader && again.Page != page)) std::abort();
  TTXTextControl reread;
  if (!LoadTxwInto(reread, saved, again, error)) std::abort();
  return 0;
}
