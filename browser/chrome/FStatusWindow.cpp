/*
 * Shows progress text with an optional Cancel button and title bar close, and leaves every
 * decision to callbacks. TStatusWindow neither closes nor frees itself on the user's request: it
 * calls OnCancel or OnClosed and stays. TStatusWindowHost turns these callbacks into connection
 * events and creates or deletes the window. Text arrives through SetText, called either by the
 * host or by the hook that Follow installs.
 */
#include "browser/chrome/FStatusWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "browser/session/ConnectionPorts.h"
#include "core/HookIds.h"
#include "core/ProductIds.h"
#include "core/records/RecordCollection.h"
#include "ui/forms/WindowHelpers.h"

namespace {
// These are compared with HookChange(code), so the change number sits in the second byte: change
// 0x80 is 0x8000 and change 0x81 is 0x8100.
constexpr int32_t kFollowText = 0x8000;
constexpr int32_t kFollowDone = 0x8100;
// Only the address is used, as the tag given to MakeHookFn; the value means nothing.
const char kFollowHookTag = 0;
constexpr int kBelowCancel = 5;  // pixels below the Cancel button
}  // namespace

TStatusWindow::TStatusWindow(QWidget* owner, THooks* hub) : TBaseForm(owner), fHub(hub) {
  setObjectName("StatusWindow");
  setWindowTitle(QStringLiteral("Status"));
  setModal(false);
  fText = new QLabel(this);
  fText->setObjectName("lblStatus");
  fText->setTextFormat(Qt::PlainText);
  fText->setWordWrap(true);
  fText->setMinimumWidth(320);
  fCancel = new QPushButton(QStringLiteral("Cancel"), this);
  fCancel->setObjectName("btnCancel");
  fCancel->setToolTip(QStringLiteral("Cancel the process"));
  connect(fCancel, &QPushButton::clicked, this, [this] {
    if (OnCancel) OnCancel();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(fCancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(layout->contentsMargins().left(), layout->contentsMargins().top(),
                             layout->contentsMargins().right(), kBelowCancel);
  layout->addWidget(fText);
  layout->addLayout(buttons);
  SetSystemClose(false);
  FitHeight();
}

// The hook's function captures this window, so it has to leave the hub before the members are
// destroyed.
TStatusWindow::~TStatusWindow() { Follow(0); }

// The old hook is removed before fFollowHook is overwritten, because RemoveHook needs the old
// value. With a null fHub the main hub is looked up at each call. Without a hub the number is
// still recorded, but nothing is subscribed.
void TStatusWindow::Follow(int32_t event) {
  THooks* hub = fHub ? fHub : MainHub();
  if (fFollowed != 0 && hub) hub->RemoveHook(fFollowHook);
  fFollowed = event;
  if (event == 0 || !hub) return;
  fFollowHook = MakeHookFn(this, &kFollowHookTag, [this](int32_t code, intptr_t, const std::string& text) {
    if (HookChange(code) == kFollowText) SetText(text);
    // Only a modal loop ends with a result; a plain shown window stays.
    if (HookChange(code) == kFollowDone && isModal() && isVisible()) done(QDialog::Accepted);
  }, "TStatusWindow");
  hub->AddHook(event, fFollowHook);
}

bool TStatusWindow::event(QEvent* event) {
  if (event->type() == kDeclineDialogsEvent) {
    event->accept();
    return true;
  }
  return TBaseForm::event(event);
}

void TStatusWindow::SetText(const std::string& text) { fText->setText(QString::fromStdString(text)); }

std::string TStatusWindow::Text() const { return fText->text().toStdString(); }

void TStatusWindow::SetCancelVisible(bool visible) {
  fCancelVisible = visible;
  fCancel->setVisible(visible);
  FitHeight();
}

// Call it after each change of the button's visibility. activate() makes the layout recompute
// first; otherwise the size hint could still count a button that has just been hidden.
void TStatusWindow::FitHeight() {
  // The window ends 5 pixels below the Cancel button, or just below the
  // text when the button is hidden.
  layout()->activate();
  setFixedHeight(layout()->totalSizeHint().height());
}

// Answers from the stored flag, since the button's own isVisible() is false whenever the window
// itself is not shown.
bool TStatusWindow::CancelVisible() const { return fCancelVisible; }

void TStatusWindow::SetSystemClose(bool offered) {
  fSystemClose = offered;
  const bool shown = isVisible();
  // CustomizeWindowHint turns off the default title bar buttons, so the close button follows the
  // flag set below.
  setWindowFlag(Qt::CustomizeWindowHint, true);
  setWindowFlag(Qt::WindowTitleHint, true);
  setWindowFlag(Qt::WindowCloseButtonHint, offered);
  // Changing the flags hides a shown window.
  if (shown && !isVisible()) show();
}

// The event is ignored in both cases, so the window stays open even when OnClosed is called; that
// callback only reports the wish.
void TStatusWindow::closeEvent(QCloseEvent* event) {
  // The owner frees the window; a close it does not offer does nothing.
  event->ignore();
  if (fSystemClose && OnClosed) OnClosed();
}

void TStatusWindow::reject() {
  // Escape counts as the title bar's close.
  if (fSystemClose && OnClosed) OnClosed();
}

void TStatusWindowHost::Show() {
  if (fWindow) return;
  fWindow = new TStatusWindow(fOwner);
  fWindow->setWindowTitle(QString::fromUtf8(kProductName));
  fWindow->OnCancel = [this] { fPoster.PostConnectionEvent(crCancel); };
  fWindow->OnClosed = [this] { fPoster.PostConnectionEvent(crStatusClosed); };
  fWindow->show();
}

// The callbacks are cleared first, so nothing is posted while the window is being destroyed. The
// QPointer becomes null with the deletion, also when the owner deletes the window, so a second
// Hide does nothing and Show can build a new one.
void TStatusWindowHost::Hide() {
  if (!fWindow) return;
  fWindow->OnCancel = nullptr;
  fWindow->OnClosed = nullptr;
  delete fWindow.data();
}

void TStatusWindowHost::Set(const std::string& text, bool cancelVisible, bool systemClose) {
  if (!fWindow) return;
  fWindow->SetCancelVisible(cancelVisible);
  fWindow->SetSystemClose(systemClose);
  fWindow->SetText(text);
}
