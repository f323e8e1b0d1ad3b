// The what's-new filter: which items count as new since the last access or
// since the picked date, which events reload the pane, and the filter on a
// real project-search view.
#include "browser/panes/WhatsNewClick.h"
#include "browser/panes/WhatsNewSince.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTest>
#include <set>

#include "core/HookIds.h"
#include "core/TimeUtils.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "ui/adapters/ProjectSearchRVProxy.h"

namespace {

// Checks the filter first on single records, then through its buttons and date picker, and last
// inside a search view. The tests replace its two callbacks: LastAccessTime supplies the moment to
// compare with, and Refill either counts reload requests or refills the real view. Dates come from
// one helper that encodes calendar fields as a double, so the cases can be built by adding to it
// or subtracting from it. The last test covers the click handler, which takes a row and reports
// through a callback.
double NewSinceDay(int year, int month, int day, int hour = 0) {
  TDateFields fields;
  fields.Year = year, fields.Month = month, fields.Day = day, fields.Hour = hour;
  double value = 0;
  // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning
  // double can't do.
  EXPECT_TRUE(TryEncodeDateTime(fields, value));
  return value;
}

// sendEvent delivers the key before it returns and needs no keyboard focus, so a reload count can
// be checked on the next line.
void PressNewSinceKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(&widget, &press);
}

}  // namespace

TEST(WhatsNewSince, BookmarksCountFromCreationOtherItemsFromTheirLastChange) {
  TWhatsNewSince since;
  const double access = NewSinceDay(2026, 3, 10, 12);
  since.LastAccessTime = [access] { return access; };
  TEnumBookmark bookmark;
  TEnumSnippet snippet;
  TEnumResource resource;
  struct TCase {
    double Created, Modified;
    bool Bookmark, Snippet, Resource;
  };
  const double before = access - 1, after = access + 0.5;
  // Created before and modified after the access drops the bookmark but keeps the other two; the
  // reverse keeps only the bookmark. The third case has both times equal to the access and keeps
  // everything, so the limit itself counts as new.
  for (const TCase& c : {TCase{before, after, false, true, true}, TCase{after, before, true, false, false},
                         TCase{access, access, true, true, true}}) {
    bookmark.CreatedTime = snippet.Created = resource.Created = c.Created;
    bookmark.LastModified = snippet.Modified = resource.Modified = c.Modified;
    // Not reset between the three calls, so IsNewItem has to write false as well as true: in the
    // second case the snippet must overwrite the bookmark's true.
    bool keep = false;
    since.IsNewItem(&bookmark, keep);
    EXPECT_EQ(keep, c.Bookmark) << c.Created << " " << c.Modified;
    since.IsNewItem(&snippet, keep);
    EXPECT_EQ(keep, c.Snippet);
    since.IsNewItem(&resource, keep);
    EXPECT_EQ(keep, c.Resource);
  }
}

TEST(WhatsNewSince, ThisDateComparesThePickedDayWithLocalTime) {
  // East of UTC the item's local time is a day later than its UTC date.
  ::setenv("TZ", "Asia/Tokyo", 1);
  ::tzset();
  TWhatsNewSince since;
  since.UserDateButton().click();
  since.DatePicker().setDate(QDate(2026, 3, 11));
  TEnumSnippet snippet;
  struct TCase {
    double ModifiedUtc;
    bool Keep;
  };
  for (const TCase& c : {TCase{NewSinceDay(2026, 3, 10, 20), true},   // 11 March 05:00 in Tokyo
                         TCase{NewSinceDay(2026, 3, 10, 14), false},  // 10 March 23:00 in Tokyo
                         TCase{NewSinceDay(2026, 3, 12), true}}) {
    snippet.Modified = c.ModifiedUtc;
    // Starts as the opposite of what is expected, so a call that left it untouched would fail.
    bool keep = !c.Keep;
    since.IsNewItem(&snippet, keep);
    EXPECT_EQ(keep, c.Keep) << c.ModifiedUtc;
  }
  ::unsetenv("TZ");
  ::tzset();
}

