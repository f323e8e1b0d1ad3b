// Drops on the workspace trees and list, and drags out of a tree, with Qt's
// drag and mouse events sent to the real views' viewports. The tree holds
// four adapters under their roots, as the Explorer bar's project tree does:
// bookmarks (kind 0), resource files (5), snippets (7) and the contents
// (8), each on a project replica of project 77.
#include <gtest/gtest.h>

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QStringListModel>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <iterator>
#include <memory>

#include "HistoryTreeFixture.h"
#include "core/records/ProjectCategories.h"
#include "platform/Messages.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "ui/dragdrop/HDropData.h"
#include "ui/dragdrop/HtmlClipFormat.h"
#include "ui/dragdrop/MailSubjectFileName.h"
#include "ui/dragdrop/MimeBridge.h"
#include "ui/forms/FBase.h"
#include "workspace/BookmarkTVProxy.h"
#include "workspace/ItemTreeProxies.h"
#include "workspace/ItemsTVProxy.h"
#include "workspace/TreeDropAdapters.h"
#include "workspace/UrlTVProxy.h"

namespace {

// Sends hand-made drag and mouse events to the views and compares what the adapters accept,
// deliver and offer. TreeDrops puts a TExplorerTVTarget on a filled tree and ListDrops a
// THistoryLBTarget on a list; accepted drops reach their handlers later, so tests must process
// messages before they read the logged lines. TreeSource works the other way: it presses and moves
// on item nodes, and its RunDrag hook stands in for the blocking drag, noting the MIME data and
// returning a chosen action. Tree drops and drags belong to this project number, which reappears
// in the expected lines.
constexpr int32_t kDropProject = 77;

// ---- MIME data as other programs offer it

std::unique_ptr<QMimeData> UrlListMime(const char* url) {
  auto mime = std::make_unique<QMimeData>();
  // The address goes under text/uri-list alone, without plain text. The list target refuses
  // exactly this, while the bookmark and resource folders take it.
  mime->setUrls({QUrl(QString::fromUtf8(url))});
  return mime;
}
std::unique_ptr<QMimeData> TextMime(const char* text) {
  auto mime = std::make_unique<QMimeData>();
  mime->setText(QString::fromUtf8(text));
  return mime;
}
std::unique_ptr<QMimeData> FilesMime() {
  auto mime = std::make_unique<QMimeData>();
  // The second path has a blank, which the URL holds encoded; the delivered file name must have it
  // back.
  mime->setUrls({QUrl::fromLocalFile("/tmp/one.txt"), QUrl::fromLocalFile("/tmp/two words.txt")});
  return mime;
}
std::unique_ptr<QMimeData> MailMime(const char* message) {
  auto mime = std::make_unique<QMimeData>();
  // The message ends at its first zero byte because it comes as a C string. A test that needs a
  // zero byte inside builds its own MIME data.
  mime->setData("message/rfc822", QByteArray(message));
  return mime;
}
// What a browser offers for a link dragged from a page.
std::unique_ptr<QMimeData> PageLinkMime(const char* html, const char* text, const char* mozUrl = nullptr) {
  auto mime = std::make_unique<QMimeData>();
  mime->setHtml(QString::fromUtf8(html));
  mime->setText(QString::fromUtf8(text));
  // This format holds the address, a line break and the title. Without it the drop has no page
  // address to pass on.
  if (mozUrl) mime->setData("text/x-moz-url", QByteArray(mozUrl));
  return mime;
}
std::unique_ptr<QMimeData> PictureMime() {
  auto mime = std::make_unique<QMimeData>();
  // Four bytes of a picture header are enough: no target here takes the format, whatever follows.
  mime->setData("image/png", QByteArray("\x89PNG", 4));
  return mime;
}

// Enter, move and drop at a viewport point; answers whether enter, move
// and drop were accepted ("yyy", "nnn", ...).
std::string DragOnto(QWidget* viewport, const QMimeData* mime, QPoint pos) {
  // All three events are sent whatever the earlier ones answered. The third letter is therefore
  // the drop handler's own decision and not a result of the move having been refused.
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(pos, actions, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &enter);
  QDragMoveEvent move(pos, actions, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &move);
  QDropEvent drop(QPointF(pos), actions, mime, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &drop);
  std::string answer;
  for (const QEvent* e : {static_cast<QEvent*>(&enter), static_cast<QEvent*>(&move), static_cast<QEvent*>(&drop)})
    answer += e->isAccepted() ? 'y' : 'n';
  return answer;
}

// Sets the two fields the record types share. CategoryId decides the folder an item appears under,
// through the OnGetFolder handlers.
template <class T>
void FillCommon(T& item, int32_t id, int32_t category) {
  item.Id = id;
  item.CategoryId = category;
}

class TreeDrops : public historytest::THistoryTreeFixture {
 protected:
  TreeDrops() {
    Bookmarks.HookId = hidBookmarks;
    Resources.HookId = hidResources;
    Snippets.HookId = hidSnippets;
    // The drop handlers report this project with each drop, so 77 in an expected line shows that
    // it came from the list behind the folder.
    Bookmarks.ProjectId = Resources.ProjectId = Snippets.ProjectId = kDropProject;
    Categories.HookId = hidCategories;
    // Category 0 matters twice: a drop on a root reports key 0, and a resting drag expands nodes
    // keyed 0 but not others.
    Categories.AddWithId("General", 0);
    Categories.AddWithId("Lasers", 2);
    Categories.AddWithId("Optics", 3);

    // The roots come first because each proxy fills the subtree of the root it is given.
    BookmarkRoot = Root("Bookmarks");
    ResourceRoot = Root("Resource Files");
    SnippetRoot = Root("Snippets");
    ContentsRoot = Root("Contents");

    // This gives the bookmarks folders 2 and 0 and the resources and snippets folder 3 each. The
    // contents tree shows the same items again under its own folders.
    AddBookmark(1, "Beam", 2, "http://a.example/beam");
    AddBookmark(2, "Home", 0, "http://a.example/");
    AddResource(1, "Spectrum", 3, "spectrum.dat");
    AddSnippet(1, "Quote", 3, "http://a.example/q");

    BookmarkTree = std::make_unique<TBookmarkTVProxy>(&Tree, BookmarkRoot);
    BookmarkTree->SetKind(pkBookmarkTree);
    // Set before SetBookmarks, since filling the tree asks for each item's folder. The unnamed
    // reference is left as it was passed.
    BookmarkTree->OnGetFolder = [this](const TEnumBookmark& b, std::string& name, int32_t&, int32_t& key) {
      Name(b.CategoryId, name, key);
    };
    BookmarkTree->SetBookmarks(&Bookmarks, &Categories);
    ResourceTree = std::make_unique<TResourceTVProxy>(&Tree, ResourceRoot);
    ResourceTree->SetKind(pkResourceTree);
    ResourceTree->SetOnGetFolder([this](const TEnumResource& r, std::string& name, int32_t& key) {
      Name(r.CategoryId, name, key);
    });
    ResourceTree->SetResources(&Resources, &Categories);
    SnippetTree = std::make_unique<TSnippetTVProxy>(&Tree, SnippetRoot);
    SnippetTree->SetKind(pkSnippetTree);
    SnippetTree->SetOnGetFolder([this](const TEnumSnippet& s, std::string& name, int32_t& key) {
      Name(s.CategoryId, name, key);
    });
    SnippetTree->SetSnippets(&Snippets, &Categories);
    Contents = std::make_unique<TItemsTVProxy>(&Tree, ContentsRoot);
    Contents->SetKind(pkContentsTree);
    // A record is one of the three kinds, and the accessor that does not answer null picks the
    // category.
    Contents->OnGetFolder = [this](const TProxyRecord& r, std::string& name, int32_t&, int32_t& key) {
      if (const TEnumBookmark* b = r.Bookmark()) Name(b->CategoryId, name, key);
      if (const TEnumResource* x = r.Resource()) Name(x->CategoryId, name, key);
      if (const TEnumSnippet* s = r.Snippet()) Name(s->CategoryId, name, key);
    };
    Contents->SetData(&Bookmarks, &Snippets, &Categories, &Resources);

    // The size, the show and the expansion come before any drag: a node under a collapsed parent
    // has no rectangle to aim at.
    Tree.resize(400, 600);
    Tree.show();
    Tree.expandAll();
    Target = std::make_unique<TExplorerTVTarget>(&Tree);
  }
  // Takes everything down against the order of construction, the target before the proxies whose
  // nodes it looks at.
  ~TreeDrops() override {
    Target.reset();
    Contents.reset();
    SnippetTree.reset();
    ResourceTree.reset();
    BookmarkTree.reset();
  }

