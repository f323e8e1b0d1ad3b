// The remote pointer: a small hand panel over the main window's pages that
// any user of the project may drag. A drag sends the position, scaled to
// the screen, to the server; the position every session gets back (hub
// event 13) places the panel so that it stays whole inside the pages.
#pragma once

#include <QFrame>
#include <QPoint>
#include <functional>

class IBrowserClient;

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
