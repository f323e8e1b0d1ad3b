/*
 * Edits a sorted working copy of the control's tab stops and hands it back only on OK. The list
 * box shows the copy row by row in the same order, so each change to the copy must be followed by
 * ShowStops.
 */
#include "documents/wp/FTabs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "documents/wp/DialogButtons.h"
#include "documents/wp/Measurements.h"
#include "documents/wp/TXTextControl.h"

TTabsForm::TTabsForm(TTXTextControl& control, QWidget* owner)
    : TBaseForm(owner), control_(control), stops_(control.TabStops()) {
  setWindowTitle(QStringLiteral("Tabs"));
  auto* layout = new QGridLayout(this);
  edtPosition = new QLineEdit(this);
  auto* label = new QLabel(QStringLiteral("&Tab stop position (cm):"), this);
  label->setBuddy(edtPosition);
  lstStops = new QListWidget(this);
  btnSet = new QPushButton(QStringLiteral("&Set"), this);
  btnClear = new QPushButton(QStringLiteral("&Clear"), this);
  btnClearAll = new QPushButton(QStringLiteral("Clear &All"), this);
  layout->addWidget(label, 0, 0);
  layout->addWidget(edtPosition, 1, 0);
  layout->addWidget(lstStops, 2, 0, 3, 1);
  layout->addWidget(btnSet, 1, 1);
  layout->addWidget(btnClear, 2, 1);
  layout->addWidget(btnClearAll, 3, 1);
  layout->addWidget(NewOkCancelButtons(this, btnOK, btnCancel), 5, 0, 1, 2);
  std::sort(stops_.begin(), stops_.end());
  ShowStops();

  connect(btnSet, &QPushButton::clicked, this, [this] {
    int twips = DlgString2Twips(edtPosition->text().trimmed().toStdString());
    // Text that is no number reads as 0 and is refused like a negative position, and a stop
    // already present is not added twice.
    if (twips <= 0 || stops_.contains(twips)) return;
    stops_.append(twips);
    std::sort(stops_.begin(), stops_.end());
    ShowStops();
  });
  connect(btnClear, &QPushButton::clicked, this, [this] {
    // The row serves as the index into the stops, since 1417 and 1418 twips both show as 2.50. It
    // is -1 when nothing is chosen.
    int row = lstStops->currentRow();
    if (row < 0 || row >= stops_.size()) return;
    stops_.removeAt(row);
    ShowStops();
  });
  connect(btnClearAll, &QPushButton::clicked, this, [this] {
    stops_.clear();
    ShowStops();
  });
}

void TTabsForm::ShowStops() {
  lstStops->clear();
  for (int stop : stops_) lstStops->addItem(QString::fromStdString(Twips2DlgString(stop)));
}

void TTabsForm::done(int result) {
  // The comparison is with the control's present stops and heeds their order.
  if (result == QDialog::Accepted && stops_ != control_.TabStops()) control_.SetTabStops(stops_);
  TBaseForm::done(result);
}
