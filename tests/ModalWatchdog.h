// A test that opens a modal window it did not script an answer for waits
// forever, and CTest only reports a timeout minutes later. The watchdog
// turns that into a failure of the running test that names the window and
// its text, and closes the window so the test goes on.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

class TModalWatchdog : public QObject {
 public:
  // A modal window up for longer than this was not answered by the test.
  static constexpr int kUnansweredMs = 60'000;

  TModalWatchdog() {
    fTimer.setInterval(1000);
    QObject::connect(&fTimer, &QTimer::timeout, this, [this] { Check(); });
    fTimer.start();
  }

 private:
  void Check() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != fSeen) {
      fSeen = modal;
      fSince.start();
      return;
    }
    if (!modal || fSince.elapsed() < kUnansweredMs) return;
    QString text = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) text += ": " + box->text();
    ADD_FAILURE() << "A modal window was left unanswered (" << modal->metaObject()->className()
                  << ") " << text.toStdString();
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    fSince.start();
  }

  QTimer fTimer;
  QPointer<QWidget> fSeen;
  QElapsedTimer fSince;
};
