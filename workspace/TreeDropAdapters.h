// Drag and drop on the research workspace's trees and lists.
//
// TExplorerTVTarget accepts drops on a tree filled by the history view
// adapters: the folder under the pointer (an item's folder, or the folder
// itself) decides by its adapter's kind what it takes:
//   | kind | accepted when the drag carries |
//   |---|---|
//   | 0 bookmark tree | a URL |
//   | 5 resource tree | files, a URL or a mail message |
//   | 7 snippet tree  | HTML or text |
//   | any other       | never |
// A drag resting 500 ms over a folder of key 0 (an adapter's root, or a
// folder keyed 0) expands it. The drag is read when it enters and again at
// the drop; the drop reaches its handler after the drop event returned.
//
// THistoryLBTarget accepts a URL on a list: the dragged HTML as a whole when
// the drag carries HTML (so a link dragged from a page is refused), else
// the dragged text, as long as it is a URL.
//
// TExplorerTVSource drags the bookmark, snippet, navigation entry or (with
// a local copy) resource under the pointer out of a tree once the pressed
// pointer moved 5 pixels: the URL as text, the resource as its file.
//
// Drags come from any program: data that cannot be read is no data, a URL
// that does not split is no URL, a mail's file name is one safe path
// component. The "Object Descriptor" of other platforms has no counterpart
// here: the source name and source-of-copy of a clip stay empty.
//
// GUI thread only. Widgets are not owned; a widget may go before its target or source.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "ui/controls/HoverRect.h"
#include "ui/dragdrop/DataObject.h"
#include "ui/dragdrop/DropTarget.h"
#include "ui/forms/LiveRef.h"

class QAbstractItemView;
class QDrag;
class QTreeWidget;
class QTreeWidgetItem;
struct TEnumResource;

// ---- what a drag carries ------------------------------------------------------

// Everything the tree target reads from a drag, each text as UTF-8 up to its
// first NUL; the mail message as its bytes, whole.
struct TTreeDragData {
  // The URL of "UniformResourceLocator", else the HTML's source URL, else
  // the text; only one that splits, and no file URL when files came along.
  std::string Url;
  std::string Html;  // the whole "HTML Format" block
  std::string Text;
  std::string Mail;      // the message
  std::string MailName;  // the message's file name (one safe path component)
  std::string SourceName, SourceOfCopy;  // always empty here (no object descriptor)
  std::vector<std::string> Files;
  // Something the targets can take.
  bool Usable() const { return !Files.empty() || !Text.empty() || !Html.empty() || !Url.empty() || !Mail.empty(); }
};

TTreeDragData ReadTreeDrag(IDataObject& data);
// The list target's URL: the dragged HTML when the drag carries HTML, else
// its text; empty unless it is a URL that splits.
std::string ReadListDragUrl(IDataObject& data);

// Drops held until the message posted for each reaches the target's hidden
// window, so handlers run after the drop event returned. Going away drops
// what was not delivered.
template <class TDrop>
class TDeferredDrops {
 public:
  TDeferredDrops(std::function<void(TDrop& drop)> deliver, std::string windowName)
      : fDeliver(std::move(deliver)),
        fWindow([this](uint32_t msg, uintptr_t id, intptr_t) { Delivered(msg, id); }, std::move(windowName)) {}
  // False (nothing kept) when the message could not be posted.
  bool Post(TDrop drop) {
    const uintptr_t id = fNext++;
    fPending.emplace(id, std::move(drop));
    if (PostMsg(fWindow.Handle(), WM_DELIVER_DROP_MSG, id)) return true;
    fPending.erase(id);
    return false;
  }
  void Close() {
    fWindow.Close();
    fPending.clear();
  }

 private:
  void Delivered(uint32_t msg, uintptr_t id) {
    auto pending = fPending.find(id);
    if (msg != WM_DELIVER_DROP_MSG || pending == fPending.end()) return;
    TDrop drop = std::move(pending->second);
    fPending.erase(pending);
    // The handler may free the owner, and this with it.
    const std::function<void(TDrop&)> deliver = fDeliver;
    deliver(drop);
  }

  std::function<void(TDrop& drop)> fDeliver;
  std::map<uintptr_t, TDrop> fPending;
  uintptr_t fNext = 1;
  TMsgTarget fWindow;
};

// ---- the tree target ---------------------------------------------------------

// A clip dropped on a snippet folder.
struct TDropClip {
  int32_t ProjectId = 0;
  int32_t FolderKey = 0;
  std::string Html;  // the "HTML Format" block; without one, the text
  std::string Text;
  std::string Url;  // empty when the clip had no HTML
  std::string SourceOfCopy, SourceName;
};

class TExplorerTVTarget {
 public:
  explicit TExplorerTVTarget(QTreeWidget* tree);
  ~TExplorerTVTarget();  // stops taking drops; undelivered drops are dropped
  TExplorerTVTarget(const TExplorerTVTarget&) = delete;
  TExplorerTVTarget& operator=(const TExplorerTVTarget&) = delete;

  // Kind 0.
  std::function<void(TExplorerTVTarget& sender, const std::string& url, const std::string& description,
                     int32_t projectId, int32_t folderKey)>
      OnDropUrl;
  // Kind 5: a mail message first, else files, else a URL.
  std::function<void(TExplorerTVTarget& sender, const std::string& fileName, std::istream& message, int32_t projectId,
                     int32_t folderKey)>
      OnDropMail;
  std::function<void(TExplorerTVTarget& sender, const std::vector<std::string>& files, int32_t projectId,
                     int32_t folderKey)>
      OnDropFiles;
  std::function<void(TExplorerTVTarget& sender, const std::string& url, int32_t projectId, int32_t folderKey)>
      OnDropResourceUrl;
  // Kind 7.
  std::function<void(TExplorerTVTarget& sender, const TDropClip& clip)> OnDropClip;
  // Whether the drag comes from the program's snippet page, asked for a drag
  // that carries something; true refuses it (not set: never).
  std::function<bool()> IsSnippetPageDrag;

