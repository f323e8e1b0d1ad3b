// A full repaint of a skinned 800 x 600 form with 40 controls of the skinned
// and the never-skinned kinds, on the offscreen platform. Prints
// "BENCH skin_paint ours=<ms> peer=n/a stall=<ms>" (the best of several
// repaints, goal at most 16 ms; the longest stall of the GUI thread, goal
// 16 ms).
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "BenchTiming.h"
#include "ui/forms/FBase.h"
#include "ui/pictures/OSkin.h"

namespace {

// Eight columns of five controls, one kind per row.
void AddControls(QWidget& form) {
  QPixmap glyph(16, 16);
  glyph.fill(Qt::darkBlue);
  for (int col = 0; col < 8; ++col) {
    const int x = 10 + col * 98;
    auto* group = new QGroupBox("Group", &form);
    group->setGeometry(x, 10, 90, 110);
    auto* panel = new QFrame(&form);
    panel->setAutoFillBackground(true);
    panel->setGeometry(x, 130, 90, 110);
    auto* label = new QLabel("Label text", &form);
    label->setAutoFillBackground(true);
    label->setGeometry(x, 250, 90, 24);
    QWidget* button = nullptr;
    if (col % 2)
      button = new QPushButton(QIcon(glyph), "OK", &form);
    else
      button = new QToolButton(&form);
    button->setGeometry(x, 290, 90, 40);
    QWidget* choice = col % 3 == 0 ? static_cast<QWidget*>(new QLineEdit("edit", &form))
                      : col % 3 == 1 ? static_cast<QWidget*>(new QCheckBox("Check", &form))
                                     : static_cast<QWidget*>(new QRadioButton("Radio", &form));
    choice->setGeometry(x, 350, 90, 24);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QTemporaryDir dir;
  QImage picture(128, 96, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 2, y * 2, (x ^ y) & 0xFF));
  const QString file = dir.filePath("skin.bmp");
  if (!picture.save(file, "BMP") || !SelectSkin(file.toStdString())) {
    std::fprintf(stderr, "the skin picture could not be made\n");
    return 1;
  }
  TBaseForm form;
  form.SetSizeable(true);
  form.resize(800, 600);
  AddControls(form);
  form.show();
  // Shown and painted once before the watch: the first showing of the
  // process's first window (its style, its fonts) is no repaint.
  benchtiming::RunLoopUntil([&] { return form.windowHandle() && form.windowHandle()->isExposed(); }, 5000);
  benchtiming::RunLoopUntil([] { return false; }, 100);
  QImage target(form.size(), QImage::Format_ARGB32_Premultiplied);
  benchtiming::TStallWatch watch;
  watch.Start();
  const double best = benchtiming::BestMs(30, [&](int) {
    QPainter painter(&target);
    form.render(&painter);
  });
  watch.Stop();
  std::printf("BENCH skin_paint ours=%.2f peer=n/a %s\n", best, benchtiming::Stall(watch.Longest).c_str());
  return 0;
}
