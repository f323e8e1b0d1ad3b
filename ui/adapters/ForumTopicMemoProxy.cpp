/*
 * Renders one forum post, or the forum overview when fShownId is 0, as an RTF document in a rich
 * edit. Events from the hub and calls from the window lead to Refresh, which has BuildRtf compose
 * the whole document anew and loads it if it differs from fShownRtf. Inside an update bracket
 * Refresh does nothing, and EndUpdate makes up for it. fShownRtf has to match what the edit holds,
 * so Clear empties both.
 */
#include "ui/adapters/ForumTopicMemoProxy.h"

#include <fmt/printf.h>

#include "rpc/BrowserClient.h"
#include "ui/adapters/ForumView.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/controls/ORichText.h"

namespace {

constexpr int kFont = 103;  // Times New Roman
constexpr int kBlack = 0, kNavy = 1, kGreen = 2, kRed = 3;
constexpr int kBold = 200, kItalic = 201, kCentred = 302;
const char kPar[] = "\\par ";

// The values in braces follow the order of the codes in the format string; a code added or moved
// needs its value in the same place.
std::string Text(int size, int colour, const std::string& text) {
  return RtfFormat("%ft%fs%cl%st", {kFont, size, colour, text});
}
std::string Styled(int size, int style, int colour, const std::string& text) {
  return RtfFormat("%ft%fs%sl%cl%st", {kFont, size, style, colour, text});
}

const char kTip[] =
    "Tip: Use forums for team communication on project topics\r\n(e.g. deadlines, meetings, info requests etc.).  "
    "You can\r\nalso request email notification when postings are added.";

}  // namespace

TForumTopicMemoProxy::TForumTopicMemoProxy(TURLRichEdit* edit, const TBrowserClient* client)
    : fEdit(edit), fClient(client) {}

TForumTopicMemoProxy::~TForumTopicMemoProxy() { Shutdown(); }

// Attach replays the loaded event before it returns, so fAttaching is set just for that span and
// lets Loaded tell the replay from a later reload. fShownId is kept: the new posts are searched
// for the same id.
void TForumTopicMemoProxy::SetData(TForumPosts2* posts) {
  fPosts = posts;
  fAttaching = true;
  Attach(posts, hidForumPosts);
  fAttaching = false;
}

// Inside an update bracket the id is stored and the drawing waits for EndUpdate.
void TForumTopicMemoProxy::ShowPost(int32_t postId) {
  if (!fPosts) return;
  fShownId = postId;
  Refresh();
}

void TForumTopicMemoProxy::Clear() {
  fEdit->clear();
  fShownRtf.clear();
}

// The loaded event is the attach's own: it shows the forum; a reload of the
// posts alone changes nothing here.
void TForumTopicMemoProxy::Loaded() {
  if (fAttaching) Refresh();
}

void TForumTopicMemoProxy::EndUpdate() {
  if (!InUpdate()) Refresh();
}

// The overview is redrawn on additions; with a post on show, an added post waits for the end of a
// bracket or a change of the shown post.
void TForumTopicMemoProxy::ItemAdded(intptr_t) {
  if (fShownId == 0) Refresh();
}

void TForumTopicMemoProxy::PostChanged(const TForumPost* post, bool deleted) {
  if (!post) return;
  if (post->Id == fShownId && fShownId != 0) {
    if (deleted || (post->Flags & kPostDeleted)) {
      // Refresh would not do here: BuildRtf does not test kPostDeleted, so it would show a flagged
      // post that the collection still finds.
      Clear();
    } else {
      Refresh();
    }
  } else if ((post->Flags & kPostOpening) && post->ParentId == fShownId && fShownId != 0) {
    Refresh();
  }
}

void TForumTopicMemoProxy::Refresh() {
  if (InUpdate()) return;
  // An empty document means there is nothing to show, and the edit is then just cleared. The
  // comparison also asks whether the edit is empty, so the same document is loaded again if the
  // edit lost its text by another way.
  std::string rtf = BuildRtf();
  // Reading the text into the edit and laying it out takes a good part of
  // a frame: a download's every chunk ends an update, and most of them
  // leave what is shown (the overview above all) as it was.
  if (!rtf.empty() && rtf == fShownRtf && !fEdit->document()->isEmpty()) return;
  Clear();
  if (rtf.empty()) return;
  // Counts real loads into the edit, not calls of Refresh.
  ++fRenders;
  fEdit->SetRichText(QByteArray::fromStdString(rtf));
  fShownRtf = std::move(rtf);
}

std::string TForumTopicMemoProxy::Author(int32_t userId) const {
  return fClient ? ForumUserName(*fClient, userId, "unknown") : std::string("unknown");
}

std::string TForumTopicMemoProxy::ForumTitle(bool overview) const {
  if (!fClient || !fPosts) return {};
  // Tested before the folder look-up, so this forum needs no folder in the tree.
  if (IsAllUsersForum(*fClient, fPosts->ProjectId)) return "All Users forum";
  const TEnumFolder* folder = fClient->Folders.FindById(fPosts->ProjectId);
  if (!folder) return {};
  // For a folder named Bridge the overview says "'Bridge' project forum", a post's heading
  // "'Bridge' forum".
  return fmt::sprintf(overview ? "'%s' project forum" : "'%s' forum", folder->Name);
}

