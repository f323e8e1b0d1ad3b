// The document tab's editing aids: link and command fields, the field's
// hint in the status bar, data dropped on or pasted into the editor, and the
// text control's errors.
#include <fmt/format.h>
#include <fmt/printf.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsView>
#include <QImage>
#include <QMimeData>
#include <QStatusTipEvent>
#include <QTimer>

#include "browser/viewer/DocDropKinds.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/MailtoJob.h"
#include "browser/session/SessionPorts.h"
#include "browser/viewer/SendEmail.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "documents/ControlErrors.h"
#include "documents/DocEditorWindow.h"
#include "documents/EditForm.h"
#include "documents/FDocViewer.h"
#include "documents/wp/TXTextControl.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"
#include "ui/forms/OutsideLinks.h"

namespace {

// The pointer must rest on a field this long, half a second, before the hint appears, so sweeping
// across the text does not flicker the status bar.
constexpr int kFieldHintDelayMs = 500;
constexpr int kDocLinkField = 1;
constexpr int kDocCommandField = 2;
constexpr int kDocShiftBit = 1;

// The field commands and the events they post.
constexpr int kOpenLinkedProjectCommand = 5;

// Each code holds an event number shifted up by eight bits with the hook id combined into it: 0x83
// << 8 is 0x8300, and hkShowHistory goes in below. The two history codes share a hook and differ
// just in that number.
constexpr int32_t kHistoryPrintable = (0x83 << 8) | hkShowHistory;
constexpr int32_t kHistoryShown = (0x81 << 8) | hkShowHistory;
constexpr int32_t kSnippetPages = (0x82 << 8) | hkSnippetBox;
constexpr int32_t kResourcesShown = (0x80 << 8) | hkShowResource;

constexpr const char* kLinkedProjectGone = "Linked project may have been deleted or is located on another server";
constexpr const char* kLinkedProjectDeleted =
    "Linked project '%s' has been deleted - project may have been deleted or is located on another server";
constexpr const char* kOpenLinkedProjectQuestion = "Open linked project '%s'";

constexpr uint16_t kControlError = 5111;
constexpr uint16_t kClipboardError = 5113;
constexpr uint16_t kPasteFailed = 5126;
constexpr uint16_t kNoFilesDropped = 5127;

}  // namespace

void TDocTabSheet::ConnectAids() {
  TTXTextControl* control = GetTextControl();
  if (!control) return;
  // Made once and kept if this runs again. It has to exist before the signals are connected,
  // because FieldSetCursor and ControlMouseMove use it without a null check. The tab is its parent
  // and deletes it.
  if (!fHintTimer) {
    fHintTimer = new QTimer(this);
    fHintTimer->setSingleShot(true);
    fHintTimer->setInterval(kFieldHintDelayMs);
    QObject::connect(fHintTimer, &QTimer::timeout, this, [this] { HintTimer(); });
  }
  // Passing the tab as context makes Qt drop these connections when the tab is destroyed, so no
  // lambda runs on a dead object.
  QObject::connect(control, &TTXTextControl::FieldClicked, this, [this](int id) { FieldClicked(id); });
  QObject::connect(control, &TTXTextControl::FieldSetCursor, this, [this](int id) { FieldSetCursor(id); });
  QObject::connect(control, &TTXTextControl::MouseDown, this,
                   [this](int, int shift, int, int) { ControlMouseDown(shift); });
  QObject::connect(control, &TTXTextControl::MouseMove, this,
                   [this](int, int, int x, int y) { ControlMouseMove(x, y); });
  QObject::connect(control, &TTXTextControl::Error, this,
                   [this](int number, const QString& text, int code) { ControlError(number, text, code); });
  // The editor takes data dragged from other programs; a drag of its own
  // selection stays the control's (it moves the text).
  if (fEditor)
    if (auto* view = control->findChild<QGraphicsView*>()) {
      // A QGraphicsView receives drag events on its viewport, so both the drop setting and the
      // filter go there and not on the view itself.
      view->viewport()->setAcceptDrops(true);
      view->viewport()->installEventFilter(this);
    }
}

// ---- fields ----------------------------------------------------------------------

