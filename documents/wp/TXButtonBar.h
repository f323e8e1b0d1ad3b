// The button bar of the text control: font, size, bold, italic,
// underline, the four alignments and the two kinds of list. It shows the
// selection's formats and changes them.
#pragma once

#include <QPointer>
#include <QWidget>

class QComboBox;
class QFontComboBox;
class QToolButton;
class TTXTextControl;

class TTXButtonBar : public QWidget {
  Q_OBJECT
 public:
  explicit TTXButtonBar(QWidget* parent = nullptr);
  ~TTXButtonBar() override;

  // Called by the control's SetButtonBar.
  void Attach(TTXTextControl* control);

  QFontComboBox* FontBox() const { return font_; }
  QComboBox* SizeBox() const { return size_; }
  QToolButton* BoldButton() const { return bold_; }
  QToolButton* ItalicButton() const { return italic_; }
  QToolButton* UnderlineButton() const { return underline_; }
  QToolButton* AlignButton(int alignment) const;  // 0 left, 1 right, 2 centre, 3 justified
  QToolButton* BulletButton() const { return bullets_; }
  QToolButton* NumberButton() const { return numbers_; }

 private:
  void Refresh();
  QToolButton* AddButton(const QString& text, const QString& tip);
  void Apply(const std::function<void(TTXTextControl&)>& change);

  QPointer<TTXTextControl> control_;
  QFontComboBox* font_;
  QComboBox* size_;
  QToolButton* bold_;
  QToolButton* italic_;
  QToolButton* underline_;
  QToolButton* align_[4];
  QToolButton* bullets_;
  QToolButton* numbers_;
  bool refreshing_ = false;
};
