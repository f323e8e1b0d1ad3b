// The notice "Outstanding To-Do Tasks": how many tasks given to the user
// are outstanding in the current project and in the others. "&View Tasks..."
// ends it with QMessageBox::Yes (the opener then shows the to-do list);
// Close and Esc end it with QMessageBox::Close.
#pragma once

#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class QLabel;
class QPushButton;

class TLateTasksForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr THelpContext kHelpContext = kHelpLateTasks;

  explicit TLateTasksForm(QWidget* owner = nullptr);
  ~TLateTasksForm() override;

  // Set by the opener before showing.
  void SetCounts(int currentProject, int otherProjects);

  QLabel* lblCurrentProject;
  QLabel* lblAllProjects;
  QPushButton* btnViewTasks;
  QPushButton* btnClose;
  QPushButton* btnHelp;

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int fCurrent = 0;
  int fOthers = 0;
};
