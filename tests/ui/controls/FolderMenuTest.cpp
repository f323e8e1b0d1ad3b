/*
 * Drives TFolderMenu against real files in a temporary folder by emitting the signal a QMenu sends
 * before it shows, then reading the visible captions. Opening lists the folder and takes a watch
 * on it; a reported change ends that watch, and the next opening lists again and watches anew. The
 * report arrives through the message loop, so a test that changes a watched folder must pump
 * messages until the watch count falls before it reopens the menu. Sub-folders follow the same
 * path, one level for each opening.
 */
#include "ui/controls/FolderMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include <sys/stat.h>

#include "platform/Messages.h"
#include "ui/pictures/SystemImages.h"

namespace {

// Leaves an empty file, even where one with content stood. A failed ASSERT ends only this helper:
// the calling test is marked failed but runs on.
void MakeFolderFile(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

void OpenMenu(QMenu& menu) { Q_EMIT menu.aboutToShow(); }

// The visible items' captions, separators as "-".
QStringList Captions(const QMenu& menu) {
  QStringList captions;
  // Submenus hold an invisible action ahead of their entries, so positions in this list can differ
  // from positions in actions().
  for (QAction* action : menu.actions())
    if (action->isVisible()) captions << (action->isSeparator() ? QString("-") : action->text());
  return captions;
}

// A monitor that cannot watch anything.
class BlindMonitor : public IFileChangeMonitor {
 public:
  bool Add(const std::string&, uint8_t, uint32_t, uint32_t, int32_t, uint32_t& handle) override {
    handle = 0;
    ++Adds;
    return false;
  }
  void Remove(uint32_t, int32_t) override {}
  void Clear() override {}
  size_t WatchCount() override { return 0; }
  int Adds = 0;
};

class FolderMenuTest : public testing::Test {
 protected:
  void SetUp() override { Attach(folderMenu); }
  void Attach(TFolderMenu& menu, QMenu& root) {
    menu.FolderPath = dir.path();
    menu.SetRootItem(&root);
    menu.Attach();
  }
  void Attach(TFolderMenu& menu) { Attach(menu, root); }
  void AddFiles(int count) {
    // Three padded digits keep name order equal to number order, file002 before file010.
    for (int i = 0; i < count; ++i) MakeFolderFile(dir.filePath(QString("file%1.txt").arg(i, 3, 10, QChar('0'))));
  }
  // Members are destroyed in reverse order: folderMenu first, then its root menu, and the folder
  // on disk last.
  QTemporaryDir dir;
  QMenu root;
  TFolderMenu folderMenu;
};

}  // namespace

TEST_F(FolderMenuTest, OpenedTwiceUnchangedListsOnceAndAChangeShowsAtTheNextOpening) {
  AddFiles(2);
  OpenMenu(root);
  // A fresh listing would give equal captions, so the action pointers are kept: only the same
  // pointers prove that nothing was rebuilt.
  const QList<QAction*> first = root.actions();
  EXPECT_EQ(Captions(root), QStringList({"file000", "file001"}));
  OpenMenu(root);
  EXPECT_EQ(root.actions(), first) << "an unchanged folder is not listed again";
  EXPECT_EQ(folderMenu.ActiveWatchCount(), 1u);

  MakeFolderFile(dir.filePath("added.doc"));
  // Reopening sooner would still show the old list; the count falling to 0 tells that the report
  // has come in.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return folderMenu.ActiveWatchCount() == 0; }, 5000)) << "the change is reported";
  OpenMenu(root);
  EXPECT_EQ(Captions(root), QStringList({"added", "file000", "file001"}));
  EXPECT_EQ(folderMenu.ActiveWatchCount(), 1u) << "watched again for the next change";
}

TEST_F(FolderMenuTest, ColumnsOfTwentyEndWithMore) {
  folderMenu.MaxColumnItems = 20;
  QStringList opened;
  folderMenu.OnOpenFolder = [&](const QString& folder) { opened << folder; };
  AddFiles(45);
  OpenMenu(root);
  const QStringList captions = Captions(root);
  // 45 files fill the 20 places of the first column; after the separator the second column gives
  // its last place to "More...", so it holds 19 files. file039 to file044 are not listed.
  ASSERT_EQ(captions.size(), 20 + 1 + 19 + 1);
  EXPECT_EQ(captions[19], "file019");
  EXPECT_EQ(captions[20], "-") << "the second column starts after a separator";
  EXPECT_EQ(captions[21], "file020");
  EXPECT_EQ(captions[39], "file038");
  EXPECT_EQ(captions[40], "More...");
  root.actions().back()->trigger();
  EXPECT_EQ(opened, QStringList({dir.path()}));
}

TEST_F(FolderMenuTest, ColumnCountsAtTheirEdges) {
  folderMenu.MaxColumnItems = 20;
  // One file over a column costs two items, the separator and the file: 21 files give 22. 39 files
  // still fit as 20 + 1 + 19 = 40. At 40 files the last place already turns into "More...",
  // although that one file would have filled it exactly.
  const struct {
    int Files;
    int Items;  // separators and "More..." included
    bool More;
  } cases[] = {{20, 20, false}, {21, 22, false}, {39, 40, false}, {40, 41, true}, {10000, 41, true}};
  int made = 0;
  for (const auto& c : cases) {
    // Files stay from case to case and only the shortfall is made, so the cases must stand in
    // rising order of Files.
    for (; made < c.Files; ++made) MakeFolderFile(dir.filePath(QString("f%1").arg(made, 5, 10, QChar('0'))));
    // Attaching again makes the next opening list afresh, so no case has to wait for a change
    // report.
    folderMenu.Attach();
    OpenMenu(root);
    const QStringList captions = Captions(root);
    EXPECT_EQ(captions.size(), c.Items) << c.Files;
    EXPECT_EQ(captions.back() == "More...", c.More) << c.Files;
  }
}

TEST_F(FolderMenuTest, EmptyOrUnreadableFolderShowsDisabledEmpty) {
  OpenMenu(root);
  ASSERT_EQ(root.actions().size(), 1);
  EXPECT_EQ(root.actions()[0]->text(), "(Empty)");
  EXPECT_FALSE(root.actions()[0]->isEnabled());

  TFolderMenu missing;
  QMenu missingRoot;
  missing.FolderPath = dir.filePath("vanished");
  missing.SetRootItem(&missingRoot);
  missing.Attach();
  OpenMenu(missingRoot);
  EXPECT_EQ(Captions(missingRoot), QStringList({"(Empty)"}));
}

TEST_F(FolderMenuTest, CaptionsLoseTheExtensionAreCutAndShowAmpersands) {
  // Only the last suffix goes, and before the length is measured: 35 digits plus .txt stay whole
  // at Max 35. Max counts characters, not QChars: the last name has three two-byte and two
  // four-byte UTF-8 characters, which make seven QChars, and Max 4 keeps four characters in five
  // QChars instead of splitting a surrogate pair. "&" is doubled because a single one marks a
  // shortcut key in a menu.
  const struct {
    const char* Name;
    int Max;
    const char* Caption;
  } cases[] = {
      {"report.final.doc", -1, "report.final"},
      {"noextension", -1, "noextension"},
      {"Tom & Jerry.url", -1, "Tom && Jerry"},
      {"12345678901234567890123456789012345.txt", 35, "12345678901234567890123456789012345"},
      {"123456789012345678901234567890123456.txt", 35, "12345678901234567890123456789012345..."},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80\xF0\x9F\x98\x80.txt", 4, "\xC3\xA9\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80..."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FolderMenuCaption(QString::fromUtf8(c.Name), c.Max), QString::fromUtf8(c.Caption)) << c.Name;
}

TEST_F(FolderMenuTest, HiddenEntriesAreLeftOutAndEntriesComeInNameOrder) {
  for (const char* name : {"b.txt", ".hidden", "a.txt", "c.txt"}) MakeFolderFile(dir.filePath(name));
  OpenMenu(root);
  EXPECT_EQ(Captions(root), QStringList({"a", "b", "c"}));
}

// Hundreds of names, made out of order, in both letter cases and some with
// letters beyond ASCII: the menu without columns lists every one in name
// order, letter case second.
TEST_F(FolderMenuTest, ALongFolderListsWhollyInNameOrder) {
  QStringList expected;
  for (int i = 0; i < 300; ++i) {
    // 7919 and 300 share no factor, so n takes each value from 0 to 299 once, in mixed order: 0,
    // 119, 238, 57.
    const int n = (i * 7919) % 300;
    const QChar first = n % 7 == 0 ? QChar(0xE9) : QChar('a' + n % 5);
    // For i = 3, n is 57 and the stem "centry 11 57", put in capitals because i is odd. The
    // closing n keeps names distinct even when case is ignored.
    const QString stem = QString("%1entry %2 %3").arg(first).arg(n / 5, 2, 10, QChar('0')).arg(n);
    const QString name = i % 2 ? stem.toUpper() : stem;
    MakeFolderFile(dir.filePath(name + ".txt"));
    expected << name;
  }
  // This order goes by case-folded code values and not by locale, so the accented first letter
  // comes after a to e.
  std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
  });
  OpenMenu(root);
  EXPECT_EQ(Captions(root), expected);
}