std::string TForumTopicMemoProxy::BuildRtf() const {
  if (!fPosts) return {};
  const std::string title = ForumTitle(fShownId == 0);
  if (title.empty()) return {};
  std::string body;
  if (fShownId == 0) {
    body = Text(14, kNavy, title) + kPar + kPar + Text(9, kBlack, kTip);
  } else if (const TForumPost* post = fPosts->FindById(fShownId)) {
    // A post with both flags is shown as a message; one with neither leaves the body empty.
    if (post->Flags & kPostMessage) {
      body = MessageText(*post, title);
    } else if (post->Flags & kPostTopic) {
      body = TopicText(*post, title);
    }
  }
  // An empty body is not wrapped into a document, because Refresh recognises "nothing to show" by
  // the empty string.
  return body.empty() ? std::string() : RtfDocument(body);
}

// One pass over the reply ids sorts out the opening post, the answers and the latest answer. Ids
// the collection does not find are skipped. Answers keep the order of Replies; they are not sorted
// by time.
std::string TForumTopicMemoProxy::MessageText(const TForumPost& message, const std::string& title) const {
  const TForumPost* opening = nullptr;
  std::vector<const TForumPost*> answers;
  const TForumPost* latest = nullptr;
  for (int32_t id : message.Replies) {
    const TForumPost* reply = fPosts->FindById(id);
    if (!reply) continue;
    if (reply->Flags & kPostOpening) opening = reply;
    if (reply->Flags & kPostAnswer) {
      answers.push_back(reply);
      // With equal times the earlier one in Replies stays the latest.
      if (!latest || reply->Created > latest->Created) latest = reply;
    }
  }
  std::string out = Text(14, kNavy, title) + kPar + kPar;
  out += Styled(10, kBold, kBlack, fmt::sprintf("Message subject '%s'", message.Title)) + kPar;
  // The 1 added stands for the opening post: two answers give "3 messages", none gives "1
  // message".
  out += Text(9, kBlack, answers.empty() ? std::string("1 message") : fmt::sprintf("%d messages", static_cast<int>(answers.size()) + 1)) + kPar;
  if (latest)
    out += Text(9, kBlack, fmt::sprintf("Last message %s, by %s", ForumTime(latest->Created), Author(latest->AuthorId))) +
           kPar;
  out += kPar;
  if (opening) out += PostToRtf(*opening, false) + kPar;
  out += kPar;
  for (const TForumPost* answer : answers) out += PostToRtf(*answer, true) + kPar;
  out += kPar;
  return out;
}

std::string TForumTopicMemoProxy::TopicText(const TForumPost& topic, const std::string& title) const {
  size_t messages = 0;
  const TForumPost* latest = nullptr;
  for (int32_t id : topic.Replies) {
    const TForumPost* reply = fPosts->FindById(id);
    // Deleted messages stay out of both the count and the latest date: four replies, of which one
    // is deleted and one not found, give "2 message(s)".
    if (!reply || !(reply->Flags & kPostMessage) || (reply->Flags & kPostDeleted)) continue;
    ++messages;
    if (!latest || reply->Created > latest->Created) latest = reply;
  }
  std::string out = Text(14, kNavy, title) + kPar + kPar;
  out += Text(9, kNavy, fmt::sprintf("Topic '%s'", topic.Title)) + kPar + kPar;
  out += Text(9, kBlack, fmt::sprintf("%d message(s)", static_cast<int>(messages)));
  if (latest)
    out += kPar + Text(9, kBlack, fmt::sprintf("Last message %s, by %s", ForumTime(latest->Created), Author(latest->AuthorId)));
  // Two character arrays cannot be joined with +, so the first becomes a std::string.
  out += std::string(kPar) + kPar;
  out += Text(9, kBlack, fmt::sprintf("Created %s, by %s", ForumTime(topic.Created), Author(topic.AuthorId))) + kPar;
  out += Text(9, kBlack, fmt::sprintf("Last modified %s, by %s", ForumTime(topic.Modified), Author(topic.ModifierId)));
  return out;
}

// The separator line is asked for answers and not for the opening post, so it stands between
// posts. A new post has a bold black title and the mark; otherwise an opening post's title is navy
// and an answer's black.
std::string TForumTopicMemoProxy::PostToRtf(const TForumPost& post, bool separator) const {
  std::string out;
  if (separator) out += RtfFormat("%al%ft%fs%cl%st", {kCentred, kFont, 9, kBlack, std::string(46, '_')}) + kPar;
  const bool isNew = fClient && IsNewPost(*fClient, fPosts->ProjectId, post);
  if (isNew) {
    out += Styled(9, kBold, kBlack, post.Title);
  } else if (!post.Title.empty()) {
    out += Text(9, (post.Flags & kPostOpening) ? kNavy : kBlack, post.Title);
  }
  out += kPar;
  if (isNew) out += Styled(9, kItalic, kRed, "[NEW]");
  out += Styled(9, kItalic, kGreen, fmt::sprintf("   - by %s, %s", Author(post.AuthorId), ForumTime(post.Created)));
  return out;
}
