// A push button that can be drawn pressed while it is up: the preview's
// zoom buttons show this way which mode is on.
#pragma once

#include <QPushButton>

class TBitBtn1 : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

  bool Invert() const { return fInvert; }
  void SetInvert(bool invert);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool fInvert = false;
};
