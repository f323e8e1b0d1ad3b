// The frame bookkeeping both hosts share, fed console lines directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/host/FrameTree.h"

namespace {

// The tree is built with this token and the fixture's helpers put it in front of the lines they
// make. A report headed by a different token is dropped with an error text, while a line that has
// no such shape, like "an ordinary line", is passed over with a null result.
const std::string kTreeToken = "aaaabbbbccccddddeeeeffff00001111";

// Holds one tree and the events it has put out. Feeding returns null when a line was taken or is
// no report, and otherwise the reason it was dropped, so a test checks that text first and then
// looks at the frames or the events.
class FrameTreeTest : public testing::Test {
 protected:
  // Events of successive lines pile up in the same vector. A test that counts them has to clear
  // fEvents first, or call Kinds(), which does so.
  const char* Feed(const std::string& line) { return fTree.Feed(line, fEvents); }
  // Key names the reporting document, parent the key of the document around it (empty for the top
  // one) and index its position there (-1 for the top one). Report("a1", "top1", 0, "A") ends in
  // {"p":"top1","i":0,"t":"A","h":"IFRAME"}. The texts go in unescaped, so a title must hold no
  // quote or backslash.
  const char* Report(const std::string& key, const std::string& parent, int index, const std::string& title,
                     const std::string& holder = "IFRAME") {
    return Feed(kTreeToken + "|frame|" + key + "|{\"p\":\"" + parent + "\",\"i\":" + std::to_string(index) +
                ",\"t\":\"" + title + "\",\"h\":\"" + holder + "\"}");
  }
  // The id is a document's key for most kinds, but the request for "answer" and "part", and the
  // name of the series for "chunk".
  const char* Send(const std::string& kind, const std::string& id, const std::string& payload) {
    return Feed(kTreeToken + "|" + kind + "|" + id + "|" + payload);
  }
  // Takes the first match in tree order and gives 0 when no frame has the title, so titles looked
  // up this way should be unique within a test.
  int IdOf(const std::string& title) {
    for (const TFrameSnapshot& frame : fTree.Frames())
      if (frame.Title == title) return frame.Id;
    return 0;
  }
  // Reading empties the list, so the next call tells just what happened since this one. A call
  // whose result is ignored serves as a reset.
  std::vector<TFrameEvent::TKind> Kinds() {
    std::vector<TFrameEvent::TKind> kinds;
    for (const TFrameEvent& event : fEvents) kinds.push_back(event.Kind);
    fEvents.clear();
    return kinds;
  }

