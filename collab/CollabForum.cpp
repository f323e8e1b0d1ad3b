/*
 * Shows two forums, the open project's and the server's community project's, and sends the user's
 * new posts, renames, edits and deletions to the server. Each room has its own tree, text view and
 * adapters; the Current... methods choose between them by fProjectRoom. A selection in the tree
 * runs through tvForumTopicsChange to the view and buttons, and changes to the forum come back
 * through ForumPostsHook. Naming a topic spans several turns of the event loop, with its state in
 * fPendingNew, fRenameId, fRenameItem and fEditingItem. A forum must be taken from its adapters
 * before it is released.
 */
#include "collab/CollabForum.h"

#include <fmt/printf.h>

#include <QAbstractItemDelegate>
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "collab/FNewPost.h"
#include "core/AccessWeek.h"
#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/TimeUtils.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "server/PackedIds.h"
#include "server/RecordBlobs.h"
#include "ui/adapters/ForumTVProxy.h"
#include "ui/adapters/ForumTopicMemoProxy.h"
#include "ui/adapters/ForumView.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/pictures/images.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/forms/FBase.h"
#include "ui/forms/OutsideLinks.h"

namespace {

constexpr const char* kTreeHint = "Right-click for menu options";
constexpr const char* kNewTopicCaption = "New topic";
constexpr const char* kBlankTopicTitle = "New Topic";
constexpr const char* kTopicExistsText = "Topic '%s' already exists";
constexpr int kNewTopicImage = 16;
constexpr uint8_t kPostNotify = fpNotify2;
// Last argument of ForumPostDelete; miTopicsDeleteClick chooses between them by the user's rights
// and the kind of project.
constexpr uint8_t kDeleteMark = 1, kDeletePermanent = 2;
// Its address, not its value, is part of the hook's key. The constructor and destructor must both
// use this object, or the hook would not be found for removal.
const int kForumPostsTag = 0;

void InformForum(const char* text) { MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok); }

}  // namespace

// A null hub falls back on the main one, which may be null as well; code that uses fHub has to
// test it.
TCollabForum::TCollabForum(TBrowserClient& client, THooks* hub, int32_t projectId, QWidget* parent)
    : QWidget(parent), fClient(client), fHub(hub ? hub : MainHub()) {
  setObjectName("tsForum");
  lblForumTopics = new QLabel(tr("Project Topics"), this);
  lblForumTopics->setObjectName("lblForumTopics");
  lblTopicPosts = new TEllipsisLabel(this);
  lblTopicPosts->setObjectName("lblTopicPosts");
  lblTopicPosts->SetCaption(tr("Topic discussion window"));
  tvProjectForumTopics = MakeTree("tvProjectForumTopics", true);
  tvGlobalForumTopics = MakeTree("tvGlobalForumTopics", false);
  tvGlobalForumTopics->setToolTip(tr(kTreeHint));
  btnNewFolder = new QToolButton(this);
  btnNewFolder->setObjectName("btnNewFolder");
  btnNewFolder->setIcon(ProjectImages().Icon(kNewTopicImage));
  btnNewFolder->setToolTip(tr("Create a new topic folder"));
  btnNewPost = new QPushButton(tr("Add Sub-Topic"), this);
  btnNewPost->setObjectName("btnNewPost");
  btnNewPost->setToolTip(tr("Add a new sub-topic to the selected topic folder"));
  btnNewReply = new QPushButton(tr("Add Message"), this);
  btnNewReply->setObjectName("btnNewReply");
  btnNewReply->setToolTip(tr("Add a new reply to selected post"));
  // Both stay hidden until tvForumTopicsChange finds a post they can act on.
  btnNewPost->hide();
  btnNewReply->hide();
  connect(btnNewFolder, &QToolButton::clicked, this, [this] { btnNewTopicClick(); });
  connect(btnNewPost, &QPushButton::clicked, this, [this] { btnNewPostClick(); });
  // Both buttons share one handler, which tells a sub-topic from a reply by the kind of the
  // selected post.
  connect(btnNewReply, &QPushButton::clicked, this, [this] { btnNewPostClick(); });

  // The views sit in a bordered, window-coloured panel.
  auto* pnlPosts = new QFrame(this);
  pnlPosts->setObjectName("pnlForumPosts");
  pnlPosts->setFrameShape(QFrame::StyledPanel);
  pnlPosts->setBackgroundRole(QPalette::Base);
  pnlPosts->setAutoFillBackground(true);
  richProjectForumPosts = MakeView("richProjectForumPosts");
  richGlobalForumPosts = MakeView("richGlobalForumPosts");
  auto* postsLayout = new QVBoxLayout(pnlPosts);
  postsLayout->setContentsMargins(0, 0, 0, 0);
  // Both views share one place in the layout; SetProjectRoom shows one and hides the other, as it
  // does with the trees.
  postsLayout->addWidget(richProjectForumPosts);
  postsLayout->addWidget(richGlobalForumPosts);

  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* topicsRow = new QHBoxLayout;
  topicsRow->addWidget(lblForumTopics, 1);
  topicsRow->addWidget(btnNewFolder);
  leftLayout->addLayout(topicsRow);
  leftLayout->addWidget(tvProjectForumTopics);
  leftLayout->addWidget(tvGlobalForumTopics);
  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* postsRow = new QHBoxLayout;
  postsRow->addWidget(lblTopicPosts, 1);
  postsRow->addWidget(btnNewPost);
  postsRow->addWidget(btnNewReply);
  rightLayout->addLayout(postsRow);
  rightLayout->addWidget(pnlPosts, 1);
  auto* splitter = new QSplitter(this);
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter);
  // Needs the two trees, because the topic actions are added to them for their keys.
  MakeMenus();

  // The adapters must exist before SetProject, which hands the forum to them without testing for
  // null.
  fProjectTree = std::make_unique<TForumTVProxy>(tvProjectForumTopics, &fClient);
  fGlobalTree = std::make_unique<TForumTVProxy>(tvGlobalForumTopics, &fClient);
  fProjectView = std::make_unique<TForumTopicMemoProxy>(richProjectForumPosts, &fClient);
  fGlobalView = std::make_unique<TForumTopicMemoProxy>(richGlobalForumPosts, &fClient);
  // Registered with the main hub, not with fHub; the destructor removes it from the same place.
  if (THooks* events = MainHub())
    events->AddHook2(hidForumPosts,
                     MakeHookFn2(this, &kForumPostsTag, [this](void* sender, int32_t code, intptr_t data,
                                                               const std::string&) { ForumPostsHook(sender, code, data); }));
  // The project comes first, so that choosing the room already finds the forum if it could be
  // acquired.
  SetProject(projectId);
  SetProjectRoom(true);
}

