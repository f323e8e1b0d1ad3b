// The history window's status bar: two text panels side by side, the first
// as wide as the window gives it, the second the rest.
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
  void SetPanelWidth(int panel, int width);
  int PanelWidth(int panel) const;
  QLabel* Panel(int panel) const;

 private:
  QLabel* fPanels[2];
};