  QTreeWidget* View() const;
  // Whether the drag in progress started in this program.
  bool DragFromThisProgram() const;
  // The rest timer over the tree (its TimerFired ends a period at once).
  THoverRect& Hover() { return fHover; }

 private:
  struct TFolderHit {
    int32_t Kind = -1, Key = 0, ProjectId = 0;
  };
  struct TPendingDrop {
    TTreeDragData Data;
    TFolderHit Folder;
  };
  bool Read(IDataObject* data);
  bool FindTarget(QPoint screenPoint, TFolderHit& hit) const;
  void HoverExpand(QPoint point);
  void Deliver(const TPendingDrop& drop);

  QPointer<QTreeWidget> fTree;
  std::unique_ptr<TTargetManager> fTargets;
  TTargetDrop* fDrop = nullptr;
  THoverRect fHover;
  bool fAccepted = false;
  TTreeDragData fData;
  TDeferredDrops<TPendingDrop> fDrops;
};

// ---- the list target ---------------------------------------------------------

class THistoryLBTarget {
 public:
  explicit THistoryLBTarget(QAbstractItemView* list);
  ~THistoryLBTarget();
  THistoryLBTarget(const THistoryLBTarget&) = delete;
  THistoryLBTarget& operator=(const THistoryLBTarget&) = delete;

  // The project of the list's data, handed to the drop handler.
  void SetProjectId(int32_t id) { fProjectId = id; }
  int32_t ProjectId() const { return fProjectId; }

  // The description is empty; the category is 0.
  std::function<void(THistoryLBTarget& sender, const std::string& url, const std::string& description,
                     int32_t projectId, int32_t category)>
      OnDropUrl;

 private:
  void Deliver(const std::string& url);

  QPointer<QAbstractItemView> fList;
  std::unique_ptr<TTargetManager> fTargets;
  TTargetDrop* fDrop = nullptr;
  int32_t fProjectId = 0;
  bool fAccepted = false;
  TDeferredDrops<std::string> fDrops;
};

// ---- the tree source ---------------------------------------------------------

// The format enumerator the source hands out: over its one format.
using TEnumFormat = TEnumFormatEtc;

class TExplorerTVSource : public QObject, public IDataObject {
 public:
  static constexpr int kDragDistance = 5;  // pixels in x or y before a press becomes a drag

  explicit TExplorerTVSource(QTreeWidget* tree = nullptr);
  ~TExplorerTVSource() override;

  // Watches the tree's mouse (the previous tree is let go).
  void AttachTree(QTreeWidget* tree);
  QTreeWidget* Tree() const;

  int32_t Project = 0;          // whose local resource copies are dragged
  bool AllowResources = true;   // resources may be dragged at all
  // The full path of the resource's local copy in the project; empty for none.
  std::function<std::string(int32_t project, const TEnumResource& resource)> LocalCopyPath;
  // Starts the resource's download after the user agreed (not set: nothing happens).
  std::function<void(int32_t project, const TEnumResource& resource)> DownloadResource;
  // Runs the drag and answers its result (not set: QDrag::exec with copy).
  std::function<Qt::DropAction(QDrag& drag)> RunDrag;

  // The one format of the drag being prepared (format 0 before the first).
  const TFormatEtc& Format() const { return fFormat; }
  // What the last drag ended with: DRAGDROP_S_DROP, DRAGDROP_S_CANCEL, or S_FALSE before any.
  THResult LastDragResult() const { return fLastResult; }

  // --- the data object over the item being dragged
  THResult GetData(const TFormatEtc& format, TStgMedium& medium) override;
  THResult QueryGetData(const TFormatEtc& format) override;
  THResult EnumFormatEtc(uint32_t direction, std::unique_ptr<TEnumFormatEtc>& enumerator) override;
  THResult GetDataHere(const TFormatEtc&, TStgMedium&) { return E_NOTIMPL; }
  THResult GetCanonicalFormatEtc(const TFormatEtc&, TFormatEtc&) { return E_NOTIMPL; }
  THResult SetData(const TFormatEtc&, const TStgMedium&) { return E_NOTIMPL; }

  // --- the drag's course
  // Escape cancels; the left button down goes on; its release drops when
  // the target last showed a copy, else cancels.
  THResult QueryContinueDrag(bool escapePressed, Qt::MouseButtons buttons) const;
  THResult GiveFeedback(uint32_t effect) {
    fLastEffect = effect;
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class TItemKind { None, Text, File };
  // Prepares the item at the point; false when nothing is dragged from there.
  // A resource without a local copy asks, in a later turn, whether to
  // download it (AskToDownload), and is not dragged.
  bool PrepareItem(QPoint point);
  static void AskToDownload(const TLiveRef<TExplorerTVSource>& source, int32_t project, const TEnumResource& copy);
  void StartDrag();

  QPointer<QTreeWidget> fTree;
  bool fArmed = false;
  QPoint fPressPoint;
  TItemKind fItemKind = TItemKind::None;
  std::string fItemText;  // the URL, or the local copy's path
  TFormatEtc fFormat;
  uint32_t fLastEffect = DROPEFFECT_NONE;
  THResult fLastResult = S_FALSE;
  bool fDragging = false;
  bool fEscapePressed = false;
};
