// Typing into a long document leaves the pages after the caret exactly
// where a layout of the whole text from its start puts them: the lines that
// move, the page breaks they cross, the tables that go down a page and the
// page count. Whatever the layout skips or defers on a key must come out
// the same as laying the text out afresh.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <vector>

#include "ControlInput.h"
#include "WpTestSupport.h"
#include "documents/wp/TXStatusBar.h"

namespace {

// About twenty pages: paragraphs of varied length, a 3 x 2 table after
// every twelfth and a forced page break after every fortieth, saved as RTF
// and read into a shown control as a user's file is.
std::unique_ptr<TTXTextControl> LongMixedDocument(const QTemporaryDir& dir) {
  TTXTextControl writer;
  for (int p = 0; p < 400; ++p) {
    QString text = QStringLiteral("Paragraph %1:").arg(p);
    for (int w = 0; w < 8 + (p * 7) % 40; ++w) text += QStringLiteral(" word%1").arg(w);
    writer.SetSelText(text + (p % 40 == 39 ? QStringLiteral("\n\f") : QStringLiteral("\n")));
    if (p % 12 == 5) {
      EXPECT_TRUE(writer.TableInsert(3, 2, -1, 0));
      writer.SetSelText(QStringLiteral("a cell of the table"));
      writer.SetSelStart(writer.Document().Body()->characterCount() - 1);
    }
  }
  const QString path = dir.filePath(QStringLiteral("long.rtf"));
  EXPECT_TRUE(writer.Save(path, 0, kWpFormatRtf));
  auto control = ShownControl();
  EXPECT_TRUE(control->Load(path, 0, kWpFormatRtf));
  return control;
}

// Where every block of the body lies and how its lines fall, block by block.
struct TBlockPlace {
  int Number;
  QRectF Rect;
  std::vector<qreal> LineTops;
  bool operator==(const TBlockPlace&) const = default;
};

std::vector<TBlockPlace> TypedBlockPlaces(QTextDocument& body) {
  std::vector<TBlockPlace> places;
  QAbstractTextDocumentLayout* layout = body.documentLayout();
  for (QTextBlock block = body.begin(); block.isValid(); block = block.next()) {
    TBlockPlace place{block.blockNumber(), layout->blockBoundingRect(block), {}};
    if (QTextLayout* lines = block.layout())
      for (int i = 0; i < lines->lineCount(); ++i) place.LineTops.push_back(lines->lineAt(i).y());
    places.push_back(place);
  }
  return places;
}

// The caret into the text near the top of a page, as a click there puts it.
void ClickOnPage(TTXTextControl& control, int page) {
  QTextDocument& body = *control.Document().Body();
  const qreal y = (page - 1) * control.Document().PageHeightPx() + 200;
  control.SetSelStart(body.documentLayout()->hitTest(QPointF(200, y), Qt::FuzzyHit));
}

// What a click finds near the top of every page, and how each page is drawn.
std::vector<int> PageHits(TTXTextControl& control) {
  std::vector<int> hits;
  QTextDocument& body = *control.Document().Body();
  for (int page = 1; page <= control.CurrentPages(); ++page)
    for (qreal down : {150.0, 600.0})
      hits.push_back(body.documentLayout()->hitTest(
          QPointF(300, (page - 1) * control.Document().PageHeightPx() + down), Qt::FuzzyHit));
  return hits;
}

std::vector<QImage> DrawnPages(TTXTextControl& control) {
  std::vector<QImage> pages;
  for (int page = 1; page <= control.CurrentPages(); ++page)
    pages.push_back(DrawnInTwips([&](QPainter& painter) { control.PrintPage(page, painter); }, 40));
  return pages;
}

std::string DescribeTypedPlace(const TBlockPlace& place) {
  std::string text = "block " + std::to_string(place.Number) + " at y " + std::to_string(place.Rect.top()) + " height " +
                     std::to_string(place.Rect.height()) + ", lines at";
  for (qreal top : place.LineTops) text += " " + std::to_string(top);
  return text;
}

// The body drawn through strips of the view and hit along it, over its
// first pages: every height a clip's edge or a click may fall at.
std::vector<QImage> DrawnStrips(QTextDocument& body, qreal to) {
  std::vector<QImage> strips;
  constexpr qreal kStrip = 40, kStep = 13;
  for (qreal top = 0; top < to; top += kStep) {
    QImage strip(static_cast<int>(body.pageSize().width()), static_cast<int>(kStrip), QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    painter.translate(0, -top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, top, body.pageSize().width(), kStrip);
    body.documentLayout()->draw(&painter, context);
    painter.end();
    strips.push_back(strip);
  }
  return strips;
}

std::vector<int> HitsDown(QTextDocument& body, qreal to) {
  std::vector<int> hits;
  for (qreal y = 0; y < to; y += 5) hits.push_back(body.documentLayout()->hitTest(QPointF(150, y), Qt::FuzzyHit));
  return hits;
}

// Every block where a fresh layout puts it; the first that is not is named.
void ExpectFreshPlaces(const std::vector<TBlockPlace>& typed, const std::vector<TBlockPlace>& fresh, const char* when) {
  ASSERT_EQ(typed.size(), fresh.size());
  for (size_t i = 0; i < typed.size(); ++i)
    if (typed[i] != fresh[i]) {
      ADD_FAILURE() << when << ": " << DescribeTypedPlace(typed[i]) << "\nlaid out afresh: " << DescribeTypedPlace(fresh[i]);
      return;
    }
}

// Every strip drawn as after a fresh layout; the first that is not is named.
void ExpectFreshStrips(const std::vector<QImage>& typed, const std::vector<QImage>& fresh, const char* how) {
  ASSERT_EQ(typed.size(), fresh.size());
  for (size_t i = 0; i < typed.size(); ++i)
    if (!(typed[i] == fresh[i])) {
      ADD_FAILURE() << "the strip " << i * 13 << " px down " << how;
      return;
    }
}

}  // namespace

TEST(WpTypingLayout, PagesAfterTheCaretLieWhereAFreshLayoutPutsThem) {
  // Letters here, then Enter on another page: the walk left for later must
  // not start where the layout went wrong meanwhile.
  const auto LettersThenEnterOnPage = [](int page) {
    return [page](TTXTextControl& c) {
      Type(c, QStringLiteral("abc"));
      ClickOnPage(c, page);
      Press(c, Qt::Key_Return);
    };
  };
  struct Case {
    const char* what;
    std::function<void(TTXTextControl&)> type;
  } cases[] = {
      {"a few letters within a line", [](TTXTextControl& c) { Type(c, QStringLiteral("abc")); }},
      {"words that add a line", [](TTXTextControl& c) { Type(c, QString(QStringLiteral(" more words")).repeated(12)); }},
      {"Enter splitting the paragraph", [](TTXTextControl& c) { Press(c, Qt::Key_Return); }},
      {"Backspace joining two paragraphs",
       [](TTXTextControl& c) {
         Press(c, Qt::Key_Home);
         Press(c, Qt::Key_Backspace);
       }},
      {"a line's worth deleted",
       [](TTXTextControl& c) {
         for (int i = 0; i < 60; ++i) Press(c, Qt::Key_Delete);
       }},
      // Letters within a line leave the walk to the end for later: what
      // comes next must start from where the layout is still right.
      {"letters, then Enter in the same paragraph",
       [](TTXTextControl& c) {
         Type(c, QStringLiteral("abc"));
         Press(c, Qt::Key_Return);
       }},
      {"a few letters deleted", [](TTXTextControl& c) {
         for (int i = 0; i < 3; ++i) Press(c, Qt::Key_Delete);
       }},
      {"letters, then Backspace and letters",
       [](TTXTextControl& c) {
         Type(c, QStringLiteral("abcdef"));
         for (int i = 0; i < 8; ++i) Press(c, Qt::Key_Backspace);
         Type(c, QStringLiteral("xy"));
       }},
      {"letters, then Enter pages further down", LettersThenEnterOnPage(12)},
      {"letters, then letters in the next paragraph",
       [](TTXTextControl& c) {
         Type(c, QStringLiteral("abc"));
         Press(c, Qt::Key_Down, Qt::ControlModifier);
         Type(c, QStringLiteral("de"));
       }},
      {"letters, then Enter pages further up", LettersThenEnterOnPage(2)},
      {"letters, a pause, then Enter pages further down",
       [](TTXTextControl& c) {
         Type(c, QStringLiteral("abc"));
         EXPECT_TRUE(QTest::qWaitFor([&] { return !c.Document().BodyLayoutUnsettled(); }));
         ClickOnPage(c, 12);
         Press(c, Qt::Key_Return);
       }},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto control = LongMixedDocument(dir);
    QTextDocument& body = *control->Document().Body();
    const int pages = control->CurrentPages();  // laid out to its end, as after a while on screen
    ASSERT_GE(pages, 15);
    const qreal page5 = 4 * control->Document().PageHeightPx() + 200;
    control->SetSelStart(body.documentLayout()->hitTest(QPointF(200, page5), Qt::FuzzyHit));
    ASSERT_EQ(control->CaretPage(), 5);

    const QString before = body.toPlainText();
    c.type(*control);
    ASSERT_NE(before, body.toPlainText()) << "the keys reached the text";
    const int pagesAfterTyping = control->CurrentPages();
    const std::vector<TBlockPlace> typed = TypedBlockPlaces(body);
    const std::vector<QImage> typedPages = DrawnPages(*control);
    const std::vector<int> typedHits = PageHits(*control);

    // The same text laid out again from its start.
    body.markContentsDirty(0, body.characterCount());
    EXPECT_EQ(pagesAfterTyping, control->CurrentPages());
    ASSERT_NO_FATAL_FAILURE(ExpectFreshPlaces(typed, TypedBlockPlaces(body), "after typing"));
    EXPECT_EQ(typedHits, PageHits(*control));
    const std::vector<QImage> freshPages = DrawnPages(*control);
    ASSERT_EQ(typedPages.size(), freshPages.size());
    for (size_t i = 0; i < typedPages.size(); ++i) EXPECT_TRUE(typedPages[i] == freshPages[i]) << "page " << i + 1 << " is drawn otherwise";
  }
}

// While the layout still owes the walk after typed letters, a page of many
// short paragraphs is drawn and hit as after a fresh layout: the blocks next
// to the layout's checkpoints, which lag by the letters typed, included.
TEST(WpTypingLayout, ShortParagraphsShowAsLaidOutAfreshWhileTheWalkIsPending) {
  struct Case {
    const char* what;
    std::function<void(TTXTextControl&)> type;
  } cases[] = {
      {"letters typed", [](TTXTextControl& c) { Type(c, QStringLiteral("abcdefgh")); }},
      {"letters deleted",
       [](TTXTextControl& c) {
         for (int i = 0; i < 8; ++i) Press(c, Qt::Key_Delete);
       }},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("short.rtf"));
  {
    TTXTextControl writer;
    QString text;
    for (int p = 0; p < 1500; ++p) text += (p % 50 == 7 ? QStringLiteral("a longer line %1 to type in\n") : QStringLiteral("%1\n")).arg(p);
    writer.SetSelText(text);
    ASSERT_TRUE(writer.Save(path, 0, kWpFormatRtf));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto control = ShownControl();
    ASSERT_TRUE(control->Load(path, 0, kWpFormatRtf));
    QTextDocument& body = *control->Document().Body();
    ASSERT_GE(control->CurrentPages(), 10);
    control->SetSelStart(body.find(QStringLiteral("a longer line 57")).selectionStart() + 5);
    c.type(*control);
    ASSERT_TRUE(control->Document().BodyLayoutUnsettled()) << "the keys left the walk for later";
    const qreal to = 8 * control->Document().PageHeightPx();
    const std::vector<QImage> typedStrips = DrawnStrips(body, to);
    const std::vector<int> typedHits = HitsDown(body, to);

    body.markContentsDirty(0, body.characterCount());
    ASSERT_NO_FATAL_FAILURE(ExpectFreshStrips(typedStrips, DrawnStrips(body, to), "is drawn otherwise"));
    EXPECT_EQ(typedHits, HitsDown(body, to));
  }
}

// Enters on page 5 that push the text onto another page leave the layout's
// walk to the end to be made in steps once typing pauses. Meanwhile the
// pages near the caret are drawn and hit as after a fresh layout and the
// count shown is the last complete one. Once the walk has ended on its own
// time, every block lies where a fresh layout puts it and the status bar
// shows the fresh layout's count.
TEST(WpTypingLayout, TheWalkAfterTypingEndsOnAFreshLayoutsPages) {
  QTemporaryDir dir;
  auto control = LongMixedDocument(dir);
  TTXStatusBar bar;
  bar.Attach(control.get());
  QTextDocument& body = *control->Document().Body();
  const int pages = control->CurrentPages();
  ClickOnPage(*control, 5);
  for (int i = 0; i < 80; ++i) Press(*control, Qt::Key_Return);
  ASSERT_TRUE(control->Document().BodyLayoutUnsettled()) << "the walk waits for a pause";
  EXPECT_EQ(pages, control->Document().ShownPageCount());
  const qreal to = 9 * control->Document().PageHeightPx();
  const std::vector<QImage> typedStrips = DrawnStrips(body, to);
  ASSERT_TRUE(control->Document().BodyLayoutUnsettled()) << "drawn before the walk ended";
  // A hit beside the text may have the walk finished first.
  const std::vector<int> typedHits = HitsDown(body, to);

  ASSERT_TRUE(QTest::qWaitFor([&] { return !control->Document().BodyLayoutUnsettled(); }, 60000));
  const std::vector<TBlockPlace> typed = TypedBlockPlaces(body);
  const int walked = body.pageCount();
  EXPECT_GT(walked, pages) << "the Enters pushed text onto a page more";
  const QString shown = QStringLiteral(" of %1").arg(walked);
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar.PageText().endsWith(shown); }, 20000)) << bar.PageText().toStdString();

  body.markContentsDirty(0, body.characterCount());
  EXPECT_EQ(walked, control->CurrentPages());
  ASSERT_NO_FATAL_FAILURE(ExpectFreshPlaces(typed, TypedBlockPlaces(body), "after the walk"));
  ASSERT_NO_FATAL_FAILURE(ExpectFreshStrips(typedStrips, DrawnStrips(body, to), "was drawn otherwise during the walk"));
  EXPECT_EQ(typedHits, HitsDown(body, to));
}

