// The splash window: shown by the main block before the main window exists,
// painted at once so the user sees the program starting. The main window
// takes it over and closes it when its own start-up continues.
#pragma once

#include <QWidget>

class TSplashForm : public QWidget {
  Q_OBJECT

 public:
  explicit TSplashForm(QWidget* parent = nullptr);
  ~TSplashForm() override;

  // Shows the window and paints it without waiting for the event loop.
  void ShowNow();
};
