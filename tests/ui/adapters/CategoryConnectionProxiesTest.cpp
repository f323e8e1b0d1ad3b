// The category adapters and the connection list against lists changed by
// hand, their events on the test's hub.
#include <QComboBox>
#include <QListWidget>
#include <memory>
#include <string>
#include <vector>

#include "ui/adapters/AdapterFixture.h"
#include "ui/adapters/ConnectionsLBProxy.h"
#include "ui/adapters/ProjectCategoryProxies.h"
#include "ui/pictures/images.h"

namespace {

// Checks that widgets bound to a list of categories or of connections follow that list while it
// changes. A fixture fills the list, a test hands it and a widget to an adapter, then either edits
// the list or fires a hub event in its name, and reads the widget's rows and the adapter's
// selection back. Category adapters get their list through SetData, whereas the connection adapter
// takes list, widget and client in its constructor. Events are matched by their sender as well as
// by their hook id.
class CategoryProxies : public adaptertest::TAdapterFixture {
 protected:
  CategoryProxies() {
    Categories.HookId = hidCategories;
    Categories.AddWithId("Unbookmarked navigation list", 0);
    Categories.AddWithId("Default", 1);
    Categories.AddWithId("Suppliers", 2);
    Categories.AddWithId("Press", 3);
  }
  static std::vector<std::string> Texts(const QComboBox& combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo.count(); ++i) out.push_back(combo.itemText(i).toStdString());
    return out;
  }
  TProjectCategories Categories;
};

TEST_F(CategoryProxies, ComboListsNeitherBuiltInCategoryAndFollowsChanges) {
  // The combo is declared before its adapter, so the adapter is destroyed first, while its widget
  // still exists.
  QComboBox combo;
  TProjectCategoryCBProxy proxy(&combo);
  proxy.SetData(&Categories);
  EXPECT_EQ(Texts(combo), (std::vector<std::string>{"Suppliers", "Press"}));
  EXPECT_EQ(combo.currentIndex(), -1);
  // No choice reads as -1 because 0 is the id of a real category.
  EXPECT_EQ(proxy.GetSelectedId(), -1);
  // The renamed row keeps its place and the added one goes last: sorting by name would put
  // "Archive" before "News".
  Categories.Rename(3, "News");
  Categories.DeleteId(2);
  Categories.AddWithId("Archive", 4);
  EXPECT_EQ(Texts(combo), (std::vector<std::string>{"News", "Archive"}));
}

TEST_F(CategoryProxies, ComboSelectsAPendingIdAtTheNextReloadNotAtItsAdd) {
  QComboBox combo;
  TProjectCategoryCBProxy proxy(&combo);
  proxy.SetData(&Categories);
  // Id 7 is not in the list yet, so the request is kept as pending instead of being dropped.
  proxy.SelectCategory(7);
  EXPECT_EQ(proxy.PendingId(), 7);
  Categories.AddWithId("Later", 7);
  EXPECT_EQ(proxy.GetSelectedId(), -1);
  // Fires only the event, with the list as its sender; the category itself was already added
  // above.
  Hub.FireFrom(&Categories, hidCategories | ccLoaded);
  EXPECT_EQ(proxy.GetSelectedId(), 7);
  // The pending id is used up once it has been selected, so later reloads do not force it again.
  EXPECT_EQ(proxy.PendingId(), -1);
  // The current category stays chosen across a reload.
  Hub.FireFrom(&Categories, hidCategories | ccLoaded);
  EXPECT_EQ(proxy.GetSelectedId(), 7);
}

