// Drags delivered to the assembled main window as the display delivers
// them: the drag enters the widget under the point that takes drops (the
// deepest one, as Qt picks it), moves there and, when asked, is dropped;
// the MIME data other programs offer; and the point below a pane's rows
// with the answer to the category dialog a drop there asks.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

#include "ui/forms/FBase.h"
#include "workspace/FProjectCategories.h"

namespace windowdrops {

struct TDragAnswer {
  bool Target = false;  // a widget under the point takes drops
  bool Entered = false, Moved = false, Dropped = false;
};

inline QWidget* DropWidgetAt(QWidget& over, QPoint local) {
  QWidget* widget = over.childAt(local);
  if (!widget) widget = &over;
  while (widget && !widget->acceptDrops()) widget = widget->parentWidget();
  return widget;
}

// Enters, moves to the point and, with `drop`, drops there.
inline TDragAnswer Drag(QWidget& over, QPoint local, const QMimeData& data, bool drop = true) {
  TDragAnswer answer;
  QWidget* target = DropWidgetAt(over, local);
  if (!target) return answer;
  answer.Target = true;
  const QPoint at = target->mapFromGlobal(over.mapToGlobal(local));
  const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  answer.Entered = enter.isAccepted();
  QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  answer.Moved = move.isAccepted();
  if (drop) {
    QDropEvent dropped(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    answer.Dropped = dropped.isAccepted();
  } else {
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
  }
  return answer;
}

inline std::unique_ptr<QMimeData> TextData(const std::string& text) {
  auto data = std::make_unique<QMimeData>();
  data->setText(QString::fromStdString(text));
  return data;
}

inline std::unique_ptr<QMimeData> FileData(const std::vector<std::string>& files) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const std::string& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
  data->setUrls(urls);
  return data;
}

// A source that offers its HTML before its text.
inline std::unique_ptr<QMimeData> HtmlFirstData(const std::string& url) {
  auto data = std::make_unique<QMimeData>();
  data->setHtml(QString::fromStdString("<a href=\"" + url + "\">link</a>"));
  data->setText(QString::fromStdString(url));
  return data;
}

// Every stack the widget lies in shows it (a tab widget's page, a section
// of the first page), wherever the window keeps it.
inline void BringForward(QWidget& widget) {
  QWidget* child = &widget;
  for (QWidget* parent = widget.parentWidget(); parent; child = parent, parent = parent->parentWidget())
    if (auto* stack = qobject_cast<QStackedWidget*>(parent)) stack->setCurrentWidget(child);
}

// A point below the last line a pane's view shows (the view must have room
// there): where a drop names no category.
inline QPoint BelowTheRows(QAbstractItemView& view) {
  QAbstractItemModel& model = *view.model();
  QModelIndex last;
  for (QModelIndex at = model.index(model.rowCount() - 1, 0); at.isValid();
       at = model.rowCount(at) > 0 && static_cast<QTreeView&>(view).isExpanded(at)
                ? model.index(model.rowCount(at) - 1, 0, at)
                : QModelIndex())
    last = at;
  const QPoint below(20, last.isValid() ? view.visualRect(last).bottom() + 6 : 6);
  EXPECT_LT(below.y(), view.viewport()->height()) << "room below the rows";
  EXPECT_FALSE(view.indexAt(below).isValid());
  return below;
}

// Answers the next category dialog by typing a new category's name and OK;
// `shown` counts the dialogs answered.
inline void AnswerCategoryDialog(const std::string& name, int* shown) {
  AnswerNextModal([name, shown](QDialog& dialog) {
    auto* form = qobject_cast<TTransferToCategoryForm*>(&dialog);
    if (!form || !form->cbCategory->lineEdit()) return int(QDialog::Rejected);
    ++*shown;
    QLineEdit* edit = form->cbCategory->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(name));
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return form->result();
  });
}

}  // namespace windowdrops
