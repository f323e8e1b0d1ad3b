// TTimeZoneCBProxy: the server's time zones in a combo box, one row per
// zone in list order (the row's data is the zone's index), and the choice of
// the row that matches a zone: its 172-byte rule equal byte for byte and,
// among several rows with that rule, the one whose name also matches.
//
// The list announces nothing; the window fills again when it changes.
// GUI thread only. The combo box and the list are not owned.
#pragma once

#include <QComboBox>

#include "core/records/EnumTimeZones.h"

class TTimeZoneCBProxy {
 public:
  TTimeZoneCBProxy(QComboBox* combo, const TEnumTimeZones* zones);
  ~TTimeZoneCBProxy();
  TTimeZoneCBProxy(const TTimeZoneCBProxy&) = delete;
  TTimeZoneCBProxy& operator=(const TTimeZoneCBProxy&) = delete;

  void Fill();
  // The first row whose rule and display name (any case) match, else the
  // first whose rule matches, else the first row.
  void SelectTimeZone(const TEnumTimeZone& zone);
  // The zone of the selected row; null when none is selected.
  const TEnumTimeZone* GetSelected() const;

 private:
  QComboBox* fCombo;
  const TEnumTimeZones* fZones;
};
