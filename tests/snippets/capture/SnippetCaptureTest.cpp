// The capture as the snippet box runs it, with its dialogs and the server
// call replaced by recorders.
#include <gtest/gtest.h>

#include <QObject>
#include <thread>
#include <vector>

#include "HtmlFormatText.h"
#include "snippets/CaptureWorker.h"
#include "snippets/SnippetCapture.h"
#include "testsupport/LiveClient.h"

namespace {

// Stands in for the dialogs and the server: a test presets the answers in the upper fields and
// reads the calls back from the vectors. The lambdas from Ports() hold `this`, so a recorder must
// stay in place for as long as a capture uses them.
struct TCaptureRecorder {
  bool CanAdd = true;
  bool ConfirmAnswer = true;
  bool NoteAnswer = true;
  int32_t ChosenCategory = 5;
  std::string ChosenName;
  // -1 leads to no size question, so tests that don't care about the category's size can leave it.
  int64_t PageSize = -1;
  std::vector<std::string> Questions;
  std::vector<std::pair<uint16_t, std::string>> Errors;
  std::vector<std::string> NoteDialogTitles;
  std::vector<TSnippetToAdd> Added;

  // Worker is left unset here; the tests that use these ports as they are read Added straight
  // after the call, without running an event loop.
  TCapturePorts Ports() {
    TCapturePorts p;
    p.CanAdd = [this](const TCaptureProject&) { return CanAdd; };
    // The project argument is left as it came, so a choice made through this port stays in the
    // bound project.
    p.ChooseCategory = [this](int32_t& category, std::string& name, TCaptureProject&) {
      category = ChosenCategory;
      name = ChosenName;
      return true;
    };
    p.Confirm = [this](const std::string& q) {
      Questions.push_back(q);
      return ConfirmAnswer;
    };
    // Keeps the title the dialog was opened with and changes neither title nor note. An empty
    // NoteDialogTitles therefore shows that the dialog was not asked for at all.
    p.EditCaptionAndNote = [this](std::string& title, std::string&, const std::string&) {
      NoteDialogTitles.push_back(title);
      return NoteAnswer;
    };
    p.CategoryPageSize = [this](const TCaptureProject&, int32_t) { return PageSize; };
    p.CategoryName = [](const TCaptureProject&, int32_t) { return std::string("Optics"); };
    p.AddSnippet = [this](const TSnippetToAdd& add) { Added.push_back(add); };
    p.Error = [this](uint16_t code, const std::string& text) { Errors.emplace_back(code, text); };
    return p;
  }
};

class SnippetCaptureTest : public ::testing::Test {
 protected:
  SnippetCaptureTest() : Capture(Recorder.Ports()) {
    Capture.BindProject({7, "Lasers"});
    Config.WarningSize = 10;
    Capture.SetSettings(Config, "Author");
  }
  // The two keyword entries differ in case only and must end up joined in one line of the note.
  // The brackets in the description check that meta text is escaped.
  TCapturePageFacts Page(int bodyLength) const {
    TCapturePageFacts page;
    page.Url = "http://h/d/p.htm";
    page.Title = "Optics page";
    page.BodyTextLength = bodyLength;
    page.LastModified = "12/13/2024 09:05:41";
    page.Metas = {{"description", "About <lasers>"}, {"Keywords", "optics"}, {"KEYWORDS", "beams"}, {"author", "Ann"}};
    return page;
  }

  // Must stay declared before Capture: members are built in this order, and Capture's initialiser
  // already calls Recorder.Ports().
  TCaptureRecorder Recorder;
  TSnippetConfig Config;
  TSnippetCapture Capture;
};

}  // namespace

