/*
 * Fills a combo box with time zones and maps its rows back to zone records. Each row stores the
 * zone's index in the list, not a pointer, so the list must outlive the proxy and keep its order.
 */
#include "ui/adapters/TimeZoneCBProxy.h"

#include "core/TextCase.h"

TTimeZoneCBProxy::TTimeZoneCBProxy(QComboBox* combo, const TEnumTimeZones* zones) : fCombo(combo), fZones(zones) {
  Fill();
}

TTimeZoneCBProxy::~TTimeZoneCBProxy() { fCombo->clear(); }

void TTimeZoneCBProxy::Fill() {
  fCombo->clear();
  for (int i = 0; fZones && i < fZones->Count(); ++i)
    fCombo->addItem(QString::fromStdString(fZones->GetItem(i)->DisplayName), i);
}

void TTimeZoneCBProxy::SelectTimeZone(const TEnumTimeZone& zone) {
  // Row 0 is the fallback. A row matching both ZoneInfo and name wins at once; otherwise the first
  // row with equal ZoneInfo is chosen.
  fCombo->setCurrentIndex(fCombo->count() > 0 ? 0 : -1);
  int candidate = -1;
  for (int row = 0; row < fCombo->count(); ++row) {
    const TEnumTimeZone* listed = fZones->GetItem(fCombo->itemData(row).toInt());
    if (!listed || listed->ZoneInfo != zone.ZoneInfo) continue;
    if (SameText(listed->DisplayName, zone.DisplayName)) {
      fCombo->setCurrentIndex(row);
      return;
    }
    if (candidate < 0) candidate = row;
  }
  if (candidate >= 0) fCombo->setCurrentIndex(candidate);
}

const TEnumTimeZone* TTimeZoneCBProxy::GetSelected() const {
  const int row = fCombo->currentIndex();
  return row >= 0 && fZones ? fZones->GetItem(fCombo->itemData(row).toInt()) : nullptr;
}
