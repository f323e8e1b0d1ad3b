#include "ui/controls/FolderMenu.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/Messages.h"
#include "ui/pictures/SystemImages.h"

namespace {

// Node ids are unique in the process: the monitor tells targets of a shared
// watch apart by them.
int32_t NewNodeId() {
  static std::atomic<int32_t> next{1};
  return next++;
}
// The folder menus hear of new, removed and renamed entries of the folder itself.
constexpr uint8_t kFolderMenuFilter = kWatchFileNames | kWatchDirNames;
// The property that marks the hidden child making an unbuilt sub-folder a submenu.
constexpr const char* kPlaceholder = "folderMenuPlaceholder";

uint32_t EntryAttributes(const QFileInfo& info) {
  uint32_t attributes = 0;
  if (info.isDir()) attributes |= kFolderEntryDirectory;
  if (!info.isWritable()) attributes |= kFolderEntryReadOnly;
  if (attributes == 0) attributes |= kFolderEntryNormal;
  return attributes;
}

// Frees an item of the menu; a sub-folder's item belongs to its submenu,
// which takes it along (and ends its watch as it goes).
void DeleteItem(QMenu* menu, QAction* action) {
  if (QMenu* sub = action->menu(); sub && sub->parent() == menu) {
    delete sub;
    return;
  }
  menu->removeAction(action);
  if (action->parent() == menu) delete action;
}

// A folder's visible entries, in the order the directory gives them:
// files and folders, links to either, and no hidden entry (leading dot), no
// link that leads nowhere and nothing else. The names stay bytes in one
// block until they are handed out: a file information object, or even a
// string, per entry costs more than the listing itself on large folders,
// and a menu shows only the first forty or so.
struct TEntryNames {
  struct TName {
    uint32_t Start = 0, Length = 0;
    bool Ascii = true;
  };
  std::string Bytes;
  std::vector<TName> Names;

  explicit TEntryNames(const QString& path) {
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) return;
    // A directory's size is about what its names take: room at once rather
    // than copies of a growing block.
    if (struct stat folder; ::fstat(::dirfd(dir), &folder) == 0 && folder.st_size > 0) {
      Bytes.reserve(static_cast<size_t>(folder.st_size));
      Names.reserve(static_cast<size_t>(folder.st_size) / 24);
    }
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
      unsigned char type = entry->d_type;
      if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat info;
        if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0) continue;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type != DT_DIR && type != DT_REG) continue;
      TName name;
      const std::string_view bytes(entry->d_name);
      name.Start = static_cast<uint32_t>(Bytes.size());
      name.Length = static_cast<uint32_t>(bytes.size());
      name.Ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      Bytes.append(bytes);
      Names.push_back(name);
    }
    ::closedir(dir);
  }
  std::string_view View(const TName& name) const { return std::string_view(Bytes).substr(name.Start, name.Length); }
  QString Text(const TName& name) const {
    const std::string_view bytes = View(name);
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
};

// Hands the names out in name order (letter case second) as they are asked
// for, sorting the next share only when it is reached. Names of ASCII
// letters compare as bytes, the same order the strings would give.
class TEntryOrder {
 public:
  explicit TEntryOrder(const QString& path) : fEntries(path) {}

  bool Next(QString& name) {
    std::vector<TEntryNames::TName>& names = fEntries.Names;
    if (fNext == fSorted) {
      if (fSorted == names.size()) return false;
      const size_t share = std::min(names.size() - fSorted, std::max<size_t>(64, fSorted));
      const auto from = names.begin() + static_cast<std::ptrdiff_t>(fSorted);
      std::partial_sort(from, from + static_cast<std::ptrdiff_t>(share), names.end(),
                        [this](const TEntryNames::TName& a, const TEntryNames::TName& b) { return Less(a, b); });
      fSorted += share;
    }
    name = fEntries.Text(names[fNext++]);
    return true;
  }

 private:
  bool Less(const TEntryNames::TName& a, const TEntryNames::TName& b) const {
    if (!a.Ascii || !b.Ascii) {
      const QString x = fEntries.Text(a), y = fEntries.Text(b);
      const int order = x.compare(y, Qt::CaseInsensitive);
      return order != 0 ? order < 0 : x < y;
    }
    const std::string_view x = fEntries.View(a), y = fEntries.View(b);
    const size_t common = std::min(x.size(), y.size());
    for (size_t i = 0; i < common; ++i) {
      const char p = AsciiLower(x[i]), q = AsciiLower(y[i]);
      if (p != q) return p < q;
    }
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  }
  static char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

