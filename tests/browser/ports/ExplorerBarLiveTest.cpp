// The Explorer bar beside a browser tab of the assembled main window
// (ExplorerBarLive.h): its tabs, trees, selection, tips, drops and the
// pane-menu copies of its branches. The announcements are read on the hub,
// the traces in the trace log, what reaches windows still to come at their
// seams.
#include "ExplorerBarLive.h"
#include "snippets/SnippetManager.h"

#include <filesystem>

#include "platform/Paths.h"

namespace {

// The resource properties dialog and the resource manager, scripted: the
// dialog says OK with what it was given, the manager notes what it is asked
// and fails the uploads the test says.
class TScriptedResourcePorts : public IResourceDialogs, public IResourceManager {
 public:
  bool EditNewResource(int32_t& projectId, TEnumResource& resource, std::string& typeText, int32_t& categoryId,
                       std::string& categoryName, TArchiveOption&, std::string&, std::string*) override {
    Shown.push_back(resource);
    ShownProject = projectId;
    ShownCategory = categoryId;
    typeText = "Text";
    categoryName.clear();
    return true;
  }
  bool NewDocument(int32_t, TEnumResource&, TNewDocumentChoice&) override { return false; }
  void Information(const std::string&) override {}
  bool UploadFile(int32_t, const std::string& file, const std::string&, uint32_t, const TEnumResource&,
                  const std::string&, const std::string&) override {
    Uploads.push_back(file);
    return UploadsSucceed;
  }
  bool GetURLFileType(const std::string&, TUrlFileType& type) override {
    type = {"text/html", ".htm"};
    return true;
  }
  bool UploadURL(int32_t projectId, const std::string& url, const std::string&, const TEnumResource&,
                 const std::string&, const std::string&) override {
    UrlUploads.push_back({projectId, url});
    return true;
  }
  void ClearExtHandlers() override {}
  void RegisterExtHandler(const TExtHandlerRec&) override {}

  std::vector<TEnumResource> Shown;
  int32_t ShownProject = 0, ShownCategory = 0;
  std::vector<std::string> Uploads;
  std::vector<std::pair<int32_t, std::string>> UrlUploads;
  bool UploadsSucceed = true;
};

// Enter, move and drop at a viewport point; true when the drop was taken.
bool DropOnto(QWidget* viewport, const QMimeData& mime, QPoint pos) {
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &enter);
  QDragMoveEvent move(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &move);
  QDropEvent drop(QPointF(pos), actions, &mime, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &drop);
  return drop.isAccepted();
}

}  // namespace