TCollabForum::~TCollabForum() {
  // A queued turn would use this object after it is gone.
  TTurnQueue::Gui().Cancel(fProjectView.get());
  // The key is built again from the same owner and tag; the function plays no part in it, hence
  // the null.
  if (THooks* events = MainHub()) events->RemoveHook2(MakeHookFn2(this, &kForumPostsTag, nullptr).Key);
  // The adapters empty the trees as they go: the page no longer listens.
  for (QTreeWidget* tree : {tvProjectForumTopics, tvGlobalForumTopics}) {
    tree->disconnect(this);
    tree->itemDelegate()->disconnect(this);
  }
  fProjectTree.reset();
  fGlobalTree.reset();
  fProjectView.reset();
  fGlobalView.reset();
  // The forums are released after the adapters have gone, which is why both release methods test
  // the adapters for null.
  ReleaseProject();
  ReleaseCommunity();
}

QTreeWidget* TCollabForum::MakeTree(const char* name, bool sorted) {
  auto* tree = new QTreeWidget(this);
  tree->setObjectName(name);
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  // Editing starts only through StartEditing, which can refuse it; a double click or key must not
  // open an editor by itself.
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  // Every node is one line beside an image: the view need not measure each
  // of them to lay the tree out (it does so on every change while it loads).
  tree->setUniformRowHeights(true);
  if (sorted) {
    tree->setSortingEnabled(true);
    tree->sortByColumn(0, Qt::AscendingOrder);
  }
  // Mouse and tooltip events of an item view reach its viewport, not the tree itself, so the
  // filter is installed there.
  tree->viewport()->installEventFilter(this);
  connect(tree, &QTreeWidget::currentItemChanged, this, [this, tree] {
    // The tree of the hidden room also changes its current node as posts arrive; that must not
    // disturb the view on show.
    if (tree == CurrentTopicTree()) tvForumTopicsChange();
  });
  connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& at) {
    // Sets the entries for the current node before the menu appears.
    menuForumTopicsPopup();
    menuForumTopics->popup(tree->viewport()->mapToGlobal(at));
  });
  connect(tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
          [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
            // Taken and cleared at once, so that a new edit can start before the delayed call
            // runs. The node is checked again then, as it may be gone.
            QTreeWidgetItem* item = fEditingItem;
            fEditingItem = nullptr;
            // The delegate gives this hint when the user leaves the editor with Escape; other ways
            // of closing it count as accepting the text.
            const bool cancelled = hint == QAbstractItemDelegate::RevertModelCache;
            // The node may go: that happens once the view has finished closing its editor.
            QTimer::singleShot(0, this, [this, item, cancelled] {
              if (IsLiveNode(item)) tvForumTopicsEdited(item, cancelled);
            });
          });
  return tree;
}

