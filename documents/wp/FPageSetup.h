// The page setup dialog: paper size (from a list or typed), orientation
// and margins, shown in centimetres. The caller gives it the document's page
// values; on OK, after the margin and size checks, they hold what the user
// set and Changed() tells whether anything was touched. Cancel leaves them.
#pragma once

#include "documents/wp/PageValues.h"
#include "ui/forms/FBase.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The paper list: A4, A5, B5, Letter, Legal (portrait twips), then the
// entry that keeps typed sizes.
constexpr int kPaperCustom = 5;

class TPageSetupForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TPageSetupForm(QWidget* owner = nullptr);

  void SetValues(const TPageValues& values) { fValues = values; }
  const TPageValues& Values() const { return fValues; }
  bool Changed() const { return fChanged; }

  QComboBox* cboPaperSize = nullptr;
  QLineEdit* editPaperWidth = nullptr;
  QLineEdit* editPaperHeight = nullptr;
  QLineEdit* editTopMargin = nullptr;
  QLineEdit* editLeftMargin = nullptr;
  QLineEdit* editRightMargin = nullptr;
  QLineEdit* editBottomMargin = nullptr;
  QRadioButton* rdoPortrait = nullptr;
  QRadioButton* rdoLandscape = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void PaperChosen(int index);
  void PaperTyped();
  void Turn(bool toLandscape);
  // The first failing check's edit with its message shown; null when all pass.
  QLineEdit* FailedCheck();

  TPageValues fValues;
  bool fLandscape = false;
  bool fChanged = false;
};