TEST_F(ExplorerBarLive, ShowingSelectsProjectFillsExplorerWhenChosenAndAppendsResourcesOnFeatures) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  auto traces = std::make_unique<TTraceCapture>();
  const size_t before = Announced.size();
  ASSERT_NO_FATAL_FAILURE(ShowBar());
  TExplorerBar& bar = *Bar();
  EXPECT_TRUE(BarButton().Down()) << "notification 184 latches the button";
  EXPECT_EQ(AnnouncedSince(before, 184).size(), 1u);
  EXPECT_EQ(bar.Panel().ActiveTabIndex(), TExplorerBar::tabProject);
  EXPECT_TRUE(bar.ProjectTree().isVisibleTo(&bar.Panel()));
  EXPECT_FALSE(bar.ShellTree().isVisibleTo(&bar.Panel()));
  // Without visible resources: four branches, and two in the scrapbook.
  EXPECT_EQ(BranchNames(bar.ProjectTree()), (std::vector<std::string>{"Bookmarks", "Nav. History", "Snippets", "Tours"}));
  EXPECT_EQ(BranchNames(bar.ScrapbookTree()), (std::vector<std::string>{"Bookmarks", "Snippets"}));
  EXPECT_FALSE(bar.ShellFilled());
  EXPECT_EQ(bar.ShellModel().rowCount(), 0) << "the Explorer tree waits until its tab is chosen";

  ClickBarTab(TExplorerBar::tabExplorer);
  EXPECT_TRUE(bar.ShellFilled());
  EXPECT_TRUE(bar.ShellTree().isVisibleTo(&bar.Panel()));
  EXPECT_FALSE(bar.ProjectTree().isVisibleTo(&bar.Panel()));
  std::vector<std::string> roots;
  for (int row = 0; row < bar.ShellModel().rowCount(); ++row)
    roots.push_back(bar.ShellModel().index(row, 0).data().toString().toStdString());
  EXPECT_EQ(roots, (std::vector<std::string>{"Computer", "Network", "Favorites"}));
  // A drag resting over a folder of the Explorer tree opens it; nothing is dropped there.
  {
    QTreeView& shell = bar.ShellTree();
    Settle();
    const QModelIndex favorites = bar.ShellModel().index(2, 0);
    const QPoint at = shell.visualRect(favorites).center();
    QMimeData dragged;
    dragged.setUrls({QUrl::fromLocalFile("/tmp/dragged.txt")});
    EXPECT_FALSE(DropOnto(shell.viewport(), dragged, at)) << "the drop is refused";
    QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shell.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shell.viewport(), &move);
    EXPECT_FALSE(shell.isExpanded(favorites));
    ASSERT_TRUE(bar.ShellHover().Tracking());
    bar.ShellHover().TimerFired();  // the rest period ends
    EXPECT_TRUE(shell.isExpanded(favorites));
    QDragLeaveEvent leave;
    QApplication::sendEvent(shell.viewport(), &leave);
  }
  ClickBarTab(TExplorerBar::tabScrapbook);
  EXPECT_TRUE(bar.ScrapbookTree().isVisibleTo(&bar.Panel()));
  ClickBarTab(TExplorerBar::tabExplorer);
  EXPECT_EQ(bar.ShellModel().rowCount(), 3) << "filled once";
  ClickBarTab(TExplorerBar::tabProject);

  // A resource arrives; once the features change the branches are appended
  // to the trees as they stand.
  std::vector<QTreeWidgetItem*> kept;
  for (int i = 0; i < bar.ProjectTree().topLevelItemCount(); ++i) kept.push_back(bar.ProjectTree().topLevelItem(i));
  TEnumResource resource;
  resource.Description = "Spectrum table";
  resource.CreatorId = Window->Client()->User.Id;
  resource.FileName = "spectrum.csv";
  ASSERT_GT(historylive::StoreResourceAt(*Window->Server(), Project, resource, "nm,intensity\n", "Lasers"), 0);
  const TProjectLists& lists = Session().Projects()->Switch.Lists();
  ASSERT_TRUE(RunUntil([&] { return HasVisibleResources(lists.Resources); }));
  Window->Hooks().Fire(hkFeaturesChanged);
  EXPECT_EQ(BranchNames(bar.ProjectTree()),
            (std::vector<std::string>{"Bookmarks", "Nav. History", "Snippets", "Tours", "Resource Files"}));
  EXPECT_EQ(BranchNames(bar.ScrapbookTree()), (std::vector<std::string>{"Bookmarks", "Snippets", "Resource Files"}));
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(bar.ProjectTree().topLevelItem(int(i)), kept[i]) << "not rebuilt";
  ASSERT_TRUE(RunUntil([&] { return Node(&bar.ProjectTree(), "Spectrum table") != nullptr; }));

  // A double click on the resource views it: the resource manager asks
  // before it hands the copy to the desktop's application (Cancel here).
  std::vector<std::string> asked;
  AnswerNextModal([&asked](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) asked.push_back(box->text().toStdString());
    return int(QMessageBox::Cancel);
  });
  QTreeWidgetItem* spectrum = ShowNode(bar.ProjectTree(), "Spectrum table");
  DoubleClick(bar.ProjectTree(), spectrum);
  ProcessMessages();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].rfind("View 'Spectrum table' (READ ONLY) with the application", 0), 0u) << asked[0];

  const std::string log = traces->Text();
  for (const char* line : {"TBrowserTabSheet.ShellTree(value=True)", "TBrowserTabSheet.SetShellTree",
                           "Filling with local drives", "Filling with network drives", "Filling with favourites"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_EQ(log.find("Filling with local drives"), log.rfind("Filling with local drives")) << "filled once";
}

TEST_F(ExplorerBarLive, SelectingAnnouncesBookmarksAndSnippetsOnlyWhenTheSelectionChanges) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  ASSERT_NO_FATAL_FAILURE(ShowBar());
  QTreeWidget& tree = Bar()->ProjectTree();
  const struct {
    const char* click;
    int32_t code;
    std::vector<bool> announced;  // true: a record, false: nil
  } cases[] = {
      {"Laser patents", hkBookmarkSelected, {true}},
      {"Lasers", hkBookmarkSelected, {false}},  // a folder after a bookmark: nil once
      {"Optics", hkBookmarkSelected, {}},       // a second folder: nothing
      {"Quote", hkSnippetSelected, {true}},
      {"Snippets", hkSnippetSelected, {false}},
      {"Tours", hkSnippetSelected, {}},
  };
  for (const auto& c : cases) {
    const size_t from = Announced.size();
    ASSERT_NO_FATAL_FAILURE(ClickNode(tree, c.click));
    ASSERT_EQ(tree.currentItem()->text(0).toStdString().rfind(c.click, 0), 0u) << c.click;
    std::vector<bool> seen;
    for (intptr_t data : AnnouncedSince(from, c.code)) seen.push_back(data != 0);
    EXPECT_EQ(seen, c.announced) << c.click;
  }
  // The bar's selected records follow.
  ASSERT_NO_FATAL_FAILURE(ClickNode(tree, "Laser patents"));
  ASSERT_NE(Frame().Documents()->SelectedProjectBookmark(), nullptr);
  EXPECT_EQ(Frame().Documents()->SelectedProjectBookmark()->Description, "Laser patents");
  EXPECT_EQ(Frame().Documents()->SelectedSnippet(), nullptr);
}