TURLRichEdit* TCollabForum::MakeView(const char* name) {
  auto* view = new TURLRichEdit(this);
  view->setObjectName(name);
  view->setReadOnly(true);
  view->setFrameShape(QFrame::NoFrame);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  // Posts are other users' words: their links leave through the shared routine.
  view->OnHyperlinkClicked = [this](TURLRichEdit*, int, int, const QString& text) {
    // Runs after the view has finished handling the click. The text is captured by value because
    // the reference does not last that long.
    QTimer::singleShot(0, this, [this, text] {
      if (fHub) OpenOutsideLink(*fHub, text.toStdString(), 1);
    });
  };
  connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
    menuTopicPostsPopup();
    menuTopicPosts->popup(view->viewport()->mapToGlobal(at));
  });
  return view;
}

void TCollabForum::MakeMenus() {
  menuForumTopics = new QMenu(this);
  menuForumTopics->setObjectName("menuForumTopics");
  menuForumTopics->setToolTipsVisible(true);
  // A disabled action ignores its shortcut, so Escape has to be enabled again after
  // menuForumTopicsPopup may have disabled it for the menu.
  connect(menuForumTopics, &QMenu::aboutToHide, this, [this] { miTopicsEscape->setEnabled(true); });
  auto topics = [this](const char* caption, const char* hint, QKeySequence keys, void (TCollabForum::*run)()) {
    QAction* action = menuForumTopics->addAction(tr(caption));
    action->setToolTip(tr(hint));
    // The dialogs and boxes open once the menu has closed.
    connect(action, &QAction::triggered, this, [this, run] { QTimer::singleShot(0, this, [this, run] { (this->*run)(); }); });
    if (!keys.isEmpty()) {
      action->setShortcut(keys);
      // The shortcut works only while a widget holding the action has the focus, so Delete pressed
      // elsewhere in the window does not remove a post.
      action->setShortcutContext(Qt::WidgetShortcut);
      // The keys work in both trees (the editor of a node keeps its own keys).
      tvProjectForumTopics->addAction(action);
      tvGlobalForumTopics->addAction(action);
    }
    return action;
  };
  miTopicsAddTopic = topics("Add Topic", "Add a new forum topic", {}, &TCollabForum::btnNewTopicClick);
  miTopicsEdit = topics("&Edit...", "Edit properties for selected topic message", {}, &TCollabForum::miTopicsEditClick);
  miTopicsRename = topics("&Rename", "Rename selected topic folder", {}, &TCollabForum::miTopicsRenameClick);
  miTopicsDelete = topics("Delete...", "", QKeySequence(Qt::Key_Delete), &TCollabForum::miTopicsDeleteClick);
  miTopicsEscape = topics("Escape", "", QKeySequence(Qt::Key_Escape), &TCollabForum::miTopicsEscapeClick);

  menuTopicPosts = new QMenu(this);
  menuTopicPosts->setObjectName("menuTopicPosts");
  menuTopicPosts->setToolTipsVisible(true);
  auto posts = [this](const char* caption, QKeySequence keys, const char* hint, void (QTextEdit::*run)()) {
    // The view is looked up when the action runs, so one menu serves both rooms.
    QAction* action = menuTopicPosts->addAction(tr(caption), this, [this, run] { (CurrentForumView()->*run)(); });
    action->setShortcut(keys);
    action->setToolTip(tr(hint));
    return action;
  };
  miTopicPostsCut =
      posts("Cu&t", QKeySequence::Cut, "Delete the selected text, saving a copy in the clipboard", &QTextEdit::cut);
  miTopicPostsCopy = posts("&Copy", QKeySequence::Copy, "Copy the selection to the Windows clipboard", &QTextEdit::copy);
  miTopicPostsPaste = posts("&Paste", QKeySequence::Paste, "Paste in the current clipboard contents", &QTextEdit::paste);
  miTopicPostsSelectAll =
      posts("Se&lect All", QKeySequence::SelectAll, "Select all items on this page", &QTextEdit::selectAll);
}

// ---- rooms and forums ---------------------------------------------------------

void TCollabForum::SetProject(int32_t projectId) {
  // Nothing to do for the project already shown, unless its forum could not be acquired earlier;
  // the same id then tries again.
  if (projectId == fProjectId && (fProjectForum || projectId == 0)) return;
  // A topic still being named belongs to the old project. One being named in the community's tree
  // is not affected and stays.
  if (fProjectRoom) DropPendingTopic();
  ReleaseProject();
  fProjectId = projectId;
  // Acquire fills in fProjectForum, which can stay null; the tree then gets null.
  if (projectId > 0 && fClient.SessionOpen()) fClient.ForumPosts.Acquire(projectId, fProjectForum);
  fProjectTree->SetData(fProjectForum);
  // The view has no data yet at this point; the queued turn below repeats the call once it has.
  if (fProjectRoom) tvForumTopicsChange();
  if (!fProjectForum) return;
  // The forum's text is laid out in a turn of its own: with the page made
  // and the download asked for in one turn, a first opening stands the loop
  // still for more than a frame on a busy machine (its fonts load first).
  TTurnQueue::Gui().Request(fProjectView.get(), [this] {
    fProjectView->SetData(fProjectForum);
    if (fProjectRoom) tvForumTopicsChange();
  });
}

