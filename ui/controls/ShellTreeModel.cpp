/*
 * Serves a tree whose nodes are filled on demand by worker threads. fetchMore leads to
 * StartListing, which marks the node and starts a thread; the thread posts its entries back, and
 * Arrived turns them into child rows and calls OnListed. Each node goes from Unlisted through
 * Listing to Listed at most once and is not listed again. Indexes carry raw node pointers, which
 * stay good because each node is held by a unique_ptr and none is removed while the model lives.
 * The lock in TShared settles the race between a finishing worker and the destructor.
 */
#include "ui/controls/ShellTreeModel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

namespace {

// File systems that live on another machine.
bool IsNetworkFileSystem(const QByteArray& type) {
  // Matched exactly against the type the system reports; a type in neither this list nor the next
  // one counts as a local volume.
  static const std::set<QByteArray> kTypes = {"nfs",  "nfs4",       "cifs", "smb3",      "smbfs",     "sshfs",
                                              "fuse.sshfs", "9p", "afs",  "davfs", "fuse.davfs2", "ceph", "glusterfs",
                                              "fuse.glusterfs", "fuse.rclone", "ncpfs"};
  return kTypes.count(type) != 0;
}

// What the system mounts for itself; not a place the user keeps things.
bool IsSystemFileSystem(const QByteArray& type) {
  static const std::set<QByteArray> kTypes = {"proc",  "sysfs",  "devtmpfs", "devpts",     "tmpfs",  "cgroup",
                                              "cgroup2", "securityfs", "pstore", "bpf", "debugfs", "tracefs",
                                              "mqueue", "hugetlbfs", "fusectl", "configfs", "autofs", "binfmt_misc",
                                              "overlay", "squashfs", "efivarfs", "nsfs", "ramfs", "rpc_pipefs"};
  return kTypes.count(type) != 0;
}

}  // namespace

// What the workers share with the model: the model while it lives. A
// worker posts its result under the lock, so the model never goes between
// the check and the post (and a post to a model that went is dropped with it).
struct TShellTreeModel::TShared {
  std::mutex Lock;
  TShellTreeModel* Model = nullptr;
};

TShellTreeModel::TShellTreeModel(std::string favoritesFolder, QObject* parent)
    : QAbstractItemModel(parent),
      fFavorites(std::move(favoritesFolder)),
      fLister(&TShellTreeModel::ListFolder),
      fVolumes(&TShellTreeModel::ListVolumes),
      fShared(std::make_shared<TShared>()) {
  // This needs no lock, since workers start only from StartListing, after construction.
  fShared->Model = this;
}

TShellTreeModel::~TShellTreeModel() {
  // Waits for a worker that is just posting. One that finishes later finds null and drops its
  // entries.
  std::lock_guard<std::mutex> hold(fShared->Lock);
  fShared->Model = nullptr;
}

std::vector<TShellTreeModel::TEntry> TShellTreeModel::ListFolder(const std::string& path) {
  std::vector<TEntry> entries;
  const QDir dir(QString::fromStdString(path));
  // A folder that is missing or cannot be read gives an empty list, so the tree shows it just like
  // an empty folder.
  const QFileInfoList infos =
      dir.entryInfoList(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
  entries.reserve(static_cast<size_t>(infos.size()));
  for (const QFileInfo& info : infos)
    entries.push_back({info.fileName().toStdString(), info.absoluteFilePath().toStdString(), info.isDir(), false});
  return entries;
}

std::vector<TShellTreeModel::TEntry> TShellTreeModel::ListVolumes() {
  std::vector<TEntry> volumes;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    const QByteArray type = volume.fileSystemType();
    // The root volume is left out because StartListing adds "/" itself as "File System"; it would
    // otherwise show twice.
    if (!volume.isValid() || volume.isRoot() || IsSystemFileSystem(type)) continue;
    const std::string path = volume.rootPath().toStdString();
    std::string name = volume.displayName().toStdString();
    if (name.empty()) name = path;
    volumes.push_back({name, path, true, IsNetworkFileSystem(type)});
  }
  return volumes;
}

// ---- roots and listing -------------------------------------------------------

