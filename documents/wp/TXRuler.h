// The ruler of the text control: the page's width with its margins, the
// indents and tab stops of the caret's paragraph, in centimetres from the
// left margin. It follows the zoom and the scrolling of the control; its
// indent marks can be dragged and a click on it sets a tab stop (dragged
// off the ruler, a tab stop goes).
#pragma once

#include <QPointer>
#include <QWidget>

class TTXTextControl;

class TTXRuler : public QWidget {
  Q_OBJECT
 public:
  explicit TTXRuler(QWidget* parent = nullptr);
  ~TTXRuler() override;

  // Called by the control's SetRuler.
  void Attach(TTXTextControl* control);

  // Ruler x of a position in twips from the paper's left edge, and back.
  qreal XOfTwips(int twips) const;
  int TwipsOfX(qreal x) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  enum class TMark { None, FirstLine, Left, Right, Tab };
  TMark MarkAt(QPointF at, int& tabIndex) const;
  int TextLeft() const;  // twips from the paper's edge to the text column

  QPointer<TTXTextControl> control_;
  TMark dragging_ = TMark::None;
  int dragTab_ = -1;
  qreal dragX_ = 0;
};