// Layout switched off while the walk is pending: asking for the pages
// returns, and switched on, the text is laid out as afresh.
TEST(WpTypingLayout, LayoutSwitchedOffDuringTheWalkLeavesItToTheNextLayout) {
  QTemporaryDir dir;
  auto control = LongMixedDocument(dir);
  QTextDocument& body = *control->Document().Body();
  ASSERT_GE(control->CurrentPages(), 15);
  ClickOnPage(*control, 5);
  for (int i = 0; i < 30; ++i) Press(*control, Qt::Key_Return);
  ASSERT_TRUE(control->Document().BodyLayoutUnsettled());
  body.setLayoutEnabled(false);
  EXPECT_GE(control->CurrentPages(), 1);
  body.setLayoutEnabled(true);
  const int pages = control->CurrentPages();
  const std::vector<TBlockPlace> typed = TypedBlockPlaces(body);
  body.markContentsDirty(0, body.characterCount());
  EXPECT_EQ(pages, control->CurrentPages());
  EXPECT_TRUE(typed == TypedBlockPlaces(body));
}

// New page margins reach the text of a document of one paragraph (whose
// frame spans no more than that paragraph) before the next letters typed.
TEST(WpTypingLayout, LettersAfterNewMarginsInOneParagraphSitWithinThem) {
  for (const QString& first : {QString(), QStringLiteral("abc")}) {
    SCOPED_TRACE(first.toStdString());
    auto control = ShownControl();
    if (!first.isEmpty()) Type(*control, first);
    control->Document().SetMargins(2880, 2160, 2000, 1800);
    Type(*control, QStringLiteral("de"));
    QTextDocument& body = *control->Document().Body();
    const std::vector<TBlockPlace> typed = TypedBlockPlaces(body);
    const qreal width = body.begin().layout()->lineAt(0).width();
    body.markContentsDirty(0, body.characterCount());
    EXPECT_TRUE(typed == TypedBlockPlaces(body)) << DescribeTypedPlace(typed[0]) << " laid out afresh "
                                                 << DescribeTypedPlace(TypedBlockPlaces(body)[0]);
    EXPECT_EQ(width, body.begin().layout()->lineAt(0).width());
  }
}
