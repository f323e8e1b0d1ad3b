// Objects of the text control: image files as characters of the text.
// There are no embedded (OLE) objects here, and an object asked for at a
// fixed position goes in as a character at the caret.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpUnits.h"
#include "ui/rtf/RtfProperties.h"

namespace {
constexpr qint64 kMaxImageFileBytes = 64 * 1024 * 1024;
}

int TTXTextControl::ObjectInsertAsChar(int kind, const QString& file, int textPos, int scaleX, int scaleY) {
  if (kind != kWpObjectImage || editMode_ == 1) return 0;  // embedded objects do not exist here
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly) || input.size() > kMaxImageFileBytes) {
    RaiseError(kWpErrRead, QStringLiteral("Cannot read the image '%1'").arg(file));
    return 0;
  }
  const QByteArray bytes = input.readAll();
  QImage image = QImage::fromData(bytes);  // bounded by the image reader's allocation limit
  if (image.isNull()) {
    RaiseError(kWpErrFormat, QStringLiteral("'%1' is no image the control reads").arg(file));
    return 0;
  }
  const QByteArray type = QImageReader::imageFormat(file);
  // Shown at its own resolution (96 dpi when it has none), scaled, and no
  // larger than the text area of the page.
  auto dpi = [](int dotsPerMeter) { return dotsPerMeter > 0 ? dotsPerMeter * 0.0254 : qreal(kLayoutDpi); };
  qreal width = image.width() * kLayoutDpi / dpi(image.dotsPerMeterX()) * qBound(1, scaleX, 1000) / 100.0;
  qreal height = image.height() * kLayoutDpi / dpi(image.dotsPerMeterY()) * qBound(1, scaleY, 1000) / 100.0;
  const TPageSetup& page = document_->Page();
  qreal roomX = TwipsToPixels(page.Width - page.MarginL - page.MarginR);
  qreal roomY = TwipsToPixels(page.Height - page.MarginT - page.MarginB);
  qreal fit = qMin<qreal>(1.0, qMin(roomX / width, roomY / height));
  width *= fit;
  height *= fit;

  int id = nextObjectId_++;
  QUrl name(QStringLiteral("cvobject:%1").arg(id));
  document_->Body()->addResource(QTextDocument::ImageResource, name, image);
  QTextImageFormat format;
  format.setName(name.toString());
  format.setWidth(width);
  format.setHeight(height);
  if (type == "png" || type == "jpeg") {
    // RTF keeps these as they are; other kinds are written as PNG.
    format.setProperty(kRtfImageBytes, bytes);
    format.setProperty(kRtfImageKind, QString::fromLatin1(type));
    format.setProperty(kRtfImagePixelWidth, image.width());
    format.setProperty(kRtfImagePixelHeight, image.height());
  }
  QTextCursor cursor = TextCursor();
  if (textPos >= 0) cursor.setPosition(qMin(textPos, document_->Body()->characterCount() - 1));
  pendingKind_ = kWpUndoInput;
  cursor.insertImage(format);
  pendingKind_ = 0;
  SetTextCursor(cursor);
  return id;
}

int TTXTextControl::ObjectInsertFixed(int kind, const QString& file, int, int, int scaleX, int scaleY) {
  return ObjectInsertAsChar(kind, file, -1, scaleX, scaleY);
}
