#include "browser/window/ApplicationEvents.h"

#include <fmt/printf.h>

#include <QHelpEvent>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/StallMarks.h"

TApplicationEvents::TApplicationEvents(TDeps deps, QWidget& mainWindow) : Deps(std::move(deps)), fWindow(mainWindow) {
  if (qApp) qApp->installEventFilter(this);
  fMinimized = mainWindow.isMinimized();
}

TApplicationEvents::~TApplicationEvents() {
  if (qApp) qApp->removeEventFilter(this);
}

void TApplicationEvents::Activated(bool active) {
  if (active && Deps.RestartResourceCheck) Deps.RestartResourceCheck();
  if (Deps.UpdateActivity) Deps.UpdateActivity();
  Deps.Hub.Fire(hkAppActivate, active ? 1 : 0);
}

void TApplicationEvents::WindowMinimized(bool minimized) {
  if (minimized) {
    Deps.Hub.Fire(kAppMinimized);
    fMinimized = true;
  } else if (fMinimized) {
    Deps.Hub.Fire(kAppRestored);
    fMinimized = false;
  }
}

bool TApplicationEvents::ShowToolTip(QWidget& widget, QEvent* event) {
  auto* help = static_cast<QHelpEvent*>(event);
  // The control under the mouse and then its parents are asked; the first
  // that answers decides, even with no text. Without an answer the
  // control's own tooltip shows.
  std::string hint;
  QPoint showAt = help->globalPos();
  bool answered = false;
  for (QWidget* w = &widget; w && !answered; w = w->parentWidget()) {
    auto* provider = dynamic_cast<IHintProvider*>(w);
    answered = provider && provider->ProvideHint(w->mapFromGlobal(help->globalPos()), hint, showAt);
  }
  const QString text = answered ? QString::fromStdString(hint) : widget.toolTip();
  if (text.isEmpty()) {
    if (!answered) return false;
    QToolTip::hideText();
    return true;
  }
  QToolTip::showText(showAt, text, &widget, {}, kHintHidePauseMs);
  return true;
}

bool TApplicationEvents::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ApplicationStateChange:
      if (watched == qApp) Activated(qApp->applicationState() == Qt::ApplicationActive);
      break;
    case QEvent::WindowStateChange:
      if (watched == &fWindow) {
        const bool now = fWindow.windowState() & Qt::WindowMinimized;
        if (now != fMinimized) WindowMinimized(now);
      }
      break;
    case QEvent::StatusTip:
      // The tip climbs the parents until the window takes it: once, there.
      if (Deps.ShowHint && watched == &fWindow)
        Deps.ShowHint(static_cast<QStatusTipEvent*>(event)->tip().toStdString());
      break;
    case QEvent::ToolTip:
      if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &fWindow) {
        if (Deps.HintShowing) Deps.HintShowing(*static_cast<QWidget*>(watched));
        return ShowToolTip(*static_cast<QWidget*>(watched), event);
      }
      break;
    default:
      break;
  }
  return false;
}

void ReportUnhandledException(const std::string& message) {
  DoError(kUnhandledExceptionError, 0, fmt::sprintf(kUnhandledExceptionText, message));
}

namespace {

// The receiver's class name for the stall watchdog. Qt Quick hands events
// to items of its own whose type information the undefined-behaviour
// sanitizer cannot follow (it reports their virtual call as one on an
// invalid object although Qt itself has just called into them), so its
// type check leaves this one call alone.
#if defined(__clang__)
__attribute__((no_sanitize("vptr")))
#endif
const char* ReceiverClassName(const QObject* receiver) {
  return receiver->metaObject()->className();
}

}  // namespace

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
  // What the stall watchdog names, when it watches (the switch "l").
  const TStallMark mark("event", StallMarksWatched() && receiver ? ReceiverClassName(receiver) : nullptr,
                        event->type());
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ReportUnhandledException(e.what());
  } catch (...) {
    ReportUnhandledException("unknown");
  }
  return false;
}
