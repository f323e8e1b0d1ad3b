// A menu that lists a folder's files and sub-folders and follows the disk.
//
// The items of the folder (and of each sub-folder, as a submenu) are built
// only when the menu is about to show, and the folder monitor is asked to
// report its next change; a reported folder is built again the next time it
// is opened, so opening an unchanged menu twice lists the folder once.
//
// Listing: entries in name order, hidden entries (leading dot) left out;
// captions are the names without their extension, cut to MaxCaptionLength
// letters and "...", "&" shown as itself. After MaxColumnItems items a
// separator starts the second column; when the second column holds
// MaxColumnItems - 1 items and one more entry is accepted, "More..." (which
// opens the folder) ends the list. A folder without entries (or one that
// cannot be read) shows a disabled "(Empty)". A folder that cannot be
// watched still lists; it is simply not refreshed.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/forms/FileChangeMonitor.h"

class QAction;
#include <QMenu>
class TMsgTarget;

// Attribute bits handed to OnFilter.
constexpr uint32_t kFolderEntryDirectory = 1u << 2;
constexpr uint32_t kFolderEntryNormal = 1u << 4;
constexpr uint32_t kFolderEntryReadOnly = 1u << 6;

// Options bits.
constexpr uint8_t kFolderMenuNoSubFolders = 0x02;

// The message the monitor posts to a folder menu (wParam: the menu's node id).
constexpr uint32_t UM_FOLDER_CHANGED = 0x0800;

// A caption for a directory entry: the name without extension, cut to
// maxLength letters (-1: no limit) followed by "...", with "&" doubled.
QString FolderMenuCaption(const QString& name, int maxLength);

class TFolderMenu : public QObject {
  Q_OBJECT

 public:
  // The monitor to report changes (the process's own when none is given).
  explicit TFolderMenu(std::shared_ptr<IFileChangeMonitor> monitor = nullptr, QObject* parent = nullptr);
  ~TFolderMenu() override;

  QString FolderPath;
  // True: the folder's items are the root's only items; false: they follow
  // the root's own items present at Attach.
  bool OwnsWholeMenu = true;
  uint8_t Options = 0;
  int MaxCaptionLength = -1;  // -1: no limit
  int MaxColumnItems = -1;    // -1: one column without limit
  // Decides whether an entry is listed and gives its hint.
  std::function<void(const QString& path, uint32_t attributes, QString& hint, bool& accept)> OnFilter;
  // A file item was chosen.
  std::function<void(const QString& path)> OnFileClick;
  // "More..." was chosen: opens the folder (the desktop's file manager by default).
  std::function<void(const QString& folder)> OnOpenFolder;

  // The menu whose contents show the folder.
  void SetRootItem(QMenu* root);
  QMenu* RootItem() const { return fRoot; }
  // After the settings are set: the next opening builds the folder.
  void Attach();

  // The number of folders whose change is being watched (tests).
  size_t ActiveWatchCount() const;
  // The number of items whose icons are still to come (tests).
  size_t WaitingIconCount() const { return fWaitingIcons.size(); }

 private:
  struct TFolderNode {
    QMenu* Menu = nullptr;
    QString Path;
    bool Built = false;
    uint32_t Watch = 0;
  };

  void RootClick();
  void SubFolderClick(int32_t id);
  void FillFolder(int32_t id);
  void ClearRoot();
  void ForgetNode(int32_t id);
  void SetWaitingIcons();
  void FolderChanged(int32_t id, uint32_t handle);
  void Watch(int32_t id);
  QMenu* AddSubFolder(QMenu* parent, const QString& path, const QString& caption);

  const int32_t fRootId;
  std::shared_ptr<IFileChangeMonitor> fMonitor;
  std::unique_ptr<TMsgTarget> fWindow;
  QPointer<QMenu> fRoot;
  QMetaObject::Connection fRootConnection;
  int fFirstIndex = -1;
  // The root and the sub-folders built so far.
  std::unordered_map<int32_t, TFolderNode> fNodes;
  // Items listed before the icons could be had, with their paths.
  std::vector<std::pair<QPointer<QAction>, QString>> fWaitingIcons;
};
