// The parser of the frame script's console lines: what a page can write
// there is outside input.
#include <gtest/gtest.h>

#include <string>

#include "web/host/FrameProtocol.h"

namespace {

// The token that a line must carry before its first bar to count as the frame script's own.
const std::string kToken = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

struct TLineCase {
  std::string Line;
  TLineVerdict Verdict;
  std::string Kind, Id, Payload;
};

TEST(FrameLine, VerdictsAndFields) {
  // One field beyond what an id may hold, used for the over-long case near the end of the table.
  const std::string longId(65, 'k');
  // Three kinds of refusal are kept apart. Foreign lines lack the shape of a report, Forged ones
  // have the shape but a wrong or empty token, and Malformed ones have the right token but a bad
  // kind, a bad id or a missing field. In the second case the payload keeps its own bars, since
  // splitting stops after the id.
  const TLineCase cases[] = {
      {kToken + "|frame|k1|{}", TLineVerdict::Report, "frame", "k1", "{}"},
      {kToken + "|answer|k1.7|k1|a|b||", TLineVerdict::Report, "answer", "k1.7", "k1|a|b||"},
      {kToken + "|gone|k-1_x.2|", TLineVerdict::Report, "gone", "k-1_x.2", ""},
      {"the page's own line", TLineVerdict::Foreign, "", "", ""},
      {"a|b", TLineVerdict::Foreign, "", "", ""},
      {"ffffffffffffffffffffffffffffffff|frame|k1|{}", TLineVerdict::Forged, "", "", ""},
      {"|frame|k1|{}", TLineVerdict::Forged, "", "", ""},
      {kToken + "x|frame|k1|{}", TLineVerdict::Forged, "", "", ""},
      {kToken + "|FRAME|k1|{}", TLineVerdict::Malformed, "", "", ""},
      {kToken + "||k1|{}", TLineVerdict::Malformed, "", "", ""},
      {kToken + "|frame|k 1|{}", TLineVerdict::Malformed, "", "", ""},
      {kToken + "|frame||{}", TLineVerdict::Malformed, "", "", ""},
      {kToken + "|frame|k1", TLineVerdict::Malformed, "", "", ""},
      {kToken + "|frame|" + longId + "|{}", TLineVerdict::Malformed, "", "", ""},
      {kToken + "|averyveryverylongkind|k1|{}", TLineVerdict::Malformed, "", "", ""},
  };
  for (const TLineCase& c : cases) {
    TFrameLine line;
    EXPECT_EQ(ParseFrameLine(c.Line, kToken, line), c.Verdict) << c.Line;
    // The fields are compared for reports alone; the empty strings in the other rows are fillers
    // and are not checked.
    if (c.Verdict != TLineVerdict::Report) continue;
    EXPECT_EQ(line.Kind, c.Kind);
    EXPECT_EQ(line.Id, c.Id);
    EXPECT_EQ(line.Payload, c.Payload);
  }
}

TEST(FrameLine, RequestIdsNameTheirFrame) {
  // The key is what stands before the last dot, so a key may contain dots itself: "a.b.17" belongs
  // to "a.b". An empty result means the text is no request id, because the number, the key or the
  // dot is missing or something follows the digits.
  EXPECT_EQ(RequestFrameKey("k1.5"), "k1");
  EXPECT_EQ(RequestFrameKey("a.b.17"), "a.b");
  EXPECT_EQ(RequestFrameKey("k1."), "");
  EXPECT_EQ(RequestFrameKey(".5"), "");
  EXPECT_EQ(RequestFrameKey("k1.5x"), "");
  EXPECT_EQ(RequestFrameKey("k1"), "");
}

TEST(FrameReport, ReadsTheFactsOfADocument) {
  TFrameReport report;
  ASSERT_TRUE(ParseFrameReport(
      R"({"p":"top1","i":2,"u":"http://127.0.0.1/x","t":"T\u00e9","fs":1,"h":"FRAME",)"
      R"("m":[["keywords","a, b"],["bad"],"worse",["description",""]],"lm":"01/02/2025 10:00:00",)"
      R"("r":"http://127.0.0.1/top","n":"contents","c":1})",
      report));
  EXPECT_EQ(report.ParentKey, "top1");
  EXPECT_EQ(report.Index, 2);
  EXPECT_EQ(report.URL, "http://127.0.0.1/x");
  // The raw string hands the parser the JSON escape itself, which must come out as the two UTF-8
  // bytes of the accented letter.
  EXPECT_EQ(report.Title, "T\xc3\xa9");
  EXPECT_TRUE(report.Frameset);
  EXPECT_EQ(report.Holder, "FRAME");
  // Entries that are not a pair are dropped without failing the report: ["bad"] has one element
  // and "worse" is no array. A pair with empty content stays.
  EXPECT_EQ(report.Meta, (std::vector<std::pair<std::string, std::string>>{{"keywords", "a, b"}, {"description", ""}}));
  EXPECT_EQ(report.LastModified, "01/02/2025 10:00:00");
  EXPECT_EQ(report.Referrer, "http://127.0.0.1/top");
  EXPECT_EQ(report.Name, "contents");
  EXPECT_TRUE(report.Complete);
}

TEST(FrameReport, ReadsTheSelectionAnswer) {
  TSelectionAnswer selection;
  ASSERT_TRUE(ParseSelectionAnswer(R"({"h":"<b>Lasers</b> &amp; more","t":"Lasers & more"})", selection));
  EXPECT_EQ(selection.Html, "<b>Lasers</b> &amp; more");
  EXPECT_EQ(selection.Text, "Lasers & more");
  EXPECT_FALSE(ParseSelectionAnswer("not json", selection));
  // The object still held the first answer, so this shows that a failed parse clears it instead of
  // leaving old text behind.
  EXPECT_TRUE(selection.Html.empty() && selection.Text.empty());
}

TEST(FrameReport, ReadsAPieceOfFoundWords) {
  struct TCase {
    const char* Piece;
    bool Ok;
    std::vector<std::string> Found, Names;
  };
  // Both lists are required: the piece without "n" is refused. Elements that are not strings
  // become empty ones instead of vanishing, so the positions of the others hold.
  const TCase cases[] = {
      {R"({"f":["laser","beam"],"n":["0","1","0"]})", true, {"laser", "beam"}, {"0", "1", "0"}},
      {R"({"f":[],"n":["3"]})", true, {}, {"3"}},     // a piece naming texts told before
      {R"({"f":[1],"n":[null]})", true, {""}, {""}},  // not strings: empty
      {R"({"f":["x"]})", false, {}, {}},
      {R"(["0"])", false, {}, {}},
      {"", false, {}, {}},
  };
  for (const TCase& c : cases) {
    // The old content must be gone after each call, on failure too; results of an earlier piece
    // may not leak into the next.
    std::vector<std::string> found{"left over"}, names{"left over"};
    EXPECT_EQ(ParseFoundMarks(c.Piece, found, names), c.Ok) << c.Piece;
    EXPECT_EQ(found, c.Found) << c.Piece;
    EXPECT_EQ(names, c.Names) << c.Piece;
  }
  // The answer names the marks made as well.
  std::vector<std::string> found, names, marks{"left over"};
  ASSERT_TRUE(ParseFoundMarks(R"({"f":["laser"],"n":["0"],"m":["0","0"]})", found, names, &marks));
  EXPECT_EQ(marks, (std::vector<std::string>{"0", "0"}));
  // The marks from the call before are still in the list. A piece without "m" parses well and must
  // empty it.
  ASSERT_TRUE(ParseFoundMarks(R"({"f":[],"n":[]})", found, names, &marks));
  EXPECT_TRUE(marks.empty());
}

TEST(FrameReport, ReadsTheHitNames) {
  struct TCase {
    const char* Answer;
    bool Ok;
    std::vector<std::string> Names;
  };
  const TCase cases[] = {
      {R"(["1","0","word"])", true, {"1", "0", "word"}},
      {"[]", true, {}},
      {R"(["2",7,null])", true, {"2", "", ""}},  // not strings: empty names, which qualify as no keyword
      {R"({"h":"x"})", false, {}},
      {"not json", false, {}},
      {"", false, {}},
  };
  for (const TCase& c : cases) {
    // Filled beforehand, as above, so the refused answers also prove that the list is cleared.
    std::vector<std::string> names{"left over"};
    EXPECT_EQ(ParseHitNames(c.Answer, names), c.Ok) << c.Answer;
    EXPECT_EQ(names, c.Names) << c.Answer;
  }
}

TEST(FrameReport, RefusesWhatNoFrameScriptWrites) {
  const char* refused[] = {
      "",                                  // not JSON
      "[1,2]",                             // not an object
      R"({"p":"","i":3})",                 // a top page with a position
      R"({"p":"top1"})",                   // a frame without one
      R"({"p":"top 1","i":0})",            // a parent key of other characters
      R"({"p":"","i":-7})",                // a position below -1
      R"({"p":"top1","i":1e9})",           // beyond any frame count
      R"({"p":"","i":-1)",                 // cut short
  };
  for (const char* payload : refused) {
    TFrameReport report;
    EXPECT_FALSE(ParseFrameReport(payload, report)) << payload;
  }
  TFrameReport top;
  // Position -1 goes with an empty parent key, the one pairing accepted for a top page. A framed
  // document needs both a parent key and a position, as the refused rows show from either side.
  EXPECT_TRUE(ParseFrameReport(R"({"p":"","i":-1})", top));
  EXPECT_EQ(top.Index, -1);
}

TEST(FrameReport, AnswersAndContextReports) {
  std::string key, text;
  // The split is at the first bar, so the text may contain more. The refusals below are a payload
  // without a bar and a key with a blank in it.
  ASSERT_TRUE(SplitAnswer("k1|a|b", key, text));
  EXPECT_EQ(key, "k1");
  EXPECT_EQ(text, "a|b");
  EXPECT_FALSE(SplitAnswer("no bar", key, text));
  EXPECT_FALSE(SplitAnswer("bad key|x", key, text));

  TContextReport context;
  ASSERT_TRUE(ParseContextReport(R"({"href":"h","text":"t","img":"i","alt":"a","area":1})", context));
  EXPECT_EQ(context.Href, "h");
  EXPECT_EQ(context.Text, "t");
  EXPECT_EQ(context.Image, "i");
  EXPECT_EQ(context.Alt, "a");
  EXPECT_TRUE(context.Area);
  EXPECT_FALSE(ParseContextReport("nope", context));
}

// A piece's payload is "number/count|text", numbered from 0; the id ties the pieces of one message
// together.
TFrameLine Chunk(const std::string& id, const std::string& payload) { return TFrameLine{"chunk", id, payload}; }

TEST(ChunkJoiner, JoinsPiecesInOrder) {
  TChunkJoiner joiner;
  std::string whole;
  EXPECT_EQ(joiner.Add(Chunk("m1", "0/3|ans"), whole), TChunkJoiner::TResult::Pending);
  // The cuts fall anywhere, here inside the word "answer". Just the first bar ends the piece's
  // header, and the later ones belong to the text: "ans", "wer|k1.1|k1|" and "text|with|bars" join
  // to the whole line.
  EXPECT_EQ(joiner.Add(Chunk("m1", "1/3|wer|k1.1|k1|"), whole), TChunkJoiner::TResult::Pending);
  EXPECT_EQ(joiner.Add(Chunk("m1", "2/3|text|with|bars"), whole), TChunkJoiner::TResult::Whole);
  EXPECT_EQ(whole, "answer|k1.1|k1|text|with|bars");
  // A delivered message must give its place back, or finished ones would fill the pending limit.
  EXPECT_EQ(joiner.PendingCount(), 0u);
}

TEST(ChunkJoiner, DropsBrokenMessages) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Pieces;
  };
  // In the second row five pieces arrive for a count of three, yet piece 2 is not among them; a
  // joiner that merely counted arrivals would wrongly report a whole message.
  const TCase cases[] = {
      {"a piece skipped", {"0/3|a", "2/3|c"}},
      {"a piece twice", {"0/3|a", "0/3|a", "0/3|a", "1/3|b", "1/3|b"}},
      {"no first piece", {"1/2|b"}},
      {"a count of one", {"0/1|a"}},
      {"a number past the count", {"0/2|a", "2/2|b"}},
      {"the count changes", {"0/3|a", "1/4|b"}},
      {"more pieces than the limit allows", {"0/300|a"}},
      {"no header", {"a"}},
      {"signs and blanks", {"-0/2|a", " 0/2|a", "0/+2|a"}},
  };
  for (const TCase& c : cases) {
    TChunkJoiner joiner;
    std::string whole;
    bool joined = false;
    // The |= does not short-circuit, so the remaining pieces are still fed after a drop and must
    // not revive the message.
    for (const std::string& piece : c.Pieces)
      joined |= joiner.Add(Chunk("m", piece), whole) == TChunkJoiner::TResult::Whole;
    EXPECT_FALSE(joined) << c.Name;
  }
}