void TCollabForum::ReleaseProject() {
  // The queued turn is keyed by the view adapter. It must not run once the forum is released,
  // since it would hand over whatever fProjectForum then holds.
  TTurnQueue::Gui().Cancel(fProjectView.get());
  // Both adapters let go of the forum before Release, as they would otherwise keep pointing to it.
  if (fProjectTree) fProjectTree->SetData(nullptr);
  if (fProjectView) fProjectView->SetData(nullptr);
  if (fProjectForum) fClient.ForumPosts.Release(fProjectForum);
  fProjectForum = nullptr;
}

void TCollabForum::SetProjectRoom(bool projectRoom) {
  // The node being named sits in the tree about to be hidden, and its title would be sent to
  // whichever room is current when the edit ends.
  if (projectRoom != fProjectRoom) DropPendingTopic();
  fProjectRoom = projectRoom;
  lblForumTopics->setText(projectRoom ? tr("Project Topics") : tr("Topics (All Users forum)"));
  tvProjectForumTopics->setVisible(projectRoom);
  richProjectForumPosts->setVisible(projectRoom);
  tvGlobalForumTopics->setVisible(!projectRoom);
  richGlobalForumPosts->setVisible(!projectRoom);
  // Another attempt for the case that the page was shown before the session or the community id
  // was there; does nothing if the forum is already attached.
  if (!projectRoom && isVisible()) AttachCommunity();
  tvForumTopicsChange();
}

void TCollabForum::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  AttachCommunity();
}

void TCollabForum::Refill() {
  // A hidden page can wait, since showEvent makes the same attempt.
  if (isVisible()) AttachCommunity();
}

void TCollabForum::AttachCommunity() {
  const int32_t community = static_cast<int32_t>(fClient.ServerConfig.CommunityFolderId);
  // May be called any number of times: it leaves an attached forum alone, and without a community
  // id or an open session it changes nothing and waits for the next call.
  if (fCommunityForum || community <= 0 || !fClient.SessionOpen()) return;
  fClient.ForumPosts.Acquire(community, fCommunityForum);
  if (!fCommunityForum) return;
  fCommunityId = community;
  fGlobalTree->SetData(fCommunityForum);
  fGlobalView->SetData(fCommunityForum);
  // With the project room on show the community's arrival changes nothing visible.
  if (!fProjectRoom) tvForumTopicsChange();
}

void TCollabForum::ReleaseCommunity() {
  if (fGlobalTree) fGlobalTree->SetData(nullptr);
  if (fGlobalView) fGlobalView->SetData(nullptr);
  if (fCommunityForum) fClient.ForumPosts.Release(fCommunityForum);
  fCommunityForum = nullptr;
  fCommunityId = 0;
}

void TCollabForum::Reset() {
  // Naming is given up first, while the trees still hold their nodes.
  DropPendingTopic();
  fRenameId = 0;
  fRenameItem = nullptr;
  ReleaseProject();
  ReleaseCommunity();
  fProjectId = 0;
  // With no forum left this clears the view, hides both buttons and resets the caption.
  tvForumTopicsChange();
}

int32_t TCollabForum::CurrentRoomProject() const {
  // The community's id comes from the configuration and not from fCommunityId, so it is known even
  // before that forum is attached.
  return fProjectRoom ? fProjectId : static_cast<int32_t>(fClient.ServerConfig.CommunityFolderId);
}
QTreeWidget* TCollabForum::CurrentTopicTree() const {
  return fProjectRoom ? tvProjectForumTopics : tvGlobalForumTopics;
}
TURLRichEdit* TCollabForum::CurrentForumView() const {
  return fProjectRoom ? richProjectForumPosts : richGlobalForumPosts;
}
// Null while the room's forum has not been acquired.
TForumPosts2* TCollabForum::CurrentForum() const { return fProjectRoom ? fProjectForum : fCommunityForum; }
TForumTVProxy& TCollabForum::CurrentForumTree() const { return fProjectRoom ? *fProjectTree : *fGlobalTree; }
TForumTopicMemoProxy& TCollabForum::CurrentForumViewProxy() const {
  return fProjectRoom ? *fProjectView : *fGlobalView;
}
// Null when no post is selected. The post belongs to the forum and can vanish with any event, so
// it must not be kept across a dialog.
const TForumPost* TCollabForum::SelectedPost() const { return CurrentForumTree().GetSelected(); }

