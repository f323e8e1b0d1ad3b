/*
 * Builds a modal search form and passes its searches to a browser host that is looked up afresh
 * for each request. A search goes out with a number taken from a counter, and its answer is shown
 * only while that number is still the latest. Closing the form raises the counter too, then sends
 * an empty search.
 */
#include "web/host/FindPrompt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <fmt/printf.h>

#include "web/host/BrowserHost.h"

TFindPrompt::TFindPrompt(THostGetter host, QWidget* owner) : TBaseForm(owner), fHost(std::move(host)) {
  setWindowTitle("Find");
  auto* label = new QLabel("Fi&nd what:", this);
  fText = new QLineEdit(this);
  label->setBuddy(fText);
  fMatchCase = new QCheckBox("Match &case", this);
  auto* direction = new QGroupBox("Direction", this);
  fUp = new QRadioButton("&Up", direction);
  fDown = new QRadioButton("&Down", direction);
  fDown->setChecked(true);
  auto* directions = new QHBoxLayout(direction);
  directions->addWidget(fUp);
  directions->addWidget(fDown);
  fFindNext = new QPushButton("&Find Next", this);
  fFindNext->setDefault(true);
  // The text box starts empty; the textChanged handler below enables the button with the first
  // character.
  fFindNext->setEnabled(false);
  auto* cancel = new QPushButton("Cancel", this);
  fResult = new QLabel(this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(fText, 0, 1);
  grid->addWidget(fFindNext, 0, 2);
  grid->addWidget(fMatchCase, 1, 0, 1, 2);
  grid->addWidget(cancel, 1, 2);
  grid->addWidget(direction, 2, 0, 1, 2);
  grid->addWidget(fResult, 3, 0, 1, 3);
  resize(360, 140);

  connect(fText, &QLineEdit::textChanged, this, [this](const QString& text) { fFindNext->setEnabled(!text.isEmpty()); });
  connect(fFindNext, &QPushButton::clicked, this, [this] { FindNext(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TFindPrompt::ResultText(int matches, int active) {
  // The arguments run the other way round from the text: ResultText(3, 1) gives "Match 1 of 3".
  return matches > 0 ? fmt::sprintf("Match %d of %d", active, matches) : std::string("No match found");
}

void TFindPrompt::FindNext() {
  IBrowserHost* host = fHost();
  // The getter may return null, in which case nothing is sent and the old result stays.
  if (!host || fText->text().isEmpty()) return;
  uint32_t flags = 0;
  if (fUp->isChecked()) flags |= kFindBackward;
  if (fMatchCase->isChecked()) flags |= kFindCaseSensitive;
  fResult->clear();
  const int asked = ++fAsked;
  // The prompt can be gone when the host answers; the QPointer is then null and the answer is
  // ignored.
  QPointer<TFindPrompt> self(this);
  host->FindText(fText->text().toStdString(), flags, [self, asked](int matches, int active) {
    if (self && asked == self->fAsked) self->fResult->setText(QString::fromStdString(ResultText(matches, active)));
  });
}

void TFindPrompt::done(int result) {
  // Makes answers still under way stale, so they no longer write to the result label.
  ++fAsked;
  if (IBrowserHost* host = fHost()) host->FindText(std::string(), 0, nullptr);
  TBaseForm::done(result);
}

void ShowFindPrompt(const THostGetter& host, QWidget* owner) {
  TFindPrompt prompt(host, owner);
  RunModal(&prompt);
}