TEST(ChunkJoiner, RefusesMessagesAboveTheLimit) {
  TChunkJoiner joiner;
  std::string whole;
  const std::string piece(kFrameChunkSize * 2, 'x');
  // Rounding down and adding one makes the announced total exceed the limit by at most one piece:
  // a limit worth 10 pieces gives 11. The loop stops at the first result that is not Pending.
  const int count = static_cast<int>(kFrameMessageLimit / piece.size()) + 1;
  TChunkJoiner::TResult last = TChunkJoiner::TResult::Pending;
  for (int n = 0; n < count && last == TChunkJoiner::TResult::Pending; ++n)
    last = joiner.Add(Chunk("big", std::to_string(n) + "/" + std::to_string(count) + "|" + piece), whole);
  EXPECT_EQ(last, TChunkJoiner::TResult::Dropped);
  EXPECT_EQ(joiner.PendingCount(), 0u);
}

TEST(ChunkJoiner, TheOldestMessageGivesWay) {
  TChunkJoiner joiner;
  std::string whole;
  // The <= starts one message more than may be pending, so the last arrival pushes out m0.
  for (size_t n = 0; n <= kFramePendingMessages; ++n)
    joiner.Add(Chunk("m" + std::to_string(n), "0/2|a"), whole);
  EXPECT_EQ(joiner.PendingCount(), kFramePendingMessages);
  // The first half of m0 is gone, so its second half finds nothing to join. This stray piece must
  // not push out m1 either, which completes next.
  EXPECT_EQ(joiner.Add(Chunk("m0", "1/2|b"), whole), TChunkJoiner::TResult::Dropped);
  EXPECT_EQ(joiner.Add(Chunk("m1", "1/2|b"), whole), TChunkJoiner::TResult::Whole);
  EXPECT_EQ(whole, "ab");
}

}  // namespace

