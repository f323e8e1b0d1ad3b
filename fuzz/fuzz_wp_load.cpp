// The text control loading any bytes as plain text, HTML, RTF or a Word
// file, laying them out on pages and drawing page 1 into a small picture:
// no crash, no hang, bounded memory. The first byte chooses the format.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "documents/wp/TXTextControl.h"

namespace {

constexpr int kFormats[] = {kWpFormatText, kWpFormatHtml, kWpFormatRtf, kWpFormatWord};
// Larger inputs only take longer; every path is reached well below this.
constexpr size_t kMaxInput = 256 * 1024;

QTemporaryDir& Folder() {
  static QTemporaryDir folder;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The control is a widget: a widget application on the offscreen platform.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const int format = kFormats[data[0] % 4];
  // Files beside the input are what an HTML file may show: keep the folder
  // holding this one file only.
  const QString path = Folder().filePath(QStringLiteral("input"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
  }
  TTXTextControl control;
  control.SetViewMode(2);
  if (control.Load(path, 0, format)) {
    const int pages = control.CurrentPages();
    if (pages < 1) __builtin_trap();  // an empty document still has its one page
    // Page 1 at a tenth of its size: the paper's width in twips onto 120 px.
    QImage image(120, 170, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    const qreal scale = 120.0 / control.PageWidth();
    painter.scale(scale, scale);
    control.DrawPage(1, painter);
  }
  return 0;
}
