// Drags delivered to the assembled main window as the display delivers
// them: the drag enters the widget under the point that takes drops (the
// deepest one, as Qt picks it), moves there and, when asked, is dropped;
// and the MIME data other programs offer.
#pragma once

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStackedWidget>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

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

}  // namespace windowdrops