// The tree adapter removes nodes of its own accord: a remembered node is
// used only while it is still in the tree.
bool TCollabForum::IsLiveNode(QTreeWidgetItem* item) const {
  // The pointer is only compared and never followed, so a node that was already deleted may be
  // passed in. Both trees are searched, because the room may have changed since the node was
  // noted.
  if (!item) return false;
  for (QTreeWidget* tree : {tvProjectForumTopics, tvGlobalForumTopics})
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if (*it == item) return true;
  return false;
}

// ---- selection ----------------------------------------------------------------

void TCollabForum::tvForumTopicsChange() {
  TForumTopicMemoProxy& view = CurrentForumViewProxy();
  // The view lays a text out again only when it differs from the one shown
  // (the page's start shows the overview three times); within a bracket of
  // changes it shows nothing until the bracket ends.
  if (view.InUpdate() || !CurrentForum()) view.Clear();
  const TForumPost* post = SelectedPost();
  // A message can be replied to and a topic can take sub-topics, so exactly one button is offered
  // for each. Anything else ends in the last branch with neither.
  if (post && (post->Flags & kPostMessage)) {
    lblTopicPosts->SetCaption(QString::fromStdString(fmt::sprintf("'%s' discussion", DoubledAmpersands(post->Title).toStdString())));
    view.ShowPost(post->Id);
    btnNewPost->hide();
    btnNewReply->show();
  } else if (post && (post->Flags & kPostTopic)) {
    lblTopicPosts->SetCaption(QString::fromStdString(fmt::sprintf("Discussion Topic '%s'", post->Title)));
    view.ShowPost(post->Id);
    btnNewPost->show();
    btnNewReply->hide();
  } else {
    lblTopicPosts->SetCaption(tr("Discussion window"));
    // Id 0 stands for no post and brings up the forum's overview.
    view.ShowPost(0);
    btnNewPost->hide();
    btnNewReply->hide();
  }
}

void TCollabForum::ForumPostsHook(void* sender, int32_t code, intptr_t data) {
  // Changes in the room that is not shown need no redraw here; switching rooms runs
  // tvForumTopicsChange anyway.
  if (!sender || sender != CurrentForum() || !data) return;
  const int32_t change = code & 0xFF00;
  if (change != 0x100 && change != 0x200) return;
  const auto* post = reinterpret_cast<const TForumPost*>(data);
  QTreeWidget* tree = CurrentTopicTree();
  QTreeWidgetItem* selected = tree->currentItem();
  // Only a change to the very post that is selected concerns the caption and the view.
  if (!selected || selected != CurrentForumTree().FindNode(post->Id)) return;
  // This change takes the selection away, so that the call below falls back to the overview.
  // Change 0x100 keeps the selection and only refreshes it.
  if (change == 0x200) {
    tree->setCurrentItem(nullptr);
    tree->clearSelection();
  }
  tvForumTopicsChange();
}

