// The administration dialogs' layout: the body above one row of buttons,
// the dialog's own buttons at the left, OK, Cancel and Help at the right.
#pragma once

#include <initializer_list>

class QDialog;
class QLayout;
class QPushButton;
class QWidget;

void LayOutAdminDialog(QDialog* dialog, QLayout* body, QPushButton* ok, QPushButton* cancel, QPushButton* help,
                       std::initializer_list<QWidget*> ownButtons = {});
// The same with one widget as the body.
void LayOutAdminDialog(QDialog* dialog, QWidget* body, QPushButton* ok, QPushButton* cancel, QPushButton* help);
