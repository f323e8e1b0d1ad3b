// A tab bar whose tabs are all TabWidth pixels wide (0: as wide as their text).
#pragma once

#include <QTabBar>

class TZTWTabControl : public QTabBar {
  Q_OBJECT

 public:
  explicit TZTWTabControl(QWidget* parent = nullptr) : QTabBar(parent) { setExpanding(false); }

  void SetTabWidth(int width);
  int TabWidth() const { return fTabWidth; }

 protected:
  QSize tabSizeHint(int index) const override;

 private:
  int fTabWidth = 0;
};
