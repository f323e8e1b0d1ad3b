/*
 * Sends drags of the pointer panel to the server and places the panel when a position comes back.
 * A drag does not move the panel itself; Place() does, also for this session's own moves.
 */
#include "browser/RemotePointerPanel.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include "browser/WindowEvents.h"

namespace {

constexpr int kPanelSize = 24;

QSize ScreenSize(const QWidget* widget) {
  const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  // Without a screen a size of 1 by 1 stands in, so positions are not scaled by zero.
  return screen ? screen->size() : QSize(1, 1);
}

}  // namespace

TRemotePointerPanel::TRemotePointerPanel(QWidget* pages, std::function<IBrowserClient*()> client)
    : QFrame(pages), fClient(std::move(client)) {
  setObjectName("RemotePointer");
  setFrameShape(QFrame::Box);
  setFixedSize(kPanelSize, kPanelSize);
  setCursor(Qt::OpenHandCursor);
  // Stays hidden until the first position arrives.
  hide();
}

void TRemotePointerPanel::Place(uint32_t data) {
  if (!parentWidget()) return;
  move(PointerPlacement(data, ScreenSize(this), parentWidget()->size(), size()));
  show();
  raise();
}

void TRemotePointerPanel::mousePressEvent(QMouseEvent* event) {
  // Remembers where inside the panel it was gripped, for the moves that follow.
  fGrab = event->position().toPoint();
  QFrame::mousePressEvent(event);
}

void TRemotePointerPanel::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton)
    SendPointerMove(fClient ? fClient() : nullptr, event->globalPosition().toPoint(), fGrab, ScreenSize(this));
  QFrame::mouseMoveEvent(event);
}
