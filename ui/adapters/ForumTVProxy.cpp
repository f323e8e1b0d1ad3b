/*
 * Mirrors a collection of forum posts in a tree widget. Fill rebuilds the tree from the
 * collection, and single events from the hub reach AddRow or DeleteNode. The shared state is
 * fNodes, the index by post id: AddRow enters a node there, and the tree's own removal signals
 * take it out, so a node deleted by other code is forgotten too. Posts have to arrive parent
 * first, since AddRow hangs a message or counts an answer only under a node that already exists.
 */
#include "ui/adapters/ForumTVProxy.h"

#include <algorithm>
#include <fmt/printf.h>

#include "rpc/BrowserClient.h"
#include "ui/adapters/ForumView.h"
#include "ui/pictures/images.h"

namespace {

// The item data role that holds the post id. A node without it is a placeholder or the window's
// own.
constexpr int kPostRole = Qt::UserRole;
constexpr size_t kBusyPosts = 10;

// The values index kMessage and kTopic in SetNodeImage, so their order must match those arrays.
enum TNodeState { nsBusy = 0, nsNew = 1, nsPlain = 2 };

}  // namespace

// The two lambdas are connected without a context object, so Qt does not cut them when the proxy
// goes; the destructor does that through the stored connections.
TForumTVProxy::TForumTVProxy(QTreeWidget* tree, const TBrowserClient* client) : fTree(tree), fClient(client) {
  fTree->setColumnCount(1);
  fTree->setHeaderHidden(true);
  fTree->setIconSize(ProjectImages().ImageSize());
  fTree->setToolTipDuration(0);
  // A node the window deletes itself leaves the index with its subtree.
  fRowsRemoved = QObject::connect(fTree->model(), &QAbstractItemModel::rowsAboutToBeRemoved,
                                  [this](const QModelIndex& parent, int first, int last) {
                                    for (int row = first; row <= last; ++row) {
                                      // Dropped before the item dies, so that Clear and AddRow
                                      // never compare against a dangling pointer.
                                      if (!parent.isValid() && fKept && fTree->topLevelItem(row) == fKept)
                                        fKept = nullptr;
                                      ForgetIndex(fTree->model()->index(row, 0, parent));
                                    }
                                  });
  // A reset, as fTree->clear() causes, sends no row removal signals, so the whole index is dropped
  // here.
  fReset = QObject::connect(fTree->model(), &QAbstractItemModel::modelAboutToBeReset, [this] {
    fNodes.clear();
    fTopNodes = 0;
    fKept = nullptr;
  });
}

// The tree must still exist here, as Clear works on it.
TForumTVProxy::~TForumTVProxy() {
  Shutdown();
  QObject::disconnect(fRowsRemoved);
  QObject::disconnect(fReset);
  Clear();
}

// Runs while the rows are still in the model, so their ids can be read. The signal names just the
// topmost removed rows, hence the walk down. Children go first: their holder's entry still exists
// then, and its Nodes count can be lowered.
void TForumTVProxy::ForgetIndex(const QModelIndex& index) {
  const QAbstractItemModel* model = index.model();
  if (!model) return;
  for (int row = 0; row < model->rowCount(index); ++row) ForgetIndex(model->index(row, 0, index));
  const QVariant id = index.data(kPostRole);
  auto it = id.isValid() ? fNodes.find(id.toInt()) : fNodes.end();
  if (it == fNodes.end()) return;
  if (it->second.Under == 0) {
    --fTopNodes;
  } else if (TNodeData* holder = DataOf(it->second.Under)) {
    --holder->Nodes;
  }
  fNodes.erase(it);
}

// fPosts is set first because Attach replays a loaded event, and the Fill it leads to reads
// fPosts. With null, Attach just empties the tree.
void TForumTVProxy::SetData(TForumPosts2* posts) {
  fPosts = posts;
  Attach(posts, hidForumPosts);
}

void TForumTVProxy::Clear() {
  // Emptied before any node is deleted: ForgetIndex then finds no entries and cannot lower
  // fTopNodes below zero.
  fNodes.clear();
  fTopNodes = 0;
  if (!fKept) {
    fTree->clear();
    return;
  }
  // Node by node, around the kept one: clearing the model would close its editor.
  for (int i = fTree->topLevelItemCount() - 1; i >= 0; --i)
    if (fTree->topLevelItem(i) != fKept) delete fTree->topLevelItem(i);
}

