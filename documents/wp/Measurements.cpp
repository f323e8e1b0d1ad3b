#include "documents/wp/Measurements.h"

#include <QLocale>
#include <QString>
#include <cmath>
#include <limits>

#include "documents/wp/TXTextControl.h"
#include "ui/forms/FBase.h"

namespace {

// Twips per unit, 0 for a unit the program does not know.
int TwipsPerUnit(int unit) {
  if (unit == kUnitInches) return kTwipsPerInch;
  if (unit == kUnitCentimetres) return kTwipsPerCentimetre;
  return 0;
}

// Seven significant digits, as the dialogs have always shown them.
double SevenDigits(double value) {
  if (value == 0 || !std::isfinite(value)) return value;
  return QString::number(value, 'g', 7).toDouble();
}

}  // namespace

std::string Twips2DlgString(double twips, int unit) {
  const int perUnit = TwipsPerUnit(unit);
  if (perUnit == 0) {
    MessageDlg("Internal Error in Twips2DlgString()", TMsgDlgType::Error, QMessageBox::Ok);
    return {};
  }
  // The half thousandth keeps an exact value like 567 from showing as 0.99.
  const double value = SevenDigits((twips + 0.0005) / perUnit);
  QLocale locale;
  locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', 2).toStdString();
}

int DlgString2Twips(std::string_view text, int unit) {
  const int perUnit = TwipsPerUnit(unit);
  if (perUnit == 0) {
    MessageDlg("Internal Error in DlgString2Twips()", TMsgDlgType::Error, QMessageBox::Ok);
    return 0;
  }
  bool ok = false;
  const double value = QLocale().toDouble(QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed(), &ok);
  if (!ok) return 0;
  const double twips = std::trunc(value * perUnit);
  // Beyond what an integer holds no page measure makes sense.
  if (!std::isfinite(twips) || twips > std::numeric_limits<int>::max() || twips < std::numeric_limits<int>::min())
    return 0;
  return static_cast<int>(twips);
}

int GetDocFileFormat(std::string_view fileName) {
  const QString name = QString::fromUtf8(fileName.data(), qsizetype(fileName.size()));
  const qsizetype dot = name.lastIndexOf(u'.');
  // A dot inside a folder name is no extension.
  if (dot < 0 || name.indexOf(u'/', dot) >= 0 || name.indexOf(u'\\', dot) >= 0) return -1;
  const QString extension = name.mid(dot).toLower();
  if (extension == u".txt") return kWpFormatText;
  if (extension == u".doc") return kWpFormatWord;
  if (extension == u".rtf") return kWpFormatRtf;
  if (extension == u".htm" || extension == u".html") return kWpFormatHtml;
  if (extension == u".txw") return kWpFormatOwn;
  return -1;
}
