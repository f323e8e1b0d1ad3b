// The dialog that asks the title of a new snapshot of the open tabs. The
// snapshot save command presets the slot's old title. A title of blanks is
// refused: the dialog stays open with an error.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

constexpr int kSnapshotTitleMax = 40;

class TNewSnapshotForm : public QDialog {
  Q_OBJECT

 public:
  explicit TNewSnapshotForm(QWidget* owner = nullptr);

  std::string GetTitle() const;  // trimmed
  void SetTitle(const std::string& title);
  QLineEdit* TitleEdit() const { return fTitle; }

  void accept() override;

 private:
  QLineEdit* fTitle = nullptr;
};
