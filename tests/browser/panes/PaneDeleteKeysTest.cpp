// The Delete keys of the bookmark and research panes: the question by count
// and role, and what goes out on OK (recorded at the client API).
#include <gtest/gtest.h>

#include <QMessageBox>

#include "browser/panes/PaneDeleteKeys.h"
#include "rpc/BrowserClient.h"
#include "server/PackedIds.h"
#include "ui/forms/FBase.h"

namespace {

// Checks the delete commands without a server: TDeleteRecorder overrides the two client calls,
// unpacks the ids and keeps each request in Sent. Each case scripts an answer to the question,
// runs one command and compares the question's text with what was sent.
struct TDeleteRequest {
  std::string Op;
  int32_t Project = 0;
  std::vector<int32_t> Ids;
  uint8_t Flag = 0;
};

class TDeleteRecorder : public TBrowserClient {
 public:
  void BookmarkDeletePend(int32_t projectid, const std::string& ids, uint8_t flags) override {
    Take("BookmarkDeletePend", projectid, ids, flags);
  }
  void UrlDeletePend(int32_t projectId, const std::string& ids, uint8_t permanent) override {
    Take("UrlDeletePend", projectId, ids, permanent);
  }
  std::vector<TDeleteRequest> Sent;

 private:
  void Take(const char* op, int32_t project, const std::string& packed, uint8_t flag) {
    TDeleteRequest r{op, project, {}, flag};
    // Integer division drops a remainder, so the sizes agree only for whole groups of four bytes;
    // 10 bytes would give 8 and fail.
    EXPECT_EQ(packed.size(), 4 * (packed.size() / 4));
    UnpackIds(packed, r.Ids);
    Sent.push_back(r);
  }
};

}  // namespace

TEST(PaneDeleteKeys, AskByCountAndRoleAndSendOnlyOnOk) {
  struct TCase {
    int Pane;  // 0 bookmarks, 1 research as a member, 2 research as an administrator
    int Answer;
    std::string Question;
    std::string Op;
    uint8_t Flag;
  };
  const std::vector<TCase> cases = {
      {0, QMessageBox::Ok, "Mark 3 bookmark(s) for deletion ?", "BookmarkDeletePend", 1},
      {0, QMessageBox::Cancel, "Mark 3 bookmark(s) for deletion ?", "", 0},
      {1, QMessageBox::Ok, "Mark 3 url(s) for deletion ?", "UrlDeletePend", 0},
      {2, QMessageBox::Ok, "Permanently delete 3 url(s) ?", "UrlDeletePend", 1},
      {2, QMessageBox::Cancel, "Permanently delete 3 url(s) ?", "", 0},
  };
  for (const TCase& c : cases) {
    TDeleteRecorder client;
    std::string asked;
    // Must be set before the command runs, since the command asks its question before it returns.
    AnswerNextModal([&](QDialog& box) {
      asked = static_cast<QMessageBox&>(box).text().toStdString();
      return c.Answer;
    });
    // 70000 does not fit in 16 bits, so an id cut short while packing would show up in the
    // comparison.
    const std::vector<int32_t> ids = {4, 9, 70000};
    if (c.Pane == 0)
      MarkBookmarksForDeletion(client, 12, ids);
    else
      DeleteNavigationUrls(client, 12, ids, c.Pane == 2);
    EXPECT_EQ(asked, c.Question);
    // An empty Op stands for a cancelled question, after which nothing may have been sent.
    if (c.Op.empty()) {
      EXPECT_TRUE(client.Sent.empty()) << c.Question;
      continue;
    }
    ASSERT_EQ(client.Sent.size(), 1u);
    EXPECT_EQ(client.Sent[0].Op, c.Op);
    EXPECT_EQ(client.Sent[0].Project, 12);
    EXPECT_EQ(client.Sent[0].Ids, ids);
    EXPECT_EQ(client.Sent[0].Flag, c.Flag);
  }
}

// An empty id list must end both commands before they send anything, even with the administrator's
// permanent delete.
TEST(PaneDeleteKeys, NoSelectionAsksNothing) {
  TDeleteRecorder client;
  MarkBookmarksForDeletion(client, 12, {});
  DeleteNavigationUrls(client, 12, {}, true);
  EXPECT_TRUE(client.Sent.empty());
  EXPECT_EQ(ClearModalAnswers(), 0u);
}
