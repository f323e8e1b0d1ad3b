// Puts a default locale in place for a test's life and the old one back
// after, so texts of numbers read and show with known separators.
#pragma once

#include <QLocale>

class LocaleScope {
 public:
  explicit LocaleScope(const QLocale& locale) : fOld(QLocale()) { QLocale::setDefault(locale); }
  ~LocaleScope() { QLocale::setDefault(fOld); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

 private:
  QLocale fOld;
};

inline QLocale EnglishLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }
