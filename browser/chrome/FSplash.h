// The splash and About window. At start-up it is shown in splash mode by the
// main block before the main window exists, painted at once so the user sees
// the program starting; the main window takes it over and closes it when its
// own start-up continues. "About..." shows it with splash mode off: it then
// has a title bar (the same client size), hints, and a click on it closes
// it. Escape closes it in both modes; closing frees it.
#pragma once

#include <QWidget>

class QLabel;

class TSplashForm : public QWidget {
  Q_OBJECT

 public:
  explicit TSplashForm(QWidget* parent = nullptr);
  ~TSplashForm() override;

  // Shows the window and paints it without waiting for the event loop.
  void ShowNow();
  void SetSplashMode(bool on);
  bool SplashMode() const { return fSplashMode; }
  QLabel* Picture() const { return fPicture; }

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* fPicture = nullptr;
  bool fSplashMode = true;
};
