// The delete-entries dialog offscreen on a fixed clock: its summary and
// proposal for both uses, and the number of days typed through QTest, with
// its error box answered by the scripted answerer.
#include "workspace/FDeleteUrls.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <string>
#include <vector>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumURLs.h"

namespace {

// Noon UTC: the local date is the same day in every zone up to 11 hours away.
constexpr double kNowUtc = 46005.5;
// Flooring the local time drops the time of day and leaves the whole date that a cut-off is
// counted back from. At UTC+2, for example, 46005.5 becomes about 46005.58 and floors to 46005.
const double kToday = std::floor(UTCToLocal(kNowUtc));

// Every form in these tests gets this clock, and the records are dated from the same kNowUtc, so
// an age given as 10 is reported as 10 days whenever the test runs.
TClock FixedClock() {
  return [] { return kNowUtc; };
}

// Ages are in days before the fixed clock and may be fractions: 0.1 is a visit about two and a
// half hours old.
void AddVisitsDaysOld(TEnumURLs& visits, const std::vector<double>& ages) {
  for (double age : ages) visits.AddNew()->Time = kNowUtc - age;
}

// The age goes into LastModified, the date the summary of old entries is reckoned from; the status
// bits decide whether the entry is counted and aged at all.
TEnumBookmark* AddEntry(TEnumBookmarks& list, uint8_t status, double daysOld) {
  TEnumBookmark* entry = list.AddNew();
  entry->Id = list.Count();
  entry->Status = status;
  entry->LastModified = kNowUtc - daysOld;
  return entry;
}

// What the dialog showed when it came up.
struct TShown {
  std::string Caption, Blurb, Question, Days;
  bool DaysFocused = false;
};

// The returned answer keeps a reference to `shown`, so that variable must outlive the form's
// Execute. It reads the widgets while the dialog is up, then rejects it, which is why callers
// expect Execute to return false.
TModalAnswer Look(TShown& shown) {
  return [&shown](QDialog& dialog) {
    auto& form = static_cast<TDeleteUrlsForm&>(dialog);
    // The values are listed in the order of TShown's fields; reordering one without the other
    // would mix up the texts unnoticed by the compiler.
    shown = {form.windowTitle().toStdString(), form.txtBlurb->text().toStdString(),
             form.lblDeleteUrls->text().toStdString(), form.editDaysOld->text().toStdString(),
             form.focusWidget() == form.editDaysOld};
    return int(QDialog::Rejected);
  };
}

// The proposed number of days is the age of the oldest visit, but not less than 50: an oldest of
// 10 gives 50, an oldest of 400 gives 400. The oldest stands second in one case and first in the
// other, so its position must not matter. With no visits the summary is empty and 50 remains.
TEST(DeleteUrlsDialog, NavigationHistoryIsSummarisedAndTheProposalIsAtLeastFifty) {
  struct TCase {
    const char* Name;
    std::vector<double> Ages;
    std::string Blurb, Days;
  } const cases[] = {
      {"ten days old", {2, 10, 0.1}, "Navigation History has 3 entries dating back 10 days", "50"},
      {"four hundred days old", {400, 3}, "Navigation History has 2 entries dating back 400 days", "400"},
      {"none", {}, "", "50"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEnumURLs visits;
    AddVisitsDaysOld(visits, c.Ages);
    TDeleteUrlsForm form(nullptr, FixedClock());
    form.ShowNavigationHistory(visits);
    TShown shown;
    AnswerNextModal(Look(shown));
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(shown.Caption, "Delete Navigation Entries");
    EXPECT_EQ(shown.Question, "Delete project navigation entries older than");
    EXPECT_EQ(shown.Blurb, c.Blurb);
    EXPECT_EQ(shown.Days, c.Days);
    EXPECT_TRUE(shown.DaysFocused);
  }
}

// Of the five entries only the live bookmark is left out, which gives 4. The age comes from the
// two plain pages alone, the older being 120 days, although entries of 900, 800 and 700 days are
// in the list.
TEST(DeleteUrlsDialog, OldEntriesCountOnlyUnbookmarkedPages) {
  TEnumBookmarks collection;
  AddEntry(collection, kBookmarked, 900);                     // a live bookmark: not counted, not aged
  AddEntry(collection, kBookmarked | kBookmarkMarked, 800);   // a deleted bookmark: counted, not aged
  AddEntry(collection, 0, 120);                               // unbookmarked pages
  AddEntry(collection, 0, 30);
  AddEntry(collection, kBookmarkMarked, 700);                 // a deleted page: counted, not aged
  TDeleteUrlsForm form(nullptr, FixedClock());
  form.ShowOldEntries(collection);
  TShown shown;
  AnswerNextModal(Look(shown));
  EXPECT_FALSE(form.Execute());
  EXPECT_EQ(shown.Caption, "Delete Old Entries");
  EXPECT_EQ(shown.Question, "Delete unbookmarked entries older than");
  EXPECT_EQ(shown.Blurb, "Link Summary has 4 unbookmarked entries dating back 120 days");
  EXPECT_EQ(shown.Days, "120");
}

// A list holding just a live bookmark must look the same as an empty one: no summary, and the
// minimum of 50 although the bookmark is 500 days old.
TEST(DeleteUrlsDialog, OldEntriesWithoutUnbookmarkedPagesShowNoSummary) {
  TEnumBookmarks collection;
  AddEntry(collection, kBookmarked, 500);
  TEnumBookmarks empty;
  for (const TEnumBookmarks* list : {&collection, &empty}) {
    TDeleteUrlsForm form(nullptr, FixedClock());
    form.ShowOldEntries(*list);
    TShown shown;
    AnswerNextModal(Look(shown));
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(shown.Blurb, "");
    EXPECT_EQ(shown.Days, "50");
  }
}

// The rule applies to the value and to the whole text: "00000" fits the box but is zero, "1e3" is
// refused although it could be read as 1000, and blanks around a number are ignored.
TEST(DeleteUrlsDialog, OnlyAWholeNumberFromOneTo99999Passes) {
  const std::string refused = "Invalid number of days - valid range is 1 to 99999";
  struct TCase {
    const char* Typed;
    bool Passes;
    int Days;
  } const cases[] = {
      {"0", false, 0},      {"00000", false, 0},     {"", false, 0},       {"12ab", false, 0},
      {"-5", false, 0},     {"1e3", false, 0},       {" 7 ", true, 7},     {"99999", true, 99999},
      {"1", true, 1},
      // The box keeps five characters: a sixth digit typed never arrives.
      {"100000", true, 10000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.Typed + "'");
    TEnumURLs visits;
    // A visit 400 days old makes the box open with 400, a valid number, so a case passes or fails
    // by its own text only if that proposal is really replaced.
    AddVisitsDaysOld(visits, {400});
    TDeleteUrlsForm form(nullptr, FixedClock());
    form.ShowNavigationHistory(visits);
    std::vector<std::string> boxes;
    bool focusedAfter = false;
    AnswerNextModal([&](QDialog&) {
      QTest::keyClick(form.editDaysOld, Qt::Key_A, Qt::ControlModifier);
      // Typing over the selection would do for the other cases, but the empty case types nothing;
      // without Backspace the 400 would stay and pass.
      QTest::keyClick(form.editDaysOld, Qt::Key_Backspace);
      QTest::keyClicks(form.editDaysOld, c.Typed);
      // The error box opens inside the Enter key press below, which does not return until the box
      // is closed, so its answer has to be queued beforehand.
      AnswerNextModal([&](QDialog& box) {
        boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
        return int(QMessageBox::Ok);
      });
      QTest::keyClick(form.editDaysOld, Qt::Key_Return);  // Enter is OK
      // A hidden form means the number was accepted and no error box came. The answer queued for
      // that box is then still waiting and must be dropped, or it would be given to the next
      // case's dialog.
      if (!form.isVisible()) {
        ClearModalAnswers();
        return int(QDialog::Accepted);
      }
      // The focus is read after the error box has closed and while the form is still open;
      // rejecting the form afterwards makes Execute return false.
      focusedAfter = form.focusWidget() == form.editDaysOld;
      return int(QDialog::Rejected);
    });
    EXPECT_EQ(form.Execute(), c.Passes);
    if (c.Passes) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(form.Days(), c.Days);
      // For 7 days on local date 46005 the cut-off is 45998, a whole date without a time of day.
      EXPECT_EQ(form.CutOffDate(), kToday - c.Days) << "today's date less the days";
    } else {
      EXPECT_EQ(boxes, std::vector<std::string>{refused});
      EXPECT_TRUE(focusedAfter);
    }
  }
  // ClearModalAnswers returns how many answers were left, so zero shows that each refused case did
  // use the one queued for its error box.
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

// Seven digits typed leave "12345". The "x" typed next would be refused by OK, yet Cancel must
// close the form without an error box, for which no answer is queued here.
TEST(DeleteUrlsDialog, TheDaysBoxTakesFiveCharactersAndCancelChecksNothing) {
  TEnumURLs none;
  TDeleteUrlsForm form(nullptr, FixedClock());
  form.ShowNavigationHistory(none);
  QString typed;
  AnswerNextModal([&](QDialog&) {
    QTest::keyClick(form.editDaysOld, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.editDaysOld, "1234567");
    typed = form.editDaysOld->text();
    QTest::keyClick(form.editDaysOld, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.editDaysOld, "x");
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    return int(QDialog::Accepted);  // not used: Cancel closed it
  });
  EXPECT_FALSE(form.Execute());
  EXPECT_EQ(typed, "12345");
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

}  // namespace
