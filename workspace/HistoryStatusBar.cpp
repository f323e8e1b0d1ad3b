#include "workspace/HistoryStatusBar.h"

#include <QLabel>

THistoryStatusBar::THistoryStatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  for (int i = 0; i < 2; ++i) {
    fPanels[i] = new QLabel(this);
    fPanels[i]->setFrameShape(QFrame::StyledPanel);
    fPanels[i]->setFrameShadow(QFrame::Sunken);
    addWidget(fPanels[i], i);
  }
  SetPanelWidth(0, 112);
  SetPanelWidth(1, 50);
}

QLabel* THistoryStatusBar::Panel(int panel) const { return panel == 0 || panel == 1 ? fPanels[panel] : nullptr; }

void THistoryStatusBar::SetPanelText(int panel, const std::string& text) {
  if (QLabel* label = Panel(panel)) label->setText(QString::fromStdString(text));
}

std::string THistoryStatusBar::PanelText(int panel) const {
  const QLabel* label = Panel(panel);
  return label ? label->text().toStdString() : std::string();
}

void THistoryStatusBar::SetPanelWidth(int panel, int width) {
  if (QLabel* label = Panel(panel)) label->setFixedWidth(std::max(0, width));
}

int THistoryStatusBar::PanelWidth(int panel) const {
  const QLabel* label = Panel(panel);
  return label ? label->width() : 0;
}
