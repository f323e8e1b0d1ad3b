// The resource meter: a small gauge of how much memory is free, read every
// 5 seconds. The free part is lime from the left; the rest is yellow above
// 34 percent and red at 34 percent or less. The hint says the percentage.
//
// GUI thread only.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

// MemAvailable x 100 / MemTotal from /proc/meminfo; -1 when it cannot be read.
int FreeMemoryPercent();
// The same from the text of a meminfo file.
int FreeMemoryPercentOf(const QByteArray& meminfo);

class TResourceMeter : public QWidget {
  Q_OBJECT

 public:
  // reader: the free percentage (FreeMemoryPercent when empty).
  explicit TResourceMeter(QWidget* parent = nullptr, std::function<int()> reader = {});

  int Value() const { return fValue; }
  // Reads the value again; repaints only when it changed.
  void Update();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<int()> fReader;
  QTimer fTimer;
  int fValue = -1;
};
