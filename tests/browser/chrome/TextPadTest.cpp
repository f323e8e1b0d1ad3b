/*
 * Tests the clip pad form with a client that keeps its requests in memory. Text comes in through
 * the editor, AddText, drops or a hub event, and goes out as a save packet that the client decodes
 * for comparison. The editor separates lines with a single line feed while saved text has CR LF,
 * so expected values differ by direction. Answers to message boxes are queued before the action
 * that opens the box, because that action blocks until the box is answered.
 */
#include "browser/chrome/FTextPad.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <vector>

#include "core/HookIds.h"
#include "core/records/NoticeBoard.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "rpc/ORPCData.h"
#include "server/RecordBlobs.h"
#include "ui/controls/CURLRichEdit.h"

namespace {

// The client API with its requests kept in memory.
class TClipPadClient : public TBrowserClient {
 public:
  TClipPadClient() { ServerInfo.Build = 30; }
  // Reports success for every packet but keeps only pad saves, decoded back to text so that tests
  // compare contents and not bytes.
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    if (packet->Function() == opUserTextPadSave) {
      TUserTextPad pad;
      EXPECT_TRUE(LoadRecordText(packet->GetStr(), pad));
      Saved.push_back(pad.PadText);
    }
    return true;
  }
  // The texts of the pads saved so far.
  const std::vector<std::string>& SavedTexts() const { return Saved; }
  std::vector<std::string> Saved;
};

// Runs a drag of the data over the pad's editor and drops it; whether the
// drop was taken.
bool DropOnPad(TTextPadForm& pad, QMimeData& data) {
  // Qt delivers drag and drop for a scrolling editor to its viewport, so the events are sent there
  // and not to the editor.
  QWidget* viewport = pad.Editor()->viewport();
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  // Qt sends no drop to a widget that refused the drag enter, so the helper stops here as well.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  // Pending messages run first, so that the caller can read the resulting text at once.
  ProcessMessages();
  return drop.isAccepted();
}

class TextPad : public testing::Test {
 protected:
  // The answer queue outlives a single test. It is emptied on both sides so that a leftover answer
  // cannot reach a box in another test.
  void SetUp() override { ClearModalAnswers(); }
  void TearDown() override { ClearModalAnswers(); }
  QString Text() const { return pad.Editor()->toPlainText(); }
  // The hub and the client are declared before the pad that uses them, so the pad is destroyed
  // first, while both still exist.
  THooks hub{MainHubFirst, MainHubLast};
  TClipPadClient client;
  TTextPadForm pad{nullptr, hub, &client};
};

}  // namespace

TEST_F(TextPad, FormCaptionLimitAndMenu) {
  EXPECT_EQ(pad.windowTitle(), "My ClipPad");
  EXPECT_EQ(pad.HelpContext(), 30335);
  EXPECT_EQ(pad.Editor()->MaxLength(), 8192);
  EXPECT_TRUE(pad.Editor()->PlainText());
  QStringList captions;
  for (QAction* action : pad.ContextMenu()->actions()) captions << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(captions, QStringList({"Cu&t", "&Copy", "&Paste", "Se&lect All", "-", "Clea&r..."}));
}

