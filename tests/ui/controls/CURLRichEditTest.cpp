/*
 * Drives a rich text edit with key and mouse events, and with direct calls to its mime and drag
 * handlers, to check URL detection, link presses, the length limit, data acceptance, RTF reading
 * and writing, and bulk appends. Most tests start from ShownEdit(), which hands over an edit in an
 * exposed window. Detected URLs live as formats in the text layout, while field links come from
 * the RTF; a press on either ends in the same OnHyperlinkClicked callback with a character range
 * and a text.
 */
#include "ui/controls/CURLRichEdit.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <memory>
#include "RichEditPress.h"
#include "platform/Messages.h"

namespace {

// Opens the protected mime hooks to the tests.
class TTestEdit : public TURLRichEdit {
 public:
  using TURLRichEdit::createMimeDataFromSelection;
  using TURLRichEdit::insertFromMimeData;
  // Synthetic drag events go straight to the handlers: the application
  // delivers moves and drops only while a real drag runs.
  using TURLRichEdit::dragEnterEvent;
  using TURLRichEdit::dragMoveEvent;
  using TURLRichEdit::dropEvent;
};

// The ranges start at -1 because 0 is a valid position, so an unreported press can't pass for one
// at the start of the text.
struct TClick {
  int Calls = 0, CpMin = -1, CpMax = -1;
  QString Text;
};

// The caller owns the edit. A timeout only records a failure and the edit is still returned, so
// later checks in the same test may fail too.
std::unique_ptr<TTestEdit> ShownEdit() {
  auto edit = std::make_unique<TTestEdit>();
  edit->resize(400, 200);
  edit->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
  return edit;
}

// Presses the left button on the middle of the character at a position.
void PressOn(TURLRichEdit& edit, int position) { PressOnCharacter(edit, position); }

TEST(URLRichEdit, FindsUrlsAsTheRichEditDoes) {
  struct TCase {
    const char* Text;
    std::vector<QString> Urls;
  };
  const TCase cases[] = {
      {"see http://x.y/a?b=1, then", {"http://x.y/a?b=1"}},
      {"www.example.com.", {"www.example.com"}},
      {"(https://a.b/c)", {"https://a.b/c"}},
      {"ftp://h/f; file:///tmp/x! mailto:a@b.c? news:comp.lang:", {"ftp://h/f", "file:///tmp/x", "mailto:a@b.c", "news:comp.lang"}},
      {"<http://q>\"http://r\"", {"http://q", "http://r"}},
      {"HTTP://UP.CASE", {"HTTP://UP.CASE"}},
      {"qdlfile://x xhttp://a http: www.", {}},
      {"http://a\thttp://b", {"http://a", "http://b"}},
  };
  for (const TCase& c : cases) {
    const QString text = QString::fromUtf8(c.Text);
    std::vector<QString> found;
    // End is exclusive, so End - Start is the length.
    for (const TUrlSpan& span : FindUrls(text)) found.push_back(text.mid(span.Start, span.End - span.Start));
    EXPECT_EQ(found, c.Urls) << c.Text;
  }
}

TEST(URLRichEdit, LeftPressOnADetectedUrlReportsItsCharacterRange) {
  auto edit = ShownEdit();
  TClick click;
  edit->OnHyperlinkClicked = [&](TURLRichEdit* sender, int cpMin, int cpMax, const QString& text) {
    EXPECT_EQ(sender, edit.get());
    ++click.Calls;
    click.CpMin = cpMin;
    click.CpMax = cpMax;
    click.Text = text;
  };
  QTest::keyClicks(edit.get(), "ab");
  QTest::keyClick(edit.get(), Qt::Key_Return);
  QTest::keyClicks(edit.get(), "http://x.y z");
  // The letters ab are at 0 and 1 and the paragraph break is at 2, so the ten characters of the
  // URL run from 3 up to, but not including, 13. Position 6 lies inside.
  PressOn(*edit, 6);
  EXPECT_EQ(click.Calls, 1);
  EXPECT_EQ(click.CpMin, 3);
  EXPECT_EQ(click.CpMax, 13);
  EXPECT_EQ(click.Text, "http://x.y");
  PressOn(*edit, 14);  // "z" is no link
  PressOn(*edit, 0);
  EXPECT_EQ(click.Calls, 1);
}

TEST(URLRichEdit, FieldLinkReportsItsUrl) {
  auto edit = ShownEdit();
  // The text shown is "go here now": the field's instruction takes up no positions, and its
  // result, "here", spans 3 to 7. The callback gets the target from the instruction, not the word
  // pressed on.
  edit->SetRichText("{\\rtf1\\ansi go {\\field{\\*\\fldinst{HYPERLINK \"http://127.0.0.1/p\"}}{\\fldrslt here}} now}");
  TClick click;
  edit->OnHyperlinkClicked = [&](TURLRichEdit*, int cpMin, int cpMax, const QString& text) {
    ++click.Calls;
    click.CpMin = cpMin;
    click.CpMax = cpMax;
    click.Text = text;
  };
  PressOn(*edit, 4);
  EXPECT_EQ(click.Calls, 1);
  EXPECT_EQ(click.CpMin, 3);
  EXPECT_EQ(click.CpMax, 7);
  EXPECT_EQ(click.Text, "http://127.0.0.1/p");
}

TEST(URLRichEdit, DetectedUrlsAreDisplayOnly) {
  auto edit = ShownEdit();
  QSignalSpy changes(edit.get(), &QTextEdit::textChanged);
  const QString typed = "go http://127.0.0.1/a now";
  QTest::keyClicks(edit.get(), typed);
  EXPECT_EQ(changes.count(), typed.size());  // one change per keystroke, none for the underline
  // Layout formats are drawn over the text without being stored in the document, which is why the
  // underline appears neither in the RTF nor in the undo history.
  const QList<QTextLayout::FormatRange> formats = edit->document()->begin().layout()->formats();
  ASSERT_EQ(formats.size(), 1);
  EXPECT_EQ(formats[0].start, 3);
  EXPECT_EQ(formats[0].length, 18);
  EXPECT_TRUE(formats[0].format.fontUnderline());
  const QByteArray rtf = edit->RichText();
  EXPECT_FALSE(rtf.contains("\\field"));
  EXPECT_FALSE(rtf.contains("\\ul"));
  // Undo takes back typing, never an underline: undoing everything empties the text.
  while (edit->document()->isUndoAvailable()) edit->undo();
  EXPECT_EQ(edit->toPlainText(), "");
}

TEST(URLRichEdit, MaxLengthStopsTypingAndCutsPastes) {
  auto edit = ShownEdit();
  edit->SetMaxLength(5);
  QTest::keyClicks(edit.get(), "abcdefg");
  EXPECT_EQ(edit->toPlainText(), "abcde");
  // Return would insert a paragraph break, and that counts towards the limit as well.
  QTest::keyClick(edit.get(), Qt::Key_Return);
  EXPECT_EQ(edit->toPlainText(), "abcde");

  edit->clear();
  QTest::keyClicks(edit.get(), "ab");
  QMimeData data;
  // Two characters typed under a limit of 5 leave room for three, so 123456 goes in as 123.
  data.setText("123456");
  edit->insertFromMimeData(&data);
  EXPECT_EQ(edit->toPlainText(), "ab123");
  edit->undo();
  EXPECT_EQ(edit->toPlainText(), "ab");  // the paste and its cut are one step
}

TEST(URLRichEdit, AcceptDataGovernsDragsDropsAndPastes) {
  auto edit = std::make_unique<TTestEdit>();
  struct TAsk {
    QString Format;
    int Reco;
    bool Really;
  };
  std::vector<TAsk> asked;
  bool allow = false;
  // Set before the widget is shown: it still governs.
  edit->SetOnAcceptData([&](TURLRichEdit*, const QMimeData*, const QString& format, int reco, bool really, bool& accept) {
    // The flag arrives as true, so a handler that leaves it alone lets the data in; this one
    // overwrites it with allow, which the test switches later.
    EXPECT_TRUE(accept);
    asked.push_back({format, reco, really});
    accept = allow;
  });
  edit->resize(300, 100);
  edit->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));

  QMimeData data;
  data.setText("dropped");
  const QPoint at(20, 20);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  edit->dragEnterEvent(&enter);
  EXPECT_FALSE(enter.isAccepted());
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  edit->dragMoveEvent(&move);
  EXPECT_FALSE(move.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  edit->dropEvent(&drop);
  edit->insertFromMimeData(&data);
  EXPECT_EQ(edit->toPlainText(), "");
  // One question each for enter, move, drop and paste, in that order. Really is false for the two
  // that only ask ahead and true for the two that would insert.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].Format, "text/plain");
  EXPECT_FALSE(asked[0].Really);
  EXPECT_FALSE(asked[1].Really);
  EXPECT_TRUE(asked[2].Really);
  EXPECT_EQ(asked[2].Reco, TURLRichEdit::kRecoDrop);
  EXPECT_TRUE(asked[3].Really);
  EXPECT_EQ(asked[3].Reco, TURLRichEdit::kRecoPaste);

  allow = true;
  QDragEnterEvent enter2(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  edit->dragEnterEvent(&enter2);
  EXPECT_TRUE(enter2.isAccepted());
  QDropEvent drop2(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  edit->dropEvent(&drop2);
  EXPECT_EQ(edit->toPlainText(), "dropped");
  EXPECT_EQ(asked.size(), 6u);  // the drop asked once, not again for the insertion

  // Without a handler the control accepts.
  edit->SetOnAcceptData(nullptr);
  edit->clear();
  edit->insertFromMimeData(&data);
  EXPECT_EQ(edit->toPlainText(), "dropped");
}

TEST(URLRichEdit, RichModePastesRtfFirstAndCopiesThreeFormats) {
  auto edit = ShownEdit();
  // Each format carries different words, so the resulting text tells which one was taken: the RTF
  // in rich mode, the plain text in plain mode.
  QMimeData data;
  data.setData("application/rtf", "{\\rtf1\\ansi plain \\b bold}");
  data.setHtml("<i>html</i>");
  data.setText("text");
  edit->insertFromMimeData(&data);
  EXPECT_EQ(edit->toPlainText(), "plain bold");
  QTextCursor cursor(edit->document());
  // charFormat() describes the character before the cursor, so position 7 reads the b of "bold" at
  // index 6.
  cursor.setPosition(7);
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);

  edit->selectAll();
  // The call returns a new object that the caller owns, hence the unique_ptr.
  std::unique_ptr<QMimeData> copied(edit->createMimeDataFromSelection());
  EXPECT_EQ(copied->text(), "plain bold");
  EXPECT_TRUE(copied->hasHtml());
  EXPECT_TRUE(copied->data("text/rtf").contains("\\b bold"));

  auto plain = ShownEdit();
  plain->SetPlainText(true);
  plain->insertFromMimeData(&data);
  EXPECT_EQ(plain->toPlainText(), "text");
  plain->selectAll();
  std::unique_ptr<QMimeData> plainCopy(plain->createMimeDataFromSelection());
  EXPECT_EQ(plainCopy->formats(), QStringList{"text/plain"});
}

TEST(URLRichEdit, ReadTextGetsItsUrlsUnderlinedAndTheReplacedDocumentGoes) {
  auto edit = ShownEdit();
  // Start is the length of the words before the URL: "see " gives 4 and "then " gives 5. Both URLs
  // are 18 characters long.
  const struct {
    const char* Rtf;
    int Start, Length;
  } cases[] = {
      {"{\\rtf1\\ansi see http://127.0.0.1/a\\par}", 4, 18},
      {"{\\rtf1\\ansi then www.example.test/b ok\\par}", 5, 18},
  };
  for (const auto& c : cases) {
    // A QPointer turns null when its object is deleted, so the check below proves that the old
    // document is gone as soon as SetRichText() returns.
    QPointer<QTextDocument> replaced = edit->document();
    edit->SetRichText(c.Rtf);
    EXPECT_TRUE(replaced.isNull()) << c.Rtf;
    // Asks the edit for its document at each call, because SetRichText() has put a new one in
    // place.
    const auto formats = [&edit] { return edit->document()->begin().layout()->formats(); };
    // The underline may come after SetRichText() has returned, so messages are processed until a
    // format appears or the limit runs out.
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !formats().isEmpty(); }, 10000)) << c.Rtf;
    ASSERT_EQ(formats().size(), 1);
    EXPECT_EQ(formats()[0].start, c.Start) << c.Rtf;
    EXPECT_EQ(formats()[0].length, c.Length) << c.Rtf;
    EXPECT_TRUE(formats()[0].format.fontUnderline());
  }
}

