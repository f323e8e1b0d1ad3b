// A pop-up menu whose first line is a coloured caption strip. The strip is
// added at the first pop-up after MenuCaption has been set (never while it
// is empty) and only once; it is a disabled line, 20 pixels high, filled
// with CaptionColor and showing the caption in the palette's highlighted
// text colour, with an etched line along its bottom.
#pragma once

#include <QColor>
#include <QFont>
#include <QMenu>
#include <QString>

class QWidgetAction;

class TCaptionPopupMenu : public QMenu {
  Q_OBJECT

 public:
  explicit TCaptionPopupMenu(QWidget* parent = nullptr);

  const QString& MenuCaption() const { return fMenuCaption; }
  void SetMenuCaption(const QString& caption);
  QFont CaptionFont;
  QColor CaptionColor;  // the palette's highlight colour after construction

  // Adds the strip when it is missing and there is a caption; pop-ups call it.
  void EnsureCaptionItem();
  // The strip's item, or null before it was added.
  QWidgetAction* CaptionItem() const { return fCaptionItem; }

 private:
  QString fMenuCaption;
  QWidgetAction* fCaptionItem = nullptr;
};