TEST_F(CategoryProxies, ComboTextGivesTheIdOfTheNamedCategory) {
  QComboBox combo;
  TProjectCategoryCBProxy proxy(&combo);
  proxy.SetData(&Categories);
  // Matching trims blanks and ignores case, so " press " finds id 3. Blank text, the prompt and an
  // unknown name all give -1.
  struct {
    const char* Text;
    int32_t Id;
  } cases[] = {{" press ", 3}, {"SUPPLIERS", 2}, {"Suppliers", 2}, {"", -1}, {"   ", -1},
               {"< select or type a category >", -1}, {"A new one", -1}};
  for (const auto& c : cases) {
    // setEditText does nothing on a combo that is not editable, and a QComboBox does not start
    // editable, so this relies on the adapter having made it so.
    combo.setEditText(QString::fromUtf8(c.Text));
    EXPECT_EQ(proxy.GetSelectedId(), c.Id) << '"' << c.Text << '"';
  }
  // A typed new name survives a reload.
  combo.setEditText("A new one");
  Hub.FireFrom(&Categories, hidCategories | ccLoaded);
  EXPECT_EQ(combo.currentText().toStdString(), "A new one");
}

TEST_F(CategoryProxies, ListBoxGivesTheSelectedIdsAndIgnoresAnotherProjectsList) {
  QListWidget list;
  TProjectCategoryLBProxy proxy(&list);
  int changes = 0;
  proxy.OnChange = [&](THubAdapter&, const void*) { ++changes; };
  proxy.SetData(&Categories);
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(proxy.GetSelectedId(), -1);
  // Both rows can stay selected only in a multiple selection mode, which is not the default of a
  // QListWidget.
  list.item(0)->setSelected(true);
  list.item(1)->setSelected(true);
  // NoUpdate moves the current row without touching the selection. The single id then comes from
  // the current row (3), while the list still gives 2 and 3.
  list.setCurrentRow(1, QItemSelectionModel::NoUpdate);
  EXPECT_EQ(proxy.GetSelectedList(), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(proxy.GetSelectedId(), 3);

  TProjectCategories other;
  // Both lists announce under the same hook id, so only the sender tells the adapter whose change
  // it is.
  other.HookId = hidCategories;
  // Attaching and selecting may already have raised OnChange, so the test compares with the count
  // so far.
  const int before = changes;
  other.AddWithId("Elsewhere", 9);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(changes, before);
  Categories.AddWithId("Here", 9);
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(changes, before + 1);
}

class ConnectionsProxy : public adaptertest::TAdapterFixture {
 protected:
  ConnectionsProxy() { Connections().HookId = hidConnections; }
  TEnumConnections& Connections() { return Client.Connections; }
  // The default build, 29, lies above the limit of 23 that the local time hint needs.
  void Connect(uint32_t session, uint16_t user, uint16_t flags = 0, uint32_t build = 29, double offsetDays = 0) {
    TEnumConnection c;
    c.Session = session;
    c.UserId = user;
    c.StatusFlags = flags;
    c.ClientBuild = build;
    c.ClientTime = offsetDays;
    Connections().AddCopy(c);
  }
  // Each row becomes its text plus its check mark, so that one comparison covers names, order and
  // checks.
  static std::vector<std::string> Rows(const QListWidget& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i)
      out.push_back(list.item(i)->text().toStdString() + (list.item(i)->checkState() == Qt::Checked ? " [x]" : " [ ]"));
    return out;
  }
};

TEST_F(ConnectionsProxy, AUserArrivingLateIsDetectedAtTheDownloadsEndOrTheUsersUpdate) {
  QListWidget list;
  AddUser(1, "ann", "Ann Smith");
  Connect(100, 1);
  Connect(101, 2);
  Connect(102, 3);
  TConnectionsLBProxy proxy(&Connections(), &list, &Client);
  EXPECT_EQ(Rows(list),
            (std::vector<std::string>{"Ann Smith (ann) [x]", "(detecting user) [x]", "(detecting user) [x]"}));
  AddUser(2, "bob", "Bob Jones");  // an add alone changes nothing
  EXPECT_EQ(list.item(1)->text().toStdString(), "(detecting user)");
  // The end of the download is what makes the rows look their users up again.
  Hub.FireFrom(&Client.Users, hidUsers | ccDownloadComplete);
  EXPECT_EQ(list.item(1)->text().toStdString(), "Bob Jones (bob)");
  // This first call only adds user 3. The row is resolved by the second call, with the same id,
  // and so shows the newer name.
  AddUser(3, "cy", "Cy");
  AddUser(3, "cy", "Cy Young");  // the update
  EXPECT_EQ(list.item(2)->text().toStdString(), "Cy Young (cy)");
}

