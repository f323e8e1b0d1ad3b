// The snippet tab's driver on the fake browser host: the snippet pages the
// manager wrote, served under their program address, shown in a frameset
// whose "list" and "contents" frames the driver works in.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "../../TempFolderTest.h"
#include "../SnippetFixture.h"
#include "FakeBrowserEngine.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPageDriver.h"
#include "snippets/SnippetPageNames.h"
#include "snippets/SnippetScheme.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FBase.h"

namespace {

using testsupport::Pump;

// The view frame's part: the snippet tab's completed documents (a document
// first seen complete has no completion of its own) and clicks reach the driver.
struct TTabEvents : IBrowserHostListener {
  TSnippetPageDriver* Driver = nullptr;
  int Completed = 0;
  void FrameCreated(IBrowserHost&, const TFrameSnapshot& frame) override {
    if (frame.Complete && Driver) Driver->DocumentComplete(frame);
  }
  void FrameComplete(IBrowserHost&, const TFrameSnapshot& frame) override {
    ++Completed;
    if (Driver) Driver->DocumentComplete(frame);
  }
  void PictureClicked(IBrowserHost&, int frameId, const std::string& pictureId) override {
    if (Driver) Driver->PictureClicked(frameId, pictureId);
  }
};

class SnippetTabDriver : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    snippetfixture::Categories(Categories);
    snippetfixture::Snippets(Snippets);
    Folder = fDir.string() + "/";
    Manager = std::make_unique<TSnippetManager>(Folder, nullptr, snippet_pages::TPageContext{});
    Manager->SetData(&Snippets, &Categories);
    Manager->WriteAllCategoryPages();
    Manager->WriteCategoryListPage();
    Manager->SwapListPage();
    Engine.SetSchemeHandler("corvallumen", [this](const std::string& url, std::string& mime, std::string& body) {
      return ServeSnippetFile(Folder, url, mime, body);
    });
    Window.resize(900, 600);
    Events.Driver = &Driver;
    Host = Engine.CreateHost(&Window, &Events, TDisplayMode::Tab);
    Driver.WebBrowser = [this] { return Host.get(); };
    Driver.OnSnippetsClick = [this] { ++Shown; };
    Driver.OnPageCommand = [this](const std::string& id) { Commands.push_back(id); };
    Driver.SetHub(&Hub);
  }
  void TearDown() override {
    Driver.SetHub(nullptr);
    Host.reset();
    EXPECT_EQ(ClearModalAnswers(), 0u) << "a question that was never asked";
  }

  bool ShowFrameset() {
    Host->Navigate(TNavigateRequest{TSnippetPageDriver::SnippetsFile(), {}, {}});
    return Pump([this] { return Frame("contents").Complete && Frame("list").Complete; });
  }
  TFrameSnapshot Frame(const std::string& name) const {
    for (const TFrameSnapshot& frame : Host->Frames())
      if (frame.Name == name) return frame;
    return {};
  }
  std::string Body(const std::string& frameName) {
    std::string text;
    bool answered = false;
    Host->CallFrame(Frame(frameName).Id, "body", [&](bool, const std::string& body) {
      text = body;
      answered = true;
    });
    Pump([&] { return answered; });
    return text;
  }
  // The contents frame shows the page and the driver has read its category.
  bool Shows(const std::string& file, int32_t category) {
    return Pump([&] {
      return Frame("contents").URL == snippet_names::FileUrl(file) && Frame("contents").Complete &&
             Driver.ActiveCategory() == category;
    });
  }
  static std::string PageOf(const std::string& name, int32_t id) { return snippet_names::CategoryPageFile(name, id); }
  // The bgcolor the list gives each category's cell.
  static std::string CellColour(const std::string& list, int32_t id) {
    const std::string cell = "ID=\"C" + std::to_string(id) + "\"";
    const size_t at = list.find(cell);
    if (at == std::string::npos) return "none";
    const size_t colour = list.find("bgcolor=\"", at);
    return colour == std::string::npos || colour > list.find('>', at) ? "none" : list.substr(colour + 9, 7);
  }
  void AnswerNext(QMessageBox::StandardButton button, std::string& text) {
    AnswerNextModal([&text, button](QDialog& box) {
      text = static_cast<QMessageBox&>(box).text().toStdString();
      return static_cast<int>(button);
    });
  }

  TProjectCategories Categories;
  TEnumSnippets Snippets;
  std::string Folder;
  std::unique_ptr<TSnippetManager> Manager;
  THooks Hub{MainHubFirst, MainHubLast};
  TFakeEngine Engine;
  QWidget Window;
  TTabEvents Events;
  std::unique_ptr<IBrowserHost> Host;
  TSnippetPageDriver Driver{[this] { return Manager.get(); }};
  std::vector<std::string> Commands;
  int Shown = 0;
};

