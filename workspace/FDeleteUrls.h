// TDeleteUrlsForm: the modal dialog that asks how old the entries to delete
// are, in days, for either of two uses: the project's navigation history
// (ShowNavigationHistory) or the unbookmarked entries of its bookmark
// collection (ShowOldEntries). It summarises what the list holds and
// proposes a number of days; after OK the caller reads the cut-off date and
// sends the delete. The dialog itself sends nothing.
//
// "Today" comes from the clock given (UTC, converted to local time), so the
// summary and the cut-off follow it.
//
// GUI thread only.
#pragma once

#include "core/TimeUtils.h"
#include "ui/forms/FBase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TEnumBookmarks;
class TEnumURLs;

constexpr int kDeleteDaysMax = 99999;
constexpr int kDeleteDaysProposed = 50;

class TDeleteUrlsForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TDeleteUrlsForm(QWidget* owner = nullptr, TClock clock = NowUTC);

  // Prepares the dialog for the navigation entries of the project.
  void ShowNavigationHistory(const TEnumURLs& entries);
  // Prepares the dialog for the unbookmarked entries of the collection.
  void ShowOldEntries(const TEnumBookmarks& collection);
  // Runs the dialog; true on OK.
  bool Execute();

  // The oldest entry's local time (0: none).
  double OldestTime() const { return fOldest; }
  // The number of days the dialog proposes when it shows.
  int ProposedDays() const;
  // After OK: the number of days entered and today's local date less that
  // many days (a whole day).
  int Days() const { return fDays; }
  double CutOffDate() const { return fCutOff; }

  // OK runs the check; the dialog stays open when it fails.
  void done(int result) override;

  // The controls, named as the dialog names them.
  QLabel* txtBlurb = nullptr;
  QLabel* lblDeleteUrls = nullptr;
  QLineEdit* editDaysOld = nullptr;
  QLabel* lblDaysOld = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  double Today() const;
  int DaysSince(double localTime) const;

  TClock fClock;
  double fOldest = 0;
  int fDays = 0;
  double fCutOff = 0;
};