void TForumTVProxy::Fill() {
  Clear();
  if (!fPosts) return;
  fTree->setUpdatesEnabled(false);
  for (int i = 0; i < fPosts->Count(); ++i) AddRow(*fPosts->GetItem(i));
  // Painting stays off when the fill ran inside an open update bracket; EndUpdate turns it on.
  fTree->setUpdatesEnabled(!InUpdate());
}

QTreeWidgetItem* TForumTVProxy::FindNode(int32_t postId) const {
  auto it = fNodes.find(postId);
  return it == fNodes.end() ? nullptr : it->second.Item;
}

// The pointer survives insertions into the std::map but not the erasure of its entry, so fetch it
// again after deleting nodes.
TForumTVProxy::TNodeData* TForumTVProxy::DataOf(int32_t postId) {
  auto it = fNodes.find(postId);
  return it == fNodes.end() ? nullptr : &it->second;
}

std::vector<int32_t> TForumTVProxy::CountedUnder(int32_t postId) const {
  auto it = fNodes.find(postId);
  return it == fNodes.end() ? std::vector<int32_t>{} : it->second.Counted;
}

// Gives 0 for no item or a node without a post; callers read 0 as "no post".
int32_t TForumTVProxy::PostIdOf(const QTreeWidgetItem* item) const {
  const QVariant id = item ? item->data(0, kPostRole) : QVariant();
  return id.isValid() ? id.toInt() : 0;
}

// New wins over busy. A message seen before shows 55 with 9 counted posts and 56 with 10, but 57
// if it is new, whatever the count.
void TForumTVProxy::SetNodeImage(const TForumPost& post, TNodeData& data) {
  TNodeState state = nsPlain;
  if (fClient && fPosts && IsNewPost(*fClient, fPosts->ProjectId, post)) {
    state = nsNew;
  } else if (data.Counted.size() >= kBusyPosts) {
    state = nsBusy;
  }
  static const int kMessage[3] = {56, 57, 55}, kTopic[3] = {51, 52, 50};
  int image = -1;
  if (post.Flags & kPostMessage) image = kMessage[state];
  if (post.Flags & kPostTopic) image = kTopic[state];
  // Posts that are neither message nor topic leave image at -1 and get no icon.
  if (image < 0 || image == data.Image) return;
  data.Image = image;
  data.Item->setIcon(0, ProjectImages().Icon(image));
}

// The index forgets the node and its subtree as the model removes them.
void TForumTVProxy::DeleteNode(QTreeWidgetItem* item) { delete item; }

