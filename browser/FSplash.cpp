/*
 * Builds a frameless window that stays on top, with the product name at twice the label's normal
 * size above a status line.
 */
#include "browser/FSplash.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ProductIds.h"
#include "core/debug.h"

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  if (TraceOn) DS("TSplashForm.Create");
  setObjectName("SplashForm");
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QString::fromUtf8(kProductName), this);
  QFont font = title->font();
  font.setPointSize(font.pointSize() * 2);
  font.setBold(true);
  title->setFont(font);
  title->setAlignment(Qt::AlignCenter);
  auto* status = new QLabel(tr("Starting..."), this);
  status->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  layout->addWidget(status);
  resize(420, 180);
}

TSplashForm::~TSplashForm() {
  if (TraceOn) DS("TSplashForm.Destroy");
}

void TSplashForm::ShowNow() {
  show();
  repaint();
  // show() leaves work to the event queue, so pending events are handled here; user input is held
  // back until the normal loop runs.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