TEST_F(SnippetTabDriver, ACategoryAskedForWhileTheFramesetLoadsOpensOnceItIsThereAndIsMarkedInTheList) {
  // Nothing shown yet: the category waits, the pages are asked for.
  Driver.OpenCategory(7);
  EXPECT_EQ(Driver.PendingCategory(), 7);
  EXPECT_EQ(Shown, 1);
  ASSERT_TRUE(ShowFrameset());
  ASSERT_TRUE(Shows(PageOf("R&D 50%", 7), 7));
  EXPECT_EQ(Driver.PendingCategory(), -1);
  EXPECT_EQ(Driver.SnippetUrl(), "snippet://7");
  ASSERT_TRUE(Pump([&] { return CellColour(Body("list"), 7) == "#C0FFC0"; })) << Body("list");
  const std::string list = Body("list");
  for (int32_t other : {5, 0, 1}) EXPECT_EQ(CellColour(list, other), "#FFFFFF") << other;

  // Another category moves the contents frame and the mark.
  std::string name;
  ASSERT_EQ(Driver.OpenCategoryUrl("Optics [5]", name), TSnippetPageDriver::kCategoryOpened);
  ASSERT_TRUE(Shows(PageOf("Optics", 5), 5));
  ASSERT_TRUE(Pump([&] { return CellColour(Body("list"), 5) == "#C0FFC0"; }));
  EXPECT_EQ(CellColour(Body("list"), 7), "#FFFFFF");
  // The shown category again only shows the pages.
  const int completed = Events.Completed;
  Driver.OpenCategory(5);
  Pump([] { return false; }, 100);
  EXPECT_EQ(Events.Completed, completed);
}

TEST_F(SnippetTabDriver, TheContentsFrameMovesOnlyOnceTheCallerHasReturned) {
  ASSERT_TRUE(ShowFrameset());
  ASSERT_TRUE(Shows(snippet_names::kInfoFile, -1));
  EXPECT_EQ(Driver.SnippetUrl(), "snippet://-1") << "the welcome page shows no category";
  Driver.OpenCategory(5);
  // Posted on the hub: a page the calling chain writes is done first.
  EXPECT_EQ(Hub.QueuedCount(), 1u);
  EXPECT_EQ(Frame("contents").URL, snippet_names::FileUrl(snippet_names::kInfoFile));
  ASSERT_TRUE(Shows(PageOf("Optics", 5), 5));
  // Another sender's page events are not the driver's.
  const std::string before = Frame("contents").URL;
  Hub.PostFrom(this, hkSnippetPage | (TSnippetPageDriver::kShowPageCode << 8), 0,
               snippet_names::FileUrl(snippet_names::kInfoFile));
  Pump([&] { return Hub.QueuedCount() == 0; });
  Pump([] { return false; }, 100);
  EXPECT_EQ(Frame("contents").URL, before);
}

