/*
 * Draws the page's width, margins, indents and tab stops along a strip, and turns mouse actions on
 * it into changes of the paragraph. Positions are twips from the paper's left edge; XOfTwips and
 * TwipsOfX convert them with the control's current scroll position and zoom, so nothing needs
 * updating when the view moves except the picture. A press lets MarkAt find the mark taken, and
 * the release applies the change to the control. TextLeft and MarkAt use the control unchecked, so
 * their callers must test it first.
 */
#include "documents/wp/TXRuler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpUnits.h"

namespace {
constexpr int kRulerHeight = 24;
// An inch is 1440 twips and 2.54 cm, which makes 566.9 twips to the centimetre, rounded.
constexpr int kTwipsPerCm = 567;
constexpr qreal kGrip = 5;  // pixels within which a mark is taken

// The tip points down when tipY is greater than baseY and up otherwise. The caller's pen and brush
// are used.
void Triangle(QPainter& painter, qreal x, qreal tipY, qreal baseY) {
  QPainterPath path;
  path.moveTo(x, tipY);
  path.lineTo(x - 4, baseY);
  path.lineTo(x + 4, baseY);
  path.closeSubpath();
  painter.drawPath(path);
}
}  // namespace

TTXRuler::TTXRuler(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kRulerHeight);
  // Without tracking, move events arrive only while a button is held.
  setMouseTracking(false);
}

TTXRuler::~TTXRuler() {
  if (control_ && control_->Ruler() == this) control_->SetRuler(nullptr);
}

QSize TTXRuler::sizeHint() const { return QSize(400, kRulerHeight); }

void TTXRuler::Attach(TTXTextControl* control) {
  if (control_) disconnect(control_, nullptr, this, nullptr);
  control_ = control;
  if (control) {
    connect(control, &TTXTextControl::StateChanged, this, qOverload<>(&QWidget::update));
    // Scrolling and zooming move every mark without changing the text, so they need a repaint of
    // their own.
    connect(control, &TTXTextControl::ViewChanged, this, qOverload<>(&QWidget::update));
    connect(control, &TTXTextControl::Change, this, qOverload<>(&QWidget::update));
  }
  update();
}

// The page's origin goes through global coordinates, so the ruler and the control need not share a
// parent. With the origin at 20, a distance of 100 unzoomed pixels at 150 percent lands at x 170.
qreal TTXRuler::XOfTwips(int twips) const {
  if (!control_) return 0;
  QPointF origin = mapFromGlobal(control_->mapToGlobal(control_->PageOriginInWidget()));
  return origin.x() + TwipsToPixels(twips) * control_->ZoomFactor() / 100.0;
}

// Undoes XOfTwips in reverse order: with the origin at 20 and 150 percent, x 170 is 150 pixels
// from the origin, or 100 before the zoom.
int TTXRuler::TwipsOfX(qreal x) const {
  if (!control_) return 0;
  QPointF origin = mapFromGlobal(control_->mapToGlobal(control_->PageOriginInWidget()));
  return PixelsToTwips((x - origin.x()) * 100.0 / control_->ZoomFactor());
}

// Tab stops are counted from here, not from the paper's edge. A negative left indent counts as 0.
int TTXRuler::TextLeft() const { return control_->PageMarginL() + qMax(0, control_->IndentL()); }

void TTXRuler::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (!control_) return;
  const int width = control_->PageWidth();
  const qreal left = XOfTwips(0), right = XOfTwips(width);
  const qreal marginL = XOfTwips(control_->PageMarginL()), marginR = XOfTwips(width - control_->PageMarginR());
  QRectF band(left, 3, right - left, height() - 6);
  painter.fillRect(band, QColor(200, 200, 200));
  painter.fillRect(QRectF(marginL, band.top(), marginR - marginL, band.height()), Qt::white);
  painter.setPen(Qt::darkGray);
  painter.drawRect(band);

  // Centimetres from the left margin, both ways.
  QFont font = painter.font();
  font.setPixelSize(9);
  painter.setFont(font);
  painter.setPen(Qt::black);
  const int origin = control_->PageMarginL();
  // Steps are quarter centimetres counted from the margin. The division rounds down, so no tick
  // falls left of the paper: a margin of 1134 gives 1134 / 141 = 8, and the first tick, step -8,
  // is at 6 twips.
  for (int step = -(origin / (kTwipsPerCm / 4)); origin + step * (kTwipsPerCm / 4) <= width; ++step) {
    qreal x = XOfTwips(origin + step * (kTwipsPerCm / 4));
    // Every fourth step carries a number, so steps 8 and -8 both read 2; the margin itself gets a
    // half-centimetre tick instead of a 0.
    if (step % 4 == 0 && step != 0)
      painter.drawText(QRectF(x - 10, band.top(), 20, band.height()), Qt::AlignCenter, QString::number(qAbs(step / 4)));
    else if (step % 2 == 0)
      painter.drawLine(QPointF(x, band.center().y() - 3), QPointF(x, band.center().y() + 3));
    else
      painter.drawLine(QPointF(x, band.center().y() - 1), QPointF(x, band.center().y() + 1));
  }

  // The caret paragraph's indents (-1: the paragraphs differ, shown as 0).
  painter.setBrush(QColor(90, 90, 90));
  // The triangles are filled without an outline; the tab stops below need a pen again.
  painter.setPen(Qt::NoPen);
  const int indentL = qMax(0, control_->IndentL());
  const int indentFL = control_->IndentFL() == -1 ? 0 : control_->IndentFL();
  const int indentR = qMax(0, control_->IndentR());
  // The first-line indent counts from the left indent and may be negative: margin 1134, left 567
  // and first line -283 put the mark at 1418. It hangs from the top while the other two rise from
  // the bottom, so it can be told from the left mark when both share an x.
  Triangle(painter, XOfTwips(origin + indentL + indentFL), band.top() + 6, band.top());
  Triangle(painter, XOfTwips(origin + indentL), band.bottom() - 6, band.bottom());
  Triangle(painter, XOfTwips(width - control_->PageMarginR() - indentR), band.bottom() - 6, band.bottom());
  painter.setPen(QPen(Qt::black, 2));
  for (int tab : control_->TabStops()) {
    qreal x = XOfTwips(TextLeft() + tab);
    painter.drawLine(QPointF(x, band.bottom() - 6), QPointF(x, band.bottom() - 1));
    painter.drawLine(QPointF(x, band.bottom() - 1), QPointF(x + 4, band.bottom() - 1));
  }
}

