#include "documents/EditForm.h"

#include <fmt/printf.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QVBoxLayout>
#include <optional>

#include "documents/EditorWindowPort.h"
#include "documents/wp/TXButtonBar.h"
#include "documents/wp/TXRuler.h"
#include "documents/wp/TXStatusBar.h"
#include "documents/wp/TXTextControl.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/FBase.h"

namespace {

// Ctrl with these letters belongs to the menu, never to the control.
bool IsMenuControlLetter(int key) {
  switch (key) {
    case Qt::Key_A: case Qt::Key_B: case Qt::Key_C: case Qt::Key_F: case Qt::Key_I:
    case Qt::Key_K: case Qt::Key_L: case Qt::Key_P: case Qt::Key_S: case Qt::Key_T:
    case Qt::Key_U: case Qt::Key_V: case Qt::Key_X:
      return true;
    default:
      return false;
  }
}

// The control characters that Ctrl+B, Ctrl+I and Ctrl+U type.
bool IsFormatControlCharacter(int character) { return character == 2 || character == 9 || character == 21; }

// The frame across a command's modal loops: taken before the command asks
// anything, it tells afterwards whether the frame went meanwhile (a lost
// connection closed the document) and says so to the user once, in the
// program's words for what went, while the frame's window is still there.
class TFrameWatch {
 public:
  TFrameWatch(TEditForm* frame, TBrowserClient* client, const QString& title)
      : fFrame(frame), fWindow(frame->window()), fTitle(QFileInfo(title).fileName().toStdString()) {
    if (client) fSession.emplace(*client);
  }
  // True when the frame went; the user has been told.
  bool WentTold() const {
    if (fFrame) return false;
    if (fWindow) {
      if (fSession)
        TellGone(*fSession, fTitle);
      else
        MessageDlg("'" + fTitle + "' was closed", TMsgDlgType::Information, QMessageBox::Ok);
    }
    return true;
  }

 private:
  QPointer<TEditForm> fFrame;
  QPointer<QWidget> fWindow;
  std::string fTitle;
  std::optional<TSessionMark> fSession;
};

constexpr int kShiftBit = 1;
constexpr int kCtrlBit = 2;
constexpr int kAltBit = 4;

}  // namespace

TEditForm::TEditForm(TBrowserClient* client, QWidget* parent) : QWidget(parent), fClient(client) {
  TXRuler = new TTXRuler(this);
  TXRuler->setObjectName("TXRuler");
  TX = new TTXTextControl(this);
  TX->setObjectName("TX");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(TXRuler);
  layout->addWidget(TX, 1);

  mainMenu = new QMenuBar(this);
  mainMenu->setObjectName("mainMenu");
  mainMenu->setNativeMenuBar(false);
  // The host shows the menu bar in its window; it is no part of the frame's layout.
  mainMenu->hide();
  fMenu = mainMenu;
  BuildMainMenu();
  BuildEditMenu();

  TX->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TX, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PrepareEditMenus();
    menuEdit->popup(TX->mapToGlobal(at));
  });
  connect(TX, &TTXTextControl::Change, this, [this] { fModified = true; });
  connect(TX, &TTXTextControl::KeyDown, this, &TEditForm::ControlKeyDown);
  connect(TX, &TTXTextControl::KeyPress, this, &TEditForm::ControlKeyPress);
  connect(TX, &TTXTextControl::FieldCreated, this, [this](int id) {
    TX->SetFieldCurrent(id);
    AddCurrentField();
  });
  connect(TX, &TTXTextControl::FieldChanged, this, &TEditForm::UpdateField);
  connect(TX, &TTXTextControl::FieldDeleted, this, &TEditForm::RemoveField);
}

TEditForm::~TEditForm() { delete fMenu.data(); }

