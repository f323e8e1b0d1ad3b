// A tab bar whose tabs are drawn by their owner: the style draws each tab's
// shape, the area inside gets the skin (or, without a skin, the button
// colour), then the draw handler paints the tab. Without a handler the
// caption is drawn centred on one line, over a clear background.
#pragma once

#include <QTabBar>
#include <functional>

class TOwnerDrawTabBar : public QTabBar {
  Q_OBJECT

 public:
  using TDrawTab = std::function<void(QPainter& painter, int index, const QRect& rect, bool active)>;

  explicit TOwnerDrawTabBar(QWidget* parent = nullptr);

  void SetOnDrawTab(TDrawTab handler) { fOnDrawTab = std::move(handler); }
  // The area of the tab that its owner draws.
  QRect DrawRect(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TDrawTab fOnDrawTab;
};