void TDocTabSheet::ControlMouseDown(int shift) { fShiftAtPress = (shift & kDocShiftBit) != 0; }

void TDocTabSheet::FieldClicked(int fieldId) {
  TTXTextControl* control = GetTextControl();
  // In the editor a plain click edits; Shift (or the viewer) follows.
  if (!control || !(fShiftAtPress || ReadOnly || !fEditor)) return;
  // Reached in a viewer on any click, in the editor just when the preceding mouse press had Shift
  // down; the click signal carries no key state, hence the flag kept by ControlMouseDown.
  control->SetFieldCurrent(fieldId);
  switch (control->FieldType(fieldId)) {
    case kDocLinkField:
      OpenFieldLink(control->FieldData(fieldId).toStdString());
      break;
    case kDocCommandField:
      // Both values are stored as text. toInt gives 0 for anything that is not a number, and
      // RunFieldCommand has no command 0, so a malformed command does nothing.
      RunFieldCommand(control->FieldData(fieldId).toInt(), control->FieldTarget(fieldId).toInt());
      break;
    default:
      break;
  }
}

void TDocTabSheet::OpenFieldLink(const std::string& url) {
  if (!fHost.Hub) return;
  TMailtoJob mailto;
  // Mail links are tried first and never reach the question asked for other links.
  if (MailtoJobOf(url, mailto)) {
    // The window's side of the mail fills in the user as the sender.
    TSendFileParams job = MailOfMailtoJob(mailto);
    // The event carries the address of a local variable, valid only until this function returns; a
    // handler that needs the data later must copy it.
    fHost.Hub->Fire(hkSendEmail, reinterpret_cast<intptr_t>(&job), "documentlink");
    return;
  }
  // A document's links are someone's text: other schemes only after a question.
  OpenOutsideLink(*fHost.Hub, url, 1);
}

void TDocTabSheet::RunFieldCommand(int command, int argument) {
  if (!fHost.Hub) return;
  switch (command) {
    case kOpenLinkedProjectCommand: {
      TBrowserClient* client = Client();
      // The argument is the linked project's id. An id with no folder entry and an entry marked
      // deleted get different messages, since only the latter still has a name to show.
      const TEnumFolder* node = client ? client->Folders.FindById(argument) : nullptr;
      if (!node) {
        MessageDlg(kLinkedProjectGone, TMsgDlgType::Error, QMessageBox::Ok);
      } else if (node->IsDeleted()) {
        MessageDlg(fmt::sprintf(kLinkedProjectDeleted, node->Name), TMsgDlgType::Information, QMessageBox::Ok);
      } else if (MessageDlg(fmt::sprintf(kOpenLinkedProjectQuestion, node->Name), TMsgDlgType::Confirmation,
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        // Posts the id and not the node, so nothing after the question depends on the folder entry
        // still being there.
        fHost.Hub->PostFrom(this, kOpenProjectRequest, argument);
      }
      break;
    }
    case 9:
      fHost.Hub->Post(kHistoryPrintable);
      break;
    case 10:
      fHost.Hub->Post(kHistoryShown);
      break;
    case 11:
      fHost.Hub->Post(kSnippetPages);
      break;
    case 12:
      fHost.Hub->Post(kResourcesShown);
      break;
    default:
      break;
  }
}

// ---- the field's hint --------------------------------------------------------------

void TDocTabSheet::FieldSetCursor(int fieldId) {
  // Forgets the previous field before anything can return, so a pending hint for it cannot fire.
  // Restarting the timer below gives each newly entered field the full delay.
  fHoveredField = -1;
  fHintTimer->stop();
  TTXTextControl* control = GetTextControl();
  if (!control) return;
  fHoveredField = fieldId;
  // Remembers where the pointer was on entering the field, so ControlMouseMove can tell a real
  // movement from a repeated event at the same spot.
  fHoverPos = fLastMove;
  fHintTimer->start();
}

void TDocTabSheet::ControlMouseMove(int x, int y) {
  fLastMove = QPoint(x, y);
  // With the field entered at (40, 12), another move event at (40, 12) leaves the hint alone,
  // while one at (41, 12) cancels it. After that the hint waits for the next FieldSetCursor.
  if (fHoveredField < 0 || fLastMove == fHoverPos) return;
  fHoveredField = -1;
  fHintTimer->stop();
  // The status bar is cleared only if a hint of this tab is showing, so ordinary mouse movement
  // does not wipe other messages.
  if (fHintShown) ShowFieldHint(QString());
}

void TDocTabSheet::HintTimer() {
  if (fHoveredField < 0 || ReadOnly || !fEditor) return;
  ShowFieldHint(fEditor->EditForm()->GetFieldText(fHoveredField));
}

// The window's status bar shows what the tab's status tip says.
void TDocTabSheet::ShowFieldHint(const QString& text) {
  // Empty text means "hide", so the flag follows the text and callers need no separate call to
  // clear the hint.
  fHintShown = !text.isEmpty();
  QStatusTipEvent tip(text);
  // sendEvent delivers at once and takes no ownership, which is why the event may live on the
  // stack.
  QApplication::sendEvent(this, &tip);
}

// ---- drops and paste ---------------------------------------------------------------

bool TDocTabSheet::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
      // A true result keeps the event from the viewport; false lets the control handle it as
      // usual.
      return DropEvent(event);
    default:
      return QWidget::eventFilter(watched, event);
  }
}

