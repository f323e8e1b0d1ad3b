// What the live tests of the project wizard share: the wizard on a client
// logged on to the project server in this process, and the clicks and
// keys that walk it (a page's controls are laid out before input reaches
// them).
#pragma once

#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <memory>
#include <string>

#include "FolderDialogsLive.h"
#include "ui/adapters/ReportView.h"
#include "workspace/FNewProjectWiz.h"

namespace wizardlive {

class TWizardLive : public folderdialogs::TFolderDialogLive {
 protected:
  std::unique_ptr<TNewProjectWizForm> NewWizard() {
    auto form = std::make_unique<TNewProjectWizForm>(fClient->Api, fClient->Hub());
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }
  // A page shown a moment ago lays its controls out once its posted layout
  // requests are handled: input waits for that.
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // A radio button takes clicks on its mark and text only: it is clicked
  // on its mark.
  static void Click(QWidget* widget) {
    Settle();
    if (qobject_cast<QRadioButton*>(widget))
      QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
    else
      QTest::mouseClick(widget, Qt::LeftButton);
  }
  static void Type(QLineEdit* edit, const std::string& text) {
    Settle();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  // From the start page through the kind of project to the details page.
  static void ToDetails(TNewProjectWizForm& form, QRadioButton* kind) {
    Click(form.rdo6CreateNew);
    Click(form.btnNext);
    ASSERT_EQ(form.Page(), 1);
    Click(kind);
    Click(form.btnNext);
    ASSERT_EQ(form.Page(), 2);
  }
  static void FillDetails(TNewProjectWizForm& form, const std::string& title, const std::string& description) {
    Type(form.edit2ProjectName, title);
    Type(form.edit2Description, description);
  }
  // Every row of a report view selected with Ctrl+A.
  static void SelectAllRows(TReportView* view) {
    Settle();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  }
};

}  // namespace wizardlive