  TEntryNames fEntries;
  size_t fSorted = 0, fNext = 0;
};

}  // namespace

QString FolderMenuCaption(const QString& name, int maxLength) {
  QString caption = name;
  // A leading dot starts the name, not an extension.
  const qsizetype dot = caption.lastIndexOf('.');
  if (dot > 0) caption.truncate(dot);
  if (maxLength >= 0) {
    // Counted in letters: a pair of surrogates is one.
    const std::u32string letters = caption.toStdU32String();
    if (letters.size() > static_cast<size_t>(maxLength))
      caption = QString::fromStdU32String(letters.substr(0, static_cast<size_t>(maxLength))) + "...";
  }
  return caption.replace('&', "&&");
}

TFolderMenu::TFolderMenu(std::shared_ptr<IFileChangeMonitor> monitor, QObject* parent)
    : QObject(parent), fRootId(NewNodeId()), fMonitor(monitor ? std::move(monitor) : GetFileChangeMonitor()) {
  fWindow = std::make_unique<TMsgTarget>(
      [this](uint32_t msg, uintptr_t w, intptr_t l) {
        if (msg == UM_FOLDER_CHANGED) FolderChanged(static_cast<int32_t>(w), static_cast<uint32_t>(l));
      },
      "FolderMenu");
  OnOpenFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
}

TFolderMenu::~TFolderMenu() {
  if (fRoot) {
    QObject::disconnect(fRootConnection);
    ClearRoot();
  }
  // Menus freed before this object left their watches behind.
  for (const auto& [id, node] : fNodes)
    if (node.Watch && fMonitor) fMonitor->Remove(node.Watch, id);
  fNodes.clear();
  fWindow.reset();
}

void TFolderMenu::SetRootItem(QMenu* root) {
  if (fRoot) QObject::disconnect(fRootConnection);
  fRoot = root;
  if (fRoot) fRootConnection = connect(fRoot, &QMenu::aboutToShow, this, &TFolderMenu::RootClick);
}

void TFolderMenu::Attach() {
  if (!fRoot) return;
  if (fFirstIndex >= 0) ClearRoot();
  fFirstIndex = OwnsWholeMenu ? 0 : static_cast<int>(fRoot->actions().size());
  fNodes[fRootId] = TFolderNode{fRoot, FolderPath, false, 0};
}

size_t TFolderMenu::ActiveWatchCount() const {
  size_t count = 0;
  for (const auto& [id, node] : fNodes)
    if (node.Watch) ++count;
  return count;
}

void TFolderMenu::Watch(int32_t id) {
  TFolderNode& node = fNodes[id];
  if (!fMonitor) return;
  uint32_t handle = 0;
  if (fMonitor->Add(node.Path.toStdString(), kFolderMenuFilter, fWindow->Handle(), UM_FOLDER_CHANGED, id, handle))
    node.Watch = handle;
}

void TFolderMenu::RootClick() {
  auto root = fNodes.find(fRootId);
  if (root == fNodes.end() || root->second.Built) return;
  ClearRoot();
  fNodes[fRootId].Path = FolderPath;
  FillFolder(fRootId);
  Watch(fRootId);
}

void TFolderMenu::SubFolderClick(int32_t id) {
  auto found = fNodes.find(id);
  if (found == fNodes.end() || found->second.Built) return;
  QMenu* menu = found->second.Menu;
  for (QAction* action : menu->actions())
    if (!action->property(kPlaceholder).toBool()) DeleteItem(menu, action);
  FillFolder(id);
  Watch(id);
}

QMenu* TFolderMenu::AddSubFolder(QMenu* parent, const QString& path, const QString& caption) {
  const int32_t id = NewNodeId();
  auto* menu = new QMenu(caption, parent);
  auto* placeholder = new QAction(menu);
  placeholder->setProperty(kPlaceholder, true);
  placeholder->setVisible(false);
  menu->addAction(placeholder);
  fNodes[id] = TFolderNode{menu, path, false, 0};
  connect(menu, &QMenu::aboutToShow, this, [this, id] { SubFolderClick(id); });
  connect(menu, &QObject::destroyed, this, [this, id] { ForgetNode(id); });
  return menu;
}

