#include "ui/controls/FolderMenu.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>
#include <algorithm>
#include <atomic>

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

// The folder's visible entries, in the order the directory gives them:
// files and folders, links to either, and no hidden entry (leading dot), no
// link that leads nowhere and nothing else. Read directly: a file
// information object per entry costs more than the listing itself on large
// folders, and only the entries the menu shows are looked at closer.
QStringList VisibleEntryNames(const QString& path) {
  QStringList names;
  DIR* dir = ::opendir(QFile::encodeName(path).constData());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
    unsigned char type = entry->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat info;
      if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0) continue;
      type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR || type == DT_REG) names << QFile::decodeName(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

// Hands the names out in name order (letter case second) as they are asked
// for, sorting the next share only when it is reached: a menu shows the
// first forty or so entries of a folder that may hold thousands.
class TEntryOrder {
 public:
  explicit TEntryOrder(QStringList names) : fNames(std::move(names)) {}

  bool Next(QString& name) {
    if (fNext == fSorted) {
      if (fSorted == fNames.size()) return false;
      const qsizetype share = std::min(fNames.size() - fSorted, std::max<qsizetype>(64, fSorted));
      std::partial_sort(fNames.begin() + fSorted, fNames.begin() + fSorted + share, fNames.end(), Less);
      fSorted += share;
    }
    name = fNames[fNext++];
    return true;
  }

 private:
  static bool Less(const QString& a, const QString& b) {
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
  }

  QStringList fNames;
  qsizetype fSorted = 0, fNext = 0;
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
  TEntryOrder names(VisibleEntryNames(node.Path));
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
    const QIcon icon = SystemSmallImages().Icon(SystemIconIndex(path));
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
    if (!hint.isEmpty()) item->setStatusTip(hint);
    ++inColumn;
    any = true;
  }
  if (!any) menu->addAction(QStringLiteral("(Empty)"))->setEnabled(false);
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