TEST_F(SnippetCaptureTest, SelectionOfAProgramPageIsCleanedMeasuredAndNoted) {
  const std::string text(120, 'x');
  // 120 of 1000 characters make 12 %, above the fixture's threshold of 10. The share comes from
  // the plain text argument; the markup around it doesn't count.
  Capture.AddSelection(3, "<p>" + text + " <a href=x.htm>x</a><script>bad()</script></p>", text, Page(1000));
  ASSERT_EQ(Recorder.Added.size(), 1u);
  const TSnippetToAdd& add = Recorder.Added[0];
  EXPECT_EQ(add.Project.Id, 7);
  EXPECT_EQ(add.CategoryId, 3);
  EXPECT_EQ(add.Share, 12);
  EXPECT_EQ(add.Title, "Optics page");
  EXPECT_EQ(add.SourceUrl, "http://h/d/p.htm");
  EXPECT_NE(add.Content.find("HREF=\"http://h/d/x.htm\""), std::string::npos) << add.Content;
  EXPECT_EQ(add.Content.find("script"), std::string::npos) << add.Content;
  EXPECT_EQ(add.Note,
            "Page Date: 13Dec2024 09:05<BR>Description: About &lt;lasers&gt;<BR>Keywords: optics, beams<BR>"
            "Author: Ann");
  EXPECT_EQ(add.Colour, 0xFFFFFFu);
  ASSERT_EQ(Recorder.Questions.size(), 1u);
  // The question names the threshold of 10, not the measured 12.
  EXPECT_EQ(Recorder.Questions[0], "Snippet exceeds your copyright warning level (10% of original page) - continue?");
  EXPECT_TRUE(Recorder.NoteDialogTitles.empty());
}

// Covers the edges of the share: 5 of 1000 is stored as 1, 2000 of 1000 is capped at 100, and a
// body length of 0 or -1 gives 0 without a question. A refused question stores nothing.
TEST_F(SnippetCaptureTest, ShareQuestionFollowsTheThreshold) {
  struct TCase {
    int Threshold, Selected, Body;
    bool Answer;
    size_t Questions, Added;
    int Share;
  } cases[] = {
      {10, 120, 1000, true, 1, 1, 12},   {100, 120, 1000, true, 0, 1, 12}, {10, 120, 1000, false, 1, 0, 0},
      {10, 50, 0, true, 0, 1, 0},        {10, 5, 1000, true, 0, 1, 1},     {50, 2000, 1000, true, 1, 1, 100},
      {10, 120, -1, true, 0, 1, 0},
  };
  for (const TCase& c : cases) {
    // A recorder and a capture of its own for each row, so no question, snippet or setting carries
    // over to the next.
    TCaptureRecorder recorder;
    recorder.ConfirmAnswer = c.Answer;
    TSnippetCapture capture(recorder.Ports());
    capture.BindProject({7, "Lasers"});
    TSnippetConfig config;
    config.WarningSize = c.Threshold;
    capture.SetSettings(config, "");
    const std::string text(c.Selected, 'y');
    capture.AddSelection(3, "<p>" + text + "</p>", text, Page(c.Body));
    EXPECT_EQ(recorder.Questions.size(), c.Questions) << c.Threshold << " " << c.Body;
    ASSERT_EQ(recorder.Added.size(), c.Added) << c.Threshold << " " << c.Body;
    if (c.Added) EXPECT_EQ(recorder.Added[0].Share, c.Share) << c.Selected << " of " << c.Body;
  }
}

TEST_F(SnippetCaptureTest, CategoryPageSizeQuestionFromOneMegabyte) {
  struct TCase {
    int64_t Size;
    bool Asked;
  } cases[] = {{1048576, true}, {1048575, false}, {-1, false}};
  for (const TCase& c : cases) {
    Recorder.Questions.clear();
    Recorder.PageSize = c.Size;
    // One character of 1000 stays below the share threshold of 10, so any question recorded here
    // is the one about the category's size. 1048576 is 1024 * 1024, the first size that asks.
    Capture.AddSelection(3, "<p>a</p>", "a", Page(1000));
    ASSERT_EQ(Recorder.Questions.size(), c.Asked ? 1u : 0u) << c.Size;
    if (c.Asked) EXPECT_EQ(Recorder.Questions[0], "Category \"Optics\" contents exceed 1MB - continue?");
  }
}

