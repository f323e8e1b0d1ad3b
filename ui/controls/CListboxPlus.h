// A list box whose rows all have the same height, ItemHeight pixels.
#pragma once

#include <QListWidget>

class TListboxPlus : public QListWidget {
  Q_OBJECT

 public:
  explicit TListboxPlus(QWidget* parent = nullptr);

  void SetItemHeight(int height);
  int ItemHeight() const { return fItemHeight; }

 private:
  int fItemHeight = 13;
};
