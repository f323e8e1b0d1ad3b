// Text and HTML dropped on the comments frame's two fields.
#include <QApplication>
#include <QLineEdit>

#include "core/HtmlScan.h"
#include "core/TextUtils.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/dragdrop/DropTarget.h"
#include "ui/dragdrop/HtmlClipFormat.h"
#include "workspace/FBmComments.h"
#include "workspace/RecordBoxText.h"
#include "workspace/TreeDropAdapters.h"

// Clearing the targets first lets a repeated call with true replace the old registration, and a
// call with false end with none.
void TBookmarkComments::RegisterDropTargets(bool on) {
  fDropTargets.reset();
  fDropKind = TDropKind::None;
  if (!on) return;
  fDropTargets = std::make_unique<TTargetManager>();
  // The comments field's own drops give way to the frame's.
  for (QWidget* field : {static_cast<QWidget*>(edtComments->viewport()), static_cast<QWidget*>(edtName)}) {
    // A scroll area gets its drags on its viewport, so that is the widget registered, while owner
    // is the box whose read-only state and text the handlers use.
    QWidget* owner = field == edtName ? static_cast<QWidget*>(edtName) : static_cast<QWidget*>(edtComments);
    TTargetDrop* drop = fDropTargets->RegisterTarget(field, {}, nullptr);
    // The kind is worked out on entry and kept in fDropKind, so OnDragOver can answer every move
    // without reading the data again.
    drop->OnDragEnter = [this, drop, owner](QPoint&, uint32_t& effect) {
      fDropKind = DropKindOf(drop->DragData(), owner);
      if (fDropKind == TDropKind::None) effect = DROPEFFECT_NONE;
      else effect = DROPEFFECT_COPY;
    };
    drop->OnDragOver = [this](QPoint&, uint32_t& effect, const TGlobalHandle&, const TFormatEtc&) {
      effect = fDropKind == TDropKind::None ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    };
    drop->OnDragLeave = [this] { fDropKind = TDropKind::None; };
    drop->OnDropData = [this, owner](IDataObject& data, QPoint, uint32_t& effect) { DropOn(owner, data, effect); };
  }
}

// The order of the tests decides: files rule out the drop even if text comes along, text wins over
// HTML, and HTML alone is taken by the comments field but not by edtName.
TBookmarkComments::TDropKind TBookmarkComments::DropKindOf(IDataObject* data, QWidget* field) const {
  if (!data || !fHasBookmark) return TDropKind::None;
  // A read-only field takes nothing: its text is not the user's to change.
  if (field == edtName ? edtName->isReadOnly() : edtComments->isReadOnly()) return TDropKind::None;
  const TTreeDragData drag = ReadTreeDrag(*data);
  if (!drag.Files.empty()) return TDropKind::None;
  if (!drag.Text.empty()) return TDropKind::Text;
  if (!drag.Html.empty() && field != edtName) return TDropKind::Html;
  return TDropKind::None;
}

void TBookmarkComments::DropOn(QWidget* field, IDataObject& data, uint32_t& effect) {
  // The source may have changed its data since the drag entered.
  const TDropKind kind = DropKindOf(&data, field);
  fDropKind = TDropKind::None;
  // The source is told of a copy only once text has been inserted; a drop that yields empty text
  // stays at none.
  effect = DROPEFFECT_NONE;
  if (kind == TDropKind::None) return;
  // Qt stacks override cursors, so this needs the matching restore at the end; the return for None
  // comes before it.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TTreeDragData drag = ReadTreeDrag(data);
  std::string text = kind == TDropKind::Text ? drag.Text : HtmlToPlainText(HtmlFormatToHtml(MakeGlobal(drag.Html)));
  // More than the field holds is never inserted (the save cuts the rest).
  text = Utf8Left(CrLfToBlanks(text), static_cast<size_t>(field == edtName ? fDescriptionMax : fCommentsMax));
  if (!text.empty()) {
    if (field == edtName) {
      // The joined text is cut again because the dropped part was limited on its own: with a limit
      // of 100, 90 present and 30 dropped, only the first 10 fit.
      const std::string joined = Utf8Left(edtName->text().toStdString() + text, static_cast<size_t>(fDescriptionMax));
      edtName->setText(QString::fromStdString(joined));
    } else {
      QString box = edtComments->toPlainText();
      if (!box.isEmpty() && !box.endsWith('\n')) box += '\n';
      box += RecordTextToBox(text);
      edtComments->setPlainText(box);
      edtComments->moveCursor(QTextCursor::End);
    }
    SaveChanges();
    effect = DROPEFFECT_COPY;
  }
  QApplication::restoreOverrideCursor();
}
