/*
 * Converts between UTF-8 record texts and box texts on a copy; "a\r\nb" becomes "a\nb" and back.
 */
#include "workspace/RecordBoxText.h"

QString RecordTextToBox(const std::string& text) {
  QString box = QString::fromStdString(text);
  box.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return box;
}

std::string BoxTextToRecord(const QString& text) {
  QString record = text;
  record.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return record.toStdString();
}
