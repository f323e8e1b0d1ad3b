// A tool window that never owns dialogs, like the status windows: it
// accepts kDeclineDialogsEvent.
#pragma once

#include <QWidget>

#include "ui/forms/WindowHelpers.h"

class TDecliningForm : public QWidget {
 public:
  explicit TDecliningForm(QWidget* owner) : QWidget(owner, Qt::Tool) {}

 protected:
  bool event(QEvent* e) override {
    if (e->type() != kDeclineDialogsEvent) return QWidget::event(e);
    e->accept();
    return true;
  }
};
