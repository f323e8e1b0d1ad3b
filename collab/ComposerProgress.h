// The composer's progress panel: the share of the current sending step
// done, in the highlight colour over the button face.
#pragma once

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdint>

class TComposerProgress : public QWidget {
 public:
  using QWidget::QWidget;
  void SetShare(uint32_t done, uint32_t total, bool sending) {
    fDone = done;
    fTotal = total;
    fSending = sending;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    if (fSending && fTotal > 0) {
      const int filled = static_cast<int>(int64_t(width()) * std::min(fDone, fTotal) / fTotal);
      painter.fillRect(QRect(0, 0, filled, height()), palette().highlight());
    }
  }

 private:
  uint32_t fDone = 0, fTotal = 0;
  bool fSending = false;
};

// Item data of the attachment list: the file's path and its display name.
inline constexpr int kComposerRolePath = Qt::UserRole;
inline constexpr int kComposerRoleName = Qt::UserRole + 1;
