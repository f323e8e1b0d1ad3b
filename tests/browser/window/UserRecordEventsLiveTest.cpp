// Changes of the users' records made in other sessions, as the assembled
// main window follows them: the logged-on user's tab text size places the
// history button of a travelled browser tab, and the log book's "Last
// modified by" loses the name of a user who is deleted from the list.
#include <gtest/gtest.h>

#include <QLabel>

#include "ports/SiteItemsLive.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/HtmlTabStrip.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "core/records/Permissions.h"
#include "server/RecordBlobs.h"

namespace {

class UserRecordEventsLive : public TSiteItemsLive {
 protected:
  UserRecordEventsLive() : TSiteItemsLive("user-record-events") {}

  QLabel* LastModifiedBy() { return Frame().FirstPage().findChild<QLabel*>("lblLastModUser"); }
};

// The administrator's other session sets his tab text size: 1 small, 2
// medium (0 too), 3 large place the history button 8, 10 and 12 pixels
// below the tab's top; a larger setting is none of them and leaves the
// tabs' font as it is: 7 pixels.
TEST_F(UserRecordEventsLive, TheTabTextSizeSetInAnotherSessionPlacesTheHistoryButton) {
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  Frame().GoUrl(PageUrl("b/p2.html"), kGoCurrent);
  THtmlTabStrip& strip = Frame().Strip();
  ASSERT_TRUE(RunUntil([&] { return !strip.HistoryRect(strip.currentIndex()).isNull(); }))
      << "the tab has travelled";
  const struct {
    uint8_t Size;
    int Below;
  } cases[] = {{3, 12}, {5, 7}, {1, 8}, {4, 7}, {2, 10}, {255, 7}, {0, 10}};
  for (const auto& c : cases) {
    TEnumUser user = Window->Client()->User;
    user.TabFontSize = c.Size;
    AdminClient.Api.UserUpdate(RecordText(user), {}, IdText(kAdministrationGroup));
    ASSERT_TRUE(AdminClient.Sync());
    ASSERT_TRUE(AdminClient.Errors().empty());
    const int tab = strip.currentIndex();
    EXPECT_TRUE(RunUntil([&] {
      return Window->Client()->User.TabFontSize == c.Size &&
             strip.HistoryRect(tab).top() - strip.DrawRect(tab).top() == c.Below;
    })) << "size " << int(c.Size) << ": the button is "
        << strip.HistoryRect(tab).top() - strip.DrawRect(tab).top() << " pixels down";
  }
}

// A project whose log book nobody wrote and whose record nobody changed
// since it was made names its maker as the last to change it, once the
// window knows the users: the project the logon opens, and another opened
// later.
TEST_F(UserRecordEventsLive, ALogBookNobodyWroteNamesTheProjectsMaker) {
  OpenLoggedOnWindow();
  QLabel* modifiedBy = LastModifiedBy();
  ASSERT_NE(modifiedBy, nullptr);
  const std::string name = "Last modified by: " + Window->Client()->User.FullName;
  EXPECT_TRUE(RunUntil([&] { return modifiedBy->text().toStdString() == name; }))
      << "the project the logon opened: " << modifiedBy->text().toStdString();

  ASSERT_TRUE(AdminClient.ConnectAndLogon(Address(), "admin", "secret"));
  Project = AdminClient.NewProject("Fresh survey");
  ASSERT_GT(Project, 0);
  ASSERT_TRUE(OpenProject(Project));
  EXPECT_TRUE(RunUntil([&] { return modifiedBy->text().toStdString() == name; }))
      << "a project made elsewhere: " << modifiedBy->text().toStdString();
}

// Bea writes the log book; once her record leaves the window's list of
// users (a deletion the list announces, as the server's deletion message
// makes it), the window no longer knows her name. Taking her account away
// on the server only marks it (her name stays known), and the label shows
// it again on that update.
TEST_F(UserRecordEventsLive, TheLogBooksLastChangeByAUserWhoIsDeletedNamesNobody) {
  ASSERT_NO_FATAL_FAILURE(OpenSurvey(TBAccount::AnotherUser));
  QLabel* modifiedBy = LastModifiedBy();
  ASSERT_NE(modifiedBy, nullptr);
  ASSERT_TRUE(AdminClient.Grant(B.UserId, Project, pcProjectProperties, prView | prModify));
  TEnumProject record;
  record.Assign(*Window->Client()->Projects.FindProject(Project));
  record.Text2 = "{\\rtf1 bea's notes}";
  B.Api.ProjectUpdate(Project, RecordText(record));
  ASSERT_TRUE(B.Sync());
  ASSERT_TRUE(B.Errors().empty());
  ASSERT_TRUE(RunUntil([&] { return modifiedBy->text() == "Last modified by: bea"; }))
      << modifiedBy->text().toStdString();

  const int32_t bea = B.UserId;
  B.Disconnect();
  AdminClient.Api.UserDelete(bea, 1);
  ASSERT_TRUE(AdminClient.Sync());
  ASSERT_TRUE(AdminClient.Errors().empty());
  TEnumUsers& users = Window->Client()->Users;
  ASSERT_TRUE(RunUntil([&] { return users.FindById(bea) && (users.FindById(bea)->Flags & ufDisabled) != 0; }));
  EXPECT_EQ(modifiedBy->text(), "Last modified by: bea");

  const int32_t gone[] = {bea};
  users.DeleteIds(gone);
  EXPECT_TRUE(RunUntil([&] { return modifiedBy->text() == "Last modified by: ??"; }))
      << modifiedBy->text().toStdString();
}

}  // namespace