TEST_F(ExplorerBarLive, RightAndDoubleClicksReachTheBranchMenusAndOpenRecords) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  FakeEngine.AddPage("http://127.0.0.1/lasers", TFakeFrame{});
  FakeEngine.AddPage(kSavedUrl, TFakeFrame{});
  FakeEngine.AddPage(kSurveyUrls[2], TFakeFrame{});
  ASSERT_NO_FATAL_FAILURE(ShowBar());
  QTreeWidget& project = Bar()->ProjectTree();
  QTreeWidget& scrapbook = Bar()->ScrapbookTree();
  std::vector<std::string> reached;
  seam::SetSeamRecorder([&reached](const std::string& name) { reached.push_back(name); });

  // Right clicks: the branch's menu, copied from its pane menu (tours: from
  // the history window's tours menu); the scrapbook's snippets have none.
  std::vector<std::string> shown;
  Frame().PopupMenu = [&shown](QMenu& menu, const QPoint&) -> QAction* {
    shown.push_back(menu.objectName().toStdString());
    return nullptr;
  };
  const struct {
    QTreeWidget* tree;
    const char* node;
    std::vector<std::string> shown;
  } rights[] = {
      {&project, "Laser patents", {"ExplorerTreeMenu0"}},
      {&project, "Pulsed lasers", {"ExplorerTreeMenu4"}},
      {&project, "Quote", {"ExplorerTreeMenu1"}},
      {&project, "Tour : Patents", {"ExplorerTreeMenu3"}},
      {&scrapbook, "Saved page", {"ExplorerTreeMenu5"}},
      {&scrapbook, "Clip", {}},
  };
  for (const auto& c : rights) {
    ClickBarTab(c.tree == &project ? TExplorerBar::tabProject : TExplorerBar::tabScrapbook);
    shown.clear();
    ASSERT_NO_FATAL_FAILURE(ClickNode(*c.tree, c.node, Qt::RightButton));
    EXPECT_EQ(c.tree->currentItem()->text(0).toStdString().rfind(c.node, 0), 0u) << "the right button selects";
    EXPECT_EQ(shown, c.shown) << c.node;
  }
  Frame().PopupMenu = nullptr;

  // Double clicks open the record.
  const struct {
    QTreeWidget* tree;
    const char* node;
    std::string url;       // the page the current tab goes to
    std::string reaching;  // or the seam reached
  } doubles[] = {
      {&project, "Laser patents", "http://127.0.0.1/lasers", ""},
      {&scrapbook, "Saved page", kSavedUrl, ""},
      // A snippet opens its category on the snippet pages.
      {&project, "Quote", "corvallumen://snippets/snippets.htm", ""},
      // A tour entry opens its bookmark through the tours menu's first item.
      {&project, "Optics overview", kSurveyUrls[2], "TourEntry"},
      {&scrapbook, "Clip", "", ""},  // the scrapbook opens no snippet
  };
  for (const auto& c : doubles) {
    reached.clear();
    ClickBarTab(c.tree == &project ? TExplorerBar::tabProject : TExplorerBar::tabScrapbook);
    QTreeWidgetItem* node = ShowNode(*c.tree, c.node);
    if (c.reaching == "TourEntry") {
      // The entry under the tour, not the bookmark of the same name.
      QTreeWidgetItem* tour = Node(c.tree, "Tour : Patents");
      ASSERT_NE(tour, nullptr);
      tour->setExpanded(true);
      node = tour->child(1);
      c.tree->scrollToItem(node);
      Settle();
    }
    ASSERT_NE(node, nullptr) << c.node;
    DoubleClick(*c.tree, node);
    ProcessMessages();
    if (!c.url.empty()) {
      EXPECT_TRUE(RunUntil([&] { return Frame().CurrentBrowserTab()->URL() == c.url; })) << c.node;
    }
    const std::vector<std::string> expected = c.reaching.empty() || c.reaching == "TourEntry"
                                                  ? std::vector<std::string>{}
                                                  : std::vector<std::string>{c.reaching};
    std::vector<std::string> relevant;
    for (const std::string& name : reached)
      if (name.rfind("Explorer", 0) == 0 || name == "DownloadAndView")
        relevant.push_back(name);
    EXPECT_EQ(relevant, expected) << c.node;
  }
}

TEST_F(ExplorerBarLive, TipsByBranchAndTheBarsStatusText) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  ASSERT_NO_FATAL_FAILURE(ShowBar());
  const struct {
    bool scrapbook;
    const char* branch;
    const char* node;
    std::string tipStart;  // empty: no tip
  } cases[] = {
      {false, "Bookmarks", "Laser patents", "Description: Laser patents"},
      {false, "Nav. History", "Pulsed lasers", "Title: Pulsed lasers"},
      {false, "Snippets", "Optics", "Snippets in category Optics - 1 snippet(s)"},
      {false, "Snippets", "Quote", ""},  // snippets tip their folders only
      {true, "Bookmarks", "Saved page", "Description: Saved page"},
      {true, "Snippets", "Clip", ""},  // the scrapbook tips its bookmarks only
  };
  for (const auto& c : cases) {
    ClickBarTab(c.scrapbook ? TExplorerBar::tabScrapbook : TExplorerBar::tabProject);
    QTreeWidget& tree = c.scrapbook ? Bar()->ScrapbookTree() : Bar()->ProjectTree();
    QTreeWidgetItem* node = nullptr;
    for (QTreeWidgetItem* root : Bar()->Branches(tree))
      if (root->text(0) == c.branch) {
        const auto found = tree.findItems(c.node, Qt::MatchStartsWith | Qt::MatchRecursive);
        for (QTreeWidgetItem* item : found) {
          const QTreeWidgetItem* top = item;
          while (top->parent()) top = top->parent();
          if (top == root && !node) node = item;
        }
      }
    ASSERT_NE(node, nullptr) << c.node;
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
    tree.scrollToItem(node);
    QToolTip::hideText();
    Settle();
    QHelpEvent help(QEvent::ToolTip, At(tree, node), tree.viewport()->mapToGlobal(At(tree, node)));
    QApplication::sendEvent(tree.viewport(), &help);
    Settle();
    const std::string tip = QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    if (c.tipStart.empty())
      EXPECT_EQ(tip, "") << c.node;
    else
      EXPECT_EQ(tip.rfind(c.tipStart, 0), 0u) << c.node << ": " << tip;
  }
  TPanelBar& panel = Bar()->Panel();
  TDocumentsSheet& sheet = *Frame().Documents();
  EXPECT_EQ(sheet.StatusTextAt(panel.mapToGlobal(panel.rect().center())),
            "Select View menu to toggle Explorer Bar on/off");
  EXPECT_EQ(sheet.StatusTextAt(panel.mapToGlobal(QPoint(panel.width() + 50, 20))), "") << "beside the bar";
  EXPECT_EQ(panel.statusTip().toStdString(), "Select View menu to toggle Explorer Bar on/off");
}

