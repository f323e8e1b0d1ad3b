// The user's hand in a snippet capture, for window tests: a drop on the
// snippet box sent as drag events, entries of popup menus clicked, and the
// answers to the boxes a capture brings up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "snippets/FMoveSnippet.h"
#include "ui/forms/FBase.h"

class TSnippetCaptureInput {
 public:
  static constexpr int kMenuWaitMs = 60000;

  // Real drag events on the box: enter, move, drop of `mime` (a sent drag
  // has no source; the box's DragFromProgram says where it comes from).
  static void DropOnBox(QWidget& box, const QMimeData& mime) {
    const QPointF at(10, 10);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &move);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &drop);
    ASSERT_TRUE(drop.isAccepted());
  }

  // Clicks the entry of `menu` with that text once the menu shows.
  static void ClickEntry(QMenu& menu, const QString& text) {
    ASSERT_TRUE(ProcessMessagesUntil([&] { return menu.isVisible(); }, kMenuWaitMs));
    for (QAction* entry : menu.actions()) {
      if (entry->text() == text) {
        ASSERT_TRUE(entry->isEnabled()) << text.toStdString();
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(entry).center());
        return;
      }
    }
    FAIL() << "no entry " << text.toStdString();
  }

  // A page's popup menu shown at `at`: "Save Snippets" > `entry` when the
  // item is offered (the answer), then every popup closed.
  static bool SaveSnippetsFromMenu(QMenu& menu, const QPoint& at, const QString& entry) {
    menu.popup(at);
    EXPECT_TRUE(ProcessMessagesUntil([&] { return menu.isVisible(); }, kMenuWaitMs));
    bool offered = false;
    for (QAction* item : menu.actions())
      if (item->objectName() == "miSaveSnippets" && item->isEnabled() && item->isVisible()) {
        offered = true;
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
        ClickEntry(*item->menu(), entry);
      }
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    return offered;
  }

  // Answers the next `count` boxes of a capture: the category dialog gets
  // `category` typed, questions Yes, the note dialog OK; each is noted in
  // Asked (the dialog's caption or the question).
  void AnswerCapture(const std::string& category, int count) {
    for (int i = 0; i < count; ++i)
      AnswerNextModal([this, category](QDialog& dialog) {
        if (auto* form = dynamic_cast<TMoveSnippetForm*>(&dialog)) {
          Asked.push_back(form->windowTitle().toStdString());
          QLineEdit* edit = form->cboFolder->lineEdit();
          QTest::mouseClick(edit, Qt::LeftButton);
          QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
          QTest::keyClicks(edit, QString::fromStdString(category));
          QTest::mouseClick(form->btnOk, Qt::LeftButton);
          return int(QDialog::Rejected);
        }
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
          Asked.push_back(box->text().toStdString());
          return int(QMessageBox::Yes);
        }
        Asked.push_back(dialog.windowTitle().toStdString());
        return int(QDialog::Accepted);
      });
  }

  std::vector<std::string> Asked;
};
