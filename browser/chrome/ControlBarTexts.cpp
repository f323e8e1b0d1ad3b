/*
 * Builds the control bar's texts from plain values without touching a widget; a hint holds its
 * tooltip and status-bar parts in one string, parted by "|".
 */
#include "browser/chrome/ControlBarTexts.h"

QString ButtonCaption(const QString& name) { return QString(name).replace('&', "&&"); }

QString ProjectHint(const QString& folderPath) {
  const QString reason = "The name of your current project - click for Project Wizard";
  const QString current = QString("Current project: %1").arg(folderPath);
  return reason + "\r\n" + current + "|" + reason + ".  " + current;
}

QString UserHint(const QString& oldHint, const std::vector<std::string>& localAddresses) {
  QString hint = "Click to view your configuration settings.\r\nYour IP address(es) are:";
  for (const std::string& line : localAddresses) hint += "\r\n" + QString::fromStdString(line);
  // Of an old hint "A|B" only "|B" is kept, so refreshing the hint again and again replaces the
  // address list instead of adding another.
  const qsizetype bar = oldHint.indexOf('|');
  return bar < 0 ? hint + "|" + oldHint : hint + oldHint.mid(bar);
}

QString CurrencyTitle(const std::string& currency) { return currency.empty() ? QString("$") : QString::fromStdString(currency); }

QString CostValueText(bool projectOpen, const TResearchStats& billing, int32_t projectSeconds, float rate) {
  return projectOpen ? QString::fromStdString(billing.FormatCharge(projectSeconds, rate)) : QString("0");
}
