// The find prompt of a browser tab: the text to find, "Match case" and the
// direction; "Find Next" asks the host and shows which match of how many
// is marked. Runs through RunModal; closing it takes the marks away.
#pragma once

#include <string>

#include "ui/forms/FBase.h"
#include "web/host/HostPrinting.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFindPrompt : public TBaseForm {
  Q_OBJECT

 public:
  TFindPrompt(THostGetter host, QWidget* owner);

  QLineEdit& TextBox() const { return *fText; }
  QCheckBox& MatchCase() const { return *fMatchCase; }
  QRadioButton& Up() const { return *fUp; }
  QPushButton& FindNextButton() const { return *fFindNext; }
  QLabel& Result() const { return *fResult; }
  // "Match %d of %d" or "No match found", once the host answered.
  static std::string ResultText(int matches, int active);

  void FindNext();

 protected:
  void done(int result) override;

 private:
  THostGetter fHost;
  QLineEdit* fText;
  QCheckBox* fMatchCase;
  QRadioButton* fUp;
  QRadioButton* fDown;
  QPushButton* fFindNext;
  QLabel* fResult;
  int fAsked = 0;  // the searches sent, so a late answer to an older one is not shown
};

// Runs the prompt for the host's page.
void ShowFindPrompt(const THostGetter& host, QWidget* owner);