  TFrameTree fTree{kTreeToken};
  std::vector<TFrameEvent> fEvents;
};

TEST_F(FrameTreeTest, PlacesKeepTheirIdsAcrossDocuments) {
  ASSERT_EQ(Report("top1", "", -1, "Top"), nullptr);
  ASSERT_EQ(Report("a1", "top1", 0, "A", "FRAME"), nullptr);
  ASSERT_EQ(Report("b1", "top1", 1, "B", "FRAME"), nullptr);
  ASSERT_EQ(Report("c1", "a1", 0, "C"), nullptr);
  const int top = IdOf("Top"), a = IdOf("A"), b = IdOf("B"), c = IdOf("C");
  ASSERT_EQ(fTree.Frames().size(), 4u);
  // C was reported last but sits inside A, so it comes ahead of B: Top, A, C, B.
  EXPECT_EQ(fTree.Frames()[1].Id, a);  // parents before children, in position order
  EXPECT_EQ(fTree.Frames()[2].Id, c);
  EXPECT_EQ(fTree.Frames()[3].Id, b);
  TFrameSnapshot frame;
  ASSERT_TRUE(fTree.Frame(c, frame));
  EXPECT_EQ(frame.Depth, 2);
  EXPECT_EQ(frame.ParentId, a);
  // C is held by an IFRAME and so belongs to no frameset, while A, held by a FRAME, names the top
  // frame as its frameset.
  EXPECT_EQ(frame.FramesetId, 0);
  ASSERT_TRUE(fTree.Frame(a, frame));
  EXPECT_EQ(frame.FramesetId, top);
  Kinds();

  // A new document in A's place: same id, next serial, its own frame gone.
  ASSERT_EQ(Report("a2", "top1", 0, "A2", "FRAME"), nullptr);
  EXPECT_EQ(IdOf("A2"), a);
  ASSERT_TRUE(fTree.Frame(a, frame));
  EXPECT_EQ(frame.DocumentSerial, 2u);
  EXPECT_FALSE(fTree.Frame(c, frame));
  // The child C is removed, then the new document is announced. The place of A itself stays, so it
  // gets no removal of its own.
  EXPECT_EQ(Kinds(), (std::vector<TFrameEvent::TKind>{TFrameEvent::Removed, TFrameEvent::Created}));
  // The old document's key no longer counts.
  EXPECT_NE(Report("c2", "a1", 0, "late child"), nullptr);

  // A later report of a known document changes it, once complete.
  ASSERT_EQ(Feed(kTreeToken + "|frame|b1|{\"p\":\"top1\",\"i\":1,\"t\":\"B\",\"h\":\"FRAME\",\"c\":1}"), nullptr);
  // The added "c":1 is what makes this a change. The same line fed once more changes nothing and
  // must put out no event.
  EXPECT_EQ(Kinds(), std::vector<TFrameEvent::TKind>{TFrameEvent::Complete});
  ASSERT_EQ(Feed(kTreeToken + "|frame|b1|{\"p\":\"top1\",\"i\":1,\"t\":\"B\",\"h\":\"FRAME\",\"c\":1}"), nullptr);
  EXPECT_TRUE(Kinds().empty());

  // A new top document takes every other place with it.
  ASSERT_EQ(Report("top2", "", -1, "Top2"), nullptr);
  EXPECT_EQ(IdOf("Top2"), top);
  EXPECT_EQ(fTree.Frames().size(), 1u);
  EXPECT_FALSE(fTree.Frame(b, frame));
}

// A "gone" report empties a place but keeps its frame, and RemoveIfVacant takes the frame away
// later. The gap lets the next document of an ordinary navigation keep the id.
TEST_F(FrameTreeTest, VacantPlacesGoUnlessANewDocumentCame) {
  Report("top1", "", -1, "Top");
  Report("a1", "top1", 0, "A");
  Report("b1", "top1", 1, "B");
  const int a = IdOf("A"), b = IdOf("B");
  fEvents.clear();
  ASSERT_EQ(Send("gone", "a1", ""), nullptr);
  ASSERT_EQ(fEvents.size(), 1u);
  ASSERT_EQ(fEvents[0].Kind, TFrameEvent::Vacated);
  // The serial tells which vacancy a later removal means. A2 moves into the place before
  // RemoveIfVacant runs, so the call with serialA leaves it alone, while B is still empty and
  // goes.
  const uint32_t serialA = fEvents[0].Serial;
  Send("gone", "b1", "");
  const uint32_t serialB = fEvents[1].Serial;
  Report("a2", "top1", 0, "A2");  // A's next document arrives in time
  fEvents.clear();
  fTree.RemoveIfVacant(a, serialA, fEvents);
  fTree.RemoveIfVacant(b, serialB, fEvents);
  ASSERT_EQ(fEvents.size(), 1u);
  EXPECT_EQ(fEvents[0].Kind, TFrameEvent::Removed);
  EXPECT_EQ(fEvents[0].FrameId, b);
  EXPECT_EQ(IdOf("A2"), a);
  // Reports of a gone document find no frame.
  EXPECT_NE(Send("sel", "b1", "x"), nullptr);
}

TEST_F(FrameTreeTest, DropsReportsItCannotPlace) {
  EXPECT_STREQ(Report("a1", "nobody", 0, "A"), "frame report under an unknown parent");
  EXPECT_STREQ(Send("sel", "nobody", "x"), "frame report for an unknown frame");
  Report("top1", "", -1, "Top");
  EXPECT_STREQ(Send("dance", "top1", ""), "frame report of an unknown kind");
  EXPECT_STREQ(Send("frame", "top1", "not json"), "malformed frame report");
  EXPECT_STREQ(Send("ctx", "top1", "not json"), "malformed context report");
  // A picture click names the picture, within bounds.
  EXPECT_STREQ(Send("pick", "top1", ""), "malformed picture click");
  EXPECT_STREQ(Send("pick", "top1", std::string(kMaxPictureIdLength + 1, 'x')), "malformed picture click");
  EXPECT_STREQ(Send("pick", "nobody", "snippet:edit"), "frame report for an unknown frame");
  fEvents.clear();
  EXPECT_EQ(Send("pick", "top1", "snippet:delete?5,12"), nullptr);
  ASSERT_EQ(fEvents.size(), 1u);
  EXPECT_EQ(fEvents[0].Kind, TFrameEvent::Picked);
  EXPECT_EQ(fEvents[0].FrameId, IdOf("Top"));
  EXPECT_EQ(fEvents[0].Text, "snippet:delete?5,12");
  EXPECT_STREQ(Feed("ffffffffffffffffffffffffffffffff|frame|x|{}"), "frame report without the token");
  EXPECT_EQ(Feed("an ordinary line"), nullptr);
  // The extra 2048 characters put the line clearly above the limit, whatever the tree allows for
  // the parts around a message.
  EXPECT_STREQ(Feed(std::string(kFrameMessageLimit + 2048, 'x')), "frame report above the size limit");
  EXPECT_EQ(fTree.Frames().size(), 1u);
}

TEST_F(FrameTreeTest, KeepsAtMostAThousandFrames) {
  Report("top", "", -1, "Top");
  // The top frame counts as well, so starting at 1 adds kMaxFramesPerHost - 1 children and the
  // tree is exactly full. Index 5000 below is a place not yet taken, index 1 is one already known.
  for (size_t i = 1; i < kMaxFramesPerHost; ++i) ASSERT_EQ(Report("f" + std::to_string(i), "top", int(i), "F"), nullptr);
  EXPECT_STREQ(Report("one-more", "top", 5000, "F"), "frame report past the frame limit");
  EXPECT_EQ(fTree.Frames().size(), kMaxFramesPerHost);
  // A new document in a known place is no new frame.
  EXPECT_EQ(Report("f1b", "top", 1, "F"), nullptr);
}

TEST_F(FrameTreeTest, CallsEndOnlyWithTheAskedFramesAnswer) {
  Report("top1", "", -1, "Top");
  Report("a1", "top1", 0, "A");
  const int a = IdOf("A");
  int answers = 0;
  std::string text;
  const std::string request = fTree.Issue(a, [&](bool ok, const std::string& t) {
    ++answers;
    text = t;
    EXPECT_TRUE(ok);
  });
  // A request starts with the key of the document it was issued for and a dot; an answer then
  // carries the answering document's own key before its text.
  ASSERT_EQ(request.rfind("a1.", 0), 0u);
  EXPECT_STREQ(Send("answer", request, "top1|wrong frame"), "frame answer from a frame that was not asked");
  EXPECT_STREQ(Send("answer", "a1.999", "a1|never asked"), "frame answer to no waiting call");
  EXPECT_STREQ(Send("answer", request, "no key here"), "malformed frame answer");
  ASSERT_EQ(Send("answer", request, "a1|the text"), nullptr);
  // Feeding an answer does not run the callback. It comes out in an Answer event with its result,
  // and whoever feeds the tree calls it, so answers is still 0 before this loop.
  for (TFrameEvent& event : fEvents)
    if (event.Kind == TFrameEvent::Answer) event.Callback(event.Ok, event.Text);
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(text, "the text");
  EXPECT_STREQ(Send("answer", request, "a1|again"), "frame answer to no waiting call");

  // A call to a document that is replaced is forgotten.
  fTree.Issue(a, [&](bool, const std::string&) { ++answers; });
  EXPECT_EQ(fTree.PendingCalls(), 1u);
  Report("a2", "top1", 0, "A2");
  EXPECT_EQ(fTree.PendingCalls(), 0u);
  // An id that no frame has gives an empty request, and nothing is left waiting.
  EXPECT_EQ(fTree.Issue(12345, nullptr), "");
}

// An answer in pieces: each "part" reaches the call's part handler in
// order and leaves the call waiting; the answer ends it. A call of one
// answer takes no parts, and only the asked frame's parts count.
TEST_F(FrameTreeTest, PartsComeInOrderBeforeTheAnswerEndsTheCall) {
  Report("top1", "", -1, "Top");
  Report("a1", "top1", 0, "A");
  const int a = IdOf("A");
  std::vector<std::string> seen;
  const std::string request = fTree.Issue(
      a, [&](bool ok, const std::string& t) { seen.push_back(std::string(ok ? "answer " : "fail ") + t); },
      [&](bool, const std::string& t) { seen.push_back("part " + t); });
  const std::string single = fTree.Issue(a, [&](bool, const std::string& t) { seen.push_back("single " + t); });
  EXPECT_STREQ(Send("part", request, "top1|from the wrong frame"), "frame answer from a frame that was not asked");
  EXPECT_STREQ(Send("part", single, "a1|a piece"), "frame answer in parts to a call of one answer");
  EXPECT_EQ(Send("part", request, "a1|one"), nullptr);
  EXPECT_EQ(Send("part", request, "a1|two"), nullptr);
  // Two parts have arrived, yet both calls still wait: a part never ends its call, and the refused
  // part did not end the single one either.
  EXPECT_EQ(fTree.PendingCalls(), 2u);
  EXPECT_EQ(Send("answer", request, "a1|three"), nullptr);
  EXPECT_STREQ(Send("part", request, "a1|late"), "frame answer to no waiting call");
  for (TFrameEvent& event : fEvents)
    if (event.Kind == TFrameEvent::Answer) event.Callback(event.Ok, event.Text);
  EXPECT_EQ(seen, (std::vector<std::string>{"part one", "part two", "answer three"}));
  EXPECT_EQ(fTree.PendingCalls(), 1u);
}

TEST_F(FrameTreeTest, ChunkedReportsAreJoined) {
  const std::string body = "frame|top1|{\"p\":\"\",\"i\":-1,\"t\":\"" + std::string(300000, 'x') + "\"}";
  const size_t half = body.size() / 2;
  EXPECT_EQ(Send("chunk", "top1-1", "0/2|" + body.substr(0, half)), nullptr);
  EXPECT_TRUE(fTree.Frames().empty());
  EXPECT_EQ(Send("chunk", "top1-1", "1/2|" + body.substr(half)), nullptr);
  ASSERT_EQ(fTree.Frames().size(), 1u);
  EXPECT_EQ(fTree.Frames()[0].Title.size(), 300000u);
  // A series has to begin with piece 0. The third series below joins to another chunk report,
  // which is refused, so chunks cannot be nested.
  EXPECT_STREQ(Send("chunk", "top1-2", "1/2|x"), "broken chunked frame report");
  EXPECT_EQ(Send("chunk", "top1-3", "0/2|chunk|x|"), nullptr);
  EXPECT_STREQ(Send("chunk", "top1-3", "1/2|0/2|y"), "malformed chunked frame report");
}

TEST_F(FrameTreeTest, SelectionOfTheFocusedFrameFirst) {
  Report("top1", "", -1, "Top");
  Report("a1", "top1", 0, "A");
  Report("b1", "top1", 1, "B");
  // The top frame is the active one as long as no frame has reported the focus.
  EXPECT_EQ(fTree.ActiveFrame(), IdOf("Top"));
  Send("sel", "a1", " \t in A \n");
  Send("sel", "b1", "in B");
  EXPECT_EQ(fTree.SelectedText(), "in B");  // the latest, while no frame has the focus
  Send("focus", "a1", "");
  EXPECT_EQ(fTree.ActiveFrame(), IdOf("A"));
  EXPECT_EQ(fTree.SelectedText(), "in A");
  Send("sel", "a1", "");
  // The focused frame's selection is empty now, so the choice falls back to the text another frame
  // still has selected.
  EXPECT_EQ(fTree.SelectedText(), "in B");
}

}  // namespace
