// "Website WHOIS Lookup URL": edits the address the domain-lookup button
// opens (the setting WhoIsURL), in which "<DOMAIN>" (any letter case) stands
// for the page's domain. OK checks the address and saves the settings at
// once (a failed save is reported); any other close saves nothing and says
// nothing.
#pragma once

#include "ui/forms/FBase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TSettings;

class TWhoIsForm : public TBaseForm {
  Q_OBJECT

 public:
  TWhoIsForm(TSettings& settings, QWidget* owner = nullptr);

  QLabel* lblMessage;
  QLabel* lblExampleURL;
  QLineEdit* edtSearchUrl;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  void done(int result) override;

 private:
  TSettings& fSettings;
};
