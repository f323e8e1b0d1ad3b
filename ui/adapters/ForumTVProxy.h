// TForumTVProxy: a project's forum as a tree of topics and their messages.
//
// A node that carries a post (its data) is found by post id; each such
// node also counts the posts that answer it (answers and opening posts
// below it). Images: a topic 52 when new to the user, 51 when 10 or more
// posts are counted under it, else 50; a message 57, 56, 55 alike. A
// deleted post takes its node and the nodes below it. A node without data
// (a text the window put at the root while the forum is empty) goes when
// the first topic arrives, and the topic's node is selected. The one node
// the window keeps (a new topic the user is naming) stays: neither an
// arriving topic nor a refill of a forum that comes in late takes it, and
// its editor, from under the user's keys.
//
// The proxy counts its own nodes on each level: a sorted tree sorts all
// its nodes on any read of a node after an insert (QTreeWidgetItem::child),
// so placeholders are looked for only on a level that holds more nodes than
// the proxy's, and a loaded forum is sorted once per turn, not per node.
//
// GUI thread only. The tree widget and the posts are not owned.
#pragma once

#include <QTreeWidget>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rpc/ReplicasCached.h"
#include "ui/adapters/HubAdapter.h"

class TBrowserClient;

class TForumTVProxy : public THubAdapter {
 public:
  TForumTVProxy(QTreeWidget* tree, const TBrowserClient* client);
  ~TForumTVProxy() override;

  void SetData(TForumPosts2* posts);
  void Clear();
  void Fill();
  // The node of the window's own at the root that stays (nullptr: none).
  void KeepNode(QTreeWidgetItem* item) { fKept = item; }
  void AddRow(const TForumPost& post);
  QTreeWidgetItem* FindNode(int32_t postId) const;
  // The posts counted under a post's node (empty when it has no node).
  std::vector<int32_t> CountedUnder(int32_t postId) const;

  const TForumPost* GetSelected() const;
  const TForumPost* GetSelectedTopic() const;
  const TForumPost* GetSelectedMessage() const;
  // The hint of the node at the point (empty without a client session or
  // over a node without data); `rect` the node's rectangle.
  void GetHintAt(const QPoint& point, QRect& rect, std::string& text) const;

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemUpdated(intptr_t data) override { ItemAdded(data); }
  void ItemDeleted(intptr_t data) override;
  void Cleared() override { Clear(); }
  void BeginUpdate() override { fTree->setUpdatesEnabled(false); }
  void EndUpdate() override { fTree->setUpdatesEnabled(!InUpdate()); }
  void Loaded() override { Fill(); }

 private:
  struct TNodeData {
    QTreeWidgetItem* Item = nullptr;
    std::vector<int32_t> Counted;
    int32_t Under = 0;  // the post whose node holds this node (0: the top level)
    int Nodes = 0;      // the proxy's nodes right below this one
    int Image = -1;     // the image shown: setting it again re-sorts its level
  };
  void SetNodeImage(const TForumPost& post, TNodeData& data);
  void DeleteNode(QTreeWidgetItem* item);
  void ForgetIndex(const QModelIndex& index);
  TNodeData* DataOf(int32_t postId);
  int32_t PostIdOf(const QTreeWidgetItem* item) const;

  QTreeWidget* fTree;
  const TBrowserClient* fClient;
  TForumPosts2* fPosts = nullptr;
  std::map<int32_t, TNodeData> fNodes;  // by post id
  int fTopNodes = 0;                     // the proxy's nodes on the top level
  QTreeWidgetItem* fKept = nullptr;      // see KeepNode; forgotten as the tree removes it
  QMetaObject::Connection fRowsRemoved, fReset;
};
