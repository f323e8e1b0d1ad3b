// A label that shortens a text too wide for it with an ellipsis: a path in
// the middle, keeping its last element; other text at the end. With
// AutoTextHint the full text becomes the tooltip while it is shortened.
// Disabled text is drawn embossed.
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QWidget>

// The text as it fits in `width`: unchanged when it fits; with
// pathEllipsis a path keeps its start and last element around "...";
// otherwise, or when even that is too wide, with endEllipsis it is cut at
// the end with "...".
QString EllipsisText(const QString& text, const QFontMetrics& metrics, int width, bool pathEllipsis,
                     bool endEllipsis);

class TEllipsisLabel : public QWidget {
  Q_OBJECT

 public:
  explicit TEllipsisLabel(QWidget* parent = nullptr);

  void SetCaption(const QString& caption);
  QString Caption() const { return fCaption; }
  void SetShowEndEllipsis(bool show);
  void SetShowPathEllipsis(bool show);
  bool AutoTextHint = false;
  bool ShowAccelChar = true;
  Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignTop;

  // The text last drawn.
  QString DrawnText() const { return fDrawn; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString fCaption;
  QString fDrawn;
  bool fShowEndEllipsis = true, fShowPathEllipsis = true;
};
