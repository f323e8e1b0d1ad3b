/*
 * Fills in a resource record for an upload from the caller's template and the file to be sent.
 * CompleteUploadRecord drives the rest: it settles the name first, because the name's extension
 * then decides the icon, the type text and whether a thumbnail is made. The helpers signal failure
 * by returning empty bytes, so a missing icon or unreadable picture leaves that field empty and
 * the upload record is still completed. Size, creation time and thumbnail pixels come from the
 * file on disk, whatever the record calls it.
 */
#include "documents/exchange/UploadRecord.h"

#include <fmt/format.h>

#include <QBuffer>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>

#include "core/JpegUtils.h"
#include "core/Streams.h"
#include "core/TextCase.h"
#include "core/TimeUtils.h"
#include "core/records/ResourceFields.h"
#include "platform/Paths.h"
#include "ui/pictures/SystemImages.h"

namespace {

// The program's own picture of a project document, compiled in from
// resources/icons/docicon.png.
std::string ProjectDocumentIcon() {
  QFile icon(QStringLiteral(":/exchange/docicon.png"));
  if (!icon.open(QIODevice::ReadOnly)) return {};
  return icon.readAll().toStdString();
}

// The desktop's small icon for the file's type, as PNG bytes.
std::string FileTypeIcon(const std::string& name) {
  // MatchExtension looks at the name alone, so the name need not exist on disk and no content is
  // read.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(name), QMimeDatabase::MatchExtension);
  QIcon icon;
  // The theme's specific icon is tried first, then its generic one; the plain file icon below
  // covers desktops whose theme has neither.
  if (type.isValid()) icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  if (icon.isNull()) icon = QFileIconProvider().icon(QFileIconProvider::File);
  if (icon.isNull()) return {};
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!icon.pixmap(16, 16).toImage().save(&buffer, "PNG")) return {};
  return png.toStdString();
}

// A bitmap file's thumbnail as JPEG bytes; empty when it holds no picture.
std::string BitmapThumbnail(const std::string& file) {
  TFileStream bitmap(file, TFileStream::OpenRead);
  if (!bitmap.IsOpen()) return {};
  // BitmapToJPEG makes both a full picture and a thumbnail; only the thumbnail is kept here.
  TMemoryStream jpeg, thumbnail;
  if (!BitmapToJPEG(bitmap, jpeg, &thumbnail, kUploadThumbnailQuality, kUploadThumbnailWidth)) return {};
  return thumbnail.TakeData();
}

// Some file systems record no birth time, so the last change stands in, and the present time if
// that is missing too. Milliseconds since the epoch are already UTC, so no zone conversion is
// needed.
double FileCreatedUtc(const QFileInfo& info) {
  QDateTime created = info.birthTime();
  if (!created.isValid()) created = info.lastModified();
  return created.isValid() ? UnixMsToDateTime(created.toMSecsSinceEpoch()) : NowUTC();
}

}  // namespace

// "report.tar.gz" gives ".gz", and "v1.2/readme" gives nothing because its last dot lies before
// the separator. A name ending in a dot gives just ".".
std::string UploadNameExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  const size_t separator = name.find_last_of("/\\:");
  if (separator != std::string::npos && separator > dot) return {};
  return name.substr(dot);
}

std::string UploadTypeText(const std::string& name) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(name), QMimeDatabase::MatchExtension);
  // The default type is the database's answer for an unknown extension, so it is passed over in
  // favour of the extension itself: "data.xyz" can become "XYZ File".
  if (type.isValid() && !type.isDefault() && !type.comment().isEmpty()) return type.comment().toStdString();
  const std::string extension = UploadNameExtension(name);
  // A lone "." has size 1 and falls through to "File".
  if (extension.size() > 1) return fmt::format("{} File", UpperCase(extension.substr(1)));
  return "File";
}

TEnumResource CompleteUploadRecord(const TEnumResource& record, const std::string& file) {
  TEnumResource copy = record;
  const QFileInfo info(QString::fromStdString(file));
  if (ResourceFileName(copy).empty()) SetStoredFileName(copy, ExtractFileName(file));
  const std::string name = ResourceFileName(copy);
  // Keeps the low 32 bits of the length: 3,000,000,000 bytes is stored as -1294967296.
  copy.Size = static_cast<int32_t>(static_cast<uint32_t>(info.size()));
  copy.Created = FileCreatedUtc(info);
  const std::string extension = UploadNameExtension(name);
  // Project documents override the type and application texts the caller gave, while other files
  // keep a type text already set.
  if (SameText(extension, ".txw")) {
    SetResourceIconBytes(copy, ProjectDocumentIcon());
    copy.TypeText = kProjectDocumentType;
    copy.Application = kProjectDocumentEditor;
  } else {
    SetResourceIconBytes(copy, FileTypeIcon(name));
    if (copy.TypeText.empty()) copy.TypeText = UploadTypeText(name);
  }
  if (SameText(extension, ".bmp")) SetResourceThumbnail(copy, BitmapThumbnail(file));
  return copy;
}

void PreloadUploadRecordLookups() { LoadFileIconReaders(); }
