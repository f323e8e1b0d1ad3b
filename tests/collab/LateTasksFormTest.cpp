// The outstanding-tasks notice run modally: its counts, and the answer each
// button and Esc give the opener.
#include "collab/FLateTasks.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <string>

namespace {

// The answerer is handed over before RunModal, because RunModal returns only once the notice has
// closed. It works the notice while it is open and copies the title and both labels into local
// strings, which are compared after the modal run together with its result.
TEST(LateTasksNotice, ShowsTheCountsAndViewTasksAnswersYes) {
  struct Case {
    const char* Name;
    int Answer;
  };
  // Esc has to give the same answer as the Close button, QMessageBox::Close, and not the plain
  // QDialog::Rejected.
  const Case cases[] = {{"view tasks", QMessageBox::Yes}, {"close", QMessageBox::Close}, {"esc", QMessageBox::Close}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TLateTasksForm form;
    // The two counts differ so that swapped labels would fail: 2 belongs to the current project, 5
    // to the others.
    form.SetCounts(2, 5);
    std::string current, others, title;
    AnswerNextModal([&](QDialog& dialog) {
      auto& notice = static_cast<TLateTasksForm&>(dialog);
      title = notice.windowTitle().toStdString();
      current = notice.lblCurrentProject->text().toStdString();
      others = notice.lblAllProjects->text().toStdString();
      if (std::string(c.Name) == "view tasks")
        QTest::mouseClick(notice.btnViewTasks, Qt::LeftButton);
      else if (std::string(c.Name) == "close")
        QTest::mouseClick(notice.btnClose, Qt::LeftButton);
      else
        QTest::keyClick(&notice, Qt::Key_Escape);
      return static_cast<int>(QDialog::Rejected);  // not used: the notice has closed
    });
    EXPECT_EQ(RunModal(&form), c.Answer);
    EXPECT_EQ(title, "Outstanding To-Do Tasks");
    EXPECT_EQ(current, "2 outstanding tasks for the current project");
    EXPECT_EQ(others, "5 outstanding tasks in other projects");
  }
}

}  // namespace