  void Name(int32_t category, std::string& name, int32_t& key) {
    name = Categories.NameOf(category);
    key = category;
  }
  // The tree owns the item once it is added; the four root pointers of the fixture are plain
  // references.
  QTreeWidgetItem* Root(const char* caption) {
    auto* root = new QTreeWidgetItem(QStringList{QString::fromUtf8(caption)});
    Tree.addTopLevelItem(root);
    return root;
  }
  void AddBookmark(int32_t id, const std::string& description, int32_t category, const std::string& url) {
    auto b = std::make_unique<TEnumBookmark>();
    FillCommon(*b, id, category);
    b->Description = description;
    b->Url = url;
    Bookmarks.Merge(std::move(b));
  }
  void AddResource(int32_t id, const std::string& description, int32_t category, const std::string& file) {
    auto r = std::make_unique<TEnumResource>();
    FillCommon(*r, id, category);
    r->Description = description;
    r->FileName = file;
    Resources.Merge(std::move(r));
  }
  void AddSnippet(int32_t id, const std::string& title, int32_t category, const std::string& url) {
    auto s = std::make_unique<TEnumSnippet>();
    FillCommon(*s, id, category);
    s->Caption = title;
    s->SourceUrl = url;
    Snippets.Merge(std::move(s));
  }

  // The folder node with the key under a root.
  QTreeWidgetItem* FolderNode(QTreeWidgetItem* root, int32_t key) {
    // Item nodes have no folder and are passed over. A missing key fails the test but still
    // answers the root, so callers can go on without a null check.
    for (int i = 0; i < root->childCount(); ++i) {
      const TNodeFolder* folder = TItemTree::FolderOf(root->child(i));
      if (folder && folder->Key == key) return root->child(i);
    }
    ADD_FAILURE() << "no folder " << key << " under " << root->text(0).toStdString();
    return root;
  }
  // Valid while the node is visible and nothing above it opens or closes; take the point again
  // after such a change.
  QPoint At(QTreeWidgetItem* node) { return Tree.visualItemRect(node).center(); }
  std::string Drag(const QMimeData& mime, QTreeWidgetItem* node) { return DragOnto(Tree.viewport(), &mime, At(node)); }

  // Every handler's call, as a line.
  void LogDrops() {
    // Each handler adds one line, so the number of lines equals the number of deliveries. The line
    // ends with the project and the folder key.
    Target->OnDropUrl = [this](TExplorerTVTarget& sender, const std::string& url, const std::string& description,
                               int32_t project, int32_t key) {
      EXPECT_EQ(&sender, Target.get());
      Drops.push_back("url " + url + " | " + description + " | " + std::to_string(project) + " " + std::to_string(key));
    };
    Target->OnDropFiles = [this](TExplorerTVTarget&, const std::vector<std::string>& files, int32_t project,
                                 int32_t key) {
      std::string line = "files";
      for (const std::string& f : files) line += " " + f;
      Drops.push_back(line + " | " + std::to_string(project) + " " + std::to_string(key));
    };
    Target->OnDropResourceUrl = [this](TExplorerTVTarget&, const std::string& url, int32_t project, int32_t key) {
      Drops.push_back("resource url " + url + " | " + std::to_string(project) + " " + std::to_string(key));
    };
    Target->OnDropMail = [this](TExplorerTVTarget&, const std::string& name, std::istream& message, int32_t project,
                                int32_t key) {
      // Reads the stream byte by byte to its end, so zero bytes and bytes that are no UTF-8 reach
      // the comparison unchanged.
      const std::string text{std::istreambuf_iterator<char>(message), std::istreambuf_iterator<char>()};
      Drops.push_back("mail " + name + " | " + text + " | " + std::to_string(project) + " " + std::to_string(key));
    };
    Target->OnDropClip = [this](TExplorerTVTarget&, const TDropClip& clip) {
      // The whole clip is kept for closer checks. TakeDrops does not empty Clips, so a second drop
      // in the same test is Clips[1].
      Clips.push_back(clip);
      Drops.push_back("clip " + std::to_string(clip.ProjectId) + " " + std::to_string(clip.FolderKey));
    };
  }
  std::vector<std::string> TakeDrops() {
    // Deliveries wait in the message queue, and this gives them their turn. For a refused drop it
    // is also the time in which a wrong delivery would show up.
    ProcessMessages(100);
    std::vector<std::string> out;
    out.swap(Drops);
    return out;
  }