// FromProgramPage stays false, so there is no page to measure against: the share is 255, the mark
// for unknown, and the title is the placeholder.
TEST_F(SnippetCaptureTest, DropFromAnotherProgramIsUnknownAndAlwaysAnnotated) {
  snippettest::THtmlFormatParts parts;
  parts.Fragment = "<p>dropped <img src=i.gif></p>";
  TCaptureDrop drop;
  drop.HasHtmlFormat = true;
  drop.HtmlFormat = snippettest::MakeHtmlFormat(parts);
  drop.HasText = true;
  drop.Text = "dropped";
  ASSERT_TRUE(Capture.Drop(drop));
  // Drop only takes the data in; the snippet is made at the menu click, which names the category.
  // nullptr means that no page facts come with it.
  Capture.CategoryMenuClick(4, nullptr);
  ASSERT_EQ(Recorder.Added.size(), 1u);
  const TSnippetToAdd& add = Recorder.Added[0];
  EXPECT_EQ(add.Share, 255);
  EXPECT_EQ(add.Title, "[Unknown Source]");
  EXPECT_EQ(Recorder.NoteDialogTitles, std::vector<std::string>{"[Unknown Source]"});
  // The block's SourceURL stands for the descriptor's source of copy.
  EXPECT_EQ(add.SourceUrl, "http://h/d/p.htm");
  // The leading line break is the one between BODY and the StartFragment comment. It survives,
  // while the comments themselves are gone.
  EXPECT_EQ(add.Content, "\r\n<P>dropped <IMG SRC=\"http://h/d/i.gif\"></P>");
  EXPECT_EQ(Capture.LastCategory, 4);
}

// A drag of `fragment` (whose text is `text`) from the program's page
// "http://h/d/p.htm"; no SourceURL line when `source` is empty.
static TCaptureDrop ProgramPageDrop(const std::string& fragment, const std::string& text, const std::string& source) {
  snippettest::THtmlFormatParts parts;
  parts.Fragment = fragment;
  parts.SourceUrl = source;
  TCaptureDrop drop;
  drop.HasHtmlFormat = true;
  drop.HtmlFormat = snippettest::MakeHtmlFormat(parts);
  drop.HasText = true;
  drop.Text = text;
  // This flag and the address below mark the drag as one from the program's page; both stay the
  // same when the block itself names no source.
  drop.FromProgramPage = true;
  drop.DragSourceUrl = "http://h/d/p.htm";
  return drop;
}

TEST_F(SnippetCaptureTest, DropOfAProgramPageReadsThatPage) {
  const TCaptureDrop drop =
      ProgramPageDrop("<b>" + std::string(250, 'z') + "</b>", std::string(250, 'z'), "http://h/d/p.htm");
  // The 250 of 1000 characters make 25 %. A threshold of 100 lets that pass without a question, so
  // the test sees just the page's effect.
  Config.WarningSize = 100;
  Capture.SetSettings(Config, "");
  ASSERT_TRUE(Capture.Drop(drop));
  const TCapturePageFacts page = Page(1000);
  Capture.CategoryMenuClick(4, &page);
  ASSERT_EQ(Recorder.Added.size(), 1u);
  EXPECT_EQ(Recorder.Added[0].Share, 25);
  EXPECT_EQ(Recorder.Added[0].Title, "Optics page");
  EXPECT_TRUE(Recorder.NoteDialogTitles.empty());
}

// Qt's "HTML Format" names no source: a drag from the program's page takes
// that page as the source, for its links, its share and its note.
TEST_F(SnippetCaptureTest, ADropFromAProgramPageWithoutSourceUrlUsesTheDragsPage) {
  // 100 characters against the 400 of the page below give 25 %, and the relative link can only be
  // resolved if the drag's address is taken as the source.
  const TCaptureDrop drop = ProgramPageDrop("<a href=next.htm>" + std::string(100, 'z') + "</a>", std::string(100, 'z'), "");
  Config.WarningSize = 100;
  Capture.SetSettings(Config, "");
  ASSERT_TRUE(Capture.Drop(drop));
  const TCapturePageFacts page = Page(400);
  Capture.CategoryMenuClick(4, &page);
  ASSERT_EQ(Recorder.Added.size(), 1u);
  const TSnippetToAdd& add = Recorder.Added[0];
  EXPECT_EQ(add.SourceUrl, "http://h/d/p.htm");
  EXPECT_EQ(add.Share, 25);
  EXPECT_NE(add.Content.find("HREF=\"http://h/d/next.htm\""), std::string::npos) << add.Content;
  EXPECT_NE(add.Note.find("Description: About &lt;lasers&gt;"), std::string::npos) << add.Note;
}

