// A yellow-note box with an optional picture, a title and word-wrapped text,
// with a drop shadow; windows put short instructions in it. "\n" (backslash
// and n, either case) in Text breaks the line; "&" is shown as it is.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

class TTipBox : public QWidget {
  Q_OBJECT

 public:
  explicit TTipBox(QWidget* parent = nullptr);

  void SetBGColor(const QColor& color);
  void SetPicture(const QPixmap& picture);
  void SetTitleFont(const QFont& font, const QColor& color);
  void SetTextFont(const QFont& font, const QColor& color);
  bool PictureBorder = true;  // kept for the windows that set it; painting ignores it
  void SetShadow(bool shadow);
  void SetShadowWidth(int width);
  void SetShadowColor(const QColor& color);
  void SetTitle(const QString& title);
  void SetText(const QString& text);
  void SetShowTitle(bool show);

  QString Title() const { return fTitle; }
  QString Text() const { return fText; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  template <typename T>
  void Store(T& field, const T& value) {
    if (field == value) return;
    field = value;
    update();
  }

  QColor fBGColor;
  QPixmap fPicture;
  QFont fTitleFont, fTextFont;
  QColor fTitleColor, fTextColor;
  bool fShadow = true;
  int fShadowWidth = 5;
  QColor fShadowColor{0x80, 0x80, 0x80};
  QString fTitle = "Title";
  QString fText = "Tip text goes here";
  bool fShowTitle = true;
};

// The text with every "\n" (two characters, either case) made a line break.
QString TipBoxLines(QString text);
