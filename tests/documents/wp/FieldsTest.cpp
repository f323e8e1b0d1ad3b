// Fields of the control: links and project links as the editor inserts,
// lists, edits and removes them, and what files and typing do to them.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QGraphicsView>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

#include "ControlInput.h"
#include "WpTestSupport.h"

namespace {

// Keeps the field signals as (letter, id) pairs in the order they arrive: c created, m changed, d
// deleted, k clicked, h cursor set. The lambdas hold this and no context object ends the
// connections, so a recorder must not be copied or moved, and must stay alive while its control
// can still signal.
struct TFieldEvents {
  std::vector<std::pair<char, int>> seen;
  explicit TFieldEvents(TTXTextControl& control) {
    QObject::connect(&control, &TTXTextControl::FieldCreated, [this](int id) { seen.push_back({'c', id}); });
    QObject::connect(&control, &TTXTextControl::FieldChanged, [this](int id) { seen.push_back({'m', id}); });
    QObject::connect(&control, &TTXTextControl::FieldDeleted, [this](int id) { seen.push_back({'d', id}); });
    QObject::connect(&control, &TTXTextControl::FieldClicked, [this](int id) { seen.push_back({'k', id}); });
    QObject::connect(&control, &TTXTextControl::FieldSetCursor, [this](int id) { seen.push_back({'h', id}); });
  }
};

// Walks the fields the way a caller must: FieldNext(0) gives the first id, each id gives the
// following one, and 0 ends the walk.
std::vector<int> AllFields(const TTXTextControl& control) {
  std::vector<int> ids;
  for (int id = control.FieldNext(0); id != 0; id = control.FieldNext(id)) {
    ids.push_back(id);
    // Stops a walk that runs in a circle. It breaks at 101 ids, so the comparison in the calling
    // test fails instead of the loop hanging.
    if (ids.size() > 100) break;
  }
  return ids;
}

}  // namespace

TEST(WpFields, InsertFromTextOrSelectionBecomesCurrent) {
  TTXTextControl control;
  TFieldEvents events(control);
  control.SetSelText(QStringLiteral("see  and more"));
  // "see  and more" has two spaces, and caret 4 stands between them. "site" then takes the 0-based
  // places 4 to 7, which FieldStart and FieldEnd give as 5 and 8.
  control.SetSelStart(4);
  ASSERT_TRUE(control.FieldInsert(QStringLiteral("site")));
  int first = control.FieldCurrent();
  EXPECT_GT(first, 0);
  EXPECT_EQ(BodyText(control), QStringLiteral("see site and more"));
  EXPECT_EQ(control.FieldStart(), 5);  // from 1: the first character
  EXPECT_EQ(control.FieldEnd(), 8);    // the last character
  control.SetFieldData(first, QStringLiteral("http://127.0.0.1/"));
  // No SetFieldType came before this, so a field with an address reads as type 1 unless told
  // otherwise.
  EXPECT_EQ(control.FieldType(first), 1);
  EXPECT_EQ(control.FieldData(first), QStringLiteral("http://127.0.0.1/"));

  // Caret 13 with length 4 covers "more" at the end of "see site and more". Counted from 1 that is
  // 14 to 17, and the text stays as it was because nothing is inserted.
  control.SetSelStart(13);
  control.SetSelLength(4);
  ASSERT_TRUE(control.FieldInsert(QString()));  // the selection becomes the field
  int second = control.FieldCurrent();
  EXPECT_NE(second, first);
  EXPECT_EQ(BodyText(control), QStringLiteral("see site and more"));
  EXPECT_EQ(control.FieldStart(), 14);
  EXPECT_EQ(control.FieldEnd(), 17);
  // Type 2 is the project link. It carries two strings, data and target, and each must read back
  // unchanged next to the type.
  control.SetFieldType(second, 2);
  control.SetFieldData(second, QStringLiteral("5"));
  control.SetFieldTarget(second, QStringLiteral("1234"));
  EXPECT_EQ(control.FieldType(second), 2);
  EXPECT_EQ(control.FieldData(second), QStringLiteral("5"));
  EXPECT_EQ(control.FieldTarget(second), QStringLiteral("1234"));

  EXPECT_EQ(AllFields(control), (std::vector<int>{first, second}));
  // The recorder was connected before the first SetSelText, so a creation at the front also shows
  // that plain text put in earlier raised no field signal.
  EXPECT_EQ(events.seen.front(), std::make_pair('c', first));
  // Empty text and no selection: nothing to make a field of.
  control.SetSelStart(0);
  EXPECT_FALSE(control.FieldInsert(QString()));
}