// Four ways to end with nothing: no data at all, text of blanks only, an empty selection, and a
// selection that cleaning empties. Only the first is refused by Drop itself; the blank text is
// accepted there and falls away at the click.
TEST_F(SnippetCaptureTest, NothingToCaptureStoresNothing) {
  TCaptureDrop empty;
  EXPECT_FALSE(Capture.Drop(empty));
  Capture.CategoryMenuClick(4, nullptr);
  TCaptureDrop blank;
  blank.HasText = true;
  blank.Text = " \r\n ";
  ASSERT_TRUE(Capture.Drop(blank));
  Capture.CategoryMenuClick(4, nullptr);
  Capture.AddSelection(3, "", "", Page(10));
  Capture.AddSelection(3, "<script>only()</script>", "", Page(10));
  EXPECT_TRUE(Recorder.Added.empty());
}

// The right is checked at the click and not in Drop, which still returns true. Each entry reports
// with its own code: 6031 for a selection, 6032 for both menu clicks, 6041 for handed over
// content.
TEST_F(SnippetCaptureTest, MissingAddRightStopsEveryEntryWithItsError) {
  Recorder.CanAdd = false;
  Capture.AddSelection(3, "<p>a</p>", "a", Page(100));
  TCaptureDrop drop;
  drop.HasText = true;
  drop.Text = "text";
  ASSERT_TRUE(Capture.Drop(drop));
  Capture.CategoryMenuClick(4, nullptr);
  Capture.CategoryMenuClick(-1, nullptr);
  Capture.AddSnippetContent(4, "http://h/", nullptr, "", "", "t", 2, "text", "text");
  EXPECT_TRUE(Recorder.Added.empty());
  const std::string privilege =
      "Snippet [add] privilege required for project 'Lasers'\r\n\r\nIf required, contact your Administrator with "
      "above details.";
  const std::vector<std::pair<uint16_t, std::string>> expected = {
      {6031, privilege}, {6032, privilege}, {6032, privilege}, {6041, privilege}};
  EXPECT_EQ(Recorder.Errors, expected);
}

TEST_F(SnippetCaptureTest, HandedOverDataHasAnUnknownShareNeverAnEarlierOne) {
  Capture.AddSelection(3, "<p>abc</p>", "abc", Page(10));  // leaves a page length behind
  // With a threshold of 1, a share worked out from the page length left by the first call would
  // raise the question. The empty list at the end shows that none was asked.
  Config.WarningSize = 1;
  Capture.SetSettings(Config, "");
  Recorder.Questions.clear();
  Capture.AddSnippetContent(6, "http://h/pic.htm", nullptr, "", "", "ignored",
                            1, "", "<title>Own</title><img src=p.gif>");
  ASSERT_EQ(Recorder.Added.size(), 2u);
  EXPECT_EQ(Recorder.Added[1].Share, 255);
  // The title is taken from the TITLE element inside the content, which is then missing from the
  // stored content.
  EXPECT_EQ(Recorder.Added[1].Title, "Own");
  EXPECT_EQ(Recorder.Added[1].Content, "<IMG SRC=\"http://h/p.gif\">");
  EXPECT_EQ(Recorder.Questions.size(), 0u);
}

TEST_F(SnippetCaptureTest, NewCategoryAndOtherProjectRememberTheChoice) {
  // A category of -1 together with a name asks for a new category. The blanks around the name are
  // trimmed, and the id is passed on as -1.
  Recorder.ChosenCategory = -1;
  Recorder.ChosenName = " Claims ";
  TCaptureDrop drop;
  drop.HasText = true;
  drop.Text = "a <note>\r\nline";
  drop.FromProgramPage = true;
  drop.DragSourceUrl = "http://h/";
  ASSERT_TRUE(Capture.Drop(drop));
  Capture.CategoryMenuClick(-1, nullptr);
  ASSERT_EQ(Recorder.Added.size(), 1u);
  EXPECT_EQ(Recorder.Added[0].CategoryId, -1);
  EXPECT_EQ(Recorder.Added[0].NewCategoryName, "Claims");
  EXPECT_EQ(Recorder.Added[0].Content, "a &lt;note&gt;<BR>line");
  EXPECT_EQ(Recorder.Added[0].SourceUrl, "http://h/");
  // No page facts came with the click, so the source address serves as the title.
  EXPECT_EQ(Recorder.Added[0].Title, "http://h/");

  // An existing category chosen through the -2 entry is remembered in LastOtherCategory, together
  // with its project. That is 7, the bound one, since the port didn't change it.
  Recorder.ChosenCategory = 9;
  ASSERT_TRUE(Capture.Drop(drop));
  Capture.CategoryMenuClick(-2, nullptr);
  EXPECT_EQ(Capture.LastOtherCategory, 9);
  EXPECT_EQ(Capture.LastOtherProject.Id, 7);
}

