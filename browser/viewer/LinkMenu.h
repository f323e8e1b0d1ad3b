// The link menu shown before a first-time visited page is left: a caption
// line and the four choices. Each item holds the name of the main window's
// handler it runs.
#pragma once

#include <QPoint>
#include <functional>
#include <string>

class QAction;
class QMenu;
class QWidget;

// Shows a menu at a global point and returns the choice (tests answer);
// unset: the menu runs at the mouse.
using TLinkMenuPopup = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;

// The chosen item's handler, empty when the menu was dismissed.
std::string RunLinkMenu(QWidget* parent, const TLinkMenuPopup& popup);
