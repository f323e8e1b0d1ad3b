/*
 * One widget serves as both the start-up picture and the About box. It is built in splash mode,
 * and SetSplashMode later swaps the window flags, the tooltip and, through fSplashMode, what a
 * mouse press does. ShowNow is for the time before an event loop runs. Closing deletes the object,
 * so it must be created with new, and a pointer kept elsewhere goes stale once it has closed.
 */
#include "browser/chrome/FSplash.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/FileUtils.h"
#include "core/ProductIds.h"
#include "core/debug.h"

namespace {
constexpr Qt::WindowFlags kSplashFlags = Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
constexpr Qt::WindowFlags kAboutFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}  // namespace

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent, kSplashFlags) {
  if (TraceOn) DS("TSplashForm.Create");
  setObjectName("SplashForm");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("About %1").arg(QString::fromUtf8(kProductName)));
  auto* layout = new QVBoxLayout(this);
  fPicture = new QLabel(QString::fromUtf8(kProductName), this);
  fPicture->setObjectName("imgSplash");
  QFont font = fPicture->font();
  font.setPointSize(font.pointSize() * 2);
  font.setBold(true);
  fPicture->setFont(font);
  fPicture->setAlignment(Qt::AlignCenter);
  auto* status = new QLabel(QStringLiteral("Issue: %1").arg(QString::fromStdString(ProgramVersionText())), this);
  status->setObjectName("lblVersion");
  status->setAlignment(Qt::AlignCenter);
  layout->addWidget(fPicture);
  layout->addWidget(status);
  resize(420, 180);
}

TSplashForm::~TSplashForm() {
  if (TraceOn) DS("TSplashForm.Destroy");
}

void TSplashForm::ShowNow() {
  show();
  repaint();
  // User input is left out, so a click or key pressed now stays queued and cannot re-enter the
  // caller's start-up code.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Changing window flags hides a visible window, so size and visibility are read first and restored
// afterwards. Calling it with the current mode returns early and avoids that flicker.
void TSplashForm::SetSplashMode(bool on) {
  if (on == fSplashMode) return;
  fSplashMode = on;
  const QSize client = size();
  const bool shown = isVisible();
  setWindowFlags(on ? kSplashFlags : kAboutFlags);
  resize(client);
  // Hints would only get in the way of the start-up.
  fPicture->setToolTip(on ? QString() : QStringLiteral("Click image to close this dialog"));
  if (shown) show();
}

void TSplashForm::showEvent(QShowEvent* event) {
  if (TraceOn) DS("TSplashForm show");
  QWidget::showEvent(event);
}

void TSplashForm::mousePressEvent(QMouseEvent* event) {
  // A click during start-up must not take the splash away early.
  if (!fSplashMode) close();
  // WA_DeleteOnClose deletes later, from the event loop, so the object still exists here after
  // close().
  event->accept();
}

void TSplashForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}