// Empty content is allowed here, unlike for a selection or a drop, because the snippet consists of
// its note.
TEST_F(SnippetCaptureTest, NoteSnippetIsWhiteAndUnknown) {
  Recorder.ChosenCategory = 2;
  Capture.AddNoteSnippet();
  ASSERT_EQ(Recorder.Added.size(), 1u);
  EXPECT_EQ(Recorder.Added[0].Share, 255);
  EXPECT_EQ(Recorder.Added[0].Title, "[Unknown Source]");
  EXPECT_TRUE(Recorder.Added[0].Content.empty());
  EXPECT_TRUE(Recorder.Added[0].SourceUrl.empty());
  EXPECT_EQ(Recorder.NoteDialogTitles, std::vector<std::string>{"[Unknown Source]"});
}

// Dates are read as month/day/year. The seconds are dropped, a missing time becomes 00:00 and the
// year 99 becomes 1999. A day that doesn't exist, such as 29 February 2023, gives an empty string.
TEST(SnippetPageNote, DatesAndSamePages) {
  struct TDate {
    const char* Text;
    const char* Expected;
  } dates[] = {{"12/13/2024 09:05:41", "13Dec2024 09:05"}, {"01/02/99", "02Jan1999 00:00"},
               {"02/29/2023 10:00:00", ""},                 {"Fri, 13 Dec 2024", ""}, {"", ""}};
  for (const TDate& d : dates) EXPECT_EQ(FormatPageDate(d.Text), d.Expected) << d.Text;
  // The fragment and the case of the host don't count, and for file addresses neither does the
  // case of the path. Two empty addresses are not the same page.
  EXPECT_TRUE(SameSnippetUrl("http://H/d/p.htm#x", "http://h/d/p.htm"));
  EXPECT_TRUE(SameSnippetUrl("file:///tmp/A.htm", "FILE:///tmp/a.htm"));
  EXPECT_FALSE(SameSnippetUrl("http://h/d/p.htm", "http://h/d/q.htm"));
  EXPECT_FALSE(SameSnippetUrl("", ""));
}

TEST(SnippetCaptureWorker, CleansOffTheGuiThreadAndStoresOnIt) {
  TCaptureRecorder recorder;
  std::thread::id storedOn;
  TCapturePorts ports = recorder.Ports();
  // Replaces just this port, to note the thread that stores; the recorder still answers the
  // others.
  ports.AddSnippet = [&](const TSnippetToAdd& add) {
    storedOn = std::this_thread::get_id();
    recorder.Added.push_back(add);
  };
  // Ties the worker's results to the thread this object lives in, which is the test's own.
  QObject box;
  ports.Worker = PoolCaptureWorker(&box);
  TSnippetCapture capture(ports);
  capture.BindProject({7, "Lasers"});
  std::string big;
  while (big.size() < 1024 * 1024) big += "<p>Lasers <a href=x.htm>x</a><script>bad()</script></p>";
  TCapturePageFacts page;
  page.Url = "http://h/d/p.htm";
  page.BodyTextLength = 10 * 1000 * 1000;
  capture.AddSelection(3, big, "Lasers", page);
  // Holds however fast the worker is: storing has to happen on this thread, which handles no
  // events until Pump runs below.
  EXPECT_TRUE(recorder.Added.empty()) << "stored only once the worker is done";
  ASSERT_TRUE(testsupport::Pump([&] { return !recorder.Added.empty(); }));
  EXPECT_EQ(storedOn, std::this_thread::get_id());
  EXPECT_EQ(recorder.Added[0].Content.find("<script"), std::string::npos);
  EXPECT_NE(recorder.Added[0].Content.find("HREF=\"http://h/d/x.htm\""), std::string::npos);
}