TEST(URLRichEdit, RichTextRoundTripAndBulkAppends) {
  auto edit = ShownEdit();
  edit->SetRichText("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 \\b Hi\\b0  there\\par}");
  EXPECT_EQ(edit->toPlainText(), "Hi there");
  const QByteArray rtf = edit->RichText();
  EXPECT_TRUE(rtf.contains("\\b Hi\\b0  there\\par")) << rtf.toStdString();

  // Input that doesn't begin as RTF is taken literally, with its braces and backslash.
  edit->SetRichText("not rtf {\\b}");
  EXPECT_EQ(edit->toPlainText(), "not rtf {\\b}");

  // Read-only holds back the user's input only; clear() and the cursor insertions below still
  // change the document.
  edit->setReadOnly(true);
  edit->clear();
  edit->BeginUpdate();
  QTextCursor cursor(edit->document());
  for (int i = 0; i < 200; ++i) cursor.insertText(QString("line %1\n").arg(i));
  edit->EndUpdate();
  EXPECT_TRUE(edit->updatesEnabled());
  EXPECT_EQ(edit->verticalScrollBar()->value(), edit->verticalScrollBar()->maximum());
  // Without this check the one above would also pass for a text too short to scroll, where value
  // and maximum are both 0.
  EXPECT_GT(edit->verticalScrollBar()->maximum(), 0);
}

}  // namespace