TEST_F(ConnectionsProxy, AReloadKeepsCheckMarksAndChecksNewcomers) {
  QListWidget list;
  AddUser(1, "ann", "Ann");
  AddUser(2, "bob", "Bob");
  Connect(100, 1);
  Connect(101, 2);
  TConnectionsLBProxy proxy(&Connections(), &list, &Client);
  list.item(1)->setCheckState(Qt::Unchecked);
  // A connection the list took without telling (a reload brings it in).
  TEnumConnection* silent = Connections().AddNew();
  // The fields are filled in before the reload is fired, because the adapter reads them then.
  silent->Session = 102;
  silent->UserId = 1;
  Hub.FireFrom(&Connections(), hidConnections | ccLoaded);
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"Ann (ann) [x]", "Bob (bob) [ ]", "Ann (ann) [x]"}));
  ASSERT_EQ(proxy.GetCheckedList().size(), 2u);
  // Session 101 is unchecked and skipped, which puts 102 at index 1.
  EXPECT_EQ(proxy.GetCheckedList()[1]->Session, 102u);
  // The given list replaces the marks: 101 becomes checked and the two rows not named lose theirs.
  proxy.SetCheckedList({Connections().FindBySession(101)});
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"Ann (ann) [ ]", "Bob (bob) [x]", "Ann (ann) [ ]"}));
  // A filter applied by a reload drops rows; a delete drops its row.
  proxy.OnFilter = [](const TEnumConnection& c, bool& include) { include = c.UserId == 1; };
  Hub.FireFrom(&Connections(), hidConnections | ccLoaded);
  EXPECT_EQ(list.count(), 2);
  // Connections are deleted by session number; session 102 of the same user keeps its row.
  Connections().DeleteId(100);
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"Ann (ann) [ ]"}));
}

TEST_F(ConnectionsProxy, StatusIconsAndTheLocalTimeHintAboveProtocol23) {
  QListWidget list;
  // A fixed size gives the rows real rectangles and leaves empty space below them for the last
  // hint check.
  list.resize(300, 200);
  AddUser(1, "ann", "Ann");
  Connect(100, 1, 0x01, 24, 0);
  Connect(101, 1, 0x02, 23, 0);
  Connect(102, 1, 0x00, 30, 0);
  TConnectionsLBProxy proxy(&Connections(), &list, &Client);
  const int expected[] = {54, 53, 5};
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(list.item(row)->icon().pixmap(16).toImage(), ProjectImages().Icon(expected[row]).pixmap(16).toImage());

  QRect rect;
  std::string hint;
  proxy.GetHintAt(list.visualItemRect(list.item(0)).center(), rect, hint);
  // rfind with start 0 tests for a prefix; the time after it depends on the clock and is not
  // compared.
  EXPECT_EQ(hint.rfind("Ann (ann)\r\nUser Local Time: ", 0), 0u) << hint;
  EXPECT_EQ(rect, list.visualItemRect(list.item(0)));
  // Build 23 is not above 23, so there is no hint, and the text left in the string by row 0 must
  // be cleared.
  proxy.GetHintAt(list.visualItemRect(list.item(1)).center(), rect, hint);
  EXPECT_EQ(hint, "");
  // This point lies below the three rows and hits none.
  proxy.GetHintAt(QPoint(5, 190), rect, hint);
  EXPECT_EQ(hint, "");
}

}  // namespace
