#include "ui/pictures/SystemImages.h"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPointer>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

QHash<QString, int>& IndexOfKind() {
  static QHash<QString, int> indexes;
  return indexes;
}

// The loading of what the icons need, once a process. The worker is joined
// as the application goes, so it never outlives what it loads into.
struct TIconWarmth {
  enum { Cold, Warming, Ready } State = Cold;
  std::thread Worker;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> Waiting;
};

TIconWarmth& Warmth() {
  static TIconWarmth warmth;
  return warmth;
}

void IconsLoaded() {
  TIconWarmth& warmth = Warmth();
  warmth.State = TIconWarmth::Ready;
  if (warmth.Worker.joinable()) warmth.Worker.join();
  const auto waiting = std::move(warmth.Waiting);
  warmth.Waiting.clear();
  for (const auto& [context, then] : waiting)
    if (context) then();
}

}  // namespace

void LoadFileIconReaders() {
  QMimeDatabase().mimeTypeForFile(QStringLiteral("a.txt"), QMimeDatabase::MatchExtension);
  // Listing the formats asks each plug-in what it reads: that loads them all.
  QImageReader::supportedImageFormats();
}

bool SystemIconsReady(QObject* context, std::function<void()> then) {
  TIconWarmth& warmth = Warmth();
  if (warmth.State == TIconWarmth::Ready) return true;
  if (then) warmth.Waiting.emplace_back(context, std::move(then));
  if (warmth.State == TIconWarmth::Cold) {
    warmth.State = TIconWarmth::Warming;
    // Started after the asking turn: loading the plug-ins holds the dynamic
    // loader's lock, which that turn's own work may want.
    QMetaObject::invokeMethod(
        qApp,
        [] {
          // Both are safe off the GUI thread; the icon theme's look-ups are
          // not and stay with SystemIconIndex.
          Warmth().Worker = std::thread([] {
            // It only prepares: it gives way to the GUI thread and to the
            // threads that thread waits on.
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
            LoadFileIconReaders();
            QMetaObject::invokeMethod(qApp, &IconsLoaded, Qt::QueuedConnection);
          });
          qAddPostRoutine([] {
            if (Warmth().Worker.joinable()) Warmth().Worker.join();
          });
        },
        Qt::QueuedConnection);
  }
  return false;
}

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
