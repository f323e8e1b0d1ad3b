// Typing into a long document leaves the pages after the caret exactly
// where a layout of the whole text from its start puts them: the lines that
// move, the page breaks they cross, the tables that go down a page and the
// page count. Whatever the layout skips or defers on a key must come out
// the same as laying the text out afresh.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <vector>

#include "ControlInput.h"
#include "WpTestSupport.h"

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

std::string DescribeTypedPlace(const TBlockPlace& place) {
  std::string text = "block " + std::to_string(place.Number) + " at y " + std::to_string(place.Rect.top()) + " height " +
                     std::to_string(place.Rect.height()) + ", lines at";
  for (qreal top : place.LineTops) text += " " + std::to_string(top);
  return text;
}

}  // namespace

TEST(WpTypingLayout, PagesAfterTheCaretLieWhereAFreshLayoutPutsThem) {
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

    // The same text laid out again from its start.
    body.markContentsDirty(0, body.characterCount());
    EXPECT_EQ(pagesAfterTyping, control->CurrentPages());
    const std::vector<TBlockPlace> fresh = TypedBlockPlaces(body);
    ASSERT_EQ(typed.size(), fresh.size());
    for (size_t i = 0; i < typed.size(); ++i)
      if (typed[i] != fresh[i]) {
        ADD_FAILURE() << "after typing: " << DescribeTypedPlace(typed[i]) << "\nlaid out afresh: " << DescribeTypedPlace(fresh[i]);
        break;
      }
  }
}
