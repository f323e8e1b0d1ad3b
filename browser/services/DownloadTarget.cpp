#include "browser/services/DownloadTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/FileUtils.h"
#include "core/UsualFileMode.h"
#include "ui/forms/FileDialogs.h"

namespace {

constexpr const char* kStagingPattern = ".corvallumen-download-XXXXXX";
// How long a discarded staging folder is looked after: longer than the
// engine's late steps were seen to take on a busy machine.
constexpr int kSweepMs = 60000;

// A complete page's folder of files: "<stem>_files" beside the page.
std::string FilesFolderOf(const std::string& page) {
  const QFileInfo info(QString::fromStdString(page));
  return info.dir().filePath(info.completeBaseName() + "_files").toStdString();
}

bool IsFolder(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isDir(); }

// The engine writes a saved page owner-only and a download as it likes: the
// user's file, and a complete page's files, get the user's usual mode.
void GiveUsualModes(const std::string& page, const std::string& filesFolder) {
  GiveUsualFileMode(page);
  if (!IsFolder(filesFolder)) return;
  QDirIterator files(QString::fromStdString(filesFolder), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) GiveUsualFileMode(files.next().toStdString());
}

void RemoveFolder(const QString& folder) {
  if (QFileInfo(folder).isDir()) QDir(folder).removeRecursively();
}

// Removes a staging folder each time the folder that holds it changes and
// it is there again; goes after kSweepMs, or with the application.
class TStagingSweep : public QObject {
 public:
  explicit TStagingSweep(const QString& staging) : QObject(QCoreApplication::instance()), fStaging(staging) {
    fWatcher.addPath(QFileInfo(staging).absolutePath());
    connect(&fWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { RemoveFolder(fStaging); });
    QTimer::singleShot(kSweepMs, this, [this] {
      RemoveFolder(fStaging);
      deleteLater();
    });
  }

 private:
  QString fStaging;
  QFileSystemWatcher fWatcher;
};

}  // namespace

std::string DownloadFileName(const std::string& suggested) {
  std::string name = SafeBaseName(suggested);
  // SafeBaseName's own stand-in for nothing says less than "download".
  if (name == "Untitled" && suggested.find("Untitled") == std::string::npos) name = "download";
  return name;
}

std::string DownloadsFolder() {
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (!downloads.isEmpty() && QFileInfo(downloads).isDir()) return downloads.toStdString();
  return DocumentsFolder();
}

TDownloadTarget::TDownloadTarget(std::string finalPath) : fFinal(std::move(finalPath)) {}

TDownloadTarget::~TDownloadTarget() { Discard(true); }

bool TDownloadTarget::Prepare(std::string& why) {
  const std::string folder = QFileInfo(QString::fromStdString(fFinal)).absolutePath().toStdString();
  std::vector<char> pattern(folder.begin(), folder.end());
  pattern.push_back('/');
  pattern.insert(pattern.end(), kStagingPattern, kStagingPattern + std::strlen(kStagingPattern) + 1);
  if (!mkdtemp(pattern.data())) {
    why = std::strerror(errno);
    return false;
  }
  fStaging = pattern.data();
  return true;
}

std::string TDownloadTarget::StagedPath() const {
  return fStaging + "/" + QFileInfo(QString::fromStdString(fFinal)).fileName().toStdString();
}

bool TDownloadTarget::Place(std::string& why) {
  const std::string staged = StagedPath();
  if (!QFileInfo::exists(QString::fromStdString(staged))) {
    why = "the download wrote no file";
    return false;
  }
  // The page's files first: the page is the last thing to appear.
  const std::string stagedFiles = FilesFolderOf(staged);
  const std::string finalFiles = FilesFolderOf(fFinal);
  GiveUsualModes(staged, stagedFiles);
  // An earlier folder of that name goes into the staging folder, to be
  // removed with it once the new one is in place.
  const std::string earlier = fStaging + "/.earlier_files";
  const bool movesFiles = IsFolder(stagedFiles);
  if (movesFiles) {
    if (IsFolder(finalFiles) && std::rename(finalFiles.c_str(), earlier.c_str()) != 0) {
      why = std::strerror(errno);
      return false;
    }
    if (std::rename(stagedFiles.c_str(), finalFiles.c_str()) != 0) {
      why = std::strerror(errno);
      std::rename(earlier.c_str(), finalFiles.c_str());
      return false;
    }
  }
  if (std::rename(staged.c_str(), fFinal.c_str()) != 0) {
    why = std::strerror(errno);
    // The earlier page keeps its earlier files.
    if (movesFiles) {
      std::rename(finalFiles.c_str(), stagedFiles.c_str());
      std::rename(earlier.c_str(), finalFiles.c_str());
    }
    return false;
  }
  Discard();
  return true;
}

void TDownloadTarget::Discard(bool engineMayWrite) {
  if (fStaging.empty()) return;
  const QString staging = QString::fromStdString(fStaging);
  fStaging.clear();
  // Watched before it is removed: a step of the engine in between is seen.
  if (engineMayWrite && QCoreApplication::instance()) new TStagingSweep(staging);
  RemoveFolder(staging);
}