TEST(WhatsNewSince, ButtonsReloadAndSwitchThePickerWhichReloadsOnCloseLeaveAndPlainEnter) {
  TWhatsNewSince since;
  int reloads = 0;
  since.Refill = [&reloads] { ++reloads; };
  since.show();
  EXPECT_TRUE(since.LastAccessButton().isChecked());
  EXPECT_FALSE(since.DatePicker().isEnabled());
  since.UserDateButton().click();
  // Choosing this button also unchecks the other one, yet the pair may ask for one reload only.
  EXPECT_EQ(reloads, 1);
  EXPECT_TRUE(since.DatePicker().isEnabled());

  QDateEdit& picker = since.DatePicker();
  PressNewSinceKey(picker, Qt::Key_Return, Qt::NoModifier);
  // The number pad's Enter carries KeypadModifier, which must still count as plain; with Return
  // before it the count goes from 1 to 3.
  PressNewSinceKey(picker, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(reloads, 3);
  PressNewSinceKey(picker, Qt::Key_Return, Qt::ShiftModifier);
  PressNewSinceKey(picker, Qt::Key_Return, Qt::ControlModifier);
  PressNewSinceKey(picker, Qt::Key_A, Qt::NoModifier);
  EXPECT_EQ(reloads, 3) << "only a plain Enter";
  QFocusEvent leave(QEvent::FocusOut);
  QApplication::sendEvent(&picker, &leave);
  EXPECT_EQ(reloads, 4);
  QWidget* calendar = picker.calendarWidget()->window();
  calendar->show();
  calendar->hide();
  EXPECT_EQ(reloads, 5) << "the calendar closing up";

  since.LastAccessButton().click();
  EXPECT_EQ(reloads, 6);
  EXPECT_FALSE(picker.isEnabled());
  since.SetNewSinceChoice(false);
  EXPECT_TRUE(since.UserDateButton().isChecked());
  EXPECT_EQ(reloads, 6) << "the window's choice at project open reloads nothing";
  since.SetLastAccessCaption("last project access (10Mar2026 12:00)");
  EXPECT_EQ(since.LastAccessButton().text(), "last project access (10Mar2026 12:00)");
}

TEST(WhatsNewSince, TheCalendarIsMadeWhenTheUserDropsItDownAndItsCloseUpReloads) {
  TWhatsNewSince since;
  int reloads = 0;
  since.Refill = [&reloads] { ++reloads; };
  since.show();
  since.UserDateButton().click();
  ASSERT_EQ(reloads, 1);
  QDateEdit& picker = since.DatePicker();
  // Looks among the picker's children because calendarWidget() would itself create the calendar
  // whose absence is checked first.
  auto popups = [&picker] {
    QList<QWidget*> windows;
    for (QWidget* child : picker.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isWindow()) windows.append(child);
    return windows;
  };
  EXPECT_TRUE(popups().isEmpty()) << "made with the pane";
  // A click on the drop-down arrow at the picker's right end.
  QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(picker.width() - 4, picker.height() / 2));
  ASSERT_EQ(popups().size(), 1);
  QWidget* calendar = popups().front();
  ASSERT_TRUE(calendar->isVisible());
  EXPECT_EQ(reloads, 1);
  // A click outside a drop-down closes it.
  QTest::mouseClick(calendar, Qt::LeftButton, {}, QPoint(-20, -20));
  EXPECT_FALSE(calendar->isVisible());
  EXPECT_EQ(reloads, 2) << "the calendar closing up";
}

TEST(WhatsNewSince, FiltersTheRowsOfTheProjectSearchView) {
  THooks hub{MainHubFirst, MainHubLast};
  // The hub is set before the lists exist and cleared after the inner block has destroyed them, so
  // they never outlive it.
  SetMainHub(&hub);
  {
    TEnumBookmarks bookmarks;
    bookmarks.HookId = hidBookmarks;
    TProjectCategories categories;
    categories.HookId = hidCategories;
    categories.AddWithId("General", 1);
    const double access = NewSinceDay(2026, 3, 10);
    for (int32_t id = 1; id <= 3; ++id) {
      auto b = std::make_unique<TEnumBookmark>();
      b->Id = id;
      b->Status = kBookmarked;
      b->CategoryId = 1;
      b->CreatedTime = access + (id - 2);  // one before, one at, one after the access
      bookmarks.Merge(std::move(b));
    }
    TReportView view("rvWhatsNew");
    TProjectSearchRVProxy proxy(&view);
    TWhatsNewSince since;
    since.LastAccessTime = [access] { return access; };
    // Set before the lists are attached: no Fill is called ahead of the first check, so attaching
    // them has to bring in rows that are already filtered.
    proxy.OnFilterItem = [&since](const TProjectRecord& record, bool& include) { since.IsNewItem(record, include); };
    since.Refill = [&proxy] { proxy.Fill(); };
    proxy.SetCategories(&categories);
    proxy.SetBookmarks(&bookmarks);
    auto rows = [&] {
      std::set<int32_t> shown;
      for (const void* rec : proxy.Model().Enumerate()) shown.insert(static_cast<const TEnumBookmark*>(rec)->Id);
      return shown;
    };
    EXPECT_EQ(rows(), (std::set<int32_t>{2, 3}));
    since.LastAccessTime = [access] { return access + 5; };
    // This button is checked from the start, so the click changes no state and must reload all the
    // same. The newest bookmark lies at access + 1, below the new limit of access + 5, so no row
    // stays.
    since.LastAccessButton().click();
    EXPECT_EQ(rows(), std::set<int32_t>{});
  }
  SetMainHub(nullptr);
}

TEST(WhatsNewClick, ShowsTheBookmarksCommentsOrClearsThemOnlyWithoutABrowserTab) {
  TEnumBookmark bookmark;
  bookmark.Url = "http://127.0.0.1/marked";
  TEnumSnippet snippet;
  struct TCase {
    TProjectRecord Row;
    bool BrowserTab;
    // A list, so that no call at all, as with a browser tab, can be told from a single call.
    std::vector<std::string> Shown;
  };
  const std::vector<TCase> cases = {
      {&bookmark, false, {"http://127.0.0.1/marked"}},
      {&snippet, false, {""}},
      {std::monostate{}, false, {""}},
      {&bookmark, true, {}},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> shown;
    WhatsNewClicked(c.Row, c.BrowserTab, [&shown](const std::string& url) { shown.push_back(url); });
    EXPECT_EQ(shown, c.Shown) << c.Row.index() << c.BrowserTab;
  }
}
