/*
 * Splits a hint at its first "|" only, so "a|b|c" gives "a" and "b|c".
 */
#include "ui/controls/HintText.h"

QString ShortHint(const QString& hint) {
  const qsizetype bar = hint.indexOf('|');
  return bar < 0 ? hint : hint.left(bar);
}

QString LongHint(const QString& hint) {
  const qsizetype bar = hint.indexOf('|');
  return bar < 0 ? hint : hint.mid(bar + 1);
}
