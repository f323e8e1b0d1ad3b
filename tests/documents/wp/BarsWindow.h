// The editor's arrangement of a text control with its bars, shown and
// focused: button bar, ruler, control, status bar.
#pragma once

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "documents/wp/TXButtonBar.h"
#include "documents/wp/TXRuler.h"
#include "documents/wp/TXStatusBar.h"
#include "documents/wp/TXTextControl.h"

// Stacks the control and its bars in one column, then attaches each bar to the control so that
// state can pass between them. The window is the parent of the other widgets and frees them when
// it goes, so the pointers must not be deleted or used after this struct.
struct TBarsWindow {
  QWidget window;
  TTXButtonBar* buttons;
  TTXRuler* ruler;
  TTXTextControl* control;
  TTXStatusBar* status;

  TBarsWindow() {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buttons = new TTXButtonBar(&window);
    ruler = new TTXRuler(&window);
    control = new TTXTextControl(&window);
    status = new TTXStatusBar(&window);
    layout->addWidget(buttons);
    layout->addWidget(ruler);
    // The stretch of 1 gives the control the height the bars leave over.
    layout->addWidget(control, 1);
    layout->addWidget(status);
    window.resize(1000, 700);
    window.show();
    QApplication::setActiveWindow(&window);
    (void)QTest::qWaitForWindowActive(&window);
    control->SetButtonBar(buttons);
    control->SetRuler(ruler);
    control->SetStatusBar(status);
    control->setFocus();
  }
};