namespace {

// The forms that take over a large message's buffer read what the copying
// forms read, and refuse what they refuse.
TEST(FrameReport, TakingTheBufferReadsAsCopying) {
  // The bodies mix valid lines with an empty answer text, a missing bar, a capital in the kind and
  // a blank in the id. The last one carries 300000 characters, the large buffer that taking over
  // is meant for.
  const std::string bodies[] = {"answer|k1.2|k1|some text", "frame|key|{}", "fail|k.1|k|", "answer|k1.2|",
                                "nokind", "Answer|k|x", "answer|bad key|x", std::string("answer|k.1|k|") + std::string(300000, 'x')};
  for (const std::string& body : bodies) {
    TFrameLine copied, taken;
    const bool ok = ParseFrameBody(body, copied);
    // The temporary copy gives the function a buffer to consume while `body` stays whole for the
    // failure messages.
    EXPECT_EQ(TakeFrameBody(std::string(body), taken), ok) << body.substr(0, 40);
    if (!ok) continue;
    EXPECT_EQ(taken.Kind, copied.Kind);
    EXPECT_EQ(taken.Id, copied.Id);
    EXPECT_EQ(taken.Payload, copied.Payload);

    std::string copiedKey, copiedText, takenKey, takenText;
    // This runs for payloads that are no answers as well, such as "{}". Both forms must then
    // refuse alike, and the comparisons below demand equal key and text even after a refusal. The
    // payload was compared beforehand because the next call moves it away.
    const bool answer = SplitAnswer(copied.Payload, copiedKey, copiedText);
    EXPECT_EQ(TakeAnswer(std::move(taken.Payload), takenKey, takenText), answer) << body.substr(0, 40);
    EXPECT_EQ(takenKey, copiedKey);
    EXPECT_EQ(takenText, copiedText);
  }
}

}  // namespace
