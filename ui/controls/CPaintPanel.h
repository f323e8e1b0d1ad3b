// A panel that shows a rectangle cut from a larger skin bitmap as three
// slices: a fixed-width left edge, a fixed-width right edge and a middle that
// stretches, tiles or is centred, so one strip of artwork frames panels of
// any width. Without a bitmap it is a plain area of Color. Children may be
// placed on it.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class TPaintPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TPaintPanel(QWidget* parent = nullptr);

  // This part of the bitmap (not owned) is the picture.
  void SetBitmapRect(const QImage* bitmap, int left, int top, int width, int height);

  void SetTile(bool tile);
  bool Tile() const { return fTile; }
  bool Scale = true;  // kept for the windows that set it; painting ignores it
  void SetAutoSizeVertical(bool autoSize);
  void SetAutoSizeHorizontal(bool autoSize);
  // Negative widths count as 0.
  void SetFixedLeft(int width);
  void SetFixedRight(int width);
  int FixedLeft() const { return fFixedLeft; }
  int FixedRight() const { return fFixedRight; }
  void SetColor(const QColor& color);
  QColor Color() const { return fColor; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void DrawSlice(class QPainter& painter, const QRect& source, const QRect& destination, bool stretch) const;
  template <typename T>
  void Store(T& field, const T& value) {
    if (field == value) return;
    field = value;
    update();
  }

  const QImage* fBitmap = nullptr;
  QRect fSource;
  bool fTile = false, fAutoSizeVertical = true, fAutoSizeHorizontal = true;
  int fFixedLeft = 0, fFixedRight = 0;
  QColor fColor;
};
