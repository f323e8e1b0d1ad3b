// The tree and list drop targets: the landed drop machinery watches the
// widget's drag events; these decide by what the drag carries and where it
// points, and hand a drop to the owner's handler from their own hidden
// window, after the drop event returned.
#include <QAbstractItemView>
#include <QTreeWidget>

#include <sstream>

#include "ui/dragdrop/DropTarget.h"
#include "workspace/ItemTree.h"
#include "workspace/TreeDropAdapters.h"

namespace {

// Whether a folder of the adapter kind takes the drag.
bool TreeKindAccepts(int32_t kind, const TTreeDragData& drag) {
  switch (kind) {
    case pkBookmarkTree:
      return !drag.Url.empty();
    case pkResourceTree:
      return !drag.Files.empty() || !drag.Url.empty() || !drag.Mail.empty();
    case pkSnippetTree:
      return !drag.Html.empty() || !drag.Text.empty();
    default:  // the contents tree (8) among them
      return false;
  }
}

// The folder a drop on the node goes to: an item's folder, or the folder itself.
const TNodeFolder* DropFolderOfNode(const QTreeWidgetItem* node) {
  const TProxyRecord record = TItemTree::RecordOf(node);
  if (record.Bookmark() || record.Resource() || record.Snippet()) return TItemTree::FolderOf(node->parent());
  return record.Folder();
}

void BringToFront(QWidget* widget) {
  if (widget) widget->window()->activateWindow();
}

}  // namespace

// ---- the tree target -----------------------------------------------------------

TExplorerTVTarget::TExplorerTVTarget(QTreeWidget* tree)
    : fTree(tree),
      fTargets(std::make_unique<TTargetManager>()),
      fDrops([this](TPendingDrop& drop) { Deliver(drop); }, "TExplorerTVTarget") {
  fHover.OnHover = [this](THoverRect&, QPoint point) { HoverExpand(point); };
  if (!tree) return;
  // Every format is read here at the enter and the drop: none is fetched again for each move.
  fDrop = fTargets->RegisterTarget(tree->viewport(), {}, nullptr);
  fDrop->OnDragEnter = [this](QPoint&, uint32_t& effect) {
    if (fTree) fHover.SetRect(fTree->viewport()->rect());
    fHover.StartTracking();
    fAccepted = Read(fDrop->DragData());
    // A refused enter gets no moves from Qt until the pointer leaves the
    // tree: the enter takes any usable drag, and the move that always
    // follows it refuses a point without a folder for it.
    if (!fAccepted) effect = DROPEFFECT_NONE;
  };
  fDrop->OnDragOver = [this](QPoint& point, uint32_t& effect, const TGlobalHandle&, const TFormatEtc&) {
    if (fTree) fHover.TrackPoint(fTree->viewport()->mapFromGlobal(point));
    TFolderHit hit;
    if (!fAccepted || !FindTarget(point, hit)) effect = DROPEFFECT_NONE;
  };
  fDrop->OnDragLeave = [this] {
    fHover.StopTracking();
    fAccepted = false;
  };
  fDrop->OnDropData = [this](IDataObject& data, QPoint point, uint32_t& effect) {
    fHover.StopTracking();
    fAccepted = false;
    // The source may have changed its data since the drag entered.
    TFolderHit hit;
    if (!Read(&data) || !FindTarget(point, hit)) {
      effect = DROPEFFECT_NONE;
      return;
    }
    if (!fDrops.Post({fData, hit})) effect = DROPEFFECT_NONE;
  };
}

TExplorerTVTarget::~TExplorerTVTarget() {
  fTargets.reset();
  fDrops.Close();
}

QTreeWidget* TExplorerTVTarget::View() const { return fTree; }

bool TExplorerTVTarget::DragFromThisProgram() const { return fDrop && fDrop->DragFromThisProgram(); }

bool TExplorerTVTarget::Read(IDataObject* data) {
  fData = data ? ReadTreeDrag(*data) : TTreeDragData{};
  if (!fData.Usable()) return false;
  return !(IsSnippetPageDrag && IsSnippetPageDrag());
}