TEST_F(ExplorerBarLive, DocumentTabsAndTheFirstPageHideItAndTheLastTabClosingTearsItDown) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  Frame().DocumentTabFactory = [](QWidget* parent) -> TDocTabSheet* { return new TPlainDocTab(parent); };
  ASSERT_NO_FATAL_FAILURE(ShowBar());
  TBrowserTabSheet* page = Frame().CurrentBrowserTab();
  TPanelBar* panel = &Bar()->Panel();

  // The first page (strip tab 0) hides the bar and raises the button.
  ClickStripTab(0);
  EXPECT_TRUE(panel->isHidden());
  EXPECT_FALSE(Frame().ExplorerBarVisible());
  EXPECT_FALSE(BarButton().Down());
  ClickStripTab(Frame().IndexOfTab(page));
  EXPECT_FALSE(panel->isHidden());
  EXPECT_TRUE(BarButton().Down());

  // A document tab hides it too; the bar stays built.
  TDocTabSheet* document = Frame().EditDocPage("/tmp/notes.txw", 1, true, nullptr, nullptr);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Frame().CurrentDocTab(), document);
  EXPECT_TRUE(panel->isHidden());
  ASSERT_NE(Bar(), nullptr);
  ClickStripTab(Frame().IndexOfTab(page));
  EXPECT_TRUE(Frame().ExplorerBarVisible());

  // The last page using it closing tears it down, announced (184).
  const size_t from = Announced.size();
  Frame().CloseWindow2(document, true);
  EXPECT_NE(Bar(), nullptr) << "a page still uses it";
  while (Frame().TabCount() > 1) {
    const int tabs = Frame().TabCount();
    Frame().CloseWindow2(Frame().TabAtIndex(tabs - 1), true);
    ASSERT_TRUE(RunUntil([&] { return Frame().TabCount() < tabs; }));
  }
  EXPECT_EQ(Bar(), nullptr);
  EXPECT_FALSE(AnnouncedSince(from, 184).empty());
  EXPECT_FALSE(BarButton().Down());
}

TEST_F(ExplorerBarLive, DropsGoToTheNodesFolderAsBookmarksUploadsResourcesAndSnippets) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  TScriptedResourcePorts ports;
  Window->Services().SetResourcePorts(&ports, &ports);
  // What reaches the files' upload, seen on the way (the uploads themselves
  // come with the drops onto the main window).
  std::vector<std::tuple<std::vector<std::string>, int32_t, int32_t>> uploads;
  auto upload = Frame().OnExplorerUploadFiles;
  Frame().OnExplorerUploadFiles = [&uploads, upload](const std::vector<std::string>& files, int32_t project,
                                                     int32_t category) {
    uploads.emplace_back(files, project, category);
    upload(files, project, category);
  };
  ASSERT_NO_FATAL_FAILURE(ShowBarWithAResource());
  const TProjectLists& lists = Session().Projects()->Switch.Lists();
  QTreeWidget& tree = Bar()->ProjectTree();
  const int32_t lasers = lists.Categories->FindByName("Lasers")->Id;
  // The "Lasers" folders of the bookmarks, resources and snippets branches.
  auto folderOf = [&](const char* branch) { return BranchFolder(tree, branch, "Lasers"); };
  std::vector<std::string> reached;
  seam::SetSeamRecorder([&reached](const std::string& name) { reached.push_back(name); });

  // A link on a bookmark folder: the bookmark dialog in that category.
  QTreeWidgetItem* bookmarks = folderOf("Bookmarks");
  ASSERT_NE(bookmarks, nullptr);
  tree.scrollToItem(bookmarks);
  Settle();
  std::string dialogCategory;
  AnswerNextModal([&](QDialog& dialog) {
    if (auto* combo = dialog.findChild<QComboBox*>("cbCategory")) dialogCategory = combo->currentText().toStdString();
    return int(QDialog::Rejected);
  });
  QMimeData link;
  link.setUrls({QUrl("http://127.0.0.1/new-find")});
  ASSERT_TRUE(DropOnto(tree.viewport(), link, At(tree, bookmarks)));
  ASSERT_TRUE(RunUntil([&] { return !dialogCategory.empty(); }));
  EXPECT_EQ(dialogCategory, "Lasers");

  // Three files on a resource folder: all of them, with the node's ids.
  QTreeWidgetItem* resources = folderOf("Resource Files");
  ASSERT_NE(resources, nullptr);
  tree.scrollToItem(resources);
  Settle();
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b.txt"), QUrl::fromLocalFile("/tmp/c.txt")});
  ASSERT_TRUE(DropOnto(tree.viewport(), files, At(tree, resources)));
  ASSERT_TRUE(RunUntil([&] { return !uploads.empty(); }));
  EXPECT_EQ(std::get<0>(uploads[0]), (std::vector<std::string>{"/tmp/a.txt", "/tmp/b.txt", "/tmp/c.txt"}));
  EXPECT_EQ(std::get<1>(uploads[0]), Project);
  EXPECT_EQ(std::get<2>(uploads[0]), lasers);

  // A page address on a resource folder: its properties, then the manager fetches it.
  QMimeData address;
  address.setText("http://127.0.0.1/lasers/data.html");
  ASSERT_TRUE(DropOnto(tree.viewport(), address, At(tree, resources)));
  ASSERT_TRUE(RunUntil([&] { return !ports.UrlUploads.empty(); }));
  EXPECT_EQ(ports.UrlUploads[0].second, "http://127.0.0.1/lasers/data.html");
  EXPECT_EQ(ports.Shown.back().Description, "http://127.0.0.1/lasers/data.html");
  EXPECT_EQ(ports.Shown.back().FileName.find('/'), std::string::npos) << ports.Shown.back().FileName;
  EXPECT_LE(ports.Shown.back().FileName.size(), 100u);
  EXPECT_EQ(ports.ShownCategory, lasers);

  // Mail messages dropped: the names their subjects give become one safe
  // file name; a failed store says so with the name.
  const std::string longSubject(1000, 'n');
  const struct {
    std::string subject;
    bool succeeds;
  } mails[] = {
      {"../../x", true},
      {longSubject, false},
  };
  for (const auto& c : mails) {
    ports.UploadsSucceed = c.succeeds;
    const size_t shown = ports.Shown.size(), stored = ports.Uploads.size();
    std::string message;
    if (!c.succeeds)
      AnswerNextModal([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) message = box->text().toStdString();
        return int(QMessageBox::Ok);
      });
    QMimeData mail;
    mail.setData("message/rfc822", QByteArray::fromStdString("Subject: " + c.subject + "\r\n\r\nbody"));
    ASSERT_TRUE(DropOnto(tree.viewport(), mail, At(tree, resources))) << c.subject.size();
    ASSERT_TRUE(RunUntil([&] { return ports.Shown.size() == shown + 1; })) << c.subject.size();
    const std::string name = ports.Shown.back().FileName;
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(name.rfind("..", 0), 0u) << name;
    EXPECT_LE(name.size(), 100u) << name;
    ASSERT_EQ(ports.Uploads.size(), stored + 1);
    // The file uploaded lies in the private temporary folder under that name.
    EXPECT_EQ(ports.Uploads.back().find("/.."), std::string::npos);
    if (!c.succeeds) {
      ASSERT_TRUE(RunUntil([&] { return !message.empty(); }));
      EXPECT_EQ(message.rfind("Error retrieving \"nnnn", 0), 0u) << message;
    }
  }

  // A clip on a snippet folder goes to the snippet box, which stores it in
  // that category.
  QTreeWidgetItem* snippets = nullptr;
  for (QTreeWidgetItem* root : Bar()->Branches(tree))
    if (root->text(0) == "Snippets") snippets = root->child(0);
  ASSERT_NE(snippets, nullptr);
  tree.scrollToItem(snippets);
  Settle();
  reached.clear();
  // The user's settings ask for the note before a snippet is stored.
  std::string noteDialog;
  AnswerNextModal([&](QDialog& dialog) {
    noteDialog = dialog.windowTitle().toStdString();
    return int(QDialog::Accepted);
  });
  QMimeData clip;
  clip.setText("Words worth keeping.");
  ASSERT_TRUE(DropOnto(tree.viewport(), clip, At(tree, snippets)));
  const TEnumSnippets2* stored = Session().Projects()->Switch.Lists().Snippets;
  ASSERT_NE(stored, nullptr);
  const TEnumSnippet* kept = nullptr;
  EXPECT_TRUE(RunUntil([&] {
    for (const auto& snippet : stored->Items())
      if (snippet->Content.find("Words worth keeping.") != std::string::npos) kept = snippet.get();
    return kept != nullptr;
  }));
  if (kept) EXPECT_EQ(Window->SnippetManager()->CategoryName(kept->CategoryId), snippets->text(0).toStdString());
  EXPECT_EQ(noteDialog, "Snippet Description");
  Window->Services().SetResourcePorts(nullptr, nullptr);
}

