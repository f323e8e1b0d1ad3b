#include "ui/pictures/SystemImages.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

namespace {

QHash<QString, int>& IndexOfKind() {
  static QHash<QString, int> indexes;
  return indexes;
}

}  // namespace

TImageList& SystemSmallImages() {
  static TImageList list("system", QSize(16, 16));
  return list;
}

int SystemIconIndex(const QString& path) {
  const QFileInfo info(path);
  // By name only: the file's content is never read for its icon.
  const QMimeType type = info.isDir() ? QMimeType() : QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  const QString kind = info.isDir() ? QString("inode/directory") : type.name();
  if (auto found = IndexOfKind().constFind(kind); found != IndexOfKind().constEnd()) return *found;
  QIcon icon;
  if (type.isValid()) icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  if (icon.isNull()) icon = QFileIconProvider().icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
  const int index = SystemSmallImages().Add(icon.pixmap(16, 16).toImage());
  IndexOfKind().insert(kind, index);
  return index;
}
