#include "documents/wp/BitBtn1.h"

#include <QStyleOptionButton>
#include <QStylePainter>

void TBitBtn1::SetInvert(bool invert) {
  if (invert == fInvert) return;
  fInvert = invert;
  update();
}

void TBitBtn1::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // Inverted, a button that is up looks pressed and a pressed one up.
  if (fInvert) option.state ^= QStyle::State_Sunken;
  painter.drawControl(QStyle::CE_PushButton, option);
}
