/*
 * Builds a row of two radio buttons and a date picker, and decides record by record what is new
 * enough to stay listed. The widgets themselves hold the choice, so the filter reads them afresh
 * on every call. User actions end in Reload, which asks the owner through Refill to fill the list
 * again.
 */
#include "browser/panes/WhatsNewSince.h"

#include <QChildEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <variant>

#include "core/TimeUtils.h"

TWhatsNewSince::TWhatsNewSince(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  fLastAccess = new QRadioButton("last project access ()", this);
  fLastAccess->setObjectName("rdoNewSinceLastAccess");
  fUserDate = new QRadioButton("this date", this);
  fUserDate->setObjectName("rdoNewSinceUserDate");
  fDatePicker = new QDateEdit(QDate::currentDate(), this);
  fDatePicker->setObjectName("datePickNewSince");
  fDatePicker->setCalendarPopup(true);
  layout->addWidget(fLastAccess);
  layout->addWidget(fUserDate);
  layout->addWidget(fDatePicker);
  layout->addStretch(1);
  // setChecked does not emit clicked, the signal connected below, so a choice set from code never
  // reloads the list.
  SetNewSinceChoice(true);
  connect(fLastAccess, &QRadioButton::clicked, this, [this] { Choose(true); });
  connect(fUserDate, &QRadioButton::clicked, this, [this] { Choose(false); });
  // The calendar drops down in a window of its own, a child of the picker
  // that the picker makes when it is first wanted: it is watched from then
  // on (ChildAdded), and its hiding is the close-up. Asking for it here
  // would make it with every pane, tens of milliseconds of the logon.
  fDatePicker->installEventFilter(this);
}

TWhatsNewSince::~TWhatsNewSince() = default;

void TWhatsNewSince::SetNewSinceChoice(bool lastAccess) {
  (lastAccess ? fLastAccess : fUserDate)->setChecked(true);
  fDatePicker->setEnabled(!lastAccess);
}

void TWhatsNewSince::SetLastAccessCaption(const std::string& caption) {
  fLastAccess->setText(QString::fromStdString(caption));
}

void TWhatsNewSince::Choose(bool lastAccess) {
  SetNewSinceChoice(lastAccess);
  Reload();
}

void TWhatsNewSince::Reload() const {
  if (Refill) Refill();
}

double TWhatsNewSince::PickedDate() const {
  const QDate date = fDatePicker->date();
  TDateFields fields;
  fields.Year = date.year();
  fields.Month = date.month();
  fields.Day = date.day();
  double value = 0;
  TryEncodeDateTime(fields, value);
  return value;
}

void TWhatsNewSince::IsNewItem(const TProjectRecord& item, bool& keep) const {
  TProjectItem cursor;
  cursor.Record = item;
  const double when =
      std::holds_alternative<const TEnumBookmark*>(item) ? cursor.GetCreatedTime() : cursor.GetModifiedTime();
  // Both bounds are inclusive. The last access is compared in UTC, but the picked day is local, so
  // the item's time is converted first: at UTC+2 a change at 22:30 UTC on 4 May is 00:30 on 5 May
  // and passes a picked 5 May.
  if (fLastAccess->isChecked())
    keep = (LastAccessTime ? LastAccessTime() : 0) <= when;
  else
    keep = PickedDate() <= UTCToLocal(when);
}

bool TWhatsNewSince::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fDatePicker) {
    // The child is still under construction when this event comes, so it is only asked whether it
    // is a widget.
    if (event->type() == QEvent::ChildAdded)
      if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType())
        child->installEventFilter(this);
    if (event->type() == QEvent::FocusOut) Reload();
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
      // The keypad's Enter carries a keypad modifier, which the mask above drops so that the key
      // still counts.
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) Reload();
    }
  } else if (event->type() == QEvent::Hide && static_cast<QWidget*>(watched)->isWindow()) {
    // Watched children that are not windows may hide along with the picker; that is no close-up
    // and reloads nothing.
    Reload();
  }
  return QWidget::eventFilter(watched, event);
}
