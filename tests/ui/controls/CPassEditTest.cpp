/*
 * Checks that a password field gives its real text to the program through Text(), while an
 * accessibility client gets FalsePassword until AllowPasswordRead is set, and that the mask
 * character can be changed.
 */
#include "ui/controls/CPassEdit.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

namespace {

QString ReaderSees(TPasswordEdit& edit) {
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&edit);
  EXPECT_NE(reader, nullptr);
  // EXPECT_NE records a failure but goes on, so a null interface must return here, before the
  // calls below dereference it.
  if (!reader) return "<none>";
  EXPECT_EQ(reader->textInterface(), nullptr) << "no way round the false password";
  return reader->text(QAccessible::Value);
}

TEST(PasswordEdit, ProgramReadsThePasswordReadersGetTheFalseOne) {
  TPasswordEdit edit;
  EXPECT_EQ(edit.PasswordChar(), QChar('*'));
  EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
  QTest::keyClicks(&edit, "s3cret");
  EXPECT_EQ(edit.Text(), "s3cret");
  EXPECT_EQ(ReaderSees(edit), "");
  EXPECT_EQ(edit.displayText(), "******");
  edit.FalsePassword = "nothing here";
  EXPECT_EQ(ReaderSees(edit), "nothing here");
  edit.AllowPasswordRead = true;
  EXPECT_EQ(ReaderSees(edit), "s3cret");
}

TEST(PasswordEdit, ProgramChangesTheCharacter) {
  TPasswordEdit edit;
  edit.SetText("ab");
  edit.SetPasswordChar('#');
  EXPECT_EQ(edit.PasswordChar(), QChar('#'));
  EXPECT_EQ(edit.displayText(), "##");
}

}  // namespace
