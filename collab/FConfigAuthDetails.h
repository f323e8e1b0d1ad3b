// "Mail Authentication": the user name and password a mail server asks
// for. OK needs a user name; both texts are read trimmed.
#pragma once

#include <string>

#include "ui/forms/FBase.h"

class QCheckBox;
class QLineEdit;

class TAuthDetailsDialog : public TBaseForm {
  Q_OBJECT

 public:
  explicit TAuthDetailsDialog(QWidget* owner = nullptr);

  void SetDetails(const std::string& user, const std::string& password, bool remember);
  void GetDetails(std::string& user, std::string& password, bool& remember) const;

  QLineEdit* edtUsername;
  QLineEdit* edtPassword;
  QCheckBox* chkRemember;  // hidden: the details are always remembered

  void done(int result) override;
};