// Links are listed as what they lead to; a link that leads nowhere and an
// entry that is neither file nor folder are left out.
TEST_F(FolderMenuTest, LinksShowAsTheirTargetsAndOddEntriesAreLeftOut) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  MakeFolderFile(dir.filePath("file.txt"));
  ASSERT_TRUE(QFile::link(dir.filePath("file.txt"), dir.filePath("to file.lnk")));
  ASSERT_TRUE(QFile::link(dir.filePath("folder"), dir.filePath("to folder")));
  ASSERT_TRUE(QFile::link(dir.filePath("gone.txt"), dir.filePath("to nothing.lnk")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
  OpenMenu(root);
  EXPECT_EQ(Captions(root), QStringList({"file", "folder", "to file", "to folder"}));
  EXPECT_NE(root.actions()[3]->menu(), nullptr) << "a link to a folder is a submenu";
}

// Every item gets its kind's icon, also when the icons could not be had at
// the opening and came after it; a menu freed meanwhile is left alone.
TEST_F(FolderMenuTest, ItemsShowTheIconsOfTheirKinds) {
  {
    // goneRoot is destroyed before gone, the reverse of the fixture's order, and neither waits for
    // its icons. The file made here stays for the listing below.
    TFolderMenu gone;
    QMenu goneRoot;
    AddFiles(1);
    Attach(gone, goneRoot);
    OpenMenu(goneRoot);
  }
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  for (const char* name : {"page.html", "notes.txt", "paper.pdf", "site.url"}) MakeFolderFile(dir.filePath(name));
  OpenMenu(root);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return folderMenu.WaitingIconCount() == 0; }, 10000));
  ASSERT_TRUE(SystemIconsReady(nullptr, {}));
  ASSERT_EQ(root.actions().size(), 6);
  for (QAction* item : root.actions()) {
    const QString path = item->data().toString();
    // QImage equality also compares pixel formats, so both sides are brought to one format first.
    const QImage shown = item->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage kind = SystemSmallImages().Image(SystemIconIndex(path)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(shown, kind) << path.toStdString();
  }
}

