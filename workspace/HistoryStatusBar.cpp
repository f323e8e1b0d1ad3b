/*
 * Builds two sunken label panels and reaches them by index 0 or 1. Text and width calls go through
 * Panel, so for another index a write does nothing and a read gives empty text or 0.
 */
#include "workspace/HistoryStatusBar.h"

#include <QLabel>

THistoryStatusBar::THistoryStatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  // 3 : 7 share the width, whatever the texts' lengths.
  const int stretch[2] = {3, 7};
  for (int i = 0; i < 2; ++i) {
    fPanels[i] = new QLabel(this);
    fPanels[i]->setFrameShape(QFrame::StyledPanel);
    fPanels[i]->setFrameShadow(QFrame::Sunken);
    // Ignored takes the text's width out of the layout, so a long text cannot upset the stretch
    // shares.
    fPanels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(fPanels[i], stretch[i]);
  }
}

QLabel* THistoryStatusBar::Panel(int panel) const { return panel == 0 || panel == 1 ? fPanels[panel] : nullptr; }

void THistoryStatusBar::SetPanelText(int panel, const std::string& text) {
  if (QLabel* label = Panel(panel)) label->setText(QString::fromStdString(text));
}

std::string THistoryStatusBar::PanelText(int panel) const {
  const QLabel* label = Panel(panel);
  return label ? label->text().toStdString() : std::string();
}

int THistoryStatusBar::PanelWidth(int panel) const {
  const QLabel* label = Panel(panel);
  return label ? label->width() : 0;
}
