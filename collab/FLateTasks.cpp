/*
 * Builds a small notice with two count lines and turns its buttons into message-box results for
 * the opener. The opener stores the numbers with SetCounts, then shows the form; the label texts
 * are written only in showEvent. Each way out passes through done(), which sets the result.
 */
#include "collab/FLateTasks.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TLateTasksForm::TLateTasksForm(QWidget* owner) : TBaseForm(owner) {
  SetHelpContext(kHelpContext);
  setWindowTitle("Outstanding To-Do Tasks");
  setToolTip("Lists any outstanding project To-Do tasks assigned to you");
  lblCurrentProject = new QLabel(this);
  lblCurrentProject->setObjectName("lblCurrentProject");
  lblAllProjects = new QLabel(this);
  lblAllProjects->setObjectName("lblAllProjects");
  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::HLine);
  btnViewTasks = new QPushButton("&View Tasks...", this);
  btnViewTasks->setObjectName("btnViewTasks");
  // Enter presses this button.
  btnViewTasks->setDefault(true);
  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnViewTasks);
  buttons->addWidget(btnClose);
  btnHelp = NewHelpButton();
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblCurrentProject);
  layout->addWidget(lblAllProjects);
  layout->addWidget(separator);
  layout->addLayout(buttons);
  connect(btnViewTasks, &QPushButton::clicked, this, [this] { done(QMessageBox::Yes); });
  connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
}

TLateTasksForm::~TLateTasksForm() = default;

// Only stores the numbers: a call while the form is showing is not seen until the next show.
void TLateTasksForm::SetCounts(int currentProject, int otherProjects) {
  fCurrent = currentProject;
  fOthers = otherProjects;
}

// QDialog calls this for Esc and for the title bar's close button too, so those give the same
// result as Close instead of Rejected.
void TLateTasksForm::reject() { done(QMessageBox::Close); }

// After SetCounts(3, 5) the lines read 3 for the current project and 5 for the others.
void TLateTasksForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  lblAllProjects->setText(QString::asprintf("%d outstanding tasks in other projects", fOthers));
  lblCurrentProject->setText(QString::asprintf("%d outstanding tasks for the current project", fCurrent));
  QApplication::beep();
}