TEST_F(FolderMenuTest, SubFoldersAreSubmenusBuiltWhenOpened) {
  ASSERT_TRUE(QDir(dir.path()).mkpath("links/deeper"));
  MakeFolderFile(dir.filePath("links/site.url"));
  MakeFolderFile(dir.filePath("top.txt"));
  QStringList clicked;
  folderMenu.OnFileClick = [&](const QString& path) { clicked << path; };
  OpenMenu(root);
  EXPECT_EQ(Captions(root), QStringList({"links", "top"}));
  QMenu* links = root.actions()[0]->menu();
  ASSERT_NE(links, nullptr);
  EXPECT_EQ(Captions(*links), QStringList()) << "built only when opened";
  OpenMenu(*links);
  EXPECT_EQ(Captions(*links), QStringList({"deeper", "site"}));
  EXPECT_EQ(folderMenu.ActiveWatchCount(), 2u);
  links->actions().back()->trigger();
  EXPECT_EQ(clicked, QStringList({dir.filePath("links/site.url")}));

  // A change of the folder rebuilds it at the next opening: the sub-folder's watch ends with its menu.
  MakeFolderFile(dir.filePath("later.txt"));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return folderMenu.ActiveWatchCount() == 1; }, 5000));
  // This rebuild ends the old submenu, so links must not be used from here on.
  OpenMenu(root);
  EXPECT_EQ(Captions(root), QStringList({"later", "links", "top"}));
  EXPECT_EQ(folderMenu.ActiveWatchCount(), 1u);
}

