// A left press and release on one character of a text edit, as a user's
// click on it (rich edits open links on the press).
#pragma once

#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

inline void PressOnCharacter(QTextEdit& edit, int position) {
  QTextCursor cursor(edit.document());
  cursor.setPosition(position);
  const QRect left = edit.cursorRect(cursor);
  cursor.setPosition(position + 1);
  const QRect right = edit.cursorRect(cursor);
  const QPoint point((left.left() + right.left()) / 2, left.center().y());
  QTest::mousePress(edit.viewport(), Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseRelease(edit.viewport(), Qt::LeftButton, Qt::NoModifier, point);
}
