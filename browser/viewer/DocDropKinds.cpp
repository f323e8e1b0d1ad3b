#include "browser/viewer/DocDropKinds.h"

#include <QMimeData>
#include <QUrl>

namespace {

const char* const kRtfTypes[] = {"text/rtf", "application/rtf", "text/richtext"};

bool HasRtf(const QMimeData& mime) {
  for (const char* type : kRtfTypes)
    if (mime.hasFormat(QLatin1String(type))) return true;
  return false;
}

bool HasFiles(const QMimeData& mime) { return !DroppedLocalFiles(mime).empty(); }

}  // namespace

std::vector<std::string> DroppedLocalFiles(const QMimeData& mime) {
  std::vector<std::string> files;
  if (!mime.hasUrls()) return files;
  for (const QUrl& url : mime.urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files.push_back(url.toLocalFile().toStdString());
  return files;
}

std::string MimeRtf(const QMimeData& mime) {
  for (const char* type : kRtfTypes)
    if (mime.hasFormat(QLatin1String(type))) {
      const QByteArray bytes = mime.data(QLatin1String(type));
      if (!bytes.isEmpty()) return bytes.toStdString();
    }
  return {};
}

int DocDropKindOf(const QMimeData& mime) {
  if (HasFiles(mime)) return dkFiles;
  if (mime.hasHtml()) return dkHtml;
  if (HasRtf(mime)) return dkRtf;
  if (mime.hasText()) return dkText;
  if (mime.hasImage()) return dkBitmap;
  return dkNone;
}

int DocPasteKindOf(const QMimeData& mime) {
  if (mime.hasImage()) return dkBitmap;
  if (HasFiles(mime)) return dkFiles;
  if (HasRtf(mime)) return dkRtf;
  if (mime.hasHtml()) return dkHtml;
  if (mime.hasText()) return dkText;
  return dkNone;
}