void TShellTreeModel::AddRoot(TRoot root) {
  auto node = std::make_unique<TNode>();
  switch (root) {
    case TRoot::Computer: node->Name = "Computer", node->Kind = TNodeKind::ComputerRoot; break;
    case TRoot::Network: node->Name = "Network", node->Kind = TNodeKind::NetworkRoot; break;
    // The kind keeps its default, Folder, so this root is listed by its path like an ordinary
    // folder.
    case TRoot::Favorites: node->Name = "Favorites", node->Path = fFavorites; break;
  }
  const int row = static_cast<int>(fRoots.size());
  // Views must hear of the row before the vector grows. With two roots present, the new one is
  // announced as row 2.
  beginInsertRows({}, row, row);
  fRoots.push_back(std::move(node));
  endInsertRows();
}

bool TShellTreeModel::CanHoldChildren(const TNode& node) { return node.Kind != TNodeKind::File; }

void TShellTreeModel::StartListing(TNode* node) {
  // Only an Unlisted node passes, so repeated calls for one node start a single worker. A null
  // node comes from an invalid index, which stands for the top of the tree.
  if (!node || node->State != TState::Unlisted || !CanHoldChildren(*node)) return;
  // Set before the thread starts, so canFetchMore answers false from now on.
  node->State = TState::Listing;
  ++fPending;
  // The worker gets copies, because it must not read the node or the model while the GUI thread
  // may change or destroy them. It carries the node pointer only to hand it back to Arrived.
  const TNodeKind kind = node->Kind;
  const std::string path = node->Path;
  const std::string home = QDir::homePath().toStdString();
  TLister lister = fLister;
  TVolumeLister volumes = fVolumes;
  std::shared_ptr<TShared> shared = fShared;
  // A detached worker: one that hangs on a stale mount keeps only itself.
  std::thread([=]() mutable {
    std::vector<TEntry> entries;
    if (kind == TNodeKind::ComputerRoot) {
      // These two entries need no scan but still wait for the one below, since all entries of a
      // listing travel in one post.
      entries.push_back({"File System", "/", true, false});
      entries.push_back({"Home", home, true, false});
      for (TEntry& volume : volumes())
        if (!volume.Network) entries.push_back(std::move(volume));
    } else if (kind == TNodeKind::NetworkRoot) {
      // Both machine roots run the full volume scan and keep their own half of it, so a hanging
      // scan can hold up either.
      for (TEntry& volume : volumes())
        if (volume.Network) entries.push_back(std::move(volume));
    } else {
      entries = lister(path);
    }
    // Taken only after the listing is done: held during a slow read, it would block the
    // destructor. The post is queued, so Arrived runs from the event loop of the model's thread
    // and not on this worker.
    std::lock_guard<std::mutex> hold(shared->Lock);
    if (TShellTreeModel* model = shared->Model)
      QMetaObject::invokeMethod(
          model, [model, node, entries = std::move(entries)]() mutable { model->Arrived(node, std::move(entries)); },
          Qt::QueuedConnection);
  }).detach();
}

void TShellTreeModel::Arrived(TNode* node, std::vector<TEntry> entries) {
  --fPending;
  // Must come before the signals below, because hasChildren answers from the real children only
  // once the state is Listed.
  node->State = TState::Listed;
  const QModelIndex folder = IndexOf(node);
  if (!entries.empty()) {
    // The node had no children before, so the rows start at 0: three entries are announced as rows
    // 0 to 2. An empty listing must not get here, as its last row would be -1.
    beginInsertRows(folder, 0, static_cast<int>(entries.size()) - 1);
    for (TEntry& entry : entries) {
      auto child = std::make_unique<TNode>();
      child->Name = std::move(entry.Name);
      child->Path = std::move(entry.Path);
      // The first test that fits decides. A network entry is a NetworkVolume under whatever
      // parent, anything else right under "Computer" is a Volume, "File System" and "Home"
      // included, and only then does the Folder flag count.
      child->Kind = entry.Network ? TNodeKind::NetworkVolume
                    : node->Kind == TNodeKind::ComputerRoot ? TNodeKind::Volume
                    : entry.Folder ? TNodeKind::Folder
                                   : TNodeKind::File;
      // A plain pointer is enough, since the parent owns the child and so outlives it.
      child->Parent = node;
      node->Children.push_back(std::move(child));
    }
    endInsertRows();
  } else {
    // The expander goes: the folder turned out empty.
    Q_EMIT dataChanged(folder, folder);
  }
  // Called last, when the rows are in and PendingListings no longer counts this listing, so a
  // handler sees the finished state.
  if (OnListed) OnListed(folder);
}