TEST_F(SnippetTabDriver, ShowingASnippetOpensItsCategoryAndScrollsToIt) {
  ASSERT_TRUE(ShowFrameset());
  ASSERT_TRUE(Shows(snippet_names::kInfoFile, -1));
  Driver.ShowSnippet(*Snippets.FindById(15));
  ASSERT_TRUE(Shows(PageOf("R&D 50%", 7), 7));
  ASSERT_TRUE(Pump([&] { return Driver.PendingSnippet() == -1; }));
  // In the shown category it is only scrolled to; the pages come to the front.
  const int shown = Shown;
  Driver.ShowSnippet(*Snippets.FindById(15));
  EXPECT_EQ(Shown, shown + 1);
  ASSERT_TRUE(Pump([&] { return Driver.PendingSnippet() == -1; }));
  // A snippet of an unknown category is shown with category 1.
  Driver.ShowSnippet(*Snippets.FindById(13));
  ASSERT_TRUE(Shows(PageOf("Unknown", 1), 1));
  ASSERT_TRUE(Pump([&] { return Driver.PendingSnippet() == -1; }));
}

TEST_F(SnippetTabDriver, PictureClicksInTheFramesReachTheCommands) {
  ASSERT_TRUE(ShowFrameset());
  Driver.OpenCategory(5);
  ASSERT_TRUE(Shows(PageOf("Optics", 5), 5));
  auto& host = static_cast<TFakeHost&>(*Host);
  host.SimulateClick(Frame("contents").Id, "snippet:delete?5,12");
  host.SimulateClick(Frame("contents").Id, "snippet:email?5");
  host.SimulateClick(Frame("list").Id, "snippet:edit");
  // Not a picture of the page: nothing.
  host.SimulateClick(Frame("contents").Id, "snippet:delete?5,99");
  ASSERT_TRUE(Pump([&] { return Commands.size() >= 3; }));
  Pump([] { return false; }, 100);
  EXPECT_EQ(Commands, (std::vector<std::string>{"snippet:delete?5,12", "snippet:email?5", "snippet:edit"}));

  // A click report of a frame outside the frameset is no command.
  Commands.clear();
  Driver.PictureClicked(Host->Frames().front().Id, "snippet:delete?5,12");
  Driver.PictureClicked(0, "snippet:delete?5,12");
  EXPECT_TRUE(Commands.empty());
}

