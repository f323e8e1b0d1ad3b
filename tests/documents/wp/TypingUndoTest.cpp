// Typing into the control through real key input: undo and redo kinds,
// key events that take a key away, overwriting and read-only mode.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QGraphicsView>
#include <QMimeData>
#include <array>

#include "ControlInput.h"

// Sends key and mouse events to a shown text control and checks what comes back through its body
// text, selection, undo state and signals. Each test gets its own control from ShownControl(), so
// no text or undo steps carry over between tests. Setup goes through the control's setters, while
// the input under test mostly arrives as events at the widget. Handlers must be connected before
// the input they are to record or alter.
TEST(WpTyping, TypedTextReachesTheBodyAndRaisesChange) {
  auto control = ShownControl();
  int changes = 0;
  QObject::connect(control.get(), &TTXTextControl::Change, [&] { ++changes; });
  Type(*control, QStringLiteral("Hello world"));
  EXPECT_EQ(BodyText(*control), QStringLiteral("Hello world"));
  EXPECT_GE(changes, 1);
  Press(*control, Qt::Key_Return);
  Type(*control, QStringLiteral("second"));
  // The caret counts the paragraph break as one position: 11 for "Hello world", 1 for the break
  // and 6 for "second" make 18.
  EXPECT_EQ(control->SelStart(), 18);
}

TEST(WpTyping, UndoAndRedoTellTheKindOfEachStep) {
  auto control = ShownControl();
  EXPECT_EQ(control->CanUndo(), 0);
  EXPECT_EQ(control->CanRedo(), 0);
  Type(*control, QStringLiteral("abcdef"));
  EXPECT_EQ(control->CanUndo(), kWpUndoInput);
  Press(*control, Qt::Key_Backspace);
  EXPECT_EQ(BodyText(*control), QStringLiteral("abcde"));
  EXPECT_EQ(control->CanUndo(), kWpUndoDeletion);
  control->SetSelStart(0);
  control->SetSelLength(3);
  control->SetFontBold(1);
  EXPECT_EQ(control->CanUndo(), kWpUndoFormatting);

  // Each row holds a key and the state expected after it, so the rows depend on their order. The
  // first undo takes back the bold, leaving the deletion to undo and 12 to redo; the second takes
  // back the Backspace, so "f" returns and redo reads 11. The two redos walk the same path forward
  // until CanRedo() is 0.
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int canUndo, canRedo;
    const char* text;
  } steps[] = {
      {Qt::Key_Z, Qt::ControlModifier, kWpUndoDeletion, 12, "abcde"},
      {Qt::Key_Z, Qt::ControlModifier, kWpUndoInput, 11, "abcdef"},
      {Qt::Key_Y, Qt::ControlModifier, kWpUndoDeletion, 12, "abcde"},
      {Qt::Key_Y, Qt::ControlModifier, kWpUndoFormatting, 0, "abcde"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    Press(*control, s.key, s.modifiers);
    EXPECT_EQ(BodyText(*control), QString::fromLatin1(s.text));
    EXPECT_EQ(control->CanUndo(), s.canUndo);
    EXPECT_EQ(control->CanRedo(), s.canRedo);
  }
  // Selects only "b", which lies inside the three characters made bold, to show that redo restored
  // the formatting as well as the text.
  control->SetSelStart(1);
  control->SetSelLength(1);
  EXPECT_EQ(control->FontBold(), 1);
  // A new step after an undo drops what could be redone.
  EXPECT_TRUE(control->Undo());
  EXPECT_EQ(control->CanRedo(), 12);
  control->SetSelStart(5);
  Type(*control, QStringLiteral("x"));
  EXPECT_EQ(control->CanRedo(), 0);
  EXPECT_EQ(control->CanUndo(), kWpUndoInput);
}