// Split at half height to match where the triangles are drawn. Indent marks are tested before tab
// stops, so where both lie within the grip the indent wins; tab stops are taken at either height.
TTXRuler::TMark TTXRuler::MarkAt(QPointF at, int& tabIndex) const {
  tabIndex = -1;
  const int origin = control_->PageMarginL();
  const int indentL = qMax(0, control_->IndentL());
  const int indentFL = control_->IndentFL() == -1 ? 0 : control_->IndentFL();
  const bool upper = at.y() < height() / 2.0;
  if (upper && qAbs(at.x() - XOfTwips(origin + indentL + indentFL)) <= kGrip) return TMark::FirstLine;
  if (!upper && qAbs(at.x() - XOfTwips(origin + indentL)) <= kGrip) return TMark::Left;
  if (!upper &&
      qAbs(at.x() - XOfTwips(control_->PageWidth() - control_->PageMarginR() - qMax(0, control_->IndentR()))) <= kGrip)
    return TMark::Right;
  QList<int> tabs = control_->TabStops();
  for (int i = 0; i < tabs.size(); ++i)
    if (qAbs(at.x() - XOfTwips(TextLeft() + tabs[i])) <= kGrip) {
      tabIndex = i;
      return TMark::Tab;
    }
  return TMark::None;
}

void TTXRuler::mousePressEvent(QMouseEvent* event) {
  if (!control_ || control_->EditMode() == 1 || event->button() != Qt::LeftButton) return;
  // A press on no mark gives None, which the release treats as a click that may set a tab stop.
  dragging_ = MarkAt(event->position(), dragTab_);
  dragX_ = event->position().x();
}

void TTXRuler::mouseMoveEvent(QMouseEvent* event) { dragX_ = event->position().x(); }

void TTXRuler::mouseReleaseEvent(QMouseEvent* event) {
  if (!control_ || control_->EditMode() == 1 || event->button() != Qt::LeftButton) return;
  const qreal x = event->position().x();
  // The grip gives some slack: at a height of 24, only a release above -5 or below 29 counts as
  // off the ruler.
  const bool offRuler = event->position().y() < -kGrip || event->position().y() > height() + kGrip;
  const int twips = TwipsOfX(x);
  const int origin = control_->PageMarginL();
  switch (dragging_) {
    case TMark::FirstLine:
      // A release left of the left indent gives a negative value, a hanging first line.
      control_->SetIndentFL(twips - origin - qMax(0, control_->IndentL()));
      break;
    case TMark::Left: {
      // The first line keeps its place on the page.
      int oldLeft = qMax(0, control_->IndentL());
      int first = control_->IndentFL() == -1 ? 0 : control_->IndentFL();
      int newLeft = qMax(0, twips - origin);
      control_->SetIndentL(newLeft);
      control_->SetIndentFL(oldLeft + first - newLeft);
      break;
    }
    case TMark::Right:
      // Measured leftwards from the right margin; a release beyond that margin gives 0.
      control_->SetIndentR(qMax(0, control_->PageWidth() - control_->PageMarginR() - twips));
      break;
    case TMark::Tab: {
      QList<int> tabs = control_->TabStops();
      // The index dates from the press and the list is read anew, so it is checked against the
      // present length.
      if (dragTab_ >= 0 && dragTab_ < tabs.size()) {
        if (offRuler)
          tabs.removeAt(dragTab_);
        else
          tabs[dragTab_] = twips - TextLeft();
        control_->SetTabStops(tabs);
      }
      break;
    }
    case TMark::None:
      // A click on the text column sets a tab stop there.
      if (!offRuler && twips > TextLeft() && twips < control_->PageWidth() - control_->PageMarginR()) {
        QList<int> tabs = control_->TabStops();
        tabs.append(twips - TextLeft());
        control_->SetTabStops(tabs);
      }
      break;
  }
  dragging_ = TMark::None;
  update();
}
