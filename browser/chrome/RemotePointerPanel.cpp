/*
 * Converts between pixels and a 16384-step screen scale, and shows the shared pointer as a small
 * panel. A drag only sends the new position to the client; the panel itself moves when Place is
 * called with a packed position, so it stays put until one arrives.
 */
#include "browser/chrome/RemotePointerPanel.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>

#include "rpc/BrowserClientIntf.h"

namespace {

constexpr int kPanelSize = 24;
constexpr int kPointerScale = 16384;

QSize ScreenSize(const QWidget* widget) {
  const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  // With no screen at all, 1 by 1 keeps the extent positive.
  return screen ? screen->size() : QSize(1, 1);
}

}  // namespace

int PointerScaled(int position, int offset, int screenExtent) {
  if (screenExtent <= 0) return 0;
  // The product is formed in 64 bits so that it cannot overflow an int. Position 500, grabbed at
  // 20, on a 1920 pixel screen gives 480 * 16384 / 1920 = 4096.
  return static_cast<int>(int64_t(position - offset) * kPointerScale / screenExtent);
}

QPoint PointerPlacement(uint32_t data, QSize screen, QSize client, QSize panel) {
  // Values beyond the scale are clamped: a remote peer cannot push the panel away.
  auto place = [](int16_t value, int screenExtent, int room) {
    const int scaled = std::clamp<int>(value, -kPointerScale, kPointerScale);
    const int at = static_cast<int>(int64_t(scaled) * screenExtent / kPointerScale);
    // A client area smaller than the panel makes `room` negative; max keeps the clamp's bounds in
    // order and puts the panel at 0.
    return std::clamp(at, 0, std::max(0, room));
  };
  // The cast restores the sign: a low word of 0xFFFF is -1, not 65535.
  const auto x = static_cast<int16_t>(data & 0xFFFF), y = static_cast<int16_t>(data >> 16);
  return {place(x, screen.width(), client.width() - panel.width()),
          place(y, screen.height(), client.height() - panel.height())};
}

void SendPointerMove(IBrowserClient* client, QPoint at, QPoint grab, QSize screen) {
  if (!client) return;
  client->PointerMove(PointerScaled(at.x(), grab.x(), screen.width()), PointerScaled(at.y(), grab.y(), screen.height()));
}

TRemotePointerPanel::TRemotePointerPanel(QWidget* pages, std::function<IBrowserClient*()> client)
    : QFrame(pages), fClient(std::move(client)) {
  setObjectName("RemotePointer");
  setFrameShape(QFrame::Box);
  setFixedSize(kPanelSize, kPanelSize);
  setCursor(Qt::OpenHandCursor);
  hide();
}

void TRemotePointerPanel::Place(uint32_t data) {
  if (!parentWidget()) return;
  move(PointerPlacement(data, ScreenSize(this), parentWidget()->size(), size()));
  show();
  raise();
}

void TRemotePointerPanel::mousePressEvent(QMouseEvent* event) {
  // Kept in panel coordinates, so subtracting it from the global mouse position gives the panel's
  // corner.
  fGrab = event->position().toPoint();
  QFrame::mousePressEvent(event);
}

void TRemotePointerPanel::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton)
    SendPointerMove(fClient ? fClient() : nullptr, event->globalPosition().toPoint(), fGrab, ScreenSize(this));
  QFrame::mouseMoveEvent(event);
}
