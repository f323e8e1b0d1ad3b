// TFontColorDialog: the font dialog of the rich-text editors: face, size and
// style from Qt's font chooser, and a colour picked from the sixteen basic
// colours, as one modal form run through RunModal.
#pragma once

#include <QColor>
#include <QFont>

#include "ui/forms/FBase.h"

class QComboBox;
class QFontDialog;

class TFontColorDialog : public TBaseForm {
  Q_OBJECT

 public:
  explicit TFontColorDialog(QWidget* owner = nullptr);

  void SetChosenFont(const QFont& font);
  QFont ChosenFont() const;
  // A colour outside the sixteen is added to the list as "Custom".
  void SetChosenColor(const QColor& color);
  QColor ChosenColor() const;

  QFontDialog* fontChooser = nullptr;
  QComboBox* cbColor = nullptr;
};
