/*
 * Checks that FormMessageDlg takes the stay-on-top hint off a form before its box shows, by
 * reading the flag inside the scripted answer.
 */
#include "ui/forms/FormMessageDlg.h"

#include <gtest/gtest.h>

#include <QMessageBox>

TEST(FormMessageDlg, FormStopsStayingOnTopBeforeTheBox) {
  QWidget form(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
  form.show();
  bool onTopDuringBox = true;
  std::string text;
  AnswerNextModal([&](QDialog& box) {
    onTopDuringBox = form.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    text = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::No);
  });
  EXPECT_EQ(FormMessageDlg(&form, "Stop the server?", TMsgDlgType::Confirmation, kNoHelpContext, QMessageBox::Yes | QMessageBox::No),
            QMessageBox::No);
  EXPECT_FALSE(onTopDuringBox);
  EXPECT_EQ(text, "Stop the server?");
  // Changing window flags hides a Qt widget, so the form has to be shown again.
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(ClearModalAnswers(), 0u);
}
