// The text control's loading over any bytes, as formats 1, 4, 5 and 9:
// read, laid out, page 1 drawn into a small image. No crash, no hang,
// bounded memory.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "documents/wp/PageRenderer.h"
#include "documents/wp/TXTextControl.h"

// The font library keeps its configuration, read once when the first text
// is laid out, until the process ends: not a leak of any input.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never freed: freeing it at exit drops Qt's hold on the font library's
  // caches, which the leak check would then report although no input leaked.
  new QApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir folder;
  static const int kFormats[] = {kWpFormatText, kWpFormatHtml, kWpFormatRtf, kWpFormatWord};
  if (size == 0) return 0;
  const int format = kFormats[data[0] % 4];
  const QString path = folder.filePath(QStringLiteral("input"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
  file.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
  file.close();

  TTXTextControl control;
  if (control.Load(path, 0, format)) {
    QImage image(200, 280, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(200.0 / control.PageWidth(), 280.0 / control.PageHeight());
    TPageRenderer(control.Document()).DrawPage(painter, 1);
  }
  return 0;
}
