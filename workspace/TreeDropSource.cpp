// The tree drag source: a press moved far enough drags the item it was
// made on, as its URL (text) or as its local file (a file list).
#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>

#include <cstdlib>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "ui/dragdrop/HDropData.h"
#include "ui/dragdrop/MimeBridge.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/FBase.h"
#include "ui/forms/LiveRef.h"
#include "workspace/ItemTree.h"
#include "workspace/TreeDropAdapters.h"

namespace {

uint32_t SourceEffectOf(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction:
      return DROPEFFECT_COPY;
    case Qt::MoveAction:
      return DROPEFFECT_MOVE;
    case Qt::LinkAction:
      return DROPEFFECT_LINK;
    default:
      return DROPEFFECT_NONE;
  }
}

}  // namespace

TExplorerTVSource::TExplorerTVSource(QTreeWidget* tree) { AttachTree(tree); }

TExplorerTVSource::~TExplorerTVSource() { AttachTree(nullptr); }

QTreeWidget* TExplorerTVSource::Tree() const { return fTree; }

void TExplorerTVSource::AttachTree(QTreeWidget* tree) {
  if (tree == fTree) return;
  if (fTree) fTree->viewport()->removeEventFilter(this);
  fTree = tree;
  fArmed = false;
  if (fTree) fTree->viewport()->installEventFilter(this);
}

bool TExplorerTVSource::eventFilter(QObject* watched, QEvent* event) {
  if (fDragging) {
    // The drag in progress: Escape anywhere in the program ends it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      fEscapePressed = true;
      QDrag::cancel();
      return true;
    }
    return false;
  }
  if (!fTree || watched != fTree->viewport()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) {
        fArmed = true;
        fPressPoint = e->position().toPoint();
      }
      break;
    }
    case QEvent::MouseMove: {
      if (!fArmed) break;
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint point = e->position().toPoint();
      if (std::abs(point.x() - fPressPoint.x()) >= kDragDistance ||
          std::abs(point.y() - fPressPoint.y()) >= kDragDistance) {
        fArmed = false;
        if (PrepareItem(fPressPoint)) StartDrag();
      } else if (!(e->buttons() & Qt::LeftButton)) {
        fArmed = false;
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      fArmed = false;
      break;
    default:
      break;
  }
  return false;
}

void TExplorerTVSource::AskToDownload(const TLiveRef<TExplorerTVSource>& source, int32_t project,
                                      const TEnumResource& copy) {
  if (!source.Get()) return;
  const std::string question = "Resource \"" + copy.Description + "\" is not available on this computer - download?";
  if (MessageDlg(question, TMsgDlgType::Information, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
  TExplorerTVSource* now = source.Get();
  if (!now) return TellConnectionLost();
  // The download looks the record up again by its id.
  if (now->DownloadResource) now->DownloadResource(project, copy);
}

bool TExplorerTVSource::PrepareItem(QPoint point) {
  fItemKind = TItemKind::None;
  fItemText.clear();
  const TProxyRecord record = TItemTree::RecordOf(fTree->itemAt(point));
  if (const TEnumBookmark* bookmark = record.Bookmark()) {
    fItemText = bookmark->Url;
  } else if (const TEnumSnippet* snippet = record.Snippet()) {
    fItemText = snippet->SourceUrl;
  } else if (const TEnumUrl* entry = record.Url()) {
    fItemText = entry->Url;
  } else if (const TEnumResource* resource = record.Resource()) {
    if (!AllowResources) return false;
    const std::string path = LocalCopyPath ? LocalCopyPath(Project, *resource) : std::string();
    if (path.empty()) {
      // Asked in a turn of its own, not inside the tree's mouse event: the
      // question runs a loop, in which the bar may free this source (the
      // session ended) and the record may be deleted. A copy crosses it.
      QMetaObject::invokeMethod(
          qApp, [source = TLiveRef<TExplorerTVSource>(this), project = Project, copy = *resource] {
            AskToDownload(source, project, copy);
          },
          Qt::QueuedConnection);
      return false;
    }
    fItemKind = TItemKind::File;
    fItemText = path;
    fFormat = MakeFormatEtc(CF_HDROP);
    return true;
  } else {
    return false;
  }
  fItemKind = TItemKind::Text;
  fFormat = MakeFormatEtc(CF_TEXT);
  return true;
}

void TExplorerTVSource::StartDrag() {
  auto* mime = new QMimeData;
  TStgMedium medium;
  if (GetData(fFormat, medium) == S_OK) PutFormatIntoMime(fFormat.Format, medium.Global, *mime);
  // Qt frees a drag it ran itself later; one that ran elsewhere goes the same way.
  QPointer<QDrag> drag = new QDrag(fTree.data());
  drag->setMimeData(mime);
  fLastEffect = DROPEFFECT_NONE;
  fEscapePressed = false;
  fDragging = true;
  qApp->installEventFilter(this);
  // The drag runs a loop of its own, in which the bar may free this source
  // (the session ended); Qt drops a freed filter by itself.
  const TLiveRef<TExplorerTVSource> self(this);
  const Qt::DropAction action = RunDrag ? RunDrag(*drag) : drag->exec(Qt::CopyAction);
  if (!self.Get()) {
    if (drag) drag->deleteLater();
    return;
  }
  qApp->removeEventFilter(this);
  fDragging = false;
  if (drag) drag->deleteLater();
  GiveFeedback(SourceEffectOf(action));
  fLastResult = QueryContinueDrag(fEscapePressed, Qt::NoButton);
}

THResult TExplorerTVSource::GetData(const TFormatEtc& format, TStgMedium& medium) {
  medium = TStgMedium{};
  if (fItemKind == TItemKind::None || format.Format != fFormat.Format || format.Aspect != fFormat.Aspect ||
      format.Tymed != fFormat.Tymed)
    return DV_E_FORMATETC;
  std::string block;
  if (fItemKind == TItemKind::File) {
    TFormatEtc ignored;
    block = MakeHDropData({fItemText}, ignored);
  } else {
    block = fItemText;
    block.push_back('\0');
  }
  medium.Tymed = TYMED_HGLOBAL;
  medium.Global = MakeGlobal(std::move(block));
  return S_OK;
}

THResult TExplorerTVSource::QueryGetData(const TFormatEtc& format) {
  const bool offered = fItemKind != TItemKind::None && format.Format == fFormat.Format &&
                       format.Aspect == fFormat.Aspect && format.Tymed == fFormat.Tymed;
  return offered ? S_OK : DV_E_FORMATETC;
}

THResult TExplorerTVSource::EnumFormatEtc(uint32_t direction, std::unique_ptr<TEnumFormatEtc>& enumerator) {
  enumerator.reset();
  if (direction != DATADIR_GET) return E_NOTIMPL;
  enumerator = std::make_unique<TEnumFormat>(std::vector<TFormatEtc>{fFormat});
  return S_OK;
}

THResult TExplorerTVSource::QueryContinueDrag(bool escapePressed, Qt::MouseButtons buttons) const {
  if (escapePressed) return DRAGDROP_S_CANCEL;
  if (buttons & Qt::LeftButton) return S_OK;
  return fLastEffect & DROPEFFECT_COPY ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}
