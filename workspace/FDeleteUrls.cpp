/*
 * Turns an age in days into a cut-off date for deleting old entries. One of the two Show methods
 * runs first and sets the texts and fOldest, the local time of the oldest entry concerned;
 * showEvent then fills in the days that ProposedDays derives from it. On OK, done checks the entry
 * and stores fDays and fCutOff for the caller. Times are doubles that count days, with the time of
 * day as the fraction.
 */
#include "workspace/FDeleteUrls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "ui/forms/DialogButtons.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumURLs.h"

namespace {

// No unbookmarked entry found: above every real time of the collection.
constexpr double kNoEntryTime = 999999;

}  // namespace

TDeleteUrlsForm::TDeleteUrlsForm(QWidget* owner, TClock clock) : TBaseForm(owner), fClock(std::move(clock)) {
  setObjectName("DeleteUrlsForm");
  BuildControls();
}

void TDeleteUrlsForm::BuildControls() {
  auto* grid = new QGridLayout(this);
  txtBlurb = new QLabel(this);
  txtBlurb->setObjectName("txtBlurb");
  txtBlurb->setWordWrap(true);
  txtBlurb->setMinimumSize(285, 33);
  txtBlurb->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  grid->addWidget(txtBlurb, 0, 0, 1, 3);

  lblDeleteUrls = new QLabel(this);
  lblDeleteUrls->setObjectName("lblDeleteUrls");
  editDaysOld = new QLineEdit(this);
  editDaysOld->setObjectName("editDaysOld");
  editDaysOld->setMaxLength(5);
  editDaysOld->setFixedWidth(editDaysOld->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
  lblDaysOld = new QLabel(QStringLiteral("days"), this);
  lblDaysOld->setObjectName("lblDaysOld");
  lblDeleteUrls->setBuddy(editDaysOld);
  grid->addWidget(lblDeleteUrls, 1, 0);
  grid->addWidget(editDaysOld, 1, 1);
  grid->addWidget(lblDaysOld, 1, 2);

  QHBoxLayout* buttons = NewOkCancelRow(this, btnOk, btnCancel);
  grid->addLayout(buttons, 2, 0, 1, 3);
  resize(298, 115);
}

// The conversion to local time comes before the rounding down, so the day changes at local
// midnight and not at UTC midnight.
double TDeleteUrlsForm::Today() const { return std::floor(UTCToLocal(fClock())); }

// Both ends are cut to whole days, so this counts calendar days and not spans of 24 hours: from
// 45000.9 to 45002.1 is 2 days, though only 1.2 have passed.
int TDeleteUrlsForm::DaysSince(double localTime) const {
  return static_cast<int>(Today() - std::floor(localTime));
}

void TDeleteUrlsForm::ShowNavigationHistory(const TEnumURLs& entries) {
  fOldest = 0;
  txtBlurb->clear();
  if (entries.Count() > 0) {
    // front() needs the count test above. The whole list is scanned, so the entries may come in
    // any order.
    double oldest = entries.Items().front()->Time;
    for (const auto& entry : entries.Items()) oldest = std::min(oldest, entry->Time);
    fOldest = UTCToLocal(oldest);
  }
  if (fOldest > 0)
    txtBlurb->setText(QString::fromStdString(fmt::format("Navigation History has {} entries dating back {} days",
                                                         entries.Count(), DaysSince(fOldest))));
  lblDeleteUrls->setText(QStringLiteral("Delete project navigation entries older than"));
  setWindowTitle(QStringLiteral("Delete Navigation Entries"));
}

void TDeleteUrlsForm::ShowOldEntries(const TEnumBookmarks& collection) {
  fOldest = kNoEntryTime;
  txtBlurb->clear();
  int bookmarks = 0;
  for (const auto& entry : collection.Items()) {
    const bool bookmarked = (entry->Status & kBookmarked) != 0;
    const bool marked = (entry->Status & kBookmarkMarked) != 0;
    if (bookmarked && !marked) ++bookmarks;
    // The minimum is taken over the stored UTC times; the conversion follows once, and only when a
    // real entry was found, so that the "none" value stays recognisable.
    if (!bookmarked && !marked) fOldest = std::min(fOldest, entry->LastModified);
  }
  if (fOldest > 0 && fOldest < kNoEntryTime) {
    fOldest = UTCToLocal(fOldest);
    txtBlurb->setText(QString::fromStdString(fmt::format("Link Summary has {} unbookmarked entries dating back {} days",
                                                         collection.Count() - bookmarks, DaysSince(fOldest))));
  }
  lblDeleteUrls->setText(QStringLiteral("Delete unbookmarked entries older than"));
  setWindowTitle(QStringLiteral("Delete Old Entries"));
}

int TDeleteUrlsForm::ProposedDays() const {
  // A collection without unbookmarked entries keeps its "none" time, which
  // lies in the future: the proposal stays at its least.
  if (fOldest == 0) return kDeleteDaysProposed;
  // With the oldest entry 120 days back the proposal is 120; with 12 days back it is 50.
  return std::max(kDeleteDaysProposed, DaysSince(fOldest));
}

bool TDeleteUrlsForm::Execute() { return RunModal(this) == QDialog::Accepted; }

void TDeleteUrlsForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // Set at each showing, so a number left from an earlier run is replaced. With the text selected,
  // typing overwrites the proposal.
  editDaysOld->setText(QString::number(ProposedDays()));
  editDaysOld->setFocus();
  editDaysOld->selectAll();
}

// A failed check returns before the base call and leaves the dialog open. Cancel leaves fDays and
// fCutOff unchanged, so they mean something only after OK.
void TDeleteUrlsForm::done(int result) {
  if (result == QDialog::Accepted) {
    bool number = false;
    const int days = editDaysOld->text().trimmed().toInt(&number);
    if (!number || days < 1 || days > kDeleteDaysMax) {
      MessageDlg(fmt::format("Invalid number of days - valid range is 1 to {}", kDeleteDaysMax), TMsgDlgType::Error,
                 QMessageBox::Ok);
      editDaysOld->setFocus();
      return;
    }
    fDays = days;
    // Today is read again here, so a dialog left open past midnight counts from the new day. With
    // 30 days on day 45000 the cut-off is 44970.
    fCutOff = Today() - days;
  }
  TBaseForm::done(result);
}
