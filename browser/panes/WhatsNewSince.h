// The "New Since..." choice of the what's-new pane: items changed since the
// user's last access of the project ("last project access (...)"), or since
// a date the user picks ("this date"). IsNewItem is the pane adapter's
// filter (TProjectSearchRVProxy::OnFilterItem): a bookmark counts from its
// creation, any other item from its last change.
//
// Choosing a button reloads the pane (Refill) and enables the date picker
// only for "this date"; the picker reloads when its calendar closes, when
// it loses the focus, and on Enter without Shift, Ctrl or Alt.
//
// Times are UTC date-times (core/TimeUtils.h); the picked date is local.
// GUI thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "ui/adapters/ProjectItem.h"

class QDateEdit;
class QRadioButton;

class TWhatsNewSince : public QWidget {
 public:
  explicit TWhatsNewSince(QWidget* parent = nullptr);
  ~TWhatsNewSince() override;

  // The user's last access of the open project (UTC; 0: never).
  std::function<double()> LastAccessTime;
  // Reloads the pane's rows through the filter.
  std::function<void()> Refill;

  void IsNewItem(const TProjectRecord& item, bool& keep) const;

  // The window's choice when a project opens: since the last access (true)
  // or since the picked date. Reloads nothing.
  void SetNewSinceChoice(bool lastAccess);
  // The last-access button's caption (the project switch completes it).
  void SetLastAccessCaption(const std::string& caption);

  QRadioButton& LastAccessButton() const { return *fLastAccess; }
  QRadioButton& UserDateButton() const { return *fUserDate; }
  QDateEdit& DatePicker() const { return *fDatePicker; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Choose(bool lastAccess);
  // The picked day's local midnight as a date-time.
  double PickedDate() const;
  void Reload() const;

  QRadioButton* fLastAccess = nullptr;
  QRadioButton* fUserDate = nullptr;
  QDateEdit* fDatePicker = nullptr;
};
