/*
 * Keeps a plain-text pad in step with a record that arrives through the hub and is saved through
 * the client interface. Load replaces the text from the record, and SaveIfChanged sends it back
 * when fModified is set: on leaving the window, after an append or a clear, and on destruction.
 * Dropped text does not go into the editor directly; the viewport's event filter passes it to
 * AddText, which posts a message that leads to AppendPending. The end of a session empties the pad
 * without saving.
 */
#include "browser/chrome/FTextPad.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QVBoxLayout>
#include <fmt/printf.h>

#include "core/HookIds.h"
#include "core/HtmlScan.h"
#include "core/debug.h"
#include "core/records/NoticeBoard.h"
#include "platform/Messages.h"
#include "rpc/BrowserClientIntf.h"
#include "server/RecordBlobs.h"
#include "ui/controls/CURLRichEdit.h"

namespace {

constexpr THelpContext kHelpContextClipPad = kHelpClipPad;
// Links open in a new tab.
constexpr intptr_t kOpenInNewTab = 1;
// Two tags with different addresses, as both hooks are made for the same owner.
const char kPadHookTag = 0, kConnectionsHookTag = 0;

// Counts Unicode code points, not QChars: a character outside the basic plane takes two QChars but
// counts as one.
int LetterCount(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

// Stored text has CR LF line ends and the editor uses LF, so "a\r\nb" becomes "a\nb".
// SaveIfChanged converts back.
QString EditorText(const std::string& stored) {
  return QString::fromStdString(stored).replace("\r\n", "\n");
}

// Takes a drag or drop as a copy (the source keeps its data), or refuses it.
void AnswerDrag(QDropEvent& event, bool accept) {
  if (!accept) {
    event.ignore();
    return;
  }
  event.setDropAction(Qt::CopyAction);
  event.accept();
}

}  // namespace

// Plain text wins over HTML when both are offered. Text of "ab", NUL, "cd" gives "ab". Data with
// neither format gives an empty string, which the drop handler refuses.
QString ClipPadDropText(const QMimeData& data) {
  if (data.hasText()) {
    QString text = data.text();
    // The platform's plain-text block ends at its first NUL.
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0) text.truncate(nul);
    return text;
  }
  if (data.hasHtml()) return QString::fromStdString(HtmlToPlainText(data.html().toStdString()));
  return {};
}

// The hub must outlive the form, because the destructor removes the hooks from it. A null api is
// allowed: the pad then works but sends nothing.
TTextPadForm::TTextPadForm(QWidget* owner, THooks& hub, IBrowserClient* api) : TBaseForm(owner), fHub(hub), fApi(api) {
  setWindowTitle("My ClipPad");
  setWindowFlags(windowFlags() | Qt::Tool);
  SetSizeable(true);
  setMinimumSize(40, 30);
  SetHelpContext(kHelpContextClipPad);

  fEditor = new TURLRichEdit(this);
  fEditor->SetPlainText(true);
  fEditor->SetMaxLength(kClipPadLimit);
  fEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fEditor->setToolTip("Edit or drag and drop text and URLs into ClipPad (click URL to open in a new browser tab)");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fEditor);
  BuildMenu();

  // The window takes drops itself: the editor would insert them where they land.
  fEditor->setAcceptDrops(false);
  // Qt delivers drag events only to widgets that accept drops, so the viewport must accept them
  // for the filter below to see any.
  fEditor->viewport()->setAcceptDrops(true);
  fEditor->viewport()->installEventFilter(this);

  // This also fires for changes made by code, so Load and SessionEnded reset fModified after they
  // have altered the text, not before.
  connect(fEditor, &QTextEdit::textChanged, this, [this] {
    fModified = true;
    if (OnChange) OnChange();
  });
  fEditor->OnHyperlinkClicked = [this](TURLRichEdit*, int, int, const QString& text) {
    fHub.Post(hkOpenURL, kOpenInNewTab, text.toStdString());
  };

  // Places the pad near the lower right corner. On a 1920 by 1080 screen a 300 by 200 window goes
  // to x = 1920 - 300 - 20 = 1600 and y = 1080 - 200 - 50 = 830.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.width() - width() - 20, area.height() - height() - 50);
  }

  fWindow = std::make_unique<TMsgTarget>(
      [this](uint32_t msg, uintptr_t, intptr_t) {
        if (msg == UM_CLIPPAD_APPEND) AppendPending();
      },
      "ClipPad");
  fPadHook = MakeHookFn(this, &kPadHookTag, [this](int32_t, intptr_t, const std::string& text) { Load(text); });
  fConnectionsHook = MakeHookFn(this, &kConnectionsHookTag, [this](int32_t code, intptr_t, const std::string&) {
    if (HookChange(code) == kSessionEndCode) SessionEnded();
  });
  fHub.AddHook(chClipPad, fPadHook);
  fHub.AddHook(hidConnections, fConnectionsHook);
}

// The hooks go first so that no record or session event reaches a half-destroyed form. The last
// save needs fEditor, which still exists here because child widgets are deleted later, by the base
// class.
TTextPadForm::~TTextPadForm() {
  fHub.RemoveHook(fPadHook);
  fHub.RemoveHook(fConnectionsHook);
  SaveIfChanged();
  fWindow.reset();
}