// A mail dropped on a resource folder is stored through the program's own
// resource manager, and its temporary file goes once the upload is done.
TEST_F(ExplorerBarLive, ADroppedMailIsStoredAndItsTemporaryFileGoes) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  TScriptedResourcePorts dialogs;
  Window->Services().SetResourcePorts(&dialogs, nullptr);  // the window's own manager
  ASSERT_NO_FATAL_FAILURE(ShowBarWithAResource());
  const TProjectLists& lists = Session().Projects()->Switch.Lists();
  QTreeWidget& tree = Bar()->ProjectTree();
  QTreeWidgetItem* folder = BranchFolder(tree, "Resource Files", "Lasers");
  ASSERT_NE(folder, nullptr);
  tree.scrollToItem(folder);
  Settle();
  QMimeData mail;
  mail.setData("message/rfc822", QByteArray("Subject: Beam report\r\n\r\nthe body"));
  ASSERT_TRUE(DropOnto(tree.viewport(), mail, At(tree, folder)));
  ASSERT_TRUE(RunUntil([&] {
    for (const auto& r : lists.Resources->Items())
      if (r->Description == dialogs.Shown.back().Description && r->Id != 0) return true;
    return false;
  })) << "the mail is a resource at the server";
  const std::string name = dialogs.Shown.back().FileName;
  EXPECT_TRUE(RunUntil([&] {
    for (const auto& entry : std::filesystem::directory_iterator(TempDir()))
      if (entry.path().filename().string().find(name) != std::string::npos) return false;
    return true;
  })) << "no copy of " << name << " left in " << TempDir();
  Window->Services().SetResourcePorts(nullptr, nullptr);
}

// The branch menus themselves come with the trees' menus; a menu given for
// a branch pops up at the right click, its shortcut keys act in the tree
// while the selection is in that branch, and a tour entry's double click
// runs the tours menu's first item.
TEST_F(ExplorerBarLive, ABranchMenuPopsUpAtTheClickAndItsShortcutsWorkInTheTree) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  QMenu bookmarkMenu, toursMenu;
  int copied = 0, opened = 0;
  QAction* copy = bookmarkMenu.addAction("&Copy", [&copied] { ++copied; });
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  toursMenu.addSeparator();
  toursMenu.addAction("&Open", [&opened] { ++opened; });
  toursMenu.addAction("Open in &New Window");
  std::vector<int> asked;
  Frame().OnGetExplorerMenu = [&](int kind, QMenu*& menu) {
    asked.push_back(kind);
    menu = kind == emkProjectBookmarks ? &bookmarkMenu : kind == emkTours ? &toursMenu : nullptr;
  };
  std::vector<QPoint> poppedAt;
  Frame().PopupMenu = [&](QMenu& menu, const QPoint& at) -> QAction* {
    EXPECT_EQ(&menu, &bookmarkMenu);
    poppedAt.push_back(at);
    return nullptr;
  };
  ASSERT_NO_FATAL_FAILURE(ShowBar());
  QTreeWidget& tree = Bar()->ProjectTree();

  ASSERT_NO_FATAL_FAILURE(ClickNode(tree, "Laser patents", Qt::RightButton));
  ASSERT_EQ(poppedAt.size(), 1u);
  EXPECT_EQ(poppedAt[0], tree.viewport()->mapToGlobal(At(tree, tree.currentItem())));

  const struct {
    const char* select;
    int copies;  // Ctrl+C reaches the bookmarks menu only from its branch
  } keys[] = {{"Laser patents", 1}, {"Lasers", 1}, {"Pulsed lasers", 0}, {"Quote", 0}};
  for (const auto& c : keys) {
    ASSERT_NO_FATAL_FAILURE(ClickNode(tree, c.select));
    copied = 0;
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copied, c.copies) << c.select;
  }

  QTreeWidgetItem* tour = Node(&tree, "Tour : Patents");
  ASSERT_NE(tour, nullptr);
  tour->setExpanded(true);
  ASSERT_GE(tour->childCount(), 1);
  tree.scrollToItem(tour->child(0));
  Settle();
  DoubleClick(tree, tour->child(0));
  EXPECT_EQ(opened, 1) << "the first item of the tours menu";
  EXPECT_NE(std::find(asked.begin(), asked.end(), int(emkTours)), asked.end());
}