// ---- the model ------------------------------------------------------------------

TShellTreeModel::TNode* TShellTreeModel::NodeOf(const QModelIndex& index) const {
  // The cast is unchecked, so an index from a proxy or another model must be mapped to this model
  // first.
  return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TShellTreeModel::IndexOf(TNode* node) const {
  if (!node) return {};
  const auto& siblings = node->Parent ? node->Parent->Children : fRoots;
  // Nodes do not store their row, so it is searched among the siblings, and parent() pays for this
  // at each call. A root's parent is null and gives the invalid index that Qt takes as the top.
  const auto at = std::find_if(siblings.begin(), siblings.end(), [node](const auto& n) { return n.get() == node; });
  if (at == siblings.end()) return {};
  return createIndex(static_cast<int>(at - siblings.begin()), 0, node);
}

QModelIndex TShellTreeModel::index(int row, int column, const QModelIndex& parent) const {
  const TNode* owner = NodeOf(parent);
  const auto& children = owner ? owner->Children : fRoots;
  if (column != 0 || row < 0 || row >= static_cast<int>(children.size())) return {};
  return createIndex(row, 0, children[static_cast<size_t>(row)].get());
}

QModelIndex TShellTreeModel::parent(const QModelIndex& child) const {
  const TNode* node = NodeOf(child);
  return node ? IndexOf(node->Parent) : QModelIndex();
}

int TShellTreeModel::rowCount(const QModelIndex& parent) const {
  const TNode* node = NodeOf(parent);
  // A node still being listed counts 0 rows here although hasChildren says true for it; rows
  // appear only through Arrived.
  return static_cast<int>(node ? node->Children.size() : fRoots.size());
}

bool TShellTreeModel::hasChildren(const QModelIndex& parent) const {
  const TNode* node = NodeOf(parent);
  if (!node) return !fRoots.empty();
  // Unlisted folders show an expander: listing them only to know is what
  // must not happen on this thread.
  return CanHoldChildren(*node) && (node->State != TState::Listed || !node->Children.empty());
}

bool TShellTreeModel::canFetchMore(const QModelIndex& parent) const {
  const TNode* node = NodeOf(parent);
  return node && node->State == TState::Unlisted && CanHoldChildren(*node);
}

void TShellTreeModel::fetchMore(const QModelIndex& parent) { StartListing(NodeOf(parent)); }

std::string TShellTreeModel::PathOf(const QModelIndex& index) const {
  const TNode* node = NodeOf(index);
  // An invalid index gives the same empty path as "Computer", so the path alone does not tell them
  // apart.
  return node ? node->Path : std::string();
}

QVariant TShellTreeModel::data(const QModelIndex& index, int role) const {
  const TNode* node = NodeOf(index);
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(node->Name);
    case Qt::ToolTipRole:
    case kPathRole: return QString::fromStdString(node->Path);
    case Qt::DecorationRole: {
      QStyle* style = QApplication::style();
      // The icon follows the kind and not the path, so "Home", a Volume under "Computer", shows a
      // drive and not a folder.
      switch (node->Kind) {
        case TNodeKind::ComputerRoot: return style->standardIcon(QStyle::SP_ComputerIcon);
        case TNodeKind::NetworkRoot:
        case TNodeKind::NetworkVolume: return style->standardIcon(QStyle::SP_DriveNetIcon);
        case TNodeKind::Volume: return style->standardIcon(QStyle::SP_DriveHDIcon);
        case TNodeKind::Folder: return style->standardIcon(QStyle::SP_DirIcon);
        case TNodeKind::File: return style->standardIcon(QStyle::SP_FileIcon);
      }
      return {};
    }
    default: return {};
  }
}