bool TCollabForum::eventFilter(QObject* watched, QEvent* event) {
  // The node under the resting mouse tells what it holds, for a minute.
  if (event->type() == QEvent::ToolTip) {
    for (auto [tree, proxy] : {std::pair{tvProjectForumTopics, fProjectTree.get()},
                               std::pair{tvGlobalForumTopics, fGlobalTree.get()}}) {
      if (watched != tree->viewport() || !proxy) continue;
      const auto* help = static_cast<QHelpEvent*>(event);
      QRect rect;
      std::string text;
      proxy->GetHintAt(help->pos(), rect, text);
      // Hides a hint still standing from the node the mouse came from.
      if (text.empty()) {
        QToolTip::hideText();
        return true;
      }
      // The hint goes away when the mouse leaves rect, at the latest after 60000 ms.
      QToolTip::showText(help->globalPos(), QString::fromStdString(text), tree->viewport(), rect, 60000);
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress) {
    for (QTreeWidget* tree : {tvProjectForumTopics, tvGlobalForumTopics}) {
      if (watched != tree->viewport()) continue;
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The event was sent to the viewport, so its position is already in the coordinates itemAt
      // expects.
      QTreeWidgetItem* item = tree->itemAt(mouse->position().toPoint());
      if (!item) {
        // A click where no node is clears the selection.
        tree->setCurrentItem(nullptr);
        tree->clearSelection();
        // The tree reports no change when there was no current node before, so the update is
        // called directly.
        if (tree == CurrentTopicTree()) tvForumTopicsChange();
      } else if (mouse->button() == Qt::RightButton) {
        // Selects the node before its menu opens, so that the entries act on the node under the
        // mouse.
        tree->setCurrentItem(item);
      }
    }
  }
  // The press is not consumed; the tree goes on to handle it in the usual way.
  return QWidget::eventFilter(watched, event);
}

// ---- naming topics in the tree ------------------------------------------------

void TCollabForum::DropPendingTopic() {
  QTreeWidgetItem* pending = fPendingNew;
  // Cleared before the node is deleted, so that anything the deletion sets off finds no pending
  // topic.
  fPendingNew = nullptr;
  // The tree's adapter may have removed the node already; deleting it a second time would crash.
  if (!IsLiveNode(pending)) return;
  // An editor closing after this finds no node and therefore sends nothing.
  if (fEditingItem == pending) fEditingItem = nullptr;
  delete pending;
}

void TCollabForum::btnNewTopicClick() {
  // Only one topic can be pending, and a pending topic and a rename exclude each other;
  // tvForumTopicsEdited relies on that to tell what the typed title is for.
  DropPendingTopic();
  fRenameId = 0;
  fRenameItem = nullptr;
  QTreeWidget* tree = CurrentTopicTree();
  auto* item = new QTreeWidgetItem(QStringList{tr(kNewTopicCaption)});
  item->setIcon(0, ProjectImages().Icon(kNewTopicImage));
  tree->addTopLevelItem(item);
  tree->scrollToItem(item);
  fPendingNew = item;
  // The room's topics may still be coming: they leave the node being named.
  CurrentForumTree().KeepNode(item);
  tree->viewport()->update();
  StartEditing(item);
}

void TCollabForum::StartEditing(QTreeWidgetItem* item) {
  // Accepts null, so callers can pass a current node that may not exist.
  if (!item || !tvForumTopicsEditing(item)) return;
  QTreeWidget* tree = item->treeWidget();
  tree->setFocus();
  // The tree opens an editor only for an editable node. The flag is taken off again once the
  // editor is open, so that nothing else can start an edit.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  // Set before the editor opens, because the closeEditor handler reads it.
  fEditingItem = item;
  tree->editItem(item, 0);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
}

bool TCollabForum::tvForumTopicsEditing(QTreeWidgetItem* item) {
  // A new topic has no post behind it yet, so the checks below would refuse it.
  if (fPendingNew && item == fPendingNew) return true;
  QTreeWidget* tree = item->treeWidget();
  // SelectedPost looks at the current node, so this one has to be current before it is asked.
  tree->setCurrentItem(item);
  const TForumPost* post = SelectedPost();
  // A message's subject changes only through "&Edit...".
  if (!post || !(post->Flags & kPostTopic)) return false;
  // The id is kept rather than the post, which may be deleted or replaced while the user types.
  fRenameId = post->Id;
  fRenameItem = item;
  return true;
}

void TCollabForum::tvForumTopicsEdited(QTreeWidgetItem* item, bool cancelled) {
  // Escape removes a new node and merely forgets a rename.
  if (cancelled) {
    miTopicsEscapeClick();
    return;
  }
  TForumPosts2* forum = CurrentForum();
  // Titles are compared and sent without outer blanks; one that was left empty becomes "New
  // Topic".
  std::string title = Trim(item->text(0).toStdString());
  if (title.empty()) title = kBlankTopicTitle;
  const TForumPost* same = forum ? forum->FindTopicByTitle(title) : nullptr;
  const bool isPending = fPendingNew && item == fPendingNew;
  // fPendingNew is left set on this path, since TopicExists needs the node to open the editor
  // again.
  if (isPending && same) {
    // The box and the new editor come after the tree's edit has ended.
    QTimer::singleShot(0, this, [this] { TopicExists(); });
    return;
  }
  // The node must match as well as the id, so an edit that ends late on another node is not taken
  // for the rename.
  const bool isRename = fRenameId != 0 && item == fRenameItem;
  const TForumPost* target = isRename && forum ? forum->FindById(fRenameId) : nullptr;
  // Finding the topic itself under this title is no clash, so a rename that changes nothing
  // passes.
  if (isRename && same && same->Id != fRenameId) {
    if (target) item->setText(0, QString::fromStdString(target->Title));
    QTimer::singleShot(0, this, [this, item] { RenameTitleExists(item); });
    return;
  }
  // Puts the trimmed or substituted title into the tree without waiting for the server.
  item->setText(0, QString::fromStdString(title));
  TForumPost post;
  bool send = false;
  if (isRename) {
    // A topic deleted meanwhile is skipped.
    if (target) {
      // Starts from a copy of the whole post, so that parent, flags and the other fields go back
      // unchanged.
      post = *target;
      send = true;
    }
  } else if (isPending) {
    // Parent 0 places the topic at the top level.
    post.ParentId = 0;
    post.Flags = kPostTopic;
    send = true;
  }
  if (send) {
    post.Title = title;
    SendPost(CurrentRoomProject(), post, std::string());
  }
  // The real topic's node takes the place of the new one when the server's post arrives.
  if (isPending) CurrentForumTree().KeepNode(nullptr);
  fPendingNew = nullptr;
  fRenameId = 0;
  fRenameItem = nullptr;
}

void TCollabForum::TopicExists() {
  // The room may have been switched, or the naming given up, before this delayed call ran.
  if (!IsLiveNode(fPendingNew)) return;
  MessageDlg(fmt::sprintf(kTopicExistsText, fPendingNew->text(0).toStdString()), TMsgDlgType::Information,
             QMessageBox::Ok);
  ShowAndFocus();
  StartEditing(fPendingNew);
}

void TCollabForum::RenameTitleExists(QTreeWidgetItem* item) {
  if (!IsLiveNode(item)) return;
  MessageDlg(fmt::sprintf(kTopicExistsText, item->text(0).toStdString()), TMsgDlgType::Information, QMessageBox::Ok);
  ShowAndFocus();
  // Sets fRenameId and fRenameItem anew, so the second attempt is checked like the first.
  StartEditing(item);
}

void TCollabForum::miTopicsRenameClick() {
  // StartEditing refuses a missing node and one that is not a topic.
  StartEditing(CurrentTopicTree()->currentItem());
}

void TCollabForum::miTopicsEscapeClick() {
  // The closed editor has already left the old title in place for a rename, so only a new topic
  // has a node to remove.
  if (fPendingNew) DropPendingTopic();
  fRenameId = 0;
  fRenameItem = nullptr;
}

// ---- messages and replies -----------------------------------------------------

void TCollabForum::SendPost(int32_t room, const TForumPost& post, const std::string& messageText) {
  // messageText is filled only for a new sub-topic. Topics, replies and edits carry all their
  // words in the post's Title and pass an empty string.
  fClient.ForumPostUpdate(room, RecordText(post), messageText);
}

void TCollabForum::btnNewPostClick() {
  const TForumPost* selected = SelectedPost();
  if (!selected) {
    InformForum("Select a topic or message");
    ShowAndFocus();
    return;
  }
  // The post answered may go while the form is open: its id, its room and
  // its title cross the form, and it is looked up again after.
  const int32_t room = CurrentRoomProject();
  const TSessionMark session(fClient);
  const int32_t selectedId = selected->Id;
  const std::string selectedTitle = selected->Title;
  // Get looks the post up by room and id at the time of the call, so it can be asked after the
  // form has closed.
  const TLiveRef<const TForumPost> selectedNow = SessionRecord(session, fClient.ForumPosts, room, selectedId);
  const bool message = selected->Flags & kPostMessage;
  TNewPostForm form(fClient, window());
  if (message) {
    form.SetSubject(selected->Title);
    form.SetReplyMode();
    // A reply is shown under the topic that holds the message, so the parent is passed; a new
    // sub-topic goes straight into the selected topic.
    form.SetTopic(room, selected->ParentId);
  } else {
    form.SetTopic(room, selectedId);
  }
  if (RunModal(&form) == QDialog::Accepted) {
    // The selected pointer may be stale from here on, so only the copies and selectedNow are used.
    if (!selectedNow.Get()) {
      TellGone(session, selectedTitle);
    } else {
      TForumPost post;
      // True of both kinds: a reply hangs on the message and a sub-topic on the topic.
      post.ParentId = selectedId;
      std::string messageText;
      if (message) {
        post.Flags = kPostAnswer;
        // A reply has no subject, and its text takes the place of the title.
        post.Title = form.GetMessageText();
      } else {
        post.Flags = kPostMessage;
        post.Title = form.GetSubject();
        messageText = form.GetMessageText();
      }
      if (form.GetNotify()) post.Flags |= kPostNotify;
      SendPost(room, post, messageText);
    }
  }
  ShowAndFocus();
}

void TCollabForum::miTopicsEditClick() {
  const TForumPost* selected = CurrentForumTree().GetSelectedMessage();
  const TForumPosts2* forum = CurrentForum();
  if (!selected || !forum) return;
  // The author and administrators pass; the same rule guards the deletion of a message.
  if (selected->AuthorId != fClient.GetUserId() && !fClient.IsAdministrator()) {
    InformForum("Only message author and administrators can edit properties");
    ShowAndFocus();
    return;
  }
  // A message's own text is held in a separate post, the reply marked kPostOpening. Ids that are
  // not found in the forum are skipped.
  const TForumPost* opening = nullptr;
  for (int32_t id : selected->Replies) {
    const TForumPost* reply = forum->FindById(id);
    if (reply && (reply->Flags & kPostOpening)) {
      opening = reply;
      break;
    }
  }
  if (!opening) {
    ShowAndFocus();
    return;
  }
  // A deletion elsewhere or a lost connection frees the posts while the form
  // is open: only their ids, their room and the subject cross it.
  const int32_t room = CurrentRoomProject();
  const TSessionMark session(fClient);
  const std::string subject = selected->Title;
  const TLiveRef<const TForumPost> messageNow = SessionRecord(session, fClient.ForumPosts, room, selected->Id);
  const TLiveRef<const TForumPost> openingNow = SessionRecord(session, fClient.ForumPosts, room, opening->Id);
  TNewPostForm form(fClient, window());
  form.SetMessageText(opening->Title);
  form.SetSubject(selected->Title);
  form.SetNotify(selected->Flags & kPostNotify);
  form.SetTopic(room, selected->ParentId);
  if (RunModal(&form) == QDialog::Accepted) {
    const TForumPost* message = messageNow.Get();
    // Both posts must still be there, because the subject is sent with one and the text with the
    // other.
    const TForumPost* text = message ? openingNow.Get() : nullptr;
    if (!message || !text) {
      TellGone(session, subject);
    } else {
      TForumPost changed = *message;
      changed.Title = form.GetSubject();
      // Clears the notify bit and sets it again only if ticked; the other flags stay as they are
      // in the current post.
      changed.Flags = static_cast<uint8_t>((changed.Flags & ~kPostNotify) | (form.GetNotify() ? kPostNotify : 0));
      TForumPost edited = *text;
      // The note is appended to the stored text, so it comes up in the form at the next edit and a
      // further one is added below it.
      edited.Title = form.GetMessageText() + "\r\n\r\n" +
                     fmt::sprintf("modified %s, by %s", FormatDateTimeAsStored("ddmmmyyyy hh:nn", NowUTC()),
                                  fClient.User.FullName);
      // Both copies are complete before the first is sent, so an update arriving in between cannot
      // affect the second.
      SendPost(room, changed, std::string());
      SendPost(room, edited, std::string());
    }
  }
  ShowAndFocus();
}

void TCollabForum::miTopicsDeleteClick() {
  // Remembered so that the focus returns to the tree the deletion started from, even if the room
  // changes while a box is open.
  QTreeWidget* tree = CurrentTopicTree();
  const TForumPost* post = SelectedPost();
  if (!post) {
    InformForum("Select a topic or message to delete");
  } else if ((post->Flags & kPostTopic) && !fClient.IsAdministrator()) {
    InformForum("Only administrators can delete forum topics");
  } else if (!(post->Flags & kPostTopic) && post->AuthorId != fClient.GetUserId() && !fClient.IsAdministrator()) {
    InformForum("Only message author and administrators can delete this message");
  } else {
    // Permanence follows the kind of the room's project, whatever project is open.
    const int32_t room = CurrentRoomProject();
    // Null when the project is not in the list; deletion is then permanent only by one of the
    // other two conditions.
    const TEnumProject* project = fClient.Projects.FindProject(room);
    const bool permanent = fClient.IsAdministrator() ||
                           room == static_cast<int32_t>(fClient.ServerConfig.CommunityFolderId) ||
                           (project && IsPersonalProject(*project));
    // The id and the question are taken before the box opens, as the post may be gone by the time
    // it is answered.
    const int32_t id = post->Id;
    const std::string question =
        fmt::sprintf(permanent ? "Permanently delete '%s'" : "Delete selected '%s'", post->Title);
    if (MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
      fClient.ForumPostDelete(room, PackIds({id}), permanent ? kDeletePermanent : kDeleteMark);
  }
  ShowAndFocus();
  // Comes after ShowAndFocus, which may place the focus elsewhere.
  tree->setFocus();
}

// ---- menus --------------------------------------------------------------------

void TCollabForum::menuForumTopicsPopup() {
  const TForumTVProxy& tree = CurrentForumTree();
  // Renaming in the tree is for topics and the edit form for messages, so at most one of the two
  // is usable for a selected post.
  miTopicsRename->setEnabled(tree.GetSelectedTopic() != nullptr);
  miTopicsEdit->setEnabled(tree.GetSelectedMessage() != nullptr);
  // In the menu, Escape has something to cancel only while a new topic or a
  // rename is pending; its key stays at work once the menu is gone.
  miTopicsEscape->setEnabled(fPendingNew || fRenameId != 0 || fRenameItem != nullptr);
}

void TCollabForum::menuTopicPostsPopup() {
  TURLRichEdit* view = CurrentForumView();
  // Asked each time the menu opens, since the selection and the text change without notice to the
  // menu.
  miTopicPostsCopy->setEnabled(view->textCursor().hasSelection());
  miTopicPostsSelectAll->setEnabled(!view->document()->isEmpty());
  // The views are read-only: cutting and pasting have nothing to act on.
  miTopicPostsCut->setEnabled(false);
  miTopicPostsPaste->setEnabled(false);
}

void TCollabForum::ShowAndFocus() {
  // Without a handler set the page works on and the focus stays where it is.
  if (OnShowAndFocus) OnShowAndFocus();
}