// The View menu's item shows the bar beside the current page and hides it
// again; the menu names what the item will do.
TEST_F(ExplorerBarLive, TheViewMenuItemTogglesTheBarAndSaysWhatItWillDo) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  QAction* item = Window->MainMenu().Item("miViewExplorerBar");
  ASSERT_NE(item, nullptr);
  const struct {
    bool shownAfter;
    const char* captionAfter;
  } steps[] = {{true, "Hide &Explorer Bar"}, {false, "Show &Explorer Bar"}};
  for (const auto& step : steps) {
    ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewExplorerBar"));
    ASSERT_TRUE(RunUntil([&] { return Frame().ExplorerBarVisible() == step.shownAfter; }));
    EXPECT_EQ(BarButton().Down(), step.shownAfter);
    // The caption follows when the menu opens next.
    QMenu* view = Window->MainMenu().Menu("miView");
    QMenuBar* bar = Window->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(view->menuAction()).center());
    ASSERT_TRUE(RunUntil([&] { return QApplication::activePopupWidget() == view; }));
    EXPECT_EQ(item->text().toStdString(), step.captionAfter);
    QTest::keyClick(view, Qt::Key_Escape);
    ProcessMessages();
  }
}

// What another user changes arrives in the shown trees as it happens.
TEST_F(ExplorerBarLive, AnotherUsersChangesArriveInTheTreesLive) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  ASSERT_NO_FATAL_FAILURE(ShowBar());
  QTreeWidget& tree = Bar()->ProjectTree();
  historylive::TResearcher researcher{Other, Project};
  ASSERT_TRUE(OtherBookmarks(Project, "http://127.0.0.1/fibre", "Fibre notes", "Lasers"));
  ASSERT_TRUE(RunUntil([&] { return Node(&tree, "Fibre notes") != nullptr; }));
  EXPECT_EQ(Node(&tree, "Fibre notes")->parent()->text(0).toStdString(), "Lasers");

  const TProjectLists& lists = Session().Projects()->Switch.Lists();
  const int32_t lasers = lists.Categories->FindByName("Lasers")->Id;
  ASSERT_TRUE(researcher.RenamesCategory(lasers, "Photonics"));
  ASSERT_TRUE(RunUntil([&] { return Node(&tree, "Photonics") != nullptr; }));
  EXPECT_EQ(Node(&tree, "Fibre notes")->parent()->text(0).toStdString(), "Photonics");
}

