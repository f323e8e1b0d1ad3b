// The snippet, resource and navigation report views: their columns, texts,
// filters and icons, each checked over a table of records.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <memory>
#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "core/records/ResourceFields.h"
#include "ui/adapters/ResourceRVProxy.h"
#include "ui/adapters/SnippetRVProxy.h"
#include "ui/adapters/UrlsRVProxy.h"

namespace {

// Each test fills a list, gives it the hook id of its kind, builds a proxy over the shared view
// and hands it the list with SetData. Expectations then go through the proxy: FieldText for the
// texts, the model for which rows are shown and in what order, DrawField for the icon. The fixture
// knows two categories and the single user 7, so any other user id shows the fallback text. The
// main hub must be installed before a proxy is built and outlive it.
struct HubFixture : ::testing::Test {
  THooks hub{MainHubFirst, MainHubLast};
  TReportView view{"rvList"};
  TProjectCategories categories;
  TEnumUsers users;
  void SetUp() override {
    SetMainHub(&hub);
    categories.AddWithId("General", 1);
    categories.AddWithId("Alpha", 2);
    auto u = std::make_unique<TEnumUser>();
    u->Id = 7;
    u->FullName = "Ann Example";
    users.Merge(std::move(u));
  }
  // Proxies are locals of the test bodies, so they are already gone when the hub is withdrawn.
  void TearDown() override { SetMainHub(nullptr); }
};

// Field 0 is the drawn icon, so texts start at field 1 and texts[i] holds field i + 1: texts[4] is
// field 5.
std::vector<std::string> Texts(const TReportAdapter& a, const void* rec, int fields) {
  std::vector<std::string> out;
  for (int f = 1; f <= fields; ++f) out.push_back(a.FieldText(rec, f));
  return out;
}

// Whether drawing field 0 of the record paints any pixel.
bool DrawsSomething(const TReportAdapter& a, const void* rec) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixels are read. On a transparent image, any
    // alpha above zero was painted by DrawField.
    QPainter p(&image);
    a.DrawField(p, QRect(0, 0, 32, 32), rec, 0);
  }
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return true;
  return false;
}

using SnippetRVProxyTest = HubFixture;

TEST_F(SnippetRVProxyTest, ColumnsAndTheDeletedBitFilter) {
  TEnumSnippets snippets;
  snippets.HookId = hidSnippets;
  auto add = [&](int32_t id, uint8_t flags) {
    auto s = std::make_unique<TEnumSnippet>();
    s->Id = id;
    s->Flags = flags;
    s->Caption = "Title " + std::to_string(id);
    s->SourceUrl = "http://127.0.0.1/s";
    s->NoteText = "bold &amp; &lt;plain&gt;";
    s->AutoKeywords = "kw";
    s->CreatorId = 7;
    s->ModifierId = 8;
    s->CategoryId = 2;
    s->Content = "h\xC3\xA9llo";  // five letters, six bytes
    return snippets.Merge(std::move(s));
  };
  TEnumSnippet* live = add(1, 0);
  add(2, 0x80);
  // 0x7F sets every bit except bit 7, the one that hides.
  add(3, 0x7F);
  TSnippetRVProxy proxy(&view);
  proxy.Users = &users;
  proxy.SetData(&snippets, &categories);
  EXPECT_EQ(proxy.Model().Enumerate().size(), 2u);  // bit 7 hides, other bits do not
  const std::vector<std::string> texts = Texts(proxy, live, 9);
  EXPECT_EQ(texts[0], "Title 1");
  // The note is stored with entities and shown decoded.
  EXPECT_EQ(texts[2], "bold & <plain>");
  EXPECT_EQ(texts[4], "Ann Example");
  EXPECT_EQ(texts[5], "Alpha");
  // The length is counted in characters after decoding UTF-8, not in bytes.
  EXPECT_EQ(texts[8], "5");
  proxy.SetUserMode(1);
  // Mode 1 turns the user column from the creator (7) to the modifier (8), who is not in the list.
  EXPECT_EQ(proxy.FieldText(live, 5), "??");
  // The top-level row is the group line. Its 2 counts the shown snippets, 1 and 3, not the three
  // in the list.
  EXPECT_EQ(proxy.Model().index(0, 0).data().toString().toStdString(), "Alpha (Snippets: 2)");
  EXPECT_TRUE(DrawsSomething(proxy, live));
  proxy.SelectAll();
  EXPECT_EQ(proxy.GetSelectedList().size(), 2u);
}