TEST(WpTyping, KeyHandlersCanTakeKeysAway) {
  auto control = ShownControl();
  // The key comes by reference, so writing 0 to it cancels the key before the control acts on it.
  QObject::connect(control.get(), &TTXTextControl::KeyDown, [](int& key, int shift) {
    if (key == Qt::Key_B && (shift & 2)) key = 0;  // Ctrl+B belongs to the menu
  });
  // KeyPress carries the typed character, hence the lower-case 'q', where KeyDown carries a Qt key
  // code.
  QObject::connect(control.get(), &TTXTextControl::KeyPress, [](int& key) {
    if (key == 'q') key = 0;
  });
  std::vector<int> down;
  // Must be connected after the handler above: Qt calls slots in connection order, and this one
  // records the value the first has already changed.
  QObject::connect(control.get(), &TTXTextControl::KeyDown, [&](int& key, int) { down.push_back(key); });
  Type(*control, QStringLiteral("aqb"));
  Press(*control, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(BodyText(*control), QStringLiteral("ab"));
  EXPECT_EQ(control->FontBold(), 0);
  ASSERT_FALSE(down.empty());
  EXPECT_EQ(down.back(), 0);  // the later handler saw the key taken away
}

TEST(WpTyping, OverwriteReplacesTheNextCharacterOfTheParagraph) {
  auto control = ShownControl();
  Type(*control, QStringLiteral("abc"));
  Press(*control, Qt::Key_Return);
  Type(*control, QStringLiteral("def"));
  // With the caret after "a", X and Y replace "b" and "c"; Z and W then meet the paragraph end and
  // are inserted before it.
  control->SetSelStart(1);
  control->SetInsertionMode(0);
  Type(*control, QStringLiteral("XYZW"));
  // The paragraph end is never overwritten.
  EXPECT_EQ(BodyText(*control), QStringLiteral("aXYZW\ndef"));
  control->SetInsertionMode(1);
  control->SetSelStart(0);
  Type(*control, QStringLiteral("_"));
  EXPECT_EQ(BodyText(*control), QStringLiteral("_aXYZW\ndef"));
}

TEST(WpTyping, ReadOnlyTakesNoInputButSelects) {
  auto control = ShownControl();
  // The text has to go in before read-only mode is switched on.
  control->SetSelText(QStringLiteral("fixed text"));
  control->SetEditMode(1);
  EXPECT_EQ(control->EditMode(), 1);
  control->SetSelStart(0);
  Type(*control, QStringLiteral("zz"));
  Press(*control, Qt::Key_Delete);
  EXPECT_EQ(BodyText(*control), QStringLiteral("fixed text"));
  // Selecting still works in read-only mode, and the copy below needs this selection.
  Press(*control, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(control->SelText(), QStringLiteral("fixed text"));
  EXPECT_FALSE(control->Undo());
  EXPECT_FALSE(control->CanPaste());
  // Tried before the copy, so the copied text also shows that the refused delete left the
  // selection intact.
  EXPECT_FALSE(control->Clip(kWpClipDelete));
  EXPECT_TRUE(control->Clip(kWpClipCopy));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("fixed text"));
}

TEST(WpTyping, MouseEventsGiveDocumentTwips) {
  auto control = ShownControl();
  control->SetSelText(QStringLiteral("click here"));
  std::vector<std::array<int, 4>> downs, ups;
  QObject::connect(control.get(), &TTXTextControl::MouseDown,
                   [&](int b, int s, int x, int y) { downs.push_back({b, s, x, y}); });
  QObject::connect(control.get(), &TTXTextControl::MouseUp,
                   [&](int b, int s, int x, int y) { ups.push_back({b, s, x, y}); });
  // The page's top left corner lies where the scene's origin is shown.
  auto* view = static_cast<QGraphicsView*>(InputWidget(*control));
  QWidget* viewport = view->viewport();
  // Mapping the scene origin allows for wherever the view places the page in its viewport.
  QPoint origin = view->mapFromScene(QPointF(0, 0));
  QPoint at = origin + QPoint(100, 150);
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at);
  // Stops the test here if no event came, as the lines below index the first record.
  ASSERT_EQ(downs.size(), 1u);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(downs[0][0], 1);
  EXPECT_EQ(downs[0][1], 1);
  // At 96 pixels and 1440 twips to the inch, a pixel is 15 twips: 100 pixels give 1500, with one
  // pixel of tolerance.
  EXPECT_NEAR(downs[0][2], 100 * 15, 15);
  EXPECT_NEAR(downs[0][3], 150 * 15, 15);
}

TEST(WpTyping, KeyPressReportsControlCharacters) {
  auto control = ShownControl();
  std::vector<int> pressed;
  QObject::connect(control.get(), &TTXTextControl::KeyPress, [&](int& key) {
    pressed.push_back(key);
    if (key == 13) key = 0;  // Enter taken away: no new paragraph
  });
  Type(*control, QStringLiteral("a"));
  Press(*control, Qt::Key_B, Qt::ControlModifier);
  Press(*control, Qt::Key_I, Qt::ControlModifier);
  Press(*control, Qt::Key_U, Qt::ControlModifier);
  Press(*control, Qt::Key_Return);
  Press(*control, Qt::Key_Tab);
  Press(*control, Qt::Key_Backspace);
  Press(*control, Qt::Key_Left);  // types nothing
  EXPECT_EQ(pressed, (std::vector<int>{'a', 2, 9, 21, 13, 9, 8}));
  EXPECT_EQ(BodyText(*control), QStringLiteral("a"));  // the tab typed, then taken back
  EXPECT_EQ(control->CanUndo(), kWpUndoDeletion);
}

TEST(WpTyping, TheContextMenuIsTheOwnersNotQts) {
  auto control = ShownControl();
  control->SetSelText(QStringLiteral("some text"));
  // Under this policy Qt emits customContextMenuRequested instead of calling the widget's own
  // context menu handler.
  control->setContextMenuPolicy(Qt::CustomContextMenu);
  int asked = 0;
  QObject::connect(control.get(), &QWidget::customContextMenuRequested, [&](const QPoint&) { ++asked; });
  auto* view = static_cast<QGraphicsView*>(InputWidget(*control));
  QPoint at = view->mapFromScene(QPointF(100, 100));
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  // sendEvent delivers synchronously, so the count can be checked at once without running the
  // event loop.
  QApplication::sendEvent(view->viewport(), &event);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}
