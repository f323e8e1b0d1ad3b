// A control that works out its own tooltip as it is about to show (the
// control bar's trail buttons and clock). The main window asks the control
// under the mouse and then its parents, and the first that answers decides
// the tooltip: its text (an empty one shows none) and where it shows.
//
// GUI thread only.
#pragma once

#include <QPoint>
#include <string>

class IHintProvider {
 public:
  virtual ~IHintProvider() = default;
  // localPos: the mouse in the provider's own coordinates; showAt: where the
  // tooltip shows (screen coordinates, the mouse when not changed). True
  // when the provider answered.
  virtual bool ProvideHint(const QPoint& localPos, std::string& hint, QPoint& showAt) = 0;
};