using ResourceRVProxyTest = HubFixture;

TEST_F(ResourceRVProxyTest, FiltersLockUserUrlAndIcons) {
  TEnumResources resources;
  resources.HookId = hidResources;
  QImage picture(16, 16, QImage::Format_ARGB32);
  // A real, opaque PNG, so that decoding succeeds and the drawing leaves visible pixels.
  picture.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  struct TCase {
    int32_t Id;
    uint8_t Flags;
    int32_t LockedBy;
    std::string Url;
    std::string Icon;
    bool Shown;
    std::string LockText;
    std::string UrlText;
    bool Draws;
  };
  // Only a positive LockedBy of a known user gives a name here; 0 and -3 both read "[na]". Case 4
  // has no icon bytes, yet flag 0x20 alone makes it draw.
  const std::vector<TCase> cases = {
      {1, 0, 0, "", "", true, "[na]", "-", false},                              // no icon: nothing drawn
      {2, 0, -3, "http://127.0.0.1/r", png.toStdString(), true, "[na]", "http://127.0.0.1/r", true},
      {3, 0, 7, "", "\x00\x00\x01\x00garbage", true, "Ann Example", "-", false},  // damaged icon
      {4, 0x20, 0, "", "", true, "[na]", "-", true},                            // image 21
      {5, 0x02, 0, "", "", false, "[na]", "-", false},                          // pending deletion
      {6, 0x80, 0, "", "", false, "[na]", "-", false},                          // hidden
  };
  for (const TCase& c : cases) {
    auto r = std::make_unique<TEnumResource>();
    r->Id = c.Id;
    r->Flags = c.Flags;
    r->LockedBy = c.LockedBy;
    SetResourceSourceUrl(*r, c.Url);
    SetResourceIconBytes(*r, c.Icon);
    r->CategoryId = 2;
    resources.Merge(std::move(r));
  }
  TResourceRVProxy proxy(&view);
  proxy.Users = &users;
  proxy.SetData(&resources, &categories);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Id);
    // The record comes from the list, not from a row, so texts and icons are checked for the
    // filtered resources 5 and 6 as well.
    const TEnumResource* r = resources.FindById({c.Id, 0});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(proxy.Model().IndexOf(r).isValid(), c.Shown);
    EXPECT_EQ(proxy.FieldText(r, 8), c.LockText);
    EXPECT_EQ(proxy.FieldText(r, 11), c.UrlText);
    EXPECT_EQ(DrawsSomething(proxy, r), c.Draws);
  }
  // Every update repaints.
  QSignalSpy repaints(&proxy.Model(), &TReportModel::Invalidated);
  // The event carries the changed record as an integer argument. The spy was attached after
  // SetData, so the one repaint counted belongs to this event.
  hub.FireFrom(&resources, hidResources | ccUpdate, reinterpret_cast<intptr_t>(resources.FindById({1, 0})));
  EXPECT_EQ(repaints.count(), 1);
  // Select-all takes every resource of the list, shown or not.
  proxy.SelectAll();
  // Four of the six merged resources, as many as the cases marked Shown.
  EXPECT_EQ(proxy.GetSelectedList().size(), 4u);
}