// Checks which caret positions count as inside a field, and what the control answers for ids it
// does not have.
TEST(WpFields, FieldPositionsAndTheInputPosition) {
  TTXTextControl control;
  control.SetSelText(QStringLiteral("ab"));
  ASSERT_TRUE(control.FieldInsert(QStringLiteral("LINK")));
  int id = control.FieldCurrent();
  control.SetSelText(QStringLiteral("cd"));
  struct Case {
    // The text is "abLINKcd" and LINK covers the places 2 to 5. Caret 2, just before the L,
    // already belongs to the field, while caret 6, just after the K, does not. The range is half
    // open: start included, end excluded.
    int caret, field;
  } cases[] = {{0, 0}, {1, 0}, {2, id}, {4, id}, {5, id}, {6, 0}, {8, 0}};
  for (const Case& c : cases) {
    control.SetSelStart(c.caret);
    EXPECT_EQ(control.FieldAtInputPos(), c.field) << c.caret;
  }
  // An id without a field clears the current field instead of keeping the old one. FieldStart then
  // gives 0, which cannot be mistaken for a position because positions count from 1.
  control.SetFieldCurrent(999);
  EXPECT_EQ(control.FieldCurrent(), 0);
  EXPECT_EQ(control.FieldStart(), 0);
  EXPECT_EQ(control.FieldNext(id), 0);  // after the last
  // An unknown id gives the same 0 as the end of the list, so a walk continued from a deleted
  // field simply ends.
  EXPECT_EQ(control.FieldNext(12345), 0);
}

TEST(WpFields, TypingAtAFieldsEndDoesNotExtendIt) {
  auto control = ShownControl();
  Type(*control, QStringLiteral("x "));
  ASSERT_TRUE(control->FieldInsert(QStringLiteral("link")));
  int id = control->FieldCurrent();
  // After FieldInsert the caret stands right behind "link", the place where typed text could
  // inherit the field's format. The field must still end at 6, the k of "x link".
  Type(*control, QStringLiteral("tail"));
  EXPECT_EQ(BodyText(*control), QStringLiteral("x linktail"));
  // FieldStart and FieldEnd answer for the current field, so the test chooses the field again
  // after typing before it reads them.
  control->SetFieldCurrent(id);
  EXPECT_EQ(control->FieldEnd(), 6);
  // Inside the field typing joins it.
  control->SetSelStart(4);
  // Caret 4 lies between the i and the n of "link". The typed letter makes it "liInk", so the
  // start stays at 3 and the end moves from 6 to 7.
  Type(*control, QStringLiteral("I"));
  control->SetFieldCurrent(id);
  EXPECT_EQ(control->FieldStart(), 3);
  EXPECT_EQ(control->FieldEnd(), 7);
}

TEST(WpFields, DeletingKeepsTextOrRemovesIt) {
  TTXTextControl control;
  TFieldEvents events(control);
  control.SetSelText(QStringLiteral("a "));
  ASSERT_TRUE(control.FieldInsert(QStringLiteral("kept")));
  int kept = control.FieldCurrent();
  control.SetSelText(QStringLiteral(" b "));
  ASSERT_TRUE(control.FieldInsert(QStringLiteral("gone")));
  int gone = control.FieldCurrent();

  control.SetFieldCurrent(kept);
  // With true, the field goes and its words stay as plain text. The deletion also leaves no
  // current field, which is why the next FieldDelete has nothing to work on and returns false.
  ASSERT_TRUE(control.FieldDelete(true));
  EXPECT_EQ(BodyText(control), QStringLiteral("a kept b gone"));
  EXPECT_EQ(AllFields(control), std::vector<int>{gone});
  EXPECT_EQ(control.FieldCurrent(), 0);
  EXPECT_FALSE(control.FieldDelete(true));  // no current field

  control.SetFieldCurrent(gone);
  // With false, the words go together with the field. The blank in front of "gone" was never part
  // of the field, so it remains at the end of the body.
  ASSERT_TRUE(control.FieldDelete(false));
  EXPECT_EQ(BodyText(control), QStringLiteral("a kept b "));
  EXPECT_TRUE(AllFields(control).empty());
  // The last two entries must be the two deletions in call order. That also proves that the
  // refused FieldDelete between them raised no signal.
  EXPECT_EQ(events.seen[events.seen.size() - 2], std::make_pair('d', kept));
  EXPECT_EQ(events.seen.back(), std::make_pair('d', gone));
}

TEST(WpFields, DeletingAllItsTextDeletesTheField) {
  auto control = ShownControl();
  TFieldEvents events(*control);
  ASSERT_TRUE(control->FieldInsert(QStringLiteral("ab")));
  int id = control->FieldCurrent();
  Press(*control, Qt::Key_Backspace);
  // One Backspace leaves "a", and a field with any text left lives on, so no deletion may have
  // been reported yet.
  EXPECT_TRUE(std::find(events.seen.begin(), events.seen.end(), std::make_pair('d', id)) == events.seen.end());
  Press(*control, Qt::Key_Backspace);
  EXPECT_EQ(BodyText(*control), QString());
  // The second Backspace takes the last character and the field with it. The deletion has to be
  // the final signal, with no change signal after it for an id that no longer exists.
  EXPECT_EQ(events.seen.back(), std::make_pair('d', id));
  EXPECT_EQ(control->FieldCurrent(), 0);
  EXPECT_EQ(control->FieldNext(0), 0);
}