void TEditForm::SetEditorWindow(IEditorWindow* window) {
  fWindow = window;
  if (!window) {
    TX->SetButtonBar(nullptr);
    TX->SetRuler(nullptr);
    TX->SetStatusBar(nullptr);
    return;
  }
  if (window->TXButtonBar()) window->TXButtonBar()->setEnabled(true);
  TX->SetButtonBar(window->TXButtonBar());
  TX->SetRuler(TXRuler);
  TX->SetStatusBar(window->TXStatusBar());
  FormCreate();
}

void TEditForm::FormCreate() {
  if (fCreated) return;
  fCreated = true;
  fFields.clear();
  TX->SetViewMode(2);
  TX->SetFormatSelection(true);
  TX->SetScrollBars(3);
  TX->SetPageWidth(fPage.Width);
  TX->SetPageHeight(fPage.Height);
}

void TEditForm::ControlKeyDown(int& key, int shift) {
  const bool ctrl = shift & kCtrlBit, shifted = shift & kShiftBit, alt = shift & kAltBit;
  if (key == Qt::Key_Insert && shift == 0) {
    TX->SetInsertionMode(TX->InsertionMode() ? 0 : 1);
    key = 0;
    return;
  }
  if (key == Qt::Key_Insert && shift == kShiftBit) {
    key = 0;
    miPaste->trigger();
    return;
  }
  const bool menuKey = (ctrl && !alt && IsMenuControlLetter(key)) || (key == Qt::Key_F1 && shift == 0);
  if (menuKey) {
    const int pressed = key;
    key = 0;
    if (pressed == Qt::Key_B || pressed == Qt::Key_I || pressed == Qt::Key_U) {
      (pressed == Qt::Key_B ? miBold : pressed == Qt::Key_I ? miItalic : miUnderline)->trigger();
      return;
    }
    RunShortcut(pressed | (ctrl ? Qt::ControlModifier : 0) | (shifted ? Qt::ShiftModifier : 0));
    return;
  }
  // In a list, Tab and Shift+Tab change the level, as their menu items say.
  if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !ctrl && !alt) {
    const int list = TX->ListType();
    if (list == kWpListBullet || list == kWpListNumbered) {
      ChangeListLevel(key == Qt::Key_Backtab || shifted ? -1 : 1);
      key = 0;
    }
  }
}

void TEditForm::ControlKeyPress(int& key) {
  const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
  if ((mods & Qt::ControlModifier) && !(mods & Qt::ShiftModifier) && IsFormatControlCharacter(key)) key = 0;
}

void TEditForm::RunCommand(TEditForm* frame, const std::function<void()>& command) {
  if (!frame) {
    command();
    return;
  }
  const TFrameWatch watch(frame, frame->fClient, frame->DocumentTitle());
  command();
  watch.WentTold();
}

QString TEditForm::DocumentTitle() const { return fWindow ? fWindow->Title() : QString(); }

void TEditForm::Save() {
  if (!fWindow) return;
  fModified = !fWindow->btnSaveClick();
}

bool TEditForm::FormCloseQuery(bool allowCancel) {
  if (!fModified) return true;
  const std::string name = QFileInfo(DocumentTitle()).fileName().toStdString();
  const std::string text = IsResource ? fmt::sprintf("Save \"%s\" back to project resources?", name)
                                      : fmt::sprintf("Save changes to project document '%s'?", name);
  QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
  if (allowCancel) buttons |= QMessageBox::Cancel;
  // A lost connection may close the document, and free this frame, while
  // the question is open: there is nothing left to save or close then.
  const TFrameWatch watch(this, fClient, DocumentTitle());
  const int answer = MessageDlg(text, TMsgDlgType::Confirmation, buttons);
  if (watch.WentTold()) return false;
  switch (answer) {
    case QMessageBox::Yes:
      // A save that failed (the save told why) or found no place (its file
      // choice cancelled) leaves the text unsaved: where the close may be
      // cancelled, the document stays open with it rather than close and
      // lose it (a close that offers no Cancel, the desktop's session
      // ending, goes on).
      Save();
      return !allowCancel || !fModified;
    case QMessageBox::No:
      fModified = false;
      return true;
    default:
      return false;
  }
}
