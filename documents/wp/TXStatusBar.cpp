/*
 * Shows the caret's page, line and column and the typing mode in sunken labels. Attach ties the
 * control's signals to Refresh, which reads all the values afresh each time, so the labels' texts
 * are the only copy kept here.
 */
#include "documents/wp/TXStatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

#include "documents/wp/TXTextControl.h"

TTXStatusBar::TTXStatusBar(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 1, 4, 1);
  page_ = new QLabel(this);
  line_ = new QLabel(this);
  column_ = new QLabel(this);
  mode_ = new QLabel(this);
  for (QLabel* label : {page_, line_, column_, mode_}) {
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    layout->addWidget(label);
  }
  layout->addStretch(1);
  // No control is attached yet, so this leaves the labels empty.
  Refresh();
}

TTXStatusBar::~TTXStatusBar() {
  // A control that has since been given another status bar keeps it.
  if (control_ && control_->StatusBar() == this) control_->SetStatusBar(nullptr);
}

void TTXStatusBar::Attach(TTXTextControl* control) {
  // Otherwise a control given up earlier would go on triggering Refresh.
  if (control_) disconnect(control_, nullptr, this, nullptr);
  control_ = control;
  if (control) {
    connect(control, &TTXTextControl::StateChanged, this, &TTXStatusBar::Refresh);
    connect(control, &TTXTextControl::Change, this, &TTXStatusBar::Refresh);
  }
  Refresh();
}

// These read the labels back, so they give the state at the last Refresh, not necessarily the
// caret's present place.
QString TTXStatusBar::PageText() const { return page_->text(); }
QString TTXStatusBar::LineText() const { return line_->text(); }
QString TTXStatusBar::ColumnText() const { return column_->text(); }
QString TTXStatusBar::ModeText() const { return mode_->text(); }

void TTXStatusBar::Refresh() {
  if (!control_) {
    for (QLabel* label : {page_, line_, column_, mode_}) label->clear();
    return;
  }
  page_->setText(QStringLiteral("Page %1 of %2").arg(control_->CaretPage()).arg(control_->Document().ShownPageCount()));
  line_->setText(QStringLiteral("Line %1").arg(control_->CaretLine()));
  column_->setText(QStringLiteral("Col %1").arg(control_->CaretColumn()));
  mode_->setText(control_->InsertionMode() ? QStringLiteral("Insert") : QStringLiteral("Overwrite"));
}