TEST(WpFields, LinksOfLoadedFilesAreFieldsAndSurviveASave) {
  QTemporaryDir dir;
  struct Case {
    const char* what;
    const char* name;
    int format;
    QByteArray bytes;
  } cases[] = {
      {"HTML link", "a.html", kWpFormatHtml, "<p>go <a href=\"http://127.0.0.1/x\">there</a> now</p>"},
      {"RTF hyperlink", "a.rtf", kWpFormatRtf,
       "{\\rtf1\\ansi go {\\field{\\*\\fldinst HYPERLINK \"http://127.0.0.1/x\"}{\\fldrslt there}} now}"},
  };
  // Both files read as "go there now", so "there" covers 4 to 8 counted from 1. The blank after
  // \ansi only ends that control word and does not count as text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString path = dir.filePath(QString::fromLatin1(c.name));
    ASSERT_TRUE(WriteBytes(path, c.bytes));
    TTXTextControl control;
    ASSERT_TRUE(control.Load(path, 0, c.format));
    int id = control.FieldNext(0);
    ASSERT_GT(id, 0);
    // No further field may follow: the plain words before and after the link must not have become
    // fields.
    EXPECT_EQ(control.FieldNext(id), 0);
    EXPECT_EQ(control.FieldType(id), 1);
    EXPECT_EQ(control.FieldData(id), QStringLiteral("http://127.0.0.1/x"));
    control.SetFieldCurrent(id);
    EXPECT_EQ(control.FieldStart(), 4);
    EXPECT_EQ(control.FieldEnd(), 8);
  }
  // A project link goes through our RTF and comes back.
  TTXTextControl writer;
  writer.SetSelText(QStringLiteral("open "));
  ASSERT_TRUE(writer.FieldInsert(QStringLiteral("the project")));
  int id = writer.FieldCurrent();
  writer.SetFieldType(id, 2);
  writer.SetFieldData(id, QStringLiteral("5"));
  writer.SetFieldTarget(id, QStringLiteral("77"));
  QString path = dir.filePath(QStringLiteral("p.txw"));
  ASSERT_TRUE(writer.Save(path, 0, kWpFormatOwn));
  TTXTextControl reader;
  ASSERT_TRUE(reader.Load(path, 0, kWpFormatOwn));
  // The id is asked for again because the reader numbers its own fields. Type, data and target
  // have to come back from the file.
  int back = reader.FieldNext(0);
  ASSERT_GT(back, 0);
  EXPECT_EQ(reader.FieldType(back), 2);
  EXPECT_EQ(reader.FieldData(back), QStringLiteral("5"));
  EXPECT_EQ(reader.FieldTarget(back), QStringLiteral("77"));
}

TEST(WpFields, ClickingAndRestingOnAField) {
  auto control = ShownControl();
  TFieldEvents events(*control);
  control->SetSelText(QStringLiteral("plain "));
  ASSERT_TRUE(control->FieldInsert(QStringLiteral("LINKLINKLINK")));
  int id = control->FieldCurrent();
  control->SetEnableHyperlinks(true);
  // The cast is unchecked, so this relies on the control's input widget being a QGraphicsView.
  auto* view = static_cast<QGraphicsView*>(InputWidget(*control));
  QTextDocument* body = control->Document().Body();
  QTextCursor at(body);
  // "plain " fills the places 0 to 5 and the field 6 to 17, so position 9 lies well inside the
  // field.
  at.setPosition(9);
  QRectF line = body->documentLayout()->blockBoundingRect(at.block());
  qreal x = at.block().layout()->lineAt(0).cursorToX(9);
  // The block's rectangle comes from the body's layout and is used directly as a scene position.
  // This holds while the body's coordinates match those of the scene for the first page.
  QPoint onField = view->mapFromScene(QPointF(line.left() + x, line.top() + 5));
  QPoint onPlain = view->mapFromScene(QPointF(line.left() + 2, line.top() + 5));
  // The pointer rests on plain text first, so the second move really enters the field from
  // outside.
  QTest::mouseMove(view->viewport(), onPlain);
  QTest::mouseMove(view->viewport(), onField);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onField);
  // Looks for the signals anywhere in the list, because creating the field has already put entries
  // in front of them.
  EXPECT_TRUE(std::find(events.seen.begin(), events.seen.end(), std::make_pair('h', id)) != events.seen.end());
  EXPECT_TRUE(std::find(events.seen.begin(), events.seen.end(), std::make_pair('k', id)) != events.seen.end());
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
}