bool TExplorerTVTarget::FindTarget(QPoint screenPoint, TFolderHit& hit) const {
  if (!fTree) return false;
  const QTreeWidgetItem* node = fTree->itemAt(fTree->viewport()->mapFromGlobal(screenPoint));
  const TNodeFolder* folder = node ? DropFolderOfNode(node) : nullptr;
  if (!folder || !folder->ProxyInfo) return false;
  const int32_t kind = folder->ProxyInfo->GetKind();
  if (!TreeKindAccepts(kind, fData)) return false;
  hit = {kind, folder->Key, folder->ProxyInfo->GetSourceKey()};
  return true;
}

void TExplorerTVTarget::HoverExpand(QPoint point) {
  if (!fTree) return;
  QTreeWidgetItem* node = fTree->itemAt(point);
  const TNodeFolder* folder = TItemTree::FolderOf(node);
  if (folder && folder->Key == 0) node->setExpanded(true);
}

void TExplorerTVTarget::Deliver(const TPendingDrop& drop) {
  BringToFront(fTree);
  const TTreeDragData& d = drop.Data;
  const int32_t project = drop.Folder.ProjectId;
  const int32_t key = drop.Folder.Key;
  switch (drop.Folder.Kind) {
    case pkBookmarkTree:
      if (OnDropUrl) OnDropUrl(*this, d.Url, d.Url, project, key);
      break;
    case pkResourceTree:
      if (!d.Mail.empty() && OnDropMail) {
        std::istringstream message(d.Mail);
        OnDropMail(*this, d.MailName, message, project, key);
      } else if (!d.Files.empty() && OnDropFiles) {
        OnDropFiles(*this, d.Files, project, key);
      } else if (!d.Url.empty() && OnDropResourceUrl) {
        OnDropResourceUrl(*this, d.Url, project, key);
      }
      break;
    case pkSnippetTree:
      if (!OnDropClip) break;
      if (!d.Html.empty()) {
        OnDropClip(*this, {project, key, d.Html, d.Text, d.Url, d.SourceOfCopy, d.SourceName});
      } else {
        // Plain text stands in for the HTML; a text is no source address.
        OnDropClip(*this, {project, key, d.Text, d.Text, {}, d.SourceOfCopy, d.SourceName});
      }
      break;
    default:
      break;
  }
}

// ---- the list target -------------------------------------------------------------

THistoryLBTarget::THistoryLBTarget(QAbstractItemView* list)
    : fList(list),
      fTargets(std::make_unique<TTargetManager>()),
      fDrops([this](std::string& url) { Deliver(url); }, "THistoryLBTarget") {
  if (!list) return;
  fDrop = fTargets->RegisterTarget(list->viewport(), {}, nullptr);
  fDrop->OnDragEnter = [this](QPoint&, uint32_t& effect) {
    IDataObject* data = fDrop->DragData();
    fAccepted = data && !ReadListDragUrl(*data).empty();
    if (!fAccepted) effect = DROPEFFECT_NONE;
  };
  fDrop->OnDragOver = [this](QPoint&, uint32_t& effect, const TGlobalHandle&, const TFormatEtc&) {
    if (!fAccepted) effect = DROPEFFECT_NONE;
  };
  fDrop->OnDragLeave = [this] { fAccepted = false; };
  fDrop->OnDropData = [this](IDataObject& data, QPoint, uint32_t& effect) {
    fAccepted = false;
    std::string url = ReadListDragUrl(data);
    if (url.empty() || !fDrops.Post(std::move(url))) effect = DROPEFFECT_NONE;
  };
}

THistoryLBTarget::~THistoryLBTarget() {
  fTargets.reset();
  fDrops.Close();
}

void THistoryLBTarget::Deliver(const std::string& url) {
  BringToFront(fList);
  if (OnDropUrl) OnDropUrl(*this, url, {}, fProjectId, 0);
}
