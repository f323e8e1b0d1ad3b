/*
 * Shortens a caption to a pixel width and draws it. The setters store a value and ask for a
 * repaint only when it changes; paintEvent then works out the text anew from the current font and
 * width. The result stays in fDrawn, which also decides the tooltip, so DrawnText is as old as the
 * last paint.
 */
#include "ui/controls/EllipsisLabel.h"

#include <QPainter>
#include <algorithm>

QString EllipsisText(const QString& text, const QFontMetrics& metrics, int width, bool pathEllipsis,
                     bool endEllipsis) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  const QString dots = "...";
  if (pathEllipsis) {
    // Either separator counts, whichever comes last. In C:\dir\file.txt it is at 6, so the loop
    // below tries C:\di...\file.txt first, then ever shorter starts.
    const int slash = std::max(text.lastIndexOf('\\'), text.lastIndexOf('/'));
    if (slash > 0) {
      const QString last = text.mid(slash);
      // The longest start that still fits before "..." and the last element.
      for (int keep = slash - 1; keep >= 0; --keep) {
        const QString shortened = text.left(keep) + dots + last;
        if (metrics.horizontalAdvance(shortened) <= width) return shortened;
      }
      // Even an empty start was too wide, so the last element loses its own end.
      if (endEllipsis) return metrics.elidedText(dots + last, Qt::ElideRight, width);
      return dots + last;
    }
  }
  if (endEllipsis) return metrics.elidedText(text, Qt::ElideRight, width);
  return text;
}

TEllipsisLabel::TEllipsisLabel(QWidget* parent) : QWidget(parent) {}

void TEllipsisLabel::SetCaption(const QString& caption) {
  if (caption == fCaption) return;
  fCaption = caption;
  update();
}

void TEllipsisLabel::SetShowEndEllipsis(bool show) {
  if (show == fShowEndEllipsis) return;
  fShowEndEllipsis = show;
  update();
}

void TEllipsisLabel::SetShowPathEllipsis(bool show) {
  if (show == fShowPathEllipsis) return;
  fShowPathEllipsis = show;
  update();
}

QSize TEllipsisLabel::sizeHint() const {
  return fontMetrics().size(Qt::TextSingleLine, fCaption.isEmpty() ? QString(" ") : fCaption);
}

void TEllipsisLabel::paintEvent(QPaintEvent*) {
  fDrawn = EllipsisText(fCaption, fontMetrics(), width(), fShowPathEllipsis, fShowEndEllipsis);
  QPainter painter(this);
  const int flags = Alignment | Qt::TextSingleLine | (ShowAccelChar ? Qt::TextShowMnemonic : 0);
  if (isEnabled()) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), flags, fDrawn);
  } else {
    painter.setPen(palette().color(QPalette::Light));
    // The light copy, one pixel right and down, goes first so that the dark text lies over it.
    painter.drawText(rect().translated(1, 1), flags, fDrawn);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(rect(), flags, fDrawn);
  }
  if (AutoTextHint) setToolTip(fDrawn != fCaption ? fCaption : QString());
}
