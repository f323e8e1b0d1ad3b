// TTourPropsForm: the modal dialog in which a tour is named and described,
// new or existing. OK checks the fields and keeps them in the dialog's own
// copy of the tour; the caller reads it after OK and sends it. The dialog
// itself sends nothing.
//
// A name is refused when it is empty (blanks count as empty) or when another
// tour of the list, not deleted, already has it in any case; renaming a
// tour to its own name passes. Each refusal names the field and focuses it.
//
// GUI thread only. The tour list and the folder tree outlive the dialog.
#pragma once

#include <cstdint>

#include "core/records/EnumTours.h"
#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TEllipsisLabel;
class TEnumFolders2;

constexpr THelpContext kTourPropsHelp = kHelpTourProperties;
constexpr int kTourNameMax = 25;
constexpr int kTourDescriptionMax = 200;

class TTourPropsForm : public TBaseForm {
  Q_OBJECT

 public:
  // `tours`: the list a new name must not clash with; `folders`: where the
  // project's path comes from.
  TTourPropsForm(const TEnumTours& tours, const TEnumFolders2& folders, QWidget* owner = nullptr);

  // The project the tour belongs to: its path shows at the top.
  void SetProject(int32_t projectId);
  // An existing tour: the dialog edits a copy of it (with its entries).
  void SetTour(const TEnumTour& tour);
  // Runs the dialog; true on OK.
  bool Execute();
  // The dialog's tour: after OK, the name and description entered.
  const TEnumTour& Tour() const { return fTour; }
  int32_t ProjectId() const { return fProjectId; }

  // OK runs the checks; the dialog stays open when one fails.
  void done(int result) override;

  // The controls, named as the dialog names them.
  TEllipsisLabel* lblProject = nullptr;
  QLineEdit* editName = nullptr;
  QPlainTextEdit* memoDesc = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void BuildControls();
  bool CheckFields();

  const TEnumTours& fTours;
  const TEnumFolders2& fFolders;
  TEnumTour fTour;
  int32_t fProjectId = 0;
};