TEST_F(TextPad, DropsAppendUpToTheLimitAndOneMoreLetterShowsTheMessage) {
  pad.Editor()->setPlainText(QString(8000, 'a'));
  // 8000 + 192 is exactly 8192, the limit. The line break put between the two parts is not
  // counted, so the text may end up 8193 long.
  pad.AddText(QString(192, 'b'));
  ProcessMessages();
  EXPECT_EQ(Text().size(), 8000 + 1 + 192) << "appended as a new line";
  ASSERT_EQ(client.SavedTexts().size(), 1u) << "an append saves";
  EXPECT_EQ(client.SavedTexts()[0], std::string(8000, 'a') + "\r\n" + std::string(192, 'b'));

  pad.Editor()->setPlainText(QString(8000, 'a'));
  QString shown;
  AnswerNextModal([&](QDialog& box) {
    shown = static_cast<QMessageBox&>(box).text();
    return static_cast<int>(QMessageBox::Ok);
  });
  // One letter more makes 8193, and the addition is refused whole; it is not cut to fit.
  pad.AddText(QString(193, 'c'));
  ProcessMessages();
  EXPECT_EQ(shown, "ClipPad storage limit (8K) reached");
  EXPECT_EQ(Text(), QString(8000, 'a')) << "nothing appended";
  // Zero answers left shows that the box really opened and used the queued one.
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

TEST_F(TextPad, LettersNotUnitsCountTowardsTheLimit) {
  // 4096 letters outside the basic plane take 8192 UTF-16 units.
  QString wide;
  for (int i = 0; i < 4096; ++i) wide += QString::fromUcs4(U"\U0001F600", 1);
  pad.Editor()->setPlainText(wide);
  // Counted in letters this makes 4096 + 4096 = 8192, just within the limit; counted in UTF-16
  // units it would be 12288 and be refused.
  pad.AddText(QString(4096, 'x'));
  ProcessMessages();
  EXPECT_TRUE(Text().endsWith(QString(4096, 'x')));
}

TEST_F(TextPad, MenuItemsFollowTheTextAndTheSelection) {
  pad.UpdateMenu();
  auto item = [&](const char* caption) {
    for (QAction* action : pad.ContextMenu()->actions())
      if (action->text() == caption) return action;
    return static_cast<QAction*>(nullptr);
  };
  EXPECT_FALSE(item("Clea&r...")->isEnabled()) << "an empty pad offers no clearing";
  EXPECT_FALSE(item("Se&lect All")->isEnabled());
  EXPECT_FALSE(item("Cu&t")->isEnabled());
  pad.Editor()->setPlainText("note");
  // Item states are worked out when UpdateMenu runs, so it is called again after each change of
  // text or selection.
  pad.UpdateMenu();
  EXPECT_TRUE(item("Clea&r...")->isEnabled());
  EXPECT_FALSE(item("&Copy")->isEnabled());
  pad.Editor()->selectAll();
  pad.UpdateMenu();
  EXPECT_TRUE(item("&Copy")->isEnabled());
  EXPECT_TRUE(item("Cu&t")->isEnabled());
}

TEST_F(TextPad, ClearAsksAndSavesTheEmptyPad) {
  pad.Editor()->setPlainText("keep me");
  AnswerNextModal(QMessageBox::No);
  // Clear is the last item, an order that the menu test above pins down.
  pad.ContextMenu()->actions().last()->trigger();
  EXPECT_EQ(Text(), "keep me");
  AnswerNextModal([](QDialog& box) {
    EXPECT_EQ(static_cast<QMessageBox&>(box).text(), "Clear contents of ClipPad?");
    return static_cast<int>(QMessageBox::Yes);
  });
  pad.ContextMenu()->actions().last()->trigger();
  EXPECT_EQ(Text(), "");
  // Exactly one save, with empty text: answering No sent nothing.
  EXPECT_EQ(client.SavedTexts(), std::vector<std::string>({""}));
}

TEST_F(TextPad, DropsOfTextOrHtmlAddTheirPlainText) {
  QMimeData plain;
  // Text is taken up to the first null character, so the part behind it must not appear.
  plain.setText(QString("first") + QChar(0) + "ignored");
  EXPECT_TRUE(DropOnPad(pad, plain));
  EXPECT_EQ(Text(), "first");

  QMimeData html;
  html.setHtml("<p>Some <b>bold</b> words</p>");
  EXPECT_TRUE(DropOnPad(pad, html));
  EXPECT_EQ(pad.Editor()->document()->lastBlock().text(), "Some bold words");

  QMimeData emptyHtml;
  emptyHtml.setHtml("<p><img src='x.png'></p>");
  EXPECT_FALSE(DropOnPad(pad, emptyHtml)) << "an HTML drop without plain text adds nothing";
  QMimeData image;
  image.setData("image/png", QByteArray("\x89PNG", 4));
  EXPECT_FALSE(DropOnPad(pad, image)) << "refused at drag enter";
  // The two blocks are the two accepted drops; a refused drop must not leave even an empty line.
  EXPECT_EQ(pad.Editor()->document()->blockCount(), 2);
}

TEST_F(TextPad, ALinkClickOpensANewTab) {
  std::vector<std::pair<intptr_t, std::string>> opened;
  static const char kTag = 0;
  hub.AddHook(hkOpenURL, MakeHookFn(this, &kTag, [&](int32_t, intptr_t data, const std::string& text) {
                opened.emplace_back(data, text);
              }));
  pad.resize(400, 200);
  // The editor needs its shown size and layout before cursorRect gives a usable point.
  pad.show();
  pad.Editor()->setPlainText("see http://127.0.0.1/page now");
  QTextCursor cursor(pad.Editor()->document());
  // The address starts at position 4, after "see ", so position 10 lies inside it.
  cursor.setPosition(10);
  const QPoint at = pad.Editor()->cursorRect(cursor).center();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), pad.Editor()->viewport()->mapToGlobal(QPointF(at)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // Only a press is sent: the link opens without waiting for the release.
  QApplication::sendEvent(pad.Editor()->viewport(), &press);
  ProcessMessages();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, 1);
  EXPECT_EQ(opened[0].second, "http://127.0.0.1/page");
  pad.hide();
}