TEST_F(SnippetTabDriver, ChangesReachTheShownPageInPlaceOrRefreshIt) {
  ASSERT_TRUE(ShowFrameset());
  Driver.OpenCategory(5);
  ASSERT_TRUE(Shows(PageOf("Optics", 5), 5));

  // A shown snippet's title and note change in place: a linked title only
  // in its link.
  TEnumSnippet* lens = Snippets.FindById(10);
  lens->Caption = "Thin <lens> formula";
  lens->NoteText = "<B>checked</B><script>x()</script>";
  bool done = false, answered = false;
  Driver.UpdateSnippetInPage(*lens, [&](bool ok) { done = ok, answered = true; });
  ASSERT_TRUE(Pump([&] { return answered; }));
  EXPECT_TRUE(done);
  std::string page = Body("contents");
  EXPECT_NE(page.find("\">Thin &lt;lens&gt; formula</A>"), std::string::npos) << page;
  EXPECT_NE(page.find("<FONT COLOR=\"#808080\"><I><B>checked</B></I></FONT>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  // Without a link the cell shows the time of the change and the title.
  TEnumSnippet* plain = Snippets.FindById(11);
  plain->Caption = "Renamed";
  plain->Modified = snippetfixture::At(2024, 12, 15, 8, 0);
  answered = false;
  Driver.UpdateSnippetInPage(*plain, [&](bool ok) { done = ok, answered = true; });
  ASSERT_TRUE(Pump([&] { return answered; }) && done);
  EXPECT_NE(Body("contents").find("CLASS=\"snippetLink\">15Dec2024 08:00 Renamed</TD>"), std::string::npos);

  // A snippet not on the page cannot be updated there; one removed goes.
  answered = false;
  Driver.UpdateSnippetInPage(*Snippets.FindById(15), [&](bool ok) { done = ok, answered = true; });
  ASSERT_TRUE(Pump([&] { return answered; }));
  EXPECT_FALSE(done);
  answered = false;
  Driver.RemoveSnippetFromPage(12, [&](bool ok) { done = ok, answered = true; });
  ASSERT_TRUE(Pump([&] { return answered; }) && done);
  EXPECT_EQ(Body("contents").find("ID=\"snippet:delete?5,12\""), std::string::npos);

  // Another user's change: the question; No keeps the page, Yes shows it anew.
  const uint32_t serial = Frame("contents").DocumentSerial;
  std::string question;
  AnswerNext(QMessageBox::No, question);
  Driver.RefreshCategoryView(5, true);
  EXPECT_EQ(question, "Snippets have changed - refresh page?");
  Pump([&] { return Hub.QueuedCount() == 0; });
  EXPECT_EQ(Frame("contents").DocumentSerial, serial);
  AnswerNext(QMessageBox::Yes, question);
  Driver.RefreshCategoryView(5, true);
  ASSERT_TRUE(Pump([&] { return Frame("contents").DocumentSerial != serial && Driver.ActiveCategory() == 5; }));
  EXPECT_NE(Body("contents").find("ID=\"snippet:delete?5,12\""), std::string::npos) << "the page as written";
  // The user's own change, or one of a category not shown: no question.
  const uint32_t again = Frame("contents").DocumentSerial;
  Driver.RefreshCategoryView(7, true);
  Driver.RefreshCategoryView(5, false);
  ASSERT_TRUE(Pump([&] { return Frame("contents").DocumentSerial != again && Driver.ActiveCategory() == 5; }));

  // The last live snippet gone: the welcome page.
  for (int32_t id : {10, 11, 12}) Snippets.FindById(id)->Flags |= sfDeletedPending;
  Driver.RefreshCategoryView(5, true);
  ASSERT_TRUE(Shows(snippet_names::kInfoFile, -1));
}

TEST_F(SnippetTabDriver, TheCollectionsChangesReachTheShownPage) {
  constexpr int32_t kMe = 2, kOther = 3;
  Driver.UserId = [] { return kMe; };
  ASSERT_TRUE(ShowFrameset());
  Driver.OpenCategory(5);
  ASSERT_TRUE(Shows(PageOf("Optics", 5), 5));
  auto fire = [this](void* sender, int kind, const TEnumSnippet* snippet, const std::string& text = {}) {
    Hub.FireFrom(sender, hidSnippets | (kind << 8), reinterpret_cast<intptr_t>(snippet), text);
  };
  auto serial = [this] { return Frame("contents").DocumentSerial; };
  auto refreshedSince = [&](uint32_t before) {
    return Pump([&] { return serial() != before && Driver.ActiveCategory() == 5; });
  };

  // Another user's change of a shown snippet: in place, nothing asked.
  TEnumSnippet* lens = Snippets.FindById(10);
  lens->NoteText = "seen by carol";
  lens->ModifierId = kOther;
  uint32_t before = serial();
  fire(&Snippets, 0x01, lens);
  ASSERT_TRUE(Pump([&] { return Body("contents").find("seen by carol") != std::string::npos; }));
  EXPECT_EQ(serial(), before);

  // Another user's new snippet in the shown category: asked, No keeps the page.
  TEnumSnippet added;
  added.Id = 30;
  added.CategoryId = 5;
  added.ModifierId = kOther;
  std::string question;
  AnswerNext(QMessageBox::No, question);
  fire(&Snippets, 0x00, &added);
  ASSERT_TRUE(Pump([&] { return !question.empty(); }));
  EXPECT_EQ(question, "Snippets have changed - refresh page?");
  // The user's own: shown anew without a question.
  added.ModifierId = kMe;
  fire(&Snippets, 0x00, &added);
  ASSERT_TRUE(refreshedSince(before));

  // Moved here from the shown category by another user: the old category's
  // view is asked about.
  TEnumSnippet moved;
  moved.Id = 15;
  moved.CategoryId = 7;
  moved.ModifierId = kOther;
  const std::string fromOptics("\x05\0\0\0", 4);
  question.clear();
  before = serial();
  AnswerNext(QMessageBox::Yes, question);
  fire(&Snippets, 0x01, &moved, fromOptics);
  EXPECT_EQ(question, "Snippets have changed - refresh page?");
  ASSERT_TRUE(refreshedSince(before));

  // A deleted snippet leaves the page in place.
  before = serial();
  fire(&Snippets, 0x02, Snippets.FindById(11));
  ASSERT_TRUE(Pump([&] { return Body("contents").find("snippet:delete?5,11") == std::string::npos; }));
  EXPECT_EQ(serial(), before);

  // A bulk change refreshes once, at its end, without asking.
  fire(&Snippets, 0x04, nullptr);
  fire(&Snippets, 0x00, &moved, fromOptics);
  fire(&Snippets, 0x00, &added);
  Pump([] { return false; }, 100);
  EXPECT_EQ(serial(), before);
  fire(&Snippets, 0x05, nullptr);
  ASSERT_TRUE(refreshedSince(before));

  // Another collection's changes are not these pages'.
  TEnumSnippets other;
  before = serial();
  fire(&other, 0x00, &added);
  fire(&other, 0x03, nullptr);
  Pump([] { return false; }, 100);
  EXPECT_EQ(serial(), before);
  // The collection emptied: the welcome page.
  fire(&Snippets, 0x03, nullptr);
  ASSERT_TRUE(Shows(snippet_names::kInfoFile, -1));
}

TEST_F(SnippetTabDriver, RenamedAndDeletedCategoriesAndTheListFollowTheManager) {
  ASSERT_TRUE(ShowFrameset());
  Driver.OpenCategory(5);
  ASSERT_TRUE(Shows(PageOf("Optics", 5), 5));
  Manager->OnCategoryRenamed = [this](TSnippetManager&, int32_t oldId, int32_t newId) {
    Driver.CategoryRenamed(oldId, newId);
  };
  Manager->OnCategoryDeleted = [this](TSnippetManager&, int32_t id, bool) { Driver.CategoryDeleted(id); };
  Manager->OnListPageReady = [this](TSnippetManager&, bool& ok) { Driver.ListPageReady(ok); };

  // The bound categories change, then the manager follows them.
  Categories.Rename(5, "Photonics");
  Manager->UpdateCategories(false);
  ASSERT_TRUE(Shows(PageOf("Photonics", 5), 5));

  // The list page put in place reloads the list frame.
  const uint32_t list = Frame("list").DocumentSerial;
  Manager->SwapListPage();
  EXPECT_FALSE(Manager->Swapping()) << "the list frame took the page";
  ASSERT_TRUE(Pump([&] { return Frame("list").DocumentSerial != list && Frame("list").Complete; }));
  ASSERT_TRUE(Pump([&] { return Body("list").find("Photonics") != std::string::npos; }));
  ASSERT_TRUE(Pump([&] { return CellColour(Body("list"), 5) == "#C0FFC0"; }));

  Categories.DeleteId(5);
  Manager->UpdateCategories(false);
  ASSERT_TRUE(Shows(snippet_names::kInfoFile, -1));
}

// The frameset shown while the list page waits to be put in place (the
// pages were just written anew): the list frame holds the engine's error
// page, which takes no frame command. Once the page is in place the list
// shows, and the contents frame keeps its category.
TEST_F(SnippetTabDriver, AListFrameThatFoundNoListPageShowsTheListOnceItIsInPlace) {
  Manager->OnListPageReady = [this](TSnippetManager&, bool& ok) { Driver.ListPageReady(ok); };
  Manager->SetSwapInterval(24 * 3600 * 1000);  // the swap waits for the test
  Manager->Rebuild();
  ASSERT_TRUE(Manager->Swapping());
  ASSERT_FALSE(std::filesystem::exists(Manager->ListFileName()));
  Driver.OpenCategory(7);
  ASSERT_TRUE(ShowFrameset());
  ASSERT_TRUE(Shows(PageOf("R&D 50%", 7), 7));
  EXPECT_EQ(Body("list").find("Optics"), std::string::npos) << "no list yet";

  Manager->SwapListPage();
  EXPECT_FALSE(Manager->Swapping());
  ASSERT_TRUE(Pump([&] { return Body("list").find("Optics") != std::string::npos; })) << Body("list");
  ASSERT_TRUE(Shows(PageOf("R&D 50%", 7), 7));
  ASSERT_TRUE(Pump([&] { return CellColour(Body("list"), 7) == "#C0FFC0"; })) << Body("list");

  // The next list page moves only the list frame.
  const uint32_t contents = Frame("contents").DocumentSerial;
  const uint32_t list = Frame("list").DocumentSerial;
  Manager->WriteCategoryListPage();
  Manager->SwapListPage();
  ASSERT_TRUE(Pump([&] { return Frame("list").DocumentSerial != list && Frame("list").Complete; }));
  EXPECT_EQ(Frame("contents").DocumentSerial, contents);
}

// The list page put in place while the contents frame is still on its way
// to a category: the frameset loaded again (its list frame found no list
// page) ends on that category, not on the welcome page the frame left.
TEST_F(SnippetTabDriver, AFramesetLoadedAgainShowsTheCategoryTheContentsFrameWasOnItsWayTo) {
  Manager->OnListPageReady = [this](TSnippetManager&, bool& ok) { Driver.ListPageReady(ok); };
  Manager->SetSwapInterval(24 * 3600 * 1000);  // the swap waits for the test
  Manager->Rebuild();
  ASSERT_TRUE(ShowFrameset());

  Driver.OpenCategory(5);
  Manager->SwapListPage();  // before the contents frame has moved
  EXPECT_FALSE(Manager->Swapping());
  ASSERT_TRUE(Pump([&] { return Body("list").find("Optics") != std::string::npos; })) << Body("list");
  ASSERT_TRUE(Shows(PageOf("Optics", 5), 5)) << Frame("contents").URL;
}

TEST_F(SnippetTabDriver, WithoutTheFramesetTheListNeedsNoReloadAndNothingIsNavigated) {
  bool ok = false;
  Driver.ListPageReady(ok);
  EXPECT_TRUE(ok);
  Driver.RefreshCategoryView(5, true);
  Driver.ShowWelcomePage();
  EXPECT_EQ(Hub.QueuedCount(), 0u);
}

TEST_F(SnippetTabDriver, SnippetPageAddressesAreTheFolderPagesOfTheBoundCategories) {
  const struct {
    std::string url;
    bool page;
  } cases[] = {
      {TSnippetPageDriver::SnippetsFile(), true},
      {"corvallumen://snippets/SNIPLIST.HTM", true},
      {snippet_names::FileUrl(snippet_names::kInfoFile), true},
      {snippet_names::FileUrl(PageOf("R&D 50%", 7)), true},
      {snippet_names::FileUrl(PageOf("Unknown", 0)), true},
      {snippet_names::FileUrl(PageOf("Unbookmarked navigation list", 0)), true},
      {snippet_names::FileUrl(PageOf("Optics", 6)), false},  // no such category
      {snippet_names::FileUrl("hq_icon.gif"), false},
      {"corvallumen://snippets/../snippets.htm", false},
      {"http://127.0.0.1/snippets.htm", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Driver.IsSnippetPageUrl(c.url), c.page) << c.url;
}

}  // namespace