  TEnumBookmarks2 Bookmarks;
  TEnumResources2 Resources;
  TEnumSnippets2 Snippets;
  TProjectCategories Categories;
  // Owned by the tree, not by the fixture.
  QTreeWidgetItem* BookmarkRoot;
  QTreeWidgetItem* ResourceRoot;
  QTreeWidgetItem* SnippetRoot;
  QTreeWidgetItem* ContentsRoot;
  std::unique_ptr<TBookmarkTVProxy> BookmarkTree;
  std::unique_ptr<TResourceTVProxy> ResourceTree;
  std::unique_ptr<TSnippetTVProxy> SnippetTree;
  std::unique_ptr<TItemsTVProxy> Contents;
  std::unique_ptr<TExplorerTVTarget> Target;
  std::vector<std::string> Drops;
  std::vector<TDropClip> Clips;
};

// Drags each kind of data over the seven places and compares the row of answers. "yyyynnn" for a
// URL list means that the bookmark root, folder and item and the resource folder take it, while
// the snippet and contents places refuse.
TEST_F(TreeDrops, EachFolderKindTakesItsFormatsOnly) {
  QTreeWidgetItem* bookmarkItem = FolderNode(BookmarkRoot, 2)->child(0);
  struct Place {
    const char* Name;
    QTreeWidgetItem* Node;
  } places[] = {
      {"bookmark root", BookmarkRoot},
      {"bookmark folder", FolderNode(BookmarkRoot, 2)},
      {"bookmark item", bookmarkItem},
      {"resource folder", FolderNode(ResourceRoot, 3)},
      {"snippet folder", FolderNode(SnippetRoot, 3)},
      {"contents folder", FolderNode(ContentsRoot, 2)},
      {"contents item", FolderNode(ContentsRoot, 2)->child(0)},
  };
  // One letter per place: accepted (y) or refused (n), in the order above.
  struct Case {
    const char* Name;
    std::unique_ptr<QMimeData> Mime;
    const char* Accepted;
  } cases[] = {
      {"a URL list", UrlListMime("https://b.example/page"), "yyyynnn"},
      {"text that is a URL", TextMime("http://b.example/t"), "yyyyynn"},
      {"text that is no URL", TextMime("just words"), "nnnnynn"},
      {"text of an unknown scheme", TextMime("gopherish://x"), "nnnnynn"},
      {"HTML without an address", PageLinkMime("<b>bold</b>", ""), "nnnnynn"},
      {"files", FilesMime(), "nnnynnn"},
      {"a mail message", MailMime("Subject: hello\r\n\r\nbody"), "nnnynnn"},
      {"a picture only", PictureMime(), "nnnnnnn"},
  };
  LogDrops();
  for (const Case& c : cases) {
    std::string got;
    // True when at least one place takes the data. The enter must then be accepted everywhere, and
    // "nnn" is right only for data with no taker, such as the picture.
    const bool usable = std::string(c.Accepted).find('y') != std::string::npos;
    for (const Place& p : places) {
      const std::string answers = Drag(*c.Mime, p.Node);
      // The enter takes any drag some place takes (else Qt sends no more
      // moves); the move and the drop answer for the place.
      EXPECT_EQ(answers[0], usable ? 'y' : 'n') << c.Name << " on " << p.Name;
      // A move that promised something else than the drop does would mislead the user's cursor.
      EXPECT_EQ(answers[1], answers[2]) << c.Name << " on " << p.Name;
      got += answers[2];
    }
    EXPECT_EQ(got, c.Accepted) << c.Name;
    // Every accepted drop is delivered, no refused one.
    EXPECT_EQ(TakeDrops().size(), static_cast<size_t>(std::count(got.begin(), got.end(), 'y'))) << c.Name;
  }
  // Below the last node there is no folder.
  EXPECT_EQ(DragOnto(Tree.viewport(), UrlListMime("https://b.example/").get(), QPoint(5, Tree.viewport()->height() - 2)),
            "ynn");
  // The data itself was welcome, hence the accepted enter in "ynn", but an empty spot gives no
  // folder to deliver to.
  EXPECT_TRUE(TakeDrops().empty());
}

TEST_F(TreeDrops, EachKindsHandlerGetsTheDropAfterTheDropEvent) {
  LogDrops();
  QTreeWidgetItem* lasers = FolderNode(BookmarkRoot, 2);
  // Dropped on an item, the data goes to the item's folder, here key 2. A URL list has no title,
  // so the address serves as the description as well.
  EXPECT_EQ(Drag(*UrlListMime("https://b.example/page"), lasers->child(0)), "yyy");
  EXPECT_TRUE(Drops.empty()) << "not inside the drop event";
  EXPECT_EQ(TakeDrops(), (std::vector<std::string>{"url https://b.example/page | https://b.example/page | 77 2"}));

  QTreeWidgetItem* optics = FolderNode(ResourceRoot, 3);
  EXPECT_EQ(Drag(*FilesMime(), optics), "yyy");
  EXPECT_EQ(TakeDrops(), (std::vector<std::string>{"files /tmp/one.txt /tmp/two words.txt | 77 3"}));
  // A web address on the resource side goes to OnDropResourceUrl and not to OnDropUrl, which
  // serves the bookmarks.
  EXPECT_EQ(Drag(*UrlListMime("https://b.example/paper.pdf"), optics->child(0)), "yyy");
  EXPECT_EQ(TakeDrops(), (std::vector<std::string>{"resource url https://b.example/paper.pdf | 77 3"}));

  // A mail with files too goes as the mail; its name is one safe component.
  auto mail = FilesMime();
  mail->setData("message/rfc822", "From: a@b.example\r\nSubject: ../../x\r\n\r\nbody");
  EXPECT_EQ(Drag(*mail, ResourceRoot), "yyy");
  // The expected name comes from the function itself, so the two checks after it pin down what
  // matters: no slash and no "..".
  const std::string safe = SafeSubjectComponent("../../x") + ".eml";
  EXPECT_EQ(safe.find('/'), std::string::npos);
  EXPECT_EQ(safe.find(".."), std::string::npos);
  EXPECT_EQ(TakeDrops(),
            (std::vector<std::string>{"mail " + safe + " | From: a@b.example\r\nSubject: ../../x\r\n\r\nbody | 77 0"}));
  // No subject line at all: still a name to save under; the message whole,
  // bytes of another character set and a stray NUL included.
  const std::string odd("From: a@b.example\r\n\r\ncaf\xe9\0" "tail", 30);
  // MailMime would stop at the zero byte, so the data is made from a string of known length: 19
  // bytes of sender line, 2 of blank line, 5 up to and including the zero, and 4 of "tail" make
  // 30.
  auto noSubject = std::make_unique<QMimeData>();
  noSubject->setData("message/rfc822", QByteArray::fromStdString(odd));
  EXPECT_EQ(Drag(*noSubject, ResourceRoot), "yyy");
  EXPECT_EQ(TakeDrops(), (std::vector<std::string>{"mail unknown_subject.eml | " + odd + " | 77 0"}));
  // A subject in another character set still names the file in UTF-8.
  EXPECT_EQ(Drag(*MailMime("Subject: caf\xe9\r\n\r\nx"), ResourceRoot), "yyy");
  // The byte e9 alone is no valid UTF-8. In the name it becomes the replacement character EF BF
  // BD, while the message keeps the byte.
  EXPECT_EQ(TakeDrops(), (std::vector<std::string>{"mail caf\xEF\xBF\xBD.eml | Subject: caf\xe9\r\n\r\nx | 77 0"}));

  // A link from a page: the HTML block, its text and the page's address.
  QTreeWidgetItem* snippets = FolderNode(SnippetRoot, 3);
  EXPECT_EQ(Drag(*PageLinkMime("<p>a <b>quote</b></p>", "a quote", "https://page.example/\nPage"), snippets), "yyy");
  EXPECT_EQ(TakeDrops(), (std::vector<std::string>{"clip 77 3"}));
  ASSERT_EQ(Clips.size(), 1u);
  // Html arrives in the clipboard's HTML format, so it has to be unwrapped before it can be
  // compared with the dragged block.
  EXPECT_EQ(HtmlFormatToHtml(MakeGlobal(Clips[0].Html)), "<p>a <b>quote</b></p>");
  EXPECT_EQ(Clips[0].Text, "a quote");
  // The address is the first line of the text/x-moz-url data; its second line, "Page", does not
  // turn up in SourceName.
  EXPECT_EQ(Clips[0].Url, "https://page.example/");
  EXPECT_EQ(Clips[0].SourceName, "");
  EXPECT_EQ(Clips[0].SourceOfCopy, "");
  // Plain text stands in for the HTML, and no address goes with it even when the text is one.
  EXPECT_EQ(Drag(*TextMime("http://b.example/said"), snippets->child(0)), "yyy");
  EXPECT_EQ(TakeDrops(), (std::vector<std::string>{"clip 77 3"}));
  ASSERT_EQ(Clips.size(), 2u);
  // Here Html is the bare text, without the clipboard format's wrapping seen in the first clip.
  EXPECT_EQ(Clips[1].Html, "http://b.example/said");
  EXPECT_EQ(Clips[1].Text, "http://b.example/said");
  EXPECT_EQ(Clips[1].Url, "");
}

// The MIME object is changed between the enter and the drop, with no move sent in between. A
// target that kept what it read at the enter would deliver the first address and accept the last
// drop.
TEST_F(TreeDrops, TheDragIsReadAgainAtTheDrop) {
  LogDrops();
  QTreeWidgetItem* lasers = FolderNode(BookmarkRoot, 2);
  auto mime = TextMime("http://b.example/first");
  const QPoint pos = At(lasers);
  QDragEnterEvent enter(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Tree.viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  mime->setText("http://b.example/second");
  QDropEvent drop(QPointF(pos), Qt::CopyAction, mime.get(), Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Tree.viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(TakeDrops(), (std::vector<std::string>{"url http://b.example/second | http://b.example/second | 77 2"}));

  // Data that turned into no URL by the drop is refused there.
  QDragEnterEvent again(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  // Accepted because the text is still the second address at this moment.
  QCoreApplication::sendEvent(Tree.viewport(), &again);
  EXPECT_TRUE(again.isAccepted());
  mime->setText("no longer an address");
  QDropEvent refused(QPointF(pos), Qt::CopyAction, mime.get(), Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Tree.viewport(), &refused);
  EXPECT_FALSE(refused.isAccepted());
  EXPECT_TRUE(TakeDrops().empty());
}

// The drop is accepted while its delivery still waits in the queue. Destroying the target must
// drop that delivery, as its handlers are gone with it.
TEST_F(TreeDrops, ATargetGoneBeforeDeliveryDeliversNothing) {
  LogDrops();
  EXPECT_EQ(Drag(*UrlListMime("https://b.example/late"), FolderNode(BookmarkRoot, 2)), "yyy");
  Target.reset();
  EXPECT_TRUE(TakeDrops().empty());
  // The tree takes no drops any more.
  EXPECT_EQ(Drag(*UrlListMime("https://b.example/late"), FolderNode(BookmarkRoot, 2)), "nnn");
}

TEST_F(TreeDrops, DragsFromTheSnippetPageAreRefused) {
  LogDrops();
  bool fromSnippetPage = true;
  int asked = 0;
  // Counts the questions, so the test can tell at which events the target asks.
  Target->IsSnippetPageDrag = [&] {
    ++asked;
    return fromSnippetPage;
  };
  QTreeWidgetItem* snippets = FolderNode(SnippetRoot, 3);
  EXPECT_EQ(Drag(*PageLinkMime("<p>own</p>", "own"), snippets), "nnn");
  // Three events were sent but one question was asked: after the refused enter, the move and the
  // drop are refused without asking again.
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(TakeDrops().empty());
  // Asked again at the drop.
  fromSnippetPage = false;
  auto mime = PageLinkMime("<p>own</p>", "own");
  const QPoint pos = At(snippets);
  QDragEnterEvent enter(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Tree.viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  // The answer changes in the middle of the drag, so an answer remembered from the enter would let
  // this drop through.
  fromSnippetPage = true;
  QDropEvent drop(QPointF(pos), Qt::CopyAction, mime.get(), Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Tree.viewport(), &drop);
  EXPECT_FALSE(drop.isAccepted());
  // One question from the refused drag, one from the second enter and one from its drop.
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(TakeDrops().empty());
  fromSnippetPage = false;
  EXPECT_EQ(Drag(*PageLinkMime("<p>other</p>", "other"), snippets), "yyy");
  EXPECT_EQ(TakeDrops(), (std::vector<std::string>{"clip 77 3"}));
}

TEST_F(TreeDrops, ARestingDragExpandsOnlyFoldersKeyedZero) {
  // The fixture expanded everything. Only the bookmark root is opened again, which makes its two
  // category folders visible as places to rest on.
  Tree.collapseAll();
  BookmarkRoot->setExpanded(true);
  QTreeWidgetItem* general = FolderNode(BookmarkRoot, 0);  // the bookmarks of category 0
  QTreeWidgetItem* lasers = FolderNode(BookmarkRoot, 2);
  const struct {
    const char* Name;
    QTreeWidgetItem* Node;
    bool Expands;
  } cases[] = {
      {"a category keyed 0", general, true},
      {"a category keyed 2", lasers, false},
      {"an adapter's root", ResourceRoot, true},
      {"a root with nothing droppable on it", ContentsRoot, true},
  };
  auto mime = UrlListMime("https://b.example/");
  for (const auto& c : cases) {
    // A node already open would make the check after the timer pass for nothing.
    ASSERT_FALSE(c.Node->isExpanded()) << c.Name;
    // Taken inside the loop because a folder opened in an earlier case pushes the rows below it
    // down.
    const QPoint pos = At(c.Node);
    QDragEnterEvent enter(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Tree.viewport(), &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Tree.viewport(), &move);
    EXPECT_TRUE(Target->Hover().Tracking()) << c.Name;
    EXPECT_EQ(Target->Hover().Timer().interval(), 500);
    EXPECT_FALSE(c.Node->isExpanded()) << c.Name << ": not before the rest period ends";
    // Fires the timer's handler directly, so the test checks the 500 ms as a setting and does not
    // wait for them.
    Target->Hover().TimerFired();  // the 500 ms passed
    EXPECT_EQ(c.Node->isExpanded(), c.Expands) << c.Name;
    // Leaving ends the tracking, so the next case starts its rest period afresh.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(Tree.viewport(), &leave);
    EXPECT_FALSE(Target->Hover().Tracking());
  }
  // Only the node itself opens, not the folders under it.
  EXPECT_FALSE(FolderNode(ResourceRoot, 3)->isExpanded());
}

// ---- the list target ---------------------------------------------------------------

class ListDrops : public ::testing::Test {
 protected:
  // There are no proxies here, so the target has no record list to take a project from; it is told
  // the number directly.
  ListDrops() : Model(QStringList{"Beam", "Home"}) {
    List.setModel(&Model);
    List.resize(200, 200);
    List.show();
    Target.SetProjectId(kDropProject);
    // The line has the address, the description, the project and the category. The description
    // stays empty in this test and leaves two blanks between the bars.
    Target.OnDropUrl = [this](THistoryLBTarget& sender, const std::string& url, const std::string& description,
                              int32_t project, int32_t category) {
      EXPECT_EQ(&sender, &Target);
      Drops.push_back(url + " | " + description + " | " + std::to_string(project) + " " + std::to_string(category));
    };
  }
  QListView List;
  QStringListModel Model;
  // Declared after the list it is attached to, so it is built later and destroyed earlier.
  THistoryLBTarget Target{&List};
  std::vector<std::string> Drops;
};

// The list reads the dragged HTML when there is any, else the text: a link
// dragged from a page carries its HTML and is refused, as are dropped files.
TEST_F(ListDrops, TheUrlIsTheDraggedHtmlElseTheTextSoLinksFromPagesAndFilesAreRefused) {
  const struct {
    const char* Name;
    std::unique_ptr<QMimeData> Mime;
    const char* Url;  // empty: refused
  } cases[] = {
      {"text that is a URL", TextMime("ftp://b.example/f"), "ftp://b.example/f"},
      {"a URL with blanks around", TextMime(" http://b.example/t \n"), "http://b.example/t"},
      {"HTML that is a URL", PageLinkMime("https://b.example/h", "words"), "https://b.example/h"},
      {"a link from a page", PageLinkMime("<a href=\"https://b.example/l\">Link</a>", "https://b.example/l"), ""},
      {"a link with its page address",
       PageLinkMime("<a href='https://b.example/m'>M</a>", "M", "https://b.example/m\nM"), ""},
      {"text that is no URL", TextMime("just words"), ""},
      {"a URL list alone", UrlListMime("https://b.example/a"), ""},
      {"files", FilesMime(), ""},
      {"a picture", PictureMime(), ""},
  };
  for (const auto& c : cases) {
    // An empty expected address stands for a refusal, which decides both the answers and the
    // number of deliveries.
    const bool url = *c.Url != 0;
    // Unlike the tree, whose enter accepts data that some other place takes, the list refuses
    // unusable data from the enter on, hence "nnn".
    EXPECT_EQ(DragOnto(List.viewport(), c.Mime.get(), QPoint(20, 10)), url ? "yyy" : "nnn") << c.Name;
    ProcessMessages(100);
    EXPECT_EQ(Drops, url ? std::vector<std::string>{std::string(c.Url) + " |  | 77 0"} : std::vector<std::string>{})
        << c.Name;
    Drops.clear();
  }
}

// ---- the tree source ---------------------------------------------------------------

class TreeSource : public historytest::THistoryTreeFixture {
 protected:
  // Fills one tree with bookmarks, snippets and resources and a second view with navigation
  // entries. All hooks of the source are set here, so a test changes just the one it is about.
  TreeSource() {
    Bookmarks.HookId = hidBookmarks;
    Resources.HookId = hidResources;
    Snippets.HookId = hidSnippets;
    Urls.HookId = hidURLs;
    Categories.HookId = hidCategories;
    Categories.AddWithId("Lasers", 2);
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = 1, b->CategoryId = 2, b->Description = "Beam", b->Url = "http://a.example/beam";
    Bookmarks.Merge(std::move(b));
    auto s = std::make_unique<TEnumSnippet>();
    s->Id = 1, s->CategoryId = 2, s->Caption = "Quote", s->SourceUrl = "http://a.example/quote";
    Snippets.Merge(std::move(s));
    // Resource 1 has a local copy and resource 2 has none, as LocalCopyPath below answers. This
    // splits dragging a file from asking for a download.
    for (int32_t id : {1, 2}) {
      auto r = std::make_unique<TEnumResource>();
      r->Id = id, r->CategoryId = 2, r->Description = id == 1 ? "Spectrum" : "Remote paper";
      r->FileName = id == 1 ? "spectrum.dat" : "paper.pdf";
      Resources.Merge(std::move(r));
    }
    auto e = std::make_unique<TEnumUrl>();
    e->Id = 1, e->Title = "Visited", e->Url = "http://a.example/visited";
    Urls.Merge(std::move(e));

    Contents = std::make_unique<TItemsTVProxy>(&Tree, nullptr);
    Contents->OnGetFolder = [](const TProxyRecord&, std::string& name, int32_t&, int32_t& key) {
      name = "Lasers";
      key = 2;
    };
    Contents->SetData(&Bookmarks, &Snippets, &Categories, &Resources);
    // The navigation entries get a view of their own because the source watches one tree at a time
    // and is moved over with AttachTree.
    UrlTree = std::make_unique<TUrlTVProxy>(&UrlView, nullptr);
    UrlTree->SetOnGetFolder([](const TEnumUrl&, std::string& name, int32_t& key) {
      name = "a.example";
      key = 0;
    });
    UrlTree->SetUrls(&Urls);
    for (QTreeWidget* view : {&Tree, &UrlView}) {
      view->resize(300, 300);
      view->show();
      view->expandAll();
    }

    Source.Project = kDropProject;
    // An empty path means that there is no copy on this computer.
    Source.LocalCopyPath = [](int32_t project, const TEnumResource& r) {
      return project == kDropProject && r.Id == 1 ? std::string("/tmp/copies/spectrum.dat") : std::string();
    };
    // Runs in place of the real drag, which would block until the mouse is released. Dragged lists
    // each format as "type=data;" for the latest drag, DuringDrag may act in the middle, and
    // Answer is the action the target is said to have taken.
    Source.RunDrag = [this](QDrag& drag) {
      ++DragsRun;
      Dragged.clear();
      for (const QString& type : drag.mimeData()->formats())
        Dragged += type.toStdString() + "=" + drag.mimeData()->data(type).toStdString() + ";";
      if (DuringDrag) DuringDrag();
      return Answer;
    };
  }
  // The proxies go while the views and the record lists they show still exist.
  ~TreeSource() override {
    UrlTree.reset();
    Contents.reset();
  }

  // Looks the node up by the record's address. It can be null, so the tests assert the node where
  // a failure would otherwise be a crash.
  QTreeWidgetItem* NodeOf(const void* record) { return Contents->Nodes().ItemNode(record); }
  // A press on the node, then a move by (dx, dy) with the button held.
  void PressAndMove(QTreeWidget& view, QTreeWidgetItem* node, int dx, int dy) {
    // The move is built by hand so that it states the left button as held, without which it would
    // not count as a drag. The button stays down afterwards, and callers release it before they
    // press again.
    const QPoint from = view.visualItemRect(node).center();
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, dy)), view.viewport()->mapToGlobal(from + QPoint(dx, dy)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
  }
  void Release(QTreeWidget& view, QTreeWidgetItem* node) {
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualItemRect(node).center());
  }

  TEnumBookmarks Bookmarks;
  TEnumResources Resources;
  TEnumSnippets Snippets;
  TEnumURLs Urls;
  TProjectCategories Categories;
  QTreeWidget UrlView;
  std::unique_ptr<TItemsTVProxy> Contents;
  std::unique_ptr<TUrlTVProxy> UrlTree;
  TExplorerTVSource Source{&Tree};
  int DragsRun = 0;
  std::string Dragged;
  // Empty unless a test sets it, hence the check before the call.
  std::function<void()> DuringDrag;
  Qt::DropAction Answer = Qt::CopyAction;
};

TEST_F(TreeSource, APressMovedFivePixelsDragsTheItemsUrlAsText) {
  const TEnumBookmark* beam = Bookmarks.FindById(1);
  QTreeWidgetItem* node = NodeOf(beam);
  ASSERT_TRUE(node);
  // Four pixels on both axes make eight in all and still start nothing, so the distance is taken
  // per axis and not summed.
  PressAndMove(Tree, node, 4, -4);
  EXPECT_EQ(DragsRun, 0) << "4 pixels are not a drag yet";
  // A second move of the same press, measured from the point of the press: five pixels on one axis
  // are enough.
  QMouseEvent further(QEvent::MouseMove, QPointF(Tree.visualItemRect(node).center() + QPoint(0, 5)),
                      Tree.viewport()->mapToGlobal(Tree.visualItemRect(node).center() + QPoint(0, 5)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Tree.viewport(), &further);
  EXPECT_EQ(DragsRun, 1);
  EXPECT_EQ(Dragged, "text/plain=http://a.example/beam;");
  EXPECT_EQ(Source.Format(), MakeFormatEtc(CF_TEXT));
  TStgMedium medium;
  ASSERT_EQ(Source.GetData(MakeFormatEtc(CF_TEXT), medium), S_OK);
  // The address has 21 characters and CF_TEXT adds a closing zero, so 22 bytes. The text/plain
  // data checked above has no such zero.
  EXPECT_EQ(*medium.Global, std::string("http://a.example/beam\0", 22));
  Release(Tree, node);

  // Each kind of item: its address.
  const struct {
    const char* Name;
    QTreeWidget* View;
    QTreeWidgetItem* Node;
    const char* Text;
  } cases[] = {
      {"snippet", &Tree, NodeOf(Snippets.FindById(1)), "http://a.example/quote"},
      {"navigation entry", &UrlView, UrlTree->Nodes().ItemNode(Urls.FindById(1)), "http://a.example/visited"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.Node) << c.Name;
    // Points the source at the view that holds this case's node; the snippet and the navigation
    // entry are in different views.
    Source.AttachTree(c.View);
    // Five pixels to the left count just as five to the right would.
    PressAndMove(*c.View, c.Node, -5, 0);
    EXPECT_EQ(Dragged, std::string("text/plain=") + c.Text + ";") << c.Name;
    Release(*c.View, c.Node);
  }
  EXPECT_EQ(DragsRun, 3);

  // A folder drags nothing; a press released before the move neither.
  Source.AttachTree(&Tree);
  // The top-level item is the "Lasers" folder, which has no address to drag however far the mouse
  // goes.
  PressAndMove(Tree, Tree.topLevelItem(0), 10, 10);
  Release(Tree, node);
  // Press and release come before the move, so the distance of 20 pixels no longer belongs to a
  // press.
  QTest::mousePress(Tree.viewport(), Qt::LeftButton, Qt::NoModifier, Tree.visualItemRect(node).center());
  Release(Tree, node);
  QTest::mouseMove(Tree.viewport(), Tree.visualItemRect(node).center() + QPoint(20, 0));
  EXPECT_EQ(DragsRun, 3);
  // Detached, the old tree is no longer watched.
  Source.AttachTree(&UrlView);
  // The source now watches the other view, so the same gesture that worked before must leave the
  // count at 3.
  PressAndMove(Tree, node, 10, 0);
  Release(Tree, node);
  EXPECT_EQ(DragsRun, 3);
}

TEST_F(TreeSource, AResourceWithALocalCopyDragsItsFile) {
  QTreeWidgetItem* node = NodeOf(Resources.FindById(1, 0));
  ASSERT_TRUE(node);
  PressAndMove(Tree, node, 6, 0);
  ASSERT_EQ(DragsRun, 1);
  // The list of addresses ends its line with "\r\n"; the semicolon after it is the separator
  // RunDrag adds.
  EXPECT_EQ(Dragged, "text/uri-list=file:///tmp/copies/spectrum.dat\r\n;");
  EXPECT_EQ(Source.Format(), MakeFormatEtc(CF_HDROP));
  TStgMedium medium;
  ASSERT_EQ(Source.GetData(MakeFormatEtc(CF_HDROP), medium), S_OK);
  // The file-list block: its 20-byte header, the path and two zero bytes.
  const std::string path = "/tmp/copies/spectrum.dat";
  // The first field is hex 14, that is 20, and says where the paths begin. Of the two closing
  // zeros, one ends the path and the other ends the list. The lengths are given because the
  // literals contain zeros.
  const std::string golden = std::string("\x14\0\0\0" "\0\0\0\0" "\0\0\0\0" "\0\0\0\0" "\0\0\0\0", 20) + path +
                             std::string("\0\0", 2);
  EXPECT_EQ(*medium.Global, golden);
  // With the 24 characters of this path the block has 20 + 24 + 2 = 46 bytes.
  EXPECT_EQ(medium.Global->size(), 20 + path.size() + 2);
  TFormatEtc format;
  EXPECT_EQ(*medium.Global, MakeHDropData({path}, format));
  std::vector<std::string> files;
  // Reads the block back with the function a drop target uses, so the writing and the reading side
  // are shown to agree.
  ASSERT_TRUE(DropFilesToList(medium.Global, files));
  EXPECT_EQ(files, std::vector<std::string>{path});
}

TEST_F(TreeSource, AResourceWithoutALocalCopyAsksToDownloadAndDragsNothing) {
  std::vector<std::string> downloads;
  Source.DownloadResource = [&](int32_t project, const TEnumResource& r) {
    downloads.push_back(std::to_string(project) + " " + r.Description);
  };
  QTreeWidgetItem* node = NodeOf(Resources.FindById(2, 0));
  ASSERT_TRUE(node);
  for (const int answer : {int(QMessageBox::Yes), int(QMessageBox::No)}) {
    // Written by the queued answer, so the loop must wait for the question before this string goes
    // out of scope.
    std::string asked;
    AnswerNextModal([&](QDialog& dialog) {
      asked = static_cast<QMessageBox&>(dialog).text().toStdString();
      return answer;
    });
    PressAndMove(Tree, node, 0, 8);
    Release(Tree, node);
    // The question comes in a turn of its own, after the tree's mouse event.
    EXPECT_TRUE(ProcessMessagesUntil([&] { return !asked.empty(); }, 10000));
    EXPECT_EQ(asked, "Resource \"Remote paper\" is not available on this computer - download?");
  }
  // One entry after two rounds: Yes started a download, No did not.
  EXPECT_EQ(downloads, std::vector<std::string>{"77 Remote paper"});
  EXPECT_EQ(DragsRun, 0);

  // Not wired yet: the question is asked, nothing starts.
  Source.DownloadResource = nullptr;
  bool askedAgain = false;
  AnswerNextModal([&](QDialog&) {
    askedAgain = true;
    return int(QMessageBox::Yes);
  });
  PressAndMove(Tree, node, 0, 8);
  Release(Tree, node);
  EXPECT_TRUE(ProcessMessagesUntil([&] { return askedAgain; }, 10000));
  // Nothing is left in the queue, so the question was really asked and answered even with no
  // handler to act on the Yes.
  EXPECT_EQ(ClearModalAnswers(), 0u);
  // Resources not allowed: no question, no drag.
  Source.AllowResources = false;
  PressAndMove(Tree, node, 0, 8);
  Release(Tree, NodeOf(Resources.FindById(1, 0)));
  PressAndMove(Tree, NodeOf(Resources.FindById(1, 0)), 0, 8);
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_EQ(DragsRun, 0);
}

TEST_F(TreeSource, EscapeCancelsAndOnlyACopyDrops) {
  QTreeWidgetItem* node = NodeOf(Bookmarks.FindById(1));
  // The value before any drag, different from both the dropped and the cancelled result.
  EXPECT_EQ(Source.LastDragResult(), S_FALSE);
  const struct {
    const char* Name;
    bool Escape;
    Qt::DropAction Answer;
    THResult Result;
  } cases[] = {
      {"copied", false, Qt::CopyAction, DRAGDROP_S_DROP},
      {"Escape pressed", true, Qt::CopyAction, DRAGDROP_S_CANCEL},
      {"the target showed a move", false, Qt::MoveAction, DRAGDROP_S_CANCEL},
      {"no target", false, Qt::IgnoreAction, DRAGDROP_S_CANCEL},
  };
  for (const auto& c : cases) {
    Answer = c.Answer;
    DuringDrag = [&] {
      // Sent while the drag is running. The target still answers with a copy in this case, so the
      // cancelled result can come from the key alone.
      if (c.Escape) QTest::keyClick(Tree.viewport(), Qt::Key_Escape);
    };
    PressAndMove(Tree, node, 5, 5);
    Release(Tree, node);
    EXPECT_EQ(Source.LastDragResult(), c.Result) << c.Name;
  }
  EXPECT_EQ(DragsRun, 4);
  // The answers while a drag goes on.
  EXPECT_EQ(Source.QueryContinueDrag(true, Qt::LeftButton), DRAGDROP_S_CANCEL);
  EXPECT_EQ(Source.QueryContinueDrag(false, Qt::LeftButton), S_OK);
  // The effect shown last is remembered: releasing the button after a feedback that includes a
  // copy drops, and after DROPEFFECT_NONE it cancels, as the next lines show.
  EXPECT_EQ(Source.GiveFeedback(DROPEFFECT_COPY | DROPEFFECT_MOVE), DRAGDROP_S_USEDEFAULTCURSORS);
  EXPECT_EQ(Source.QueryContinueDrag(false, Qt::NoButton), DRAGDROP_S_DROP);
  Source.GiveFeedback(DROPEFFECT_NONE);
  EXPECT_EQ(Source.QueryContinueDrag(false, Qt::NoButton), DRAGDROP_S_CANCEL);
}

TEST_F(TreeSource, TheDataObjectOffersItsOneFormat) {
  QTreeWidgetItem* node = NodeOf(Bookmarks.FindById(1));
  // A drag has to run first, since it is the dragged item that decides which format is offered.
  PressAndMove(Tree, node, 5, 0);
  Release(Tree, node);
  std::unique_ptr<TEnumFormatEtc> e;
  ASSERT_EQ(Source.EnumFormatEtc(DATADIR_GET, e), S_OK);
  std::vector<TFormatEtc> got;
  // Starts at a value no call here produces, so the checks show that Next writes the count itself.
  uint32_t fetched = 9;
  EXPECT_EQ(e->Next(1, got, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(got, std::vector<TFormatEtc>{MakeFormatEtc(CF_TEXT)});
  // One format is all there is, so the second call answers S_FALSE and sets the count to 0.
  EXPECT_EQ(e->Next(1, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  std::unique_ptr<TEnumFormat> clone = e->Clone();
  EXPECT_EQ(clone->Next(1, got, &fetched), S_FALSE) << "a clone goes on from where its original was";
  // Reset brings the original back to the start, and its one format can be fetched again.
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Next(1, got, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  // The other direction is not supported, and the enumerator passed in is emptied and not left as
  // it was. This must come after the checks that still use it.
  EXPECT_EQ(Source.EnumFormatEtc(DATADIR_SET, e), E_NOTIMPL);
  EXPECT_EQ(e, nullptr);

  TStgMedium medium;
  TFormatEtc otherMedium = MakeFormatEtc(CF_TEXT);
  otherMedium.Tymed = 4;
  // Each of the three differs from the offered format in one field: the clipboard format, the
  // second field or the medium. One mismatch is enough for a refusal, and the medium must stay
  // empty.
  for (const TFormatEtc& wrong : {MakeFormatEtc(CF_HDROP), TFormatEtc{CF_TEXT, 4, -1, TYMED_HGLOBAL}, otherMedium}) {
    EXPECT_EQ(Source.GetData(wrong, medium), DV_E_FORMATETC);
    EXPECT_EQ(medium.Global, nullptr);
    EXPECT_EQ(Source.QueryGetData(wrong), DV_E_FORMATETC);
  }
  EXPECT_EQ(Source.QueryGetData(MakeFormatEtc(CF_TEXT)), S_OK);
  // Writing into a caller's medium and taking data from outside are not offered, even for the
  // format that GetData would serve.
  EXPECT_EQ(Source.GetDataHere(MakeFormatEtc(CF_TEXT), medium), E_NOTIMPL);
  EXPECT_EQ(Source.SetData(MakeFormatEtc(CF_TEXT), medium), E_NOTIMPL);
}

}  // namespace
