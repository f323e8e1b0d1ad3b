// Dragging a result's address out of the crawler's result list: a move of
// more than 4 pixels from where the left button went down drags the address
// of the row under that point, as text/plain only, offering a copy only.
// Escape cancels and a release anywhere that takes no copy drops nothing
// (the drag's own rules); nothing in the list changes either way.
#pragma once

#include <QObject>
#include <QPoint>
#include <Qt>

#include <functional>
#include <string>

class QAbstractItemView;
class QMimeData;
class QModelIndex;

class TGopherListDrag : public QObject {
 public:
  // Runs the drag of the data with the allowed actions and answers the
  // action taken; the default is QDrag::exec on the list.
  using TStarter = std::function<Qt::DropAction(QMimeData* data, Qt::DropActions allowed)>;
  // The address of a row; an empty address drags nothing.
  using TUrlOf = std::function<std::string(const QModelIndex& row)>;

  TGopherListDrag(QAbstractItemView* list, TUrlOf urlOf);
  TStarter Starter;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StartDrag();

  QAbstractItemView* fList;
  QWidget* fViewport;
  TUrlOf fUrlOf;
  QPoint fDownAt;
  bool fPending = false;
};