// The Filename column, its sort and find read the name the file had when
// added; the server's stored name ("res….dat") only when there is none.
TEST_F(ResourceRVProxyTest, TheFilenameColumnAndFindReadTheAddedName) {
  TEnumResources resources;
  resources.HookId = hidResources;
  const struct {
    int32_t Id;
    std::string Stored, Added, Shown;
  } cases[] = {
      {1, "res000001AbCdEf.dat", "zeta notes.pdf", "zeta notes.pdf"},
      {2, "alpha plan.doc", "", "alpha plan.doc"},
      {3, "res000003GhIjKl.dat", "Beta.txw", "Beta.txw"},
  };
  for (const auto& c : cases) {
    auto r = std::make_unique<TEnumResource>();
    r->Id = c.Id;
    r->Description = "item";
    SetStoredFileName(*r, c.Stored);
    SetAddedFileName(*r, c.Added);
    resources.Merge(std::move(r));
  }
  TResourceRVProxy proxy(&view);
  proxy.Users = &users;
  proxy.SetData(&resources, &categories);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Id);
    const TEnumResource* r = resources.FindById({c.Id, 0});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(proxy.FieldText(r, 3), c.Shown);
    // This prefix occurs in the stored names of 1 and 3, so a find that fell back to them would
    // match.
    proxy.FindHelper.FindText = "res0000";
    EXPECT_EQ(proxy.FindMatch(r), false) << "the stored name is not what users search";
    proxy.FindHelper.FindText = c.Shown.substr(0, 4);
    EXPECT_TRUE(proxy.FindMatch(r));
  }
  const TEnumResource* alpha = resources.FindById({2, 0});
  const TEnumResource* beta = resources.FindById({3, 0});
  const TEnumResource* zeta = resources.FindById({1, 0});
  // The order tests two things. Ignoring case puts "Beta" after "alpha", where plain byte order
  // would put the capital first. Reading the added names puts 3 before 1, where the stored names
  // would give 000001 before 000003.
  EXPECT_LT(proxy.SortKey(alpha, 3), proxy.SortKey(beta, 3));
  EXPECT_LT(proxy.SortKey(beta, 3), proxy.SortKey(zeta, 3));
}

using UrlsRVProxyTest = HubFixture;

TEST_F(UrlsRVProxyTest, DepthIndentsAndTheSelectionTextIsLastFirst) {
  TEnumURLs urls;
  urls.HookId = hidURLs;
  auto add = [&](int32_t id, uint8_t level, double time, uint8_t flags) {
    auto u = std::make_unique<TEnumUrl>();
    u->Id = id;
    u->FrameLevel = level;
    u->Title = "T" + std::to_string(id);
    u->Url = "http://127.0.0.1/" + std::to_string(id);
    u->Time = time;
    u->Flags = flags;
    // 150 seconds are two and a half minutes; the column shows whole minutes, so 2.
    u->Seconds = 150;
    // The rating mode picks the entry: mode 0 reads -1, shown as "-", and mode 1 reads 20, shown
    // as "20%".
    u->Measures = {-1, 20, 0, 0, 0};
    return urls.Merge(std::move(u));
  };
  // Times are in days and out of step with the ids, so newest first gives 2, 1, 3 whatever the
  // depth. Each level adds two dashes: level 3 gives six.
  TEnumUrl* deep = add(1, 3, 45000.5, 0x20);
  add(2, 0, 45001.5, 0x10);
  add(3, 1, 45000.0, 0);
  TUrlsRVProxy proxy(&view);
  proxy.SetData(&urls);
  EXPECT_EQ(proxy.FieldText(deep, 1), "------T1");
  EXPECT_EQ(proxy.FieldText(deep, 4), "------http://127.0.0.1/1");
  EXPECT_EQ(proxy.FieldText(deep, 3), "-");
  EXPECT_EQ(proxy.FieldText(deep, 7), "2");
  EXPECT_EQ(proxy.FieldText(deep, 8), "snippets");
  proxy.SetRatingMode(1);
  EXPECT_EQ(proxy.FieldText(deep, 3), "20%");
  // No groups, every entry shown (filter index -1), newest visit first.
  const TReportViewDef& v = *proxy.Model().ActiveViewDef();
  EXPECT_EQ(v.FilterIndex, -1);
  EXPECT_EQ(v.ViewFields[0].FieldIndex, 0);
  // DefaultSortColumn is a position in ViewFields, not a field number, so it has to be looked up
  // to reach field 6, the visit time.
  EXPECT_EQ(v.ViewFields[static_cast<size_t>(v.DefaultSortColumn)].FieldIndex, 6);
  std::vector<int32_t> ids;
  for (const void* rec : proxy.Model().Enumerate()) ids.push_back(static_cast<const TEnumUrl*>(rec)->Id);
  EXPECT_EQ(ids, (std::vector<int32_t>{2, 1, 3}));
  proxy.Columns.Clear();
  // A single column keeps the copied text short, and its caption becomes the heading line.
  proxy.Columns.Add("Description", 180, true, 1);
  proxy.Columns.Changed(ccrAssigned, 0, 0);
  view.SelectRecords({urls.FindById(3), urls.FindById(2)});
  // The selection list holds 3, then 2; the text lists it last first.
  EXPECT_EQ(proxy.GetSelectionText(), "Description\t\r\nT2\r\n--T3\r\n");
}

}  // namespace