void TFolderMenu::FillFolder(int32_t id) {
  TFolderNode& node = fNodes[id];
  node.Built = true;
  QMenu* menu = node.Menu;
  const QDir folder(node.Path);
  TEntryOrder names(node.Path);
  // Until the icons can be had at once the items hold the icons' room and
  // get them when they can: the first opening in a process would otherwise
  // wait for the MIME database and the image plug-ins.
  const bool iconsReady = fWaitingIcons.empty() && SystemIconsReady(this, [this] { SetWaitingIcons(); });
  QIcon blank;
  if (!iconsReady) {
    QPixmap room(SystemSmallImages().ImageSize());
    room.fill(Qt::transparent);
    blank = QIcon(room);
  }
  int inColumn = 0;
  bool secondColumn = false;
  bool any = false;
  for (QString name; names.Next(name);) {
    const QString path = folder.filePath(name);
    const QFileInfo info(path);
    QString hint;
    bool accept = true;
    if (OnFilter) OnFilter(path, EntryAttributes(info), hint, accept);
    if (accept && info.isDir() && (Options & kFolderMenuNoSubFolders)) accept = false;
    if (!accept) continue;
    if (MaxColumnItems > 0) {
      if (secondColumn && inColumn == MaxColumnItems - 1) {
        QAction* more = menu->addAction(QStringLiteral("More..."));
        const QString folderPath = node.Path;
        connect(more, &QAction::triggered, this, [this, folderPath] {
          if (OnOpenFolder) OnOpenFolder(folderPath);
        });
        break;
      }
      if (inColumn == MaxColumnItems && !secondColumn) {
        menu->addSeparator();
        secondColumn = true;
        inColumn = 0;
      }
    }
    const QString caption = FolderMenuCaption(name, MaxCaptionLength);
    const QIcon icon = iconsReady ? SystemSmallImages().Icon(SystemIconIndex(path)) : blank;
    QAction* item;
    if (info.isDir()) {
      QMenu* sub = AddSubFolder(menu, path, caption);
      sub->setIcon(icon);
      item = menu->addMenu(sub);
    } else {
      item = menu->addAction(icon, caption);
      connect(item, &QAction::triggered, this, [this, path] {
        if (OnFileClick) OnFileClick(path);
      });
    }
    item->setData(path);
    if (!iconsReady) fWaitingIcons.emplace_back(item, path);
    if (!hint.isEmpty()) item->setStatusTip(hint);
    ++inColumn;
    any = true;
  }
  if (!any) menu->addAction(QStringLiteral("(Empty)"))->setEnabled(false);
}

// A kind of file seen first costs its icon's look-up and reading: a few
// milliseconds a turn, the rest in the next.
void TFolderMenu::SetWaitingIcons() {
  QElapsedTimer clock;
  clock.start();
  size_t done = 0;
  while (done < fWaitingIcons.size() && clock.elapsed() < 4) {
    const auto& [item, path] = fWaitingIcons[done++];
    if (item) item->setIcon(SystemSmallImages().Icon(SystemIconIndex(path)));
  }
  fWaitingIcons.erase(fWaitingIcons.begin(), fWaitingIcons.begin() + static_cast<std::ptrdiff_t>(done));
  if (!fWaitingIcons.empty()) QTimer::singleShot(0, this, [this] { SetWaitingIcons(); });
}

void TFolderMenu::ForgetNode(int32_t id) {
  auto found = fNodes.find(id);
  if (found == fNodes.end()) return;
  if (found->second.Watch && fMonitor) fMonitor->Remove(found->second.Watch, id);
  fNodes.erase(found);
}

void TFolderMenu::ClearRoot() {
  if (!fRoot || fFirstIndex < 0) return;
  const QList<QAction*> actions = fRoot->actions();
  for (qsizetype i = OwnsWholeMenu ? 0 : fFirstIndex; i < actions.size(); ++i) DeleteItem(fRoot, actions[i]);
  auto root = fNodes.find(fRootId);
  if (root != fNodes.end() && root->second.Watch) {
    if (fMonitor) fMonitor->Remove(root->second.Watch, fRootId);
    root->second.Watch = 0;
  }
}

void TFolderMenu::FolderChanged(int32_t id, uint32_t handle) {
  auto found = fNodes.find(id);
  // Only a watch still active counts: one removed since may have fired on its way out.
  if (found == fNodes.end() || found->second.Watch != handle || handle == 0) return;
  found->second.Built = false;
  found->second.Watch = 0;
}
