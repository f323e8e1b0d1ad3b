/*
 * Checks how the splash window closes in its two modes. A new form starts as a splash that ignores
 * clicks, and SetSplashMode(false) turns it into an About dialog that a click on the picture
 * closes; Escape closes both. The form deletes itself on closing, so each test step sends an
 * event, flushes the pending deletions and looks at a QPointer.
 */
#include "browser/chrome/FSplash.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>

#include "core/ProductIds.h"

namespace {

// Deferred deletions normally wait for the event loop, which doesn't run here.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Sends only the press, so closing must not depend on a release.
void ClickOn(QWidget* widget) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
}

void PressEscape(QWidget* widget) {
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &key);
}

}  // namespace

TEST(SplashAbout, ClickClosesOnlyInAboutModeEscapeInBoth) {
  QPointer<TSplashForm> splash = new TSplashForm;
  EXPECT_EQ(splash->windowTitle().toStdString(), std::string("About ") + kProductName);
  splash->show();
  ClickOn(splash->Picture());
  FlushDeletes();
  ASSERT_TRUE(splash);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_TRUE(splash->Picture()->toolTip().isEmpty());
  PressEscape(splash.data());
  FlushDeletes();
  EXPECT_TRUE(splash.isNull());

  QPointer<TSplashForm> about = new TSplashForm;
  const QSize client = about->size();
  about->SetSplashMode(false);
  about->show();
  // Changing the window flags must not change the size.
  EXPECT_EQ(about->size(), client);
  EXPECT_FALSE(about->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(about->windowFlags().testFlag(Qt::WindowTitleHint));
  EXPECT_EQ(about->Picture()->toolTip().toStdString(), "Click image to close this dialog");
  ClickOn(about->Picture());
  FlushDeletes();
  EXPECT_TRUE(about.isNull());

  QPointer<TSplashForm> aboutEsc = new TSplashForm;
  aboutEsc->SetSplashMode(false);
  aboutEsc->show();
  PressEscape(aboutEsc.data());
  FlushDeletes();
  EXPECT_TRUE(aboutEsc.isNull());
}