void TTextPadForm::BuildMenu() {
  fMenu = new QMenu(this);
  auto add = [this](const char* caption, QKeySequence keys, const char* hint, auto handler) {
    QAction* action = fMenu->addAction(caption);
    action->setShortcut(keys);
    action->setStatusTip(hint);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  fCut = add("Cu&t", QKeySequence::Cut, "Delete the selected text, saving a copy in the clipboard", [this] { fEditor->cut(); });
  fCopy = add("&Copy", QKeySequence::Copy, "Copy the selection to the Windows clipboard", [this] { fEditor->copy(); });
  fPaste = add("&Paste", QKeySequence::Paste, "Paste in the current clipboard contents", [this] { fEditor->paste(); });
  fSelectAll = add("Se&lect All", QKeySequence::SelectAll, "Select all items on this page", [this] { fEditor->selectAll(); });
  fMenu->addSeparator();
  fClear = add("Clea&r...", QKeySequence(), "Clear contents of ClipPad", [this] { ClearClicked(); });
  // The enabled states are worked out each time the menu opens, so they match the selection and
  // clipboard of that moment.
  connect(fMenu, &QMenu::aboutToShow, this, &TTextPadForm::UpdateMenu);
  fEditor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fEditor, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { fMenu->popup(fEditor->mapToGlobal(pos)); });
}

void TTextPadForm::UpdateMenu() {
  const bool selected = fEditor->textCursor().hasSelection();
  fCut->setEnabled(selected);
  fCopy->setEnabled(selected);
  fSelectAll->setEnabled(HasText());
  fClear->setEnabled(HasText());
  const QMimeData* clipboard = QApplication::clipboard()->mimeData();
  fPaste->setEnabled(clipboard && clipboard->hasText());
}

// Clearing the editor raises textChanged, which sets fModified, so the save that follows sends the
// empty pad at once.
void TTextPadForm::ClearClicked() {
  if (MessageDlg("Clear contents of ClipPad?", TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  fEditor->clear();
  SaveIfChanged();
}

bool TTextPadForm::HasText() const { return !fEditor->document()->isEmpty(); }

// Only stores the text and posts a message; AppendPending does the work when it arrives. The
// message box about the limit therefore does not open inside the drop handler, while the drag's
// source is still waiting.
void TTextPadForm::AddText(const QString& text) {
  fPending = text;
  PostMsg(fWindow->Handle(), UM_CLIPPAD_APPEND);
}

void TTextPadForm::AppendPending() {
  // Both sides are counted in code points. Text that would go over the limit is refused whole, not
  // cut to fit.
  if (LetterCount(fEditor->toPlainText()) + LetterCount(fPending) > kClipPadLimit) {
    MessageDlg(fmt::sprintf("ClipPad storage limit (%dK) reached", kClipPadLimit / 1024), TMsgDlgType::Information,
               QMessageBox::Ok);
    return;
  }
  // A cursor of its own inserts at the end wherever the user's cursor or selection is. Adding "b"
  // to a pad holding "a" gives "a\nb"; an empty pad gets "b" without a leading line break.
  QTextCursor cursor(fEditor->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(HasText() ? "\n" + fPending : fPending);
  fPending.clear();
  SaveIfChanged();
}

// Does nothing unless the text changed since the last load or save, so callers may call it freely.
void TTextPadForm::SaveIfChanged() {
  if (!fModified) return;
  fModified = false;
  TUserTextPad pad;
  pad.PadText = fEditor->toPlainText().replace("\n", "\r\n").toStdString();
  if (fApi) fApi->UserTextPadSave(RecordText(pad));
}

// An unreadable record leaves the text and fModified as they were.
void TTextPadForm::Load(const std::string& text) {
  TUserTextPad pad;
  if (!LoadRecordText(text, pad)) {
    if (TraceOn) DS(fmt::sprintf("ClipPad record not readable (%d bytes)", static_cast<int>(text.size())));
    return;
  }
  fEditor->setPlainText(EditorText(pad.PadText));
  // The text is what the server holds: nothing to save back.
  fModified = false;
}

// The flag is reset after clear(), which sets it, and before hide(), which can deactivate the
// window and so trigger a save. In another order the empty text could be sent as the user's pad.
// Waiting text is dropped so that it does not turn up in the next session.
void TTextPadForm::SessionEnded() {
  fEditor->clear();
  fModified = false;
  fPending.clear();
  hide();
}

bool TTextPadForm::event(QEvent* event) {
  // Typing alone saves nothing; edits are sent when the user moves to another window.
  if (event->type() == QEvent::WindowDeactivate) SaveIfChanged();
  return TBaseForm::event(event);
}

// Returning true keeps the drag events from the editor. The answer given on entry is kept in
// fDragAccepted and repeated for every move, so the formats are examined once per drag.
bool TTextPadForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched != fEditor->viewport()) return TBaseForm::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter: {
      const QMimeData* data = static_cast<QDragEnterEvent*>(event)->mimeData();
      fDragAccepted = data && (data->hasText() || data->hasHtml());
      AnswerDrag(*static_cast<QDropEvent*>(event), fDragAccepted);
      return true;
    }
    case QEvent::DragMove:
      AnswerDrag(*static_cast<QDropEvent*>(event), fDragAccepted);
      return true;
    case QEvent::DragLeave:
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString text = drop->mimeData() ? ClipPadDropText(*drop->mimeData()) : QString();
      // The formats can be right and the text still empty, for example when it begins with a NUL;
      // such a drop is refused.
      const bool taken = fDragAccepted && !text.isEmpty();
      if (taken) AddText(text);
      AnswerDrag(*drop, taken);
      fDragAccepted = false;
      return true;
    }
    default:
      return TBaseForm::eventFilter(watched, event);
  }
}