// The trees' menus are the pane menus' copies acting on the tree's
// selection: right clicks on nodes open them (their rules applied as they
// open), clicks and the tree's shortcut keys choose items, and what the
// commands change is read back from the server.
TEST_F(ExplorerBarLive, TreeMenusCopyThePaneMenusAndActOnTheTreesSelection) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  TEnumResource resource;
  resource.Description = "Spectrum table";
  resource.CreatorId = Window->Client()->User.Id;
  resource.FileName = "spectrum.csv";
  const int32_t spectrum = historylive::StoreResourceAt(*Window->Server(), Project, resource, "nm,intensity\n", "Lasers");
  ASSERT_GT(spectrum, 0);
  const TProjectLists& lists = Session().Projects()->Switch.Lists();
  ASSERT_TRUE(RunUntil([&] { return HasVisibleResources(lists.Resources); }));
  Window->Hooks().Fire(hkFeaturesChanged);
  ASSERT_NO_FATAL_FAILURE(ShowBar());
  QTreeWidget& project = Bar()->ProjectTree();
  QTreeWidget& scrapbook = Bar()->ScrapbookTree();
  ASSERT_TRUE(RunUntil([&] { return Node(&project, "Spectrum table") != nullptr; }));
  bool shift = false;
  Window->ViewerSide()->ExplorerBar().TreeMenus().ShiftHeld = [&shift] { return shift; };

  auto rightClick = [&](QTreeWidget& tree, const char* node) { return RightClickMenu(tree, node); };
  auto choose = [&](QMenu& menu, const QString& caption) { Choose(menu, caption); };
  auto closeMenus = [] { CloseMenus(); };

  // The rules, as each menu opens over the node.
  const struct {
    QTreeWidget* tree;
    const char* node;
    bool withShift;
    const char* item;
    bool visible, enabled;
  } rules[] = {
      {&project, "Laser patents", false, "&Copy", true, true},
      {&project, "Laser patents", false, "&Delete...", true, true},
      {&project, "Laser patents", false, "Add to Tour", true, true},
      {&project, "Laser patents", false, "Display Modes", false, true},
      {&project, "Laser patents", false, "Select &All", false, true},
      {&project, "Laser patents", false, "Expand All", false, true},
      {&project, "Laser patents", false, "Properties...", true, true},
      {&project, "Lasers", false, "&Copy", true, false},
      {&project, "Lasers", false, "&Delete...", true, false},
      {&project, "Lasers", false, "Add to Tour", true, false},
      {&project, "Spectrum table", false, "&Lock", true, true},
      {&project, "Spectrum table", false, "&Unlock...", true, false},
      // A resource from a file has no address to copy.
      {&project, "Spectrum table", false, "Copy Link", true, false},
      {&project, "Spectrum table", false, "Select All", false, true},
      {&project, "Pulsed lasers", false, "Delete old URLs...", true, true},
      {&project, "Pulsed lasers", false, "Delete Selected URLs...", false, true},
      {&project, "Pulsed lasers", true, "Delete old URLs...", false, true},
      {&project, "Pulsed lasers", true, "Delete Selected URLs...", true, true},
      {&project, "Pulsed lasers", false, "Save Page as Project &Resource...", true, true},
      {&project, "Pulsed lasers", false, "Select &All", false, true},
      {&project, "Quote", false, "Copy", true, true},
      {&project, "Quote", false, "Delete...", true, true},
      {&project, "Quote", false, "Add to Tour", true, true},
      {&project, "Quote", false, "Add Note...", false, true},
      {&project, "Quote", false, "&View Snippets", true, true},
      {&project, "Quote", false, "&Add Note...", true, true},
      {&project, "Quote", false, "&Snippets Options...", true, true},
      {&project, "Laser patents", false, "Transfer to Project...", true, true},
      {&scrapbook, "Saved page", false, "Transfer to Project...", true, true},
      // A snippet's caption and note.
      {&project, "Quote", false, "Properties...", true, true},
      // Items whose window the program does not have yet stay greyed.
      {&project, "Snippets", false, "Properties...", true, true},
      {&project, "Spectrum table", false, "E&mail Resource File...", true, true},
      {&project, "Snippets", false, "Delete...", true, false},
      {&scrapbook, "Saved page", false, "&Delete...", true, true},
      {&scrapbook, "Saved page", false, "Expand All", true, true},
      {&scrapbook, "Saved page", false, "Select &All", false, true},
  };
  for (const auto& r : rules) {
    shift = r.withShift;
    QMenu* menu = rightClick(*r.tree, r.node);
    ASSERT_NE(menu, nullptr) << r.node;
    QAction* item = TreeMenuEntry(*menu, r.item);
    ASSERT_NE(item, nullptr) << r.node << " " << r.item;
    EXPECT_EQ(item->isVisible(), r.visible) << r.node << " " << r.item;
    if (r.visible) EXPECT_EQ(item->isEnabled(), r.enabled) << r.node << " " << r.item;
    closeMenus();
  }
  shift = false;

  // "&Copy" puts the bookmark's line, as its Organizer pane shows it, on the clipboard.
  QApplication::clipboard()->setText("kept");
  {
    QMenu* menu = rightClick(project, "Laser patents");
    ASSERT_NE(menu, nullptr);
    choose(*menu, "&Copy");
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Description\tKeywords")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("Laser patents")) << copied.toStdString();
  }

  // "&Lock" on the resource locks it at the server.
  {
    QMenu* menu = rightClick(project, "Spectrum table");
    ASSERT_NE(menu, nullptr);
    choose(*menu, "&Lock");
    TBrowserServer& server = *Window->Server();
    auto locked = [&] {
      TEnumResource row;
      server.RunInThread([&]() -> int32_t { return server.ResourceStore().FindResource(Project, spectrum, row); });
      return (row.Flags & rfLocked) != 0;
    };
    EXPECT_TRUE(RunUntil(locked));
  }

  // "Add to Tour" > the tour, from the resource's copy: the tour gets the resource.
  {
    const TEnumTour* tour = Window->Client()->Tours.FindByName("Patents");
    ASSERT_NE(tour, nullptr);
    const int32_t tourId = tour->Id;
    const size_t before = tour->Sites.size();
    QMenu* menu = rightClick(project, "Spectrum table");
    ASSERT_NE(menu, nullptr);
    choose(*menu, "Patents");
    EXPECT_TRUE(RunUntil([&] {
      const TEnumTour* now = Window->Client()->Tours.FindByName("Patents");
      return now && now->Id == tourId && now->Sites.size() == before + 1 &&
             now->Sites.back()->ItemKind == kTourSiteResource && int32_t(now->Sites.back()->ItemId) == spectrum;
    }));
  }

  // With Shift, "Delete Selected URLs..." deletes the entry at the server after a Yes.
  {
    TBrowserServer& server = *Window->Server();
    auto visits = [&] {
      return server.RunInThread([&]() -> int32_t {
        TTableHold table = server.Table(TServerTable::Nav, Project);
        return table ? table->RecordCount() : -1;
      });
    };
    const int32_t before = visits();
    shift = true;
    QMenu* menu = rightClick(project, "Pulsed lasers");
    ASSERT_NE(menu, nullptr);
    std::string asked;
    AnswerNextModal([&asked](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) asked = box->text().toStdString();
      return int(QMessageBox::Yes);
    });
    choose(*menu, "Delete Selected URLs...");
    shift = false;
    EXPECT_EQ(asked, "Delete selected URL?");
    EXPECT_TRUE(RunUntil([&] { return visits() == before - 1; })) << before;
  }

  // The Delete key in the focused tree is the bookmarks menu's "&Delete...":
  // after the question the bookmark is gone from the server.
  {
    QMenu* menu = rightClick(project, "Laser patents");
    ASSERT_NE(menu, nullptr);
    closeMenus();
    const TEnumBookmark* chosen = Frame().Documents()->SelectedProjectBookmark();
    ASSERT_NE(chosen, nullptr);
    const int32_t id = chosen->Id;
    EXPECT_EQ(PressDeleteIn(project, QMessageBox::Ok), std::vector<std::string>{"Permanently delete 1 bookmark(s) ?"});
    TBrowserServer& server = *Window->Server();
    auto stillBookmarked = [&] {
      return server.RunInThread([&]() -> int32_t {
               TTableHold table = server.Table(TServerTable::Bookmarks, Project);
               for (table->First(); table && !table->Eof(); table->Next()) {
                 TEnumBookmark row;
                 if (server.BookmarkStore().ReadBookmarkRow(table.Get(), row) && row.Id == id)
                   return (row.Status & kBookmarked) && !(row.Status & kBookmarkMarked) ? 1 : 0;
               }
               return 0;
             }) != 0;
    };
    EXPECT_TRUE(RunUntil([&] { return !stillBookmarked(); }));
  }

  // With a document tab current the bar is hidden; should a menu's item be
  // chosen (its shortcut) or the menu open then, nothing acts and nothing in
  // the menu changes.
  {
    ASSERT_NO_FATAL_FAILURE(ClickNode(project, "Spectrum table"));
    Frame().DocumentTabFactory = [](QWidget* parent) -> TDocTabSheet* { return new TPlainDocTab(parent); };
    ASSERT_NE(Frame().EditDocPage("/tmp/notes.txw", 1, true, nullptr, nullptr), nullptr);
    ASSERT_EQ(Frame().CurrentBrowserTab(), nullptr);
    std::vector<std::string> asked;
    // One answer for each item, so an item that wrongly asks fails here.
    for (int i = 0; i < 5; ++i)
      AnswerNextModal([&asked](QDialog& dialog) {
        asked.push_back(dialog.windowTitle().toStdString());
        return int(QDialog::Rejected);
      });
    const struct {
      int kind;
      const char* item;
    } guarded[] = {
        {emkProjectResources, "&Unlock..."},
        {emkProjectResources, "&Delete..."},
        {emkProjectBookmarks, "&Delete..."},
        {emkNavigation, "Delete Selected URLs..."},
        {emkScrapbookBookmarks, "&Delete..."},
    };
    for (const auto& g : guarded) {
      QMenu* menu = Frame().ExplorerPorts.GetMenu(g.kind);
      ASSERT_NE(menu, nullptr) << g.kind;
      QAction* item = TreeMenuEntry(*menu, g.item);
      ASSERT_NE(item, nullptr) << g.item;
      const bool enabled = item->isEnabled(), visible = item->isVisible();
      Q_EMIT menu->aboutToShow();
      EXPECT_EQ(item->isEnabled(), enabled) << g.item;
      EXPECT_EQ(item->isVisible(), visible) << g.item;
      item->trigger();
      ProcessMessages();
    }
    EXPECT_TRUE(asked.empty()) << asked.front();
    ClearModalAnswers();
  }
}

