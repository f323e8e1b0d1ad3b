// The status bar of the text control: the caret's page of the pages, its
// line and column, and whether typing inserts or overwrites.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class TTXTextControl;

class TTXStatusBar : public QWidget {
  Q_OBJECT
 public:
  explicit TTXStatusBar(QWidget* parent = nullptr);
  ~TTXStatusBar() override;

  // Called by the control's SetStatusBar.
  void Attach(TTXTextControl* control);

  QString PageText() const;
  QString LineText() const;
  QString ColumnText() const;
  QString ModeText() const;

 private:
  void Refresh();

  QPointer<TTXTextControl> control_;
  QLabel* page_;
  QLabel* line_;
  QLabel* column_;
  QLabel* mode_;
};
