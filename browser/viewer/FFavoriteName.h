// The dialog that asks under which name a page joins the favourites,
// offering the page's title. OK stays unavailable while the name is blank.
#pragma once

#include <string>

#include "ui/forms/FBase.h"

class QLineEdit;
class QPushButton;

class TFavoriteNameForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TFavoriteNameForm(QWidget* owner = nullptr);

  std::string Name() const;  // trimmed
  void SetName(const std::string& name);
  QLineEdit* NameEdit() const { return fName; }
  QPushButton* OkButton() const { return fOk; }

 private:
  QLineEdit* fName = nullptr;
  QPushButton* fOk = nullptr;
};

// Asks for the name, offering `offered` (owned by the dialog owner when
// none is given); false when the user cancelled.
bool AskFavoriteName(const std::string& offered, std::string& name, QWidget* owner = nullptr);