// Serves additions and updates alike. A topic or message gets a node or has its own refreshed; an
// answer or opening post gets none and is just counted under its parent.
void TForumTVProxy::AddRow(const TForumPost& post) {
  TNodeData* parent = post.ParentId != 0 ? DataOf(post.ParentId) : nullptr;
  const TForumPost* parentPost = parent && fPosts ? fPosts->FindById(post.ParentId) : nullptr;
  if (post.Flags & kPostDeleted) {
    if (QTreeWidgetItem* own = FindNode(post.Id)) DeleteNode(own);
    parent = post.ParentId != 0 ? DataOf(post.ParentId) : nullptr;  // still there: it was above the deleted node
    if (parent) {
      parent->Counted.erase(std::remove(parent->Counted.begin(), parent->Counted.end(), post.Id), parent->Counted.end());
      // One post fewer can end the busy state: from 10 to 9 a message's image goes from 56 to 55.
      if (parentPost) SetNodeImage(*parentPost, *parent);
    }
    return;
  }
  if (post.Flags & (kPostTopic | kPostMessage)) {
    if (TNodeData* own = DataOf(post.Id)) {
      own->Item->setText(0, QString::fromStdString(post.Title));
      SetNodeImage(post, *own);
    } else {
      auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(post.Title)});
      item->setData(0, kPostRole, post.Id);
      // Topics go to the top level even with a ParentId, as does a message whose parent has no
      // node.
      QTreeWidgetItem* under = (post.Flags & kPostTopic) || !parent ? nullptr : parent->Item;
      if (under) {
        under->addChild(item);
      } else {
        fTree->addTopLevelItem(item);
      }
      TNodeData& data = fNodes[post.Id];
      data.Item = item;
      // Must name the real holder, since ForgetIndex lowers the count of whatever Under says.
      data.Under = under ? post.ParentId : 0;
      SetNodeImage(post, data);
      parent = post.ParentId != 0 ? DataOf(post.ParentId) : nullptr;
      int& ours = under ? parent->Nodes : fTopNodes;
      ++ours;
      // Placeholder lines without data give way to the first real node.
      bool removed = false;
      const int count = under ? under->childCount() : fTree->topLevelItemCount();
      const int kept = !under && fKept ? 1 : 0;
      // Example at the root: a placeholder and the first topic give count 2 against ours 1, so the
      // scan runs and deletes the placeholder. With the kept node in its place, ours + kept is 2
      // and nothing is scanned. Going downwards keeps the remaining indexes valid after a
      // deletion.
      for (int i = count - 1; i >= 0 && count > ours + kept; --i) {
        QTreeWidgetItem* sibling = under ? under->child(i) : fTree->topLevelItem(i);
        if (PostIdOf(sibling) != 0 || sibling == fKept) continue;
        DeleteNode(sibling);
        removed = true;
      }
      if (removed) fTree->setCurrentItem(item);
    }
  }
  // The search keeps a post that is updated several times from being counted twice.
  if (parent && (post.Flags & (kPostAnswer | kPostOpening)) &&
      std::find(parent->Counted.begin(), parent->Counted.end(), post.Id) == parent->Counted.end()) {
    parent->Counted.push_back(post.Id);
    if (parentPost) SetNodeImage(*parentPost, *parent);
  }
}

void TForumTVProxy::ItemAdded(intptr_t data) {
  if (const auto* post = reinterpret_cast<const TForumPost*>(data)) AddRow(*post);
}

void TForumTVProxy::ItemDeleted(intptr_t data) {
  const auto* post = reinterpret_cast<const TForumPost*>(data);
  if (!post) return;
  if (QTreeWidgetItem* own = FindNode(post->Id)) DeleteNode(own);
}

const TForumPost* TForumTVProxy::GetSelected() const {
  const int32_t id = PostIdOf(fTree->currentItem());
  return id && fPosts ? fPosts->FindById(id) : nullptr;
}

const TForumPost* TForumTVProxy::GetSelectedTopic() const {
  const TForumPost* post = GetSelected();
  return post && (post->Flags & kPostTopic) ? post : nullptr;
}

const TForumPost* TForumTVProxy::GetSelectedMessage() const {
  const TForumPost* post = GetSelected();
  return post && (post->Flags & kPostMessage) ? post : nullptr;
}

// The text is cleared first, so each early return means "no hint".
void TForumTVProxy::GetHintAt(const QPoint& point, QRect& rect, std::string& text) const {
  text.clear();
  if (!fClient || fClient->SessionHandle == 0) return;
  QTreeWidgetItem* item = fTree->itemAt(point);
  if (!item) return;
  rect = fTree->visualItemRect(item);
  const int32_t id = PostIdOf(item);
  const TForumPost* post = id && fPosts ? fPosts->FindById(id) : nullptr;
  // A point can lie in a node's row yet outside its rectangle, for example in the indentation.
  if (!rect.contains(point) || !post) return;
  const std::string author = ForumUserName(*fClient, post->AuthorId, "unknown");
  if (post->Flags & kPostTopic) {
    text = fmt::sprintf("Topic '%s'\r\nCreated %s, by %s\r\n%d message(s)", post->Title, ForumTime(post->Created), author,
                        static_cast<int>(post->Replies.Count()));
  } else if (post->Flags & kPostMessage) {
    // Opening post and answers both count: an opening post with two answers reads "3 messages".
    const size_t counted = CountedUnder(id).size();
    text = fmt::sprintf("Message Subject '%s'\r\nPosted %s, by %s\r\n%s", post->Title, ForumTime(post->Created), author,
                        counted == 1 ? std::string("1 message") : fmt::sprintf("%d messages", static_cast<int>(counted)));
  }
}
