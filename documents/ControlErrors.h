// The text control reports failures through its error event; this keeps
// the last one raised while it lives, for the message of the caller.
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
        })) {}
  ~TControlErrors() { QObject::disconnect(fConnection); }
  TControlErrors(const TControlErrors&) = delete;
  TControlErrors& operator=(const TControlErrors&) = delete;

  int Number = 0;  // 0 while none was raised
  QString Text;

  // The error's text, or the fallback when the control said nothing.
  QString Or(const QString& fallback) const { return Text.isEmpty() ? fallback : Text; }

 private:
  QMetaObject::Connection fConnection;
};
