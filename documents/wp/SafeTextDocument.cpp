/*
 * Supplies the pictures a text document asks for, taking them from "data:" addresses or from files
 * under one folder and refusing every other source. Qt calls loadResource for a resource it does
 * not hold yet; the bytes found are decoded by ImageFromBytes and the picture is stored in the
 * document. The folder must be set before the text is read, and PinImageResources must run before
 * the folder is cleared, because images not stored by then can no longer be read from files.
 */
#include "documents/wp/SafeTextDocument.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace {

// Larger resources are not read: an image file beyond this is no picture
// a document should carry.
constexpr qint64 kMaxResourceBytes = 64 * 1024 * 1024;

// Bytes in no readable image format give a null image, which loadResource takes as a refusal.
QImage ImageFromBytes(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  QImage image;
  reader.read(&image);  // the reader's allocation limit bounds what a header can claim
  return image;
}

}  // namespace

bool DecodeDataUrl(const QString& url, QByteArray& bytes) {
  if (!url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return false;
  qsizetype comma = url.indexOf(QLatin1Char(','));
  if (comma < 0) return false;
  // For "data:;base64,QUJD" the comma is at 12, so the header is the 7 characters ";base64" and
  // the payload decodes to "ABC".
  QString header = url.mid(5, comma - 5);
  // Percent escapes are undone before base64, so a "+" written as "%2B" reaches the decoder as
  // "+".
  QByteArray payload = QByteArray::fromPercentEncoding(url.mid(comma + 1).toLatin1());
  if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
    auto decoded = QByteArray::fromBase64Encoding(payload.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    bytes = *decoded;
  } else {
    bytes = payload;
  }
  return true;
}

void TSafeTextDocument::SetResourceFolder(const QString& folder) {
  // A folder that does not exist has an empty canonical path, which refuses files just as no
  // folder does.
  folder_ = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

QVariant TSafeTextDocument::loadResource(int type, const QUrl& name) {
  // Only images are ever loaded; style sheets and the like stay out.
  if (type != QTextDocument::ImageResource) return {};
  QString text = name.toString();
  QByteArray bytes;
  if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
    if (!DecodeDataUrl(text, bytes) || bytes.size() > kMaxResourceBytes) return {};
  } else {
    if (folder_.isEmpty()) return {};
    QString path;
    if (name.isLocalFile())
      path = name.toLocalFile();
    else if (name.scheme().isEmpty() && !name.path().isEmpty())
      path = QDir(folder_).filePath(name.path());
    else
      return {};
    QString canonical = QFileInfo(path).canonicalFilePath();
    // The canonical path has ".." and links resolved, so the test is on the file's real place. The
    // added slash keeps a folder "/a/doc" from admitting "/a/doc2/x.png".
    if (canonical.isEmpty() || !canonical.startsWith(folder_ + QLatin1Char('/'))) return {};
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxResourceBytes) return {};
    bytes = file.readAll();
  }
  QImage image = ImageFromBytes(bytes);
  if (image.isNull()) return {};
  addResource(type, name, image);
  return image;
}

void TSafeTextDocument::PinImageResources() {
  for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextCharFormat format = it.fragment().charFormat();
      // The result is dropped: the call is made for its side effect, loadResource storing the
      // picture in the document.
      if (format.isImageFormat()) resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
    }
  }
}
