/*
 * Shows connection progress in a small non-modal window and turns the user's answers into
 * connection events. The host creates the window on Show(), fills it through Set() and deletes it
 * on Hide(); Set() without a window does nothing. The window decides nothing itself: Cancel and
 * close go through two callbacks, which the host wires to its poster.
 */
#include "browser/FStatusWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "browser/ConnectionPorts.h"
#include "core/ProductIds.h"

TStatusWindow::TStatusWindow(QWidget* owner) : TBaseForm(owner) {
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
  connect(fCancel, &QPushButton::clicked, this, [this] {
    if (OnCancel) OnCancel();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(fCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fText);
  layout->addLayout(buttons);
  SetSystemClose(false);
}

void TStatusWindow::SetText(const std::string& text) { fText->setText(QString::fromStdString(text)); }

std::string TStatusWindow::Text() const { return fText->text().toStdString(); }

void TStatusWindow::SetCancelVisible(bool visible) {
  // Kept apart from the widget because a button in a hidden window reports itself as not visible.
  fCancelVisible = visible;
  fCancel->setVisible(visible);
}

bool TStatusWindow::CancelVisible() const { return fCancelVisible; }

void TStatusWindow::SetSystemClose(bool offered) {
  fSystemClose = offered;
  // Read before the flags change, since afterwards a window that was on screen can no longer be
  // told from one never shown.
  const bool shown = isVisible();
  setWindowFlag(Qt::CustomizeWindowHint, true);
  setWindowFlag(Qt::WindowTitleHint, true);
  setWindowFlag(Qt::WindowCloseButtonHint, offered);
  // Changing the flags hides a shown window.
  if (shown && !isVisible()) show();
}

void TStatusWindow::closeEvent(QCloseEvent* event) {
  // The owner frees the window; a close it does not offer does nothing.
  event->ignore();
  if (fSystemClose && OnClosed) OnClosed();
}

// The base's reject() is not called, so Escape leaves the window up until its owner removes it.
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

void TStatusWindowHost::Hide() {
  if (!fWindow) return;
  // Emptied before the delete so that tearing the window down posts no event.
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
