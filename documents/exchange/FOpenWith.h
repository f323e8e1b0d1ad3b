// "Open With": the desktop's applications that open a file's kind (the
// default first), and "Other..." to pick a program file instead. The file
// itself is never the program: a downloaded file is never run.
#pragma once

#include <string>
#include <vector>

#include "core/DesktopApplications.h"
#include "ui/forms/FBase.h"

class QListWidget;
class QPushButton;

class TOpenWithForm : public TBaseForm {
  Q_OBJECT

 public:
  // `file` is the file to open (never taken as the program).
  TOpenWithForm(const std::string& file, const std::string& shownName, std::vector<TDesktopApplication> applications,
                QWidget* owner = nullptr);

  // On OK: the program and its arguments, the file to be added.
  const std::vector<std::string>& Command() const { return fCommand; }
  QListWidget* List() const { return fList; }
  QPushButton* OtherButton() const { return fOther; }
  QPushButton* OkButton() const { return fOk; }

  void accept() override;

 private:
  void OtherClicked();
  void UpdateOk();

  std::string fFile;
  std::vector<TDesktopApplication> fApplications;
  std::vector<std::string> fCommand;
  QListWidget* fList = nullptr;
  QPushButton* fOther = nullptr;
  QPushButton* fOk = nullptr;
};

// Asks which application opens the file (its kind by its name and
// content); false on Cancel. `command` is the program and its arguments.
bool ChooseOpenWithCommand(const std::string& path, const std::string& shownName, std::vector<std::string>& command);
