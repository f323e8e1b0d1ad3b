// TShellTreeModel: the places of this computer as a tree for the Explorer
// bar: "Computer" (the root folder, the home folder and the mounted
// volumes), "Network" (the mounted network shares) and "Favorites" (the
// data folder's shortcut folder), each folder listed only when first
// opened.
//
// Listing runs on a worker thread of its own, never on the GUI thread: a
// stale network mount may hang a directory read (or the volume scan) for
// minutes, and the tree must go on answering meanwhile. A folder being
// listed shows no children until its listing arrives; a listing that never
// returns leaves only its own folder empty. Results arriving after the
// model went are dropped. Icons come from the style, so drawing a node
// never touches the disk.
//
// GUI thread only (the workers only read the file system).
#pragma once

#include <QAbstractItemModel>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TShellTreeModel : public QAbstractItemModel {
 public:
  // One entry of a listing.
  struct TEntry {
    std::string Name;
    std::string Path;
    bool Folder = false;
    bool Network = false;  // a volume on another machine
  };
  // Lists a folder's entries (may block: it runs on a worker).
  using TLister = std::function<std::vector<TEntry>(const std::string& path)>;
  // The volumes of this machine, network ones marked (may block too).
  using TVolumeLister = std::function<std::vector<TEntry>()>;

  enum class TRoot { Computer, Network, Favorites };
  static constexpr int kPathRole = Qt::UserRole + 40;

  explicit TShellTreeModel(std::string favoritesFolder, QObject* parent = nullptr);
  ~TShellTreeModel() override;

  // Tests give listers of their own (before the first listing).
  void SetLister(TLister lister) { fLister = std::move(lister); }
  void SetVolumeLister(TVolumeLister lister) { fVolumes = std::move(lister); }

  // Appends a root node ("Computer", "Network", "Favorites").
  void AddRoot(TRoot root);
  // The file-system path of a node; empty for the roots "Computer" and "Network".
  std::string PathOf(const QModelIndex& index) const;
  // Listings asked for whose answer has not come.
  int PendingListings() const { return fPending; }
  // A listing arrived (after its rows went in).
  std::function<void(const QModelIndex& folder)> OnListed;

  // --- QAbstractItemModel
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& = {}) const override { return 1; }
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // The default listers: a folder's subfolders and files (hidden ones
  // left out), folders first, by name; the mounted volumes.
  static std::vector<TEntry> ListFolder(const std::string& path);
  static std::vector<TEntry> ListVolumes();

 private:
  enum class TNodeKind { ComputerRoot, NetworkRoot, Folder, File, Volume, NetworkVolume };
  enum class TState { Unlisted, Listing, Listed };
  struct TNode {
    std::string Name, Path;
    TNodeKind Kind = TNodeKind::Folder;
    TState State = TState::Unlisted;
    TNode* Parent = nullptr;
    std::vector<std::unique_ptr<TNode>> Children;
  };
  struct TShared;

  TNode* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(TNode* node) const;
  static bool CanHoldChildren(const TNode& node);
  void StartListing(TNode* node);
  void Arrived(TNode* node, std::vector<TEntry> entries);

  std::string fFavorites;
  TLister fLister;
  TVolumeLister fVolumes;
  std::vector<std::unique_ptr<TNode>> fRoots;
  std::shared_ptr<TShared> fShared;
  int fPending = 0;
};
