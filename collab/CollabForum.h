// TCollabForum: the Forum page of the collaboration window. Each room has a
// forum: the All Users room that of the server's community project, the
// project room that of the current project. A forum is a tree of topics
// (folders named in place in the tree) holding messages (a subject and an
// opening text, composed in TNewPostForm) that hold replies; the selected
// topic or message shows in the room's rich-text view.
//
// The window places the page on its tab and tells it of project changes
// (SetProject), room changes (SetProjectRoom) and log-off (Reset, which also
// lets go of both forums).
//
// GUI thread only. The client and the hub outlive the page; the adapters
// listen on the main hub, where the client's forums announce.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBrowserClient;
class TEllipsisLabel;
class TForumPost;
class TForumPosts2;
class TForumTVProxy;
class TForumTopicMemoProxy;
class THooks;
class TURLRichEdit;

class TCollabForum : public QWidget {
  Q_OBJECT

 public:
  TCollabForum(TBrowserClient& client, THooks* hub, int32_t projectId, QWidget* parent = nullptr);
  ~TCollabForum() override;

  // The current project changed (0: none open); its forum replaces the old one.
  void SetProject(int32_t projectId);
  // Which room is current: the project's (rdoProjectUsers checked) or All Users.
  void SetProjectRoom(bool projectRoom);
  bool ProjectRoom() const { return fProjectRoom; }
  // The session's end: naming ends, both forums are let go.
  void Reset();
  // A new session: the shown room's forum is acquired again.
  void Refill();
  // The window's ShowAndFocus, run after each command.
  std::function<void()> OnShowAndFocus;

  // The room's project: the community project in the All Users room.
  int32_t CurrentRoomProject() const;
  QTreeWidget* CurrentTopicTree() const;
  TURLRichEdit* CurrentForumView() const;
  TForumPosts2* CurrentForum() const;

  QLabel* lblForumTopics = nullptr;
  TEllipsisLabel* lblTopicPosts = nullptr;
  QTreeWidget* tvProjectForumTopics = nullptr;
  QTreeWidget* tvGlobalForumTopics = nullptr;
  TURLRichEdit* richProjectForumPosts = nullptr;
  TURLRichEdit* richGlobalForumPosts = nullptr;
  QToolButton* btnNewFolder = nullptr;
  QPushButton* btnNewPost = nullptr;
  QPushButton* btnNewReply = nullptr;
  QMenu* menuForumTopics = nullptr;
  QMenu* menuTopicPosts = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeWidget* MakeTree(const char* name, bool sorted);
  TURLRichEdit* MakeView(const char* name);
  void MakeMenus();
  void AttachCommunity();
  void ReleaseProject();
  void ReleaseCommunity();
  TForumTVProxy& CurrentForumTree() const;
  TForumTopicMemoProxy& CurrentForumViewProxy() const;
  const TForumPost* SelectedPost() const;
  bool IsLiveNode(QTreeWidgetItem* item) const;

  void tvForumTopicsChange();
  bool tvForumTopicsEditing(QTreeWidgetItem* item);
  void tvForumTopicsEdited(QTreeWidgetItem* item, bool cancelled);
  void StartEditing(QTreeWidgetItem* item);
  void TopicExists();
  void RenameTitleExists(QTreeWidgetItem* item);
  void ForumPostsHook(void* sender, int32_t code, intptr_t data);
  void btnNewTopicClick();
  void DropPendingTopic();
  void btnNewPostClick();
  void miTopicsEditClick();
  void miTopicsRenameClick();
  void miTopicsDeleteClick();
  void miTopicsEscapeClick();
  void menuForumTopicsPopup();
  void menuTopicPostsPopup();
  // Sends the post to the forum of the room (a project, or the community folder).
  void SendPost(int32_t room, const TForumPost& post, const std::string& messageText);
  void ShowAndFocus();

  TBrowserClient& fClient;
  THooks* fHub;
  int32_t fProjectId = 0;
  bool fProjectRoom = true;
  TForumPosts2* fProjectForum = nullptr;
  TForumPosts2* fCommunityForum = nullptr;
  int32_t fCommunityId = 0;
  std::unique_ptr<TForumTVProxy> fProjectTree, fGlobalTree;
  std::unique_ptr<TForumTopicMemoProxy> fProjectView, fGlobalView;

  // Naming in the tree: a new topic's node, or the topic being renamed.
  QTreeWidgetItem* fPendingNew = nullptr;
  int32_t fRenameId = 0;
  QTreeWidgetItem* fRenameItem = nullptr;
  QTreeWidgetItem* fEditingItem = nullptr;  // the node whose in-place editor is open
  QAction *miTopicsAddTopic = nullptr, *miTopicsEdit = nullptr, *miTopicsRename = nullptr,
          *miTopicsDelete = nullptr, *miTopicsEscape = nullptr;
  QAction *miTopicPostsCut = nullptr, *miTopicPostsCopy = nullptr, *miTopicPostsPaste = nullptr,
          *miTopicPostsSelectAll = nullptr;
};
