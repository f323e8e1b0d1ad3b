/*
 * Builds the administration dialogs' common layout; the overload for a single widget puts it in a
 * column and hands that to the overload for a layout.
 */
#include "collab/AdminDialogLayout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

void LayOutAdminDialog(QDialog* dialog, QLayout* body, QPushButton* ok, QPushButton* cancel, QPushButton* help,
                       std::initializer_list<QWidget*> ownButtons) {
  auto* buttons = new QHBoxLayout;
  for (QWidget* button : ownButtons) buttons->addWidget(button);
  // The stretch takes up the spare width, so the last three buttons stay right even without own
  // buttons.
  buttons->addStretch();
  for (QPushButton* button : {ok, cancel, help}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(body);
  layout->addLayout(buttons);
}

void LayOutAdminDialog(QDialog* dialog, QWidget* body, QPushButton* ok, QPushButton* cancel, QPushButton* help) {
  auto* column = new QVBoxLayout;
  column->addWidget(body);
  LayOutAdminDialog(dialog, column, ok, cancel, help);
}