bool TDocTabSheet::DropEvent(QEvent* event) {
  if (event->type() == QEvent::DragLeave) {
    fDropKind = 0;
    return false;
  }
  // Enter, move and drop events all derive from QDropEvent, but a leave event does not, so this
  // cast is valid only after the return above.
  auto* drop = static_cast<QDropEvent*>(event);
  // The editor's own selection dragged inside it: the control moves it.
  if (drop->source()) return false;
  const QMimeData* mime = drop->mimeData();
  // The data is examined once, on entry. Move events and the final drop reuse fDropKind and
  // fDropAccepted, which spares checking every file on each movement.
  if (event->type() == QEvent::DragEnter) {
    fDropKind = mime ? DocDropKindOf(*mime) : dkNone;
    fDropAccepted = fDropKind != dkNone;
    // One insertable file is enough to accept the drag. With one supported file and two
    // unsupported ones the drop goes ahead, and InsertFiles lists those two afterwards.
    if (fDropKind == dkFiles) {
      fDropAccepted = false;
      for (const std::string& file : DroppedLocalFiles(*mime)) fDropAccepted = fDropAccepted || CanInsertFile(file);
    }
  }
  if (event->type() != QEvent::Drop) {
    if (fDropAccepted) {
      // Answering with a copy, not a move, keeps the source program from deleting its data.
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
    } else {
      drop->ignore();
    }
    return true;
  }
  // Taken before the reset, so the next drag starts without this one's kind.
  const int kind = fDropAccepted ? fDropKind : dkNone;
  fDropKind = 0;
  if (kind == dkNone || !mime) {
    drop->ignore();
    return true;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The result is held in a variable so that the wait cursor is gone before ReportError runs.
  // Override cursors stack, so each set needs its restore.
  const bool pasted = PasteData(kind, *mime);
  QApplication::restoreOverrideCursor();
  if (pasted) {
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
  } else {
    drop->ignore();
    ReportError(LastErr());  // a failed drop says why
  }
  return true;
}

// Shared by drops and Paste. On failure it returns false with kPasteFailed as the last error, and
// the caller does the reporting.
bool TDocTabSheet::PasteData(int kind, const QMimeData& data) {
  TTXTextControl* control = GetTextControl();
  // Returns false so that it can end an expression: "insert || failed(why)" is true on success and
  // otherwise records the reason.
  auto failed = [](const std::string& why) {
    SetLastErr(kPasteFailed, 0, fmt::format("Unable to paste data ({})", why));
    return false;
  };
  if (!control) return failed("no text control");
  // Carries only the format chosen by kind, so the control cannot pick another one that the source
  // also offered.
  QMimeData part;
  switch (kind) {
    case dkFiles:
      // The inner error's text is wrapped in the outer one, giving "Unable to paste data (failed
      // to get files)".
      return InsertFiles(data) || failed(LastErr().Text);
    case dkText:
      if (data.text().isEmpty()) return failed("failed to get text");
      control->SetSelText(data.text());
      return true;
    case dkHtml:
      if (data.html().isEmpty()) return failed("failed to get HTML");
      part.setHtml(data.html());
      return control->InsertMimeData(part) || failed("failed to get HTML");
    case dkBitmap: {
      // The cast yields a null image when the data holds no picture, which the next check catches.
      const QImage image = qvariant_cast<QImage>(data.imageData());
      if (image.isNull()) return failed("failed to get bitmap");
      part.setImageData(image);
      return control->InsertMimeData(part) || failed("failed to get bitmap");
    }
    case dkRtf: {
      const std::string rtf = MimeRtf(data);
      if (rtf.empty()) return failed("failed to get RTF");
      part.setData(QStringLiteral("text/rtf"), QByteArray::fromStdString(rtf));
      return control->InsertMimeData(part) || failed("failed to get RTF");
    }
    default:
      return failed(fmt::format("unknown data type '{}'", kind));
  }
}

bool TDocTabSheet::CanInsertFile(const std::string& file) const {
  // False without an editor. InsertFiles relies on this: it uses fEditor unchecked, but only for
  // files that passed here.
  return fEditor && fEditor->CanInsertFile(QString::fromStdString(file));
}

bool TDocTabSheet::InsertFiles(const QMimeData& data) {
  const std::vector<std::string> files = DroppedLocalFiles(data);
  if (files.empty()) {
    SetLastErr(kNoFilesDropped, 0, "failed to get files");
    return false;
  }
  std::string unsupported, failed;
  // A file that fails does not stop the rest; the two lists are shown together after the loop.
  for (const std::string& file : files) {
    if (!CanInsertFile(file))
      unsupported += file + "\r\n";
    else if (!fEditor->InsertFile(QString::fromStdString(file), true))
      failed += file + "\r\n";
  }
  if (!failed.empty())
    MessageDlg("The following file(s) could not be inserted\r\n\r\n" + failed, TMsgDlgType::Error, QMessageBox::Ok);
  if (!unsupported.empty())
    MessageDlg("The following file(s) are unsupported and were not inserted\r\n\r\n" + unsupported,
               TMsgDlgType::Information, QMessageBox::Ok);
  // True even if some or all files were refused, because the user has already been told here;
  // false would make the caller report a second time.
  return true;
}

void TDocTabSheet::Paste() {
  TTXTextControl* control = GetTextControl();
  if (!control) return;
  const QClipboard* clipboard = QApplication::clipboard();
  const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
  // No clipboard data counts as dkNone and leaves through the branch below, so mime is not null
  // when PasteData dereferences it.
  const int kind = mime ? DocPasteKindOf(*mime) : dkNone;
  // A picture, or data of no kind the tab knows, goes in as the control takes it.
  if (kind == dkNone || kind == dkBitmap) {
    control->Clip(kWpClipPaste);
    return;
  }
  if (!PasteData(kind, *mime)) ReportError(LastErr());
}

// ---- the control's errors ----------------------------------------------------------

void TDocTabSheet::ControlError(int number, const QString& description, int code) {
  // A caller collecting the control's errors reports them itself.
  if (TControlErrors::Collecting()) return;
  switch (number) {
    case kWpErrClipboard:
    case kWpErrBadClipboard:
      DoError(kClipboardError, 0,
              fmt::sprintf("The clipboard could not be accessed or data provided by the clipboard is invalid (%d)",
                           code));
      break;
    // Reaching the end in a search is an expected outcome, so it is shown as information and does
    // not go through DoError.
    case kWpErrFindEnd:
      MessageDlg("End of document has been reached", TMsgDlgType::Information, QMessageBox::Ok);
      break;
    default:
      // Keeps the control's own wording and appends both numbers: "Bad format" with number 7 and
      // code 3 reads "Bad format (7, 3)".
      DoError(kControlError, 0, fmt::sprintf("%s (%d, %d)", description.toStdString(), number, code));
      break;
  }
}
