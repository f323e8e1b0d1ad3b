// TFindDialog: the program's non-modal find dialog. It asks for the text to
// find, "Match case", "Match whole word only" and a direction; "Find Next"
// (also Enter in the text box) hands the text and the options to OnFind and
// to the signal Find, and the dialog stays open so the user can find again
// while the owner window keeps taking input. Cancel, Escape and the title
// bar's close button hide it (Closed is then emitted).
//
// The owner decides what a find does; the dialog only collects the request.
// Shown for the first time, it appears near the owner's top-left corner and
// stays where the user leaves it afterwards.
//
// GUI thread only. The owner window outlives the dialog or owns it.
#pragma once

#include <QString>
#include <functional>

#include "ui/forms/FBase.h"
#include "ui/forms/FindOptions.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFindDialog : public TBaseForm {
  Q_OBJECT

 public:
  explicit TFindDialog(QWidget* owner, TFindOptions options = foDown);

  QString FindText() const;
  void SetFindText(const QString& text);
  // The options the check boxes and the direction show, with foFindNext
  // once Find Next was pressed.
  TFindOptions Options() const;
  void SetOptions(TFindOptions options);

  // Shows the dialog without a loop of its own (or brings it to the front
  // when it is showing) with the find text selected; always true.
  bool Execute();
  // Hides it; the text and options stay for the next Execute.
  void Close();
  bool IsVisible() const { return isVisible(); }

  // Find Next: the text and the options (foFindNext set).
  std::function<void(const QString& text, TFindOptions options)> OnFind;

  // The controls, named as the dialog names them.
  QLineEdit* editFind = nullptr;
  QCheckBox* chkWholeWord = nullptr;
  QCheckBox* chkMatchCase = nullptr;
  QGroupBox* grpDirection = nullptr;
  QRadioButton* rbUp = nullptr;
  QRadioButton* rbDown = nullptr;
  QPushButton* btnFindNext = nullptr;
  QPushButton* btnCancel = nullptr;

 Q_SIGNALS:
  void Find(const QString& text, TFindOptions options);
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void BuildControls();
  void FindNextClicked();
  void PlaceNearOwner();

  bool fFindNextPressed = false;
  bool fPlaced = false;
};