TEST_F(TextPad, ChangesAreSavedOnDeactivationOnce) {
  int changes = 0;
  pad.OnChange = [&] { ++changes; };
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(&pad, &deactivate);
  EXPECT_TRUE(client.SavedTexts().empty()) << "nothing changed";
  pad.Editor()->setPlainText("line one\nline two");
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(pad.HasText());
  QApplication::sendEvent(&pad, &deactivate);
  // The first deactivation saved the text and left nothing changed, so the second must send
  // nothing.
  QApplication::sendEvent(&pad, &deactivate);
  EXPECT_EQ(client.SavedTexts(), std::vector<std::string>({"line one\r\nline two"}));
  pad.Editor()->setPlainText("three");
  pad.SaveIfChanged();
  EXPECT_EQ(client.SavedTexts().size(), 2u);
}

TEST_F(TextPad, TheServersTextLoadsAndADamagedRecordChangesNothing) {
  TUserTextPad stored;
  stored.PadText = "from the server\r\nsecond";
  hub.Fire(chClipPad, 0, RecordText(stored));
  EXPECT_EQ(Text(), "from the server\nsecond");
  EXPECT_FALSE(pad.Modified()) << "what the server holds is not saved back";
  // The first nine bytes of a valid record stand for one cut off in transit. Neither it nor an
  // empty record may wipe the text already shown.
  const std::string damaged = RecordText(stored).substr(0, 9);
  hub.Fire(chClipPad, 0, damaged);
  hub.Fire(chClipPad, 0, "");
  EXPECT_EQ(Text(), "from the server\nsecond");
}

TEST_F(TextPad, SessionEndClearsWithoutSaving) {
  pad.show();
  pad.Editor()->setPlainText("unsaved");
  hub.Fire(hidConnections | kSessionEndCode, 0, {});
  EXPECT_EQ(Text(), "");
  EXPECT_FALSE(pad.isVisible());
  // Clearing at the session's end must not count as a change. Otherwise this call would save an
  // empty pad over the stored text.
  pad.SaveIfChanged();
  EXPECT_TRUE(client.SavedTexts().empty());
  hub.Fire(hidConnections | 0x100, 0, {});  // another connections event
  EXPECT_TRUE(client.SavedTexts().empty());
}