// The tree's keys reach its branch menu's shortcuts for the node selected
// now, though the menu last opened over a folder, where they were greyed.
TEST_F(ExplorerBarLive, TheTreesKeysActOnTheNodeSelectedNow) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  ASSERT_NO_FATAL_FAILURE(ShowBar());
  const struct {
    bool scrapbook;
    const char* folder;
    const char* node;
    std::string asked;  // by the Delete key
  } cases[] = {
      {false, "Lasers", "Laser patents", "Permanently delete 1 bookmark(s) ?"},
      {true, "Keep", "Saved page", "Permanently delete 1 bookmark(s) ?"},
  };
  for (const auto& c : cases) {
    QTreeWidget& tree = c.scrapbook ? Bar()->ScrapbookTree() : Bar()->ProjectTree();
    QMenu* menu = RightClickMenu(tree, c.folder);
    ASSERT_NE(menu, nullptr) << c.folder;
    EXPECT_FALSE(TreeMenuEntry(*menu, "&Delete...")->isEnabled()) << c.folder;
    CloseMenus();
    ASSERT_NO_FATAL_FAILURE(ClickNode(tree, c.node));
    EXPECT_EQ(PressDeleteIn(tree, QMessageBox::Cancel), std::vector<std::string>{c.asked}) << c.node;
  }
}

// A real disconnect (Login... to this server under another name) while the
// bar and the history window show the project: both let go of the client's
// lists, which the client frees; after the next logon they show the
// project's bookmarks, snippets and visits again from the new session's
// lists (the sanitizer run catches a read of the freed ones).
TEST_F(ExplorerBarLive, TheBarAndTheHistoryWindowFillAgainAfterADisconnectAndANewLogon) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  ASSERT_NO_FATAL_FAILURE(ShowBar());
  Click(Roamrecorder());
  ASSERT_TRUE(RunUntil([&] { return HistoryShows(); }));

  ASSERT_NO_FATAL_FAILURE(ReconnectUnderAnotherName());
  ASSERT_EQ(Window->CurrentProjectId(), Project) << "the survey is the last project";
  EXPECT_FALSE(Frame().ExplorerBarVisible()) << "the bar closed with the session";
  EXPECT_FALSE(HistoryShows());

  Window->activateWindow();
  QApplication::setActiveWindow(Window.get());
  ASSERT_NE(Frame().GoUrl(kHistoryPage, kGoNewTab), nullptr);
  ASSERT_TRUE(RunUntil([&] { return Frame().CurrentBrowserTab() != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(ShowBar());  // the project's and the scrapbook's nodes again
  Click(Roamrecorder());
  ASSERT_TRUE(RunUntil([&] { return HistoryShows(); }));
  ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabNavHistory));
  EXPECT_TRUE(RunUntil([&] { return History()->vlbNavHistory->model()->rowCount() >= 3; })) << "the visits";
}
