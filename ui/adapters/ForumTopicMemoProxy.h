// TForumTopicMemoProxy: the selected forum message or topic, or an overview
// of the forum, as rich text in a rich edit.
//
// The text is built with the RTF text builder (Times New Roman, sizes in
// points, navy titles, green author lines, red "[NEW]" marks) and loaded
// through our RTF reader. It is built again when the shown post, its
// opening post or (while the overview shows) the forum's posts change, and
// once at the end of an update bracket, each time only when the document
// differs from the one shown. Without a folder for the forum's
// project in the client's folder tree nothing is shown.
//
// GUI thread only. The rich edit and the posts are not owned.
#pragma once

#include <cstdint>
#include <string>

#include "rpc/ReplicasCached.h"
#include "ui/adapters/HubAdapter.h"

class TBrowserClient;
class TURLRichEdit;

class TForumTopicMemoProxy : public THubAdapter {
 public:
  TForumTopicMemoProxy(TURLRichEdit* edit, const TBrowserClient* client);
  ~TForumTopicMemoProxy() override;

  void SetData(TForumPosts2* posts);
  // Shows a post (0: the overview); only while posts are attached.
  void ShowPost(int32_t postId);
  int32_t ShownId() const { return fShownId; }
  void Clear();
  void Refresh();
  // The RTF document of what is shown now; empty when nothing is.
  std::string BuildRtf() const;
  int Renders() const { return fRenders; }

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemUpdated(intptr_t data) override { PostChanged(reinterpret_cast<const TForumPost*>(data), false); }
  void ItemDeleted(intptr_t data) override { PostChanged(reinterpret_cast<const TForumPost*>(data), true); }
  void Cleared() override { Clear(); }
  void EndUpdate() override;
  void Loaded() override;

 private:
  void PostChanged(const TForumPost* post, bool deleted);
  std::string ForumTitle(bool overview) const;
  std::string MessageText(const TForumPost& message, const std::string& title) const;
  std::string TopicText(const TForumPost& topic, const std::string& title) const;
  std::string PostToRtf(const TForumPost& post, bool separator) const;
  std::string Author(int32_t userId) const;

  TURLRichEdit* fEdit;
  const TBrowserClient* fClient;
  TForumPosts2* fPosts = nullptr;
  int32_t fShownId = 0;
  bool fAttaching = false;
  int fRenders = 0;
  std::string fShownRtf;  // the document in the edit now
};
