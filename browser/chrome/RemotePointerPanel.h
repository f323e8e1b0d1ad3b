// The remote pointer: a small hand panel over the main window's pages that
// any user of the project may drag. A drag sends the position, scaled to
// the screen, to the server; the position every session gets back (hub
// event 13) places the panel so that it stays whole inside the pages.
#pragma once

#include <QFrame>
#include <QPoint>
#include <QSize>
#include <cstdint>
#include <functional>

class IBrowserClient;

// The remote pointer. A move of the grabbed panel, scaled to 0..16384 of
// the screen; another user's position (x low, y high, signed 16 bits)
// placed inside the client area so that the whole panel stays visible.
int PointerScaled(int position, int offset, int screenExtent);
QPoint PointerPlacement(uint32_t data, QSize screen, QSize client, QSize panel);
// A move while the user drags the panel (grabbed at `grab`): sent scaled,
// nothing without a client.
void SendPointerMove(IBrowserClient* client, QPoint at, QPoint grab, QSize screen);

class TRemotePointerPanel : public QFrame {
 public:
  // `client` answers the client to send moves with (null: nothing is sent).
  TRemotePointerPanel(QWidget* pages, std::function<IBrowserClient*()> client);

  // Hub event 13: another session's (or this one's) position.
  void Place(uint32_t data);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::function<IBrowserClient*()> fClient;
  QPoint fGrab;
};
