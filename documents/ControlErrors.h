// The text control reports failures through its error event; this keeps
// the last one raised while it lives, for the message of the caller. While
// one lives the caller reports, so the control's other listeners stay quiet
// (Collecting).
#pragma once

#include <QObject>
#include <QString>

#include "documents/wp/TXTextControl.h"

class TControlErrors {
 public:
  explicit TControlErrors(TTXTextControl& control)
      : fConnection(QObject::connect(&control, &TTXTextControl::Error, [this](int number, const QString& text, int) {
          Number = number;
          Text = text;
        })) {
    ++Depth();
  }
  ~TControlErrors() {
    QObject::disconnect(fConnection);
    --Depth();
  }
  // True while a caller collects the control's errors to report them itself.
  static bool Collecting() { return Depth() > 0; }
  TControlErrors(const TControlErrors&) = delete;
  TControlErrors& operator=(const TControlErrors&) = delete;

  int Number = 0;  // 0 while none was raised
  QString Text;

  // The error's text, or the fallback when the control said nothing.
  QString Or(const QString& fallback) const { return Text.isEmpty() ? fallback : Text; }

 private:
  // GUI thread only, as the control.
  static int& Depth() {
    static int depth = 0;
    return depth;
  }
  QMetaObject::Connection fConnection;
};
