#include "ui/forms/ShownWatch.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformwindow.h>

#include "core/debug.h"

namespace {

class TShownWatch : public QObject {
 public:
  explicit TShownWatch(QWidget* window) : QObject(window), fWindow(window) {
    setObjectName("cvShownWatch");
    fTimer.setSingleShot(true);
    connect(&fTimer, &QTimer::timeout, this, [this] { Check(); });
    fSoon.setSingleShot(true);
    connect(&fSoon, &QTimer::timeout, this, [this] { FocusBack(); });
    // As the window system maps a box and the window under it, Qt's focus
    // can land on the window the box blocks, while the window system shows
    // the box active: a key typed then is lost, so the focus comes back at
    // once rather than at the next check.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { FocusBackSoon(); });
    window->installEventFilter(this);
    if (window->isVisible()) Start();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == fWindow) {
      if (event->type() == QEvent::Show) Start();
      if (event->type() == QEvent::Hide) {
        fTimer.stop();
        fSoon.stop();
      }
    } else if (watched == fHandle && event->type() == QEvent::Expose) {
      FocusBackSoon();
    }
    return false;
  }

 private:
  void Start() {
    fTries = 0;
    fFocusTries = 0;
    fTimer.start(kShownCheckMs);
    if (QWindow* handle = fWindow ? fWindow->windowHandle() : nullptr; handle && handle != fHandle) {
      fHandle = handle;
      handle->installEventFilter(this);
    }
  }
  // On the screen but behind a window it blocks: the focus comes back
  // once the window system's own moves of the focus are over.
  void FocusBackSoon() {
    if (fFocusTries < kShownTries && OnScreenBehind() && !fSoon.isActive()) fSoon.start(kShownFocusCheckMs);
  }
  void FocusBack() {
    if (!OnScreenBehind()) return;
    ++fFocusTries;
    DSA("Window \"%s\" on the screen but another of the program's windows has the focus: given the focus (try %d)",
        fWindow->windowTitle().toStdString(), fFocusTries);
    fWindow->raise();
    fWindow->activateWindow();
  }
  bool OnScreenBehind() const {
    QWidget* window = fWindow.data();
    QWindow* handle = window && window->isVisible() ? window->windowHandle() : nullptr;
    return handle && handle->isExposed() && Behind(window);
  }
  void Check() {
    QWidget* window = fWindow.data();
    if (!window || !window->isVisible()) return;
    QWindow* handle = window->windowHandle();
    if (!handle) return;
    const bool exposed = handle->isExposed();
    if (exposed && !Behind(window)) return;
    if (fTries >= kShownTries) {
      DSA("Window \"%s\" still not in front after %d tries", window->windowTitle().toStdString(), fTries);
      return;
    }
    ++fTries;
    DSA("Window \"%s\" shown but %s: shown again (try %d)", window->windowTitle().toStdString(),
        exposed ? "another of the program's windows has the focus" : "not on the screen", fTries);
    // Qt counts the window as shown already: only the window system is
    // asked again, so that a dialog's loop is not ended by a hide.
    if (!exposed)
      if (QPlatformWindow* platform = handle->handle()) platform->setVisible(true);
    window->raise();
    window->activateWindow();
    fTimer.start(kShownCheckMs << fTries);
  }
  // The window is the top-most modal one, yet another window of the
  // program (which that one blocks) has the focus: a window shown after it
  // took the focus as the window system mapped it.
  static bool Behind(QWidget* window) {
    QWidget* active = QApplication::activeWindow();
    if (!active || active == window || window->isAncestorOf(active)) return false;
    return QApplication::activeModalWidget() == window;
  }

  QPointer<QWidget> fWindow;
  QPointer<QWindow> fHandle;
  QTimer fTimer, fSoon;
  int fTries = 0, fFocusTries = 0;
};

}  // namespace

void WatchShown(QWidget* window) {
  // Windows without a window system behind them (the test platforms) are
  // on the screen and active as soon as they are shown and activated.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
  if (!window || window->findChild<QObject*>("cvShownWatch", Qt::FindDirectChildrenOnly)) return;
  new TShownWatch(window);
}
