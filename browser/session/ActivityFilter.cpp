/*
 * From construction to destruction the filter sees the application's events, stamps key and mouse
 * input with one clock, then runs the callback and lets the event go on to its receiver.
 */
#include "browser/session/ActivityFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <chrono>

TActivityFilter::TActivityFilter(TClock clock, std::function<void()> onInput)
    : fClock(std::move(clock)), fOnInput(std::move(onInput)) {
  fLastInput = NowMs();
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TActivityFilter::~TActivityFilter() {
  // The instance is null once the application object is gone; there is nothing to leave then.
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

int64_t TActivityFilter::SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t TActivityFilter::NowMs() const { return fClock ? fClock() : SteadyMs(); }

bool TActivityFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      // Stamped before the callback, so the callback already reads the new time.
      fLastInput = NowMs();
      if (fOnInput) fOnInput();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