TEST_F(FolderMenuTest, FilterAndOptionsDecideWhatIsListed) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  for (const char* name : {"keep.txt", "drop.tmp"}) MakeFolderFile(dir.filePath(name));
  folderMenu.Options = kFolderMenuNoSubFolders;
  std::vector<uint32_t> attributes;
  folderMenu.OnFilter = [&](const QString& path, uint32_t attrs, QString& hint, bool& accept) {
    attributes.push_back(attrs);
    accept = !path.endsWith(".tmp");
    hint = "hint for " + QFileInfo(path).fileName();
  };
  OpenMenu(root);
  ASSERT_EQ(Captions(root), QStringList({"keep"}));
  EXPECT_EQ(root.actions()[0]->statusTip(), "hint for keep.txt");
  // The filter accepts sub and is asked about it, yet it is not listed: the option alone keeps it
  // out.
  ASSERT_EQ(attributes.size(), 3u);
  EXPECT_EQ(attributes[2], kFolderEntryDirectory) << "sub";
}

TEST_F(FolderMenuTest, FolderItemsFollowTheRootsOwnItems) {
  TFolderMenu following;
  QMenu menu;
  menu.addAction("Add to Favorites...");
  menu.addSeparator();
  following.OwnsWholeMenu = false;
  Attach(following, menu);
  AddFiles(1);
  OpenMenu(menu);
  EXPECT_EQ(Captions(menu), QStringList({"Add to Favorites...", "-", "file000"}));
  MakeFolderFile(dir.filePath("second.txt"));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return following.ActiveWatchCount() == 0; }, 5000));
  OpenMenu(menu);
  // Relisting replaces only the folder's items: file000 appears once and the root's own two stay
  // in front.
  EXPECT_EQ(Captions(menu), QStringList({"Add to Favorites...", "-", "file000", "second"}));
}

TEST_F(FolderMenuTest, TwoMenusOnOneFolderShareOneWatch) {
  auto monitor = GetFileChangeMonitor();
  QMenu otherRoot;
  auto other = std::make_unique<TFolderMenu>();
  Attach(*other, otherRoot);
  OpenMenu(root);
  OpenMenu(otherRoot);
  // The monitor counts one watch for the shared folder, while ActiveWatchCount counts for each
  // menu on its own.
  EXPECT_EQ(monitor->WatchCount(), 1u);
  other.reset();
  EXPECT_EQ(monitor->WatchCount(), 1u) << "the other menu still watches";
  EXPECT_EQ(folderMenu.ActiveWatchCount(), 1u);
  MakeFolderFile(dir.filePath("seen.txt"));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return folderMenu.ActiveWatchCount() == 0; }, 5000));
  EXPECT_EQ(monitor->WatchCount(), 0u);
}

TEST_F(FolderMenuTest, AnUnwatchableFolderStillLists) {
  auto blind = std::make_shared<BlindMonitor>();
  TFolderMenu unwatched(blind);
  QMenu menu;
  Attach(unwatched, menu);
  AddFiles(1);
  OpenMenu(menu);
  EXPECT_EQ(Captions(menu), QStringList({"file000"}));
  EXPECT_EQ(blind->Adds, 1);
  EXPECT_EQ(unwatched.ActiveWatchCount(), 0u);
  MakeFolderFile(dir.filePath("unseen.txt"));
  OpenMenu(menu);
  // With no watch there is no report to mark the listing as old, so the second opening keeps it.
  EXPECT_EQ(Captions(menu), QStringList({"file000"})) << "not refreshed, but not lost";
}

TEST_F(FolderMenuTest, ALinkLoopIsOnlyFollowedAsFarAsItIsOpened) {
  MakeFolderFile(dir.filePath("note.txt"));
  ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("loop")));
  OpenMenu(root);
  EXPECT_EQ(Captions(root), QStringList({"loop", "note"}));
  QMenu* loop = root.actions()[0]->menu();
  ASSERT_NE(loop, nullptr);
  OpenMenu(*loop);
  EXPECT_EQ(Captions(*loop), QStringList({"loop", "note"}));
  // Index 1 although "loop" is the first caption: the submenu's invisible action stands at 0.
  // value(1) yields null for a shorter list, which keeps the indexing in range.
  QMenu* deeper = loop->actions().value(1) ? loop->actions()[1]->menu() : nullptr;
  ASSERT_NE(deeper, nullptr);
  EXPECT_EQ(Captions(*deeper), QStringList()) << "not built until opened";
}
