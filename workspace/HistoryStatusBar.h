// The history window's status bar: two text panels side by side, the first
// taking 30 % of the width, the second the rest.
// GUI thread only.
#pragma once

#include <QStatusBar>
#include <string>

class QLabel;

class THistoryStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit THistoryStatusBar(QWidget* parent = nullptr);

  void SetPanelText(int panel, const std::string& text);
  std::string PanelText(int panel) const;
  // The panel's label (null for a panel that does not exist).
  QLabel* Panel(int panel) const;
  int PanelWidth(int panel) const;

 private:
  QLabel* fPanels[2];
};
