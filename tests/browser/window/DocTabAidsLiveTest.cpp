// The document tab's editing aids in the whole window: link and project
// fields clicked in the viewer and in the editor (with and without Shift),
// the field's hint reaching the window's status bar, data of other programs
// dropped on the editor, the editor's paste, and the control's errors.
#include <QAbstractTextDocumentLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QMimeData>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include "DocTabLive.h"
#include "core/HookIds.h"
#include "core/SendFileParams.h"
#include "platform/Paths.h"

using namespace doctablive;

namespace {

// Where a character of the body shows in the control's view.
QPoint ViewPointOf(TTXTextControl& control, int position) {
  // The control hands its focus to the graphics view that draws the document, which is how these
  // tests get at the view.
  auto* view = static_cast<QGraphicsView*>(control.focusProxy());
  QTextDocument* body = control.Document().Body();
  QGraphicsTextItem* item = nullptr;
  // The scene may hold other text items, so the one showing the body is known by its document.
  for (QGraphicsItem* each : view->scene()->items())
    if (auto* text = dynamic_cast<QGraphicsTextItem*>(each); text && text->document() == body) item = text;
  // The cursor serves only to find the paragraph that holds the position. Layout lines count from
  // their paragraph's start: in a block starting at 100, position 105 is looked up as 5.
  QTextCursor at(body);
  at.setPosition(position);
  const QTextBlock block = at.block();
  const QRectF rect = body->documentLayout()->blockBoundingRect(block);
  const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
  // Two pixels right of the character's left edge and halfway down its line, so that the point
  // falls on the character and not on the border with the one before.
  const QPointF local(rect.left() + line.cursorToX(position - block.position()) + 2,
                      rect.top() + line.y() + line.height() / 2);
  return view->mapFromScene(item ? item->mapToScene(local) : local);
}

// A scroll area gets its mouse and drop events through its viewport, so the tests send them there
// and not to the view itself.
QWidget* Viewport(TTXTextControl& control) { return static_cast<QGraphicsView*>(control.focusProxy())->viewport(); }

// Status tips the window receives.
class TStatusTips : public QObject {
 public:
  // The window must exist when this is built; Qt drops the filter by itself when this object goes.
  explicit TStatusTips(QObject& window) { window.installEventFilter(this); }
  std::vector<std::string> Tips;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Empty tips are kept too: they are how a test sees that the text was taken away again.
    if (event->type() == QEvent::StatusTip) Tips.push_back(static_cast<QStatusTipEvent*>(event)->tip().toStdString());
    // False lets the event go on to the window, which still handles the tip as usual.
    return false;
  }
};

// Adds to the live fixture a document full of links, and hooks that note which pages and mails the
// window is asked for. A test calls MakeLinkedDocument or MakeDocument first, then Viewed, then
// Edited if it needs the editor.
class DocTabAids : public DocTabLive {
 protected:
  // "Optics" with "Linked notes": a web link, a mail link, an odd scheme's
  // link and two project links (one to "Optics", one to a project that is
  // no more), each a word of its own.
  void MakeLinkedDocument() {
    ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
    ASSERT_NO_FATAL_FAILURE(MakePeople());
    Project = NewProject(Admin, "Optics", Bob, prView | prAdd | prModify);
    ASSERT_GT(Project, 0);
    // Doubled braces come out of the formatting as single RTF braces; the one plain pair takes the
    // project's number, so OWNPROJECT points at the project just made.
    const std::string rtf = fmt::format(
        "{{\\rtf1\\ansi Go "
        "{{\\field{{\\*\\fldinst{{HYPERLINK \"http://127.0.0.1:9/lens.htm\"}}}}{{\\fldrslt{{WEBLINK}}}}}} "
        "{{\\field{{\\*\\fldinst{{HYPERLINK \"mailto:bob@example.com?subject=Lenses\"}}}}{{\\fldrslt{{MAILLINK}}}}}} "
        "{{\\field{{\\*\\fldinst{{HYPERLINK \"gopher://127.0.0.1/1\"}}}}{{\\fldrslt{{ODDLINK}}}}}} "
        "{{\\field{{\\*\\fldinst{{CVLINK 5 {}}}}}{{\\fldrslt{{OWNPROJECT}}}}}} "
        "{{\\field{{\\*\\fldinst{{CVLINK 5 987654}}}}{{\\fldrslt{{GONEPROJECT}}}}}} end\\par}}",
        Project);
    // The stored file is the page header followed by the RTF, compressed as a whole for the
    // upload.
    const QByteArray bytes = TxwHeaderBytes(TPageValues{}) + QByteArray::fromStdString(rtf);
    ResourceId = editrestest::UploadResource(Admin, Project, "Linked notes", "linked.txw",
                                             Compressed(bytes.toStdString()));
    ASSERT_GT(ResourceId, 0);
    ASSERT_TRUE(OpenLoaded(Project));
    Window->resize(1000, 700);
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    // The hook is keyed by this object and the address of a tag, so that TearDown can name it
    // again without keeping the function.
    Window->Hooks().AddHook(hkOpenURL, MakeHookFn(this, &kUrlTag, [this](int32_t, intptr_t data, const std::string& url) {
                              Opened.push_back({data, url});
                            }));
    // One job calls the hook with several codes. Only calls with nothing above the low eight bits
    // and with data are noted, so that one click on a mail link counts once.
    Window->Hooks().AddHook(hkSendEmail,
                            MakeHookFn(this, &kMailTag, [this](int32_t code, intptr_t data, const std::string& kind) {
                              // The window's side takes the job first; its kind stays.
                              if ((code >> 8) == 0 && data) Mails.push_back(kind);
                            }));
  }
  // Both hooks call into this object, so they go before the base class takes the window down. The
  // key is made anew from the same owner and tag, with no function. The window may be missing when
  // the setup failed.
  void TearDown() override {
    if (Window) {
      Window->Hooks().RemoveHook(MakeHookFn(this, &kUrlTag, nullptr).Key);
      Window->Hooks().RemoveHook(MakeHookFn(this, &kMailTag, nullptr).Key);
    }
    DocTabLive::TearDown();
  }
  bool Viewed() {
    Jobs().DownloadAndView(Project, Record(), 1, 0);
    return ViewerShown();
  }
  // Hands over the tab that shows the document, so that the editor takes the viewer's place in it.
  // It is done when the tab has both an editor and a file name.
  bool Edited() {
    Jobs().DownloadAndEdit(Project, Record(), DocumentTab(), 1, ejfLock);
    return RunUntil([&] { return DocumentTab() && DocumentTab()->Editor() && !DocumentTab()->FileName().empty(); });
  }
  // A click on the word of the shown document.
  void ClickWord(const QString& word, Qt::KeyboardModifiers modifiers = {}) {
    // A followed link shows its page in a tab of its own: back to the document.
    ASSERT_TRUE(Window->Viewer()->ActivateTab(DocumentTab()));
    TTXTextControl& control = *DocumentTab()->GetTextControl();
    // Finds the first occurrence, which is enough because each link's word stands once in the
    // document.
    const int at = ShownText(control).indexOf(word);
    ASSERT_GE(at, 0) << word.toStdString();
    // Where the word stands once the view has settled after loading.
    QPoint point(-1, -1);
    // Settled means two rounds in a row with the same point, at least 50 ms apart, and the point
    // inside the viewport. The start value (-1, -1) lies outside, so the first round cannot pass.
    ASSERT_TRUE(RunUntil([&] {
      const QPoint now = ViewPointOf(control, at + 2);
      const bool settled = now == point && Viewport(control)->rect().contains(now);
      point = now;
      QTest::qWait(50);
      return settled;
    }));
    // The pointer comes to rest on the word before the press, as a real one would; the tests read
    // the cursor's shape after this.
    QTest::mouseMove(Viewport(control), point);
    QTest::mouseClick(Viewport(control), Qt::LeftButton, modifiers, point);
    QApplication::processEvents();
  }

  // Closes the editor without saving or keeping the lock.
  void CloseEditorUnsaved() {
    ASSERT_TRUE(Window->Viewer()->ActivateTab(DocumentTab()));
    ASSERT_NE(MenuBarButton("btnCloseDoc"), nullptr);
    // Answers No to as many as three questions. Those not used up are cleared at the end, or they
    // would answer a box of a later step.
    for (int i = 0; i < 3; ++i) AnswerNextModal(QMessageBox::No);
    QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
    // The tab outlives the editor here: editing began from a viewer, so the wait is for a tab
    // without an editor and not for no tab.
    RunUntil([&] { return DocumentTab() && !DocumentTab()->Editor(); });
    ClearModalAnswers();
  }

  // Only the addresses of these two matter, as keys that tell the hooks apart; their values are
  // not read.
  static inline const char kUrlTag = 0, kMailTag = 0;
  // The data and the address of each page the window was asked to open, in order.
  std::vector<std::pair<intptr_t, std::string>> Opened;
  std::vector<std::string> Mails;
};

// Data another program drags onto the editor's view: its enter, then its drop.
struct TForeignDrop {
  bool Entered = false;
  bool Dropped = false;
};
// Both events are handled before sendEvent returns, so the caller's data need only live through
// this call. A refused enter ends it with both flags false, as a real drag would bring no drop
// after it.
TForeignDrop DropOnto(QWidget* viewport, const QMimeData& mime) {
  TForeignDrop result;
  const QPoint at = viewport->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  result.Entered = enter.isAccepted();
  if (!result.Entered) return result;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  result.Dropped = drop.isAccepted();
  return result;
}

// Gives the file's path, or an empty string when it cannot be opened. The file is closed on
// return, so its bytes are written by the time the caller uses the path.
std::string WriteFile(const std::string& name, const QByteArray& bytes) {
  const std::string path = TempDir() + "/" + name;
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(bytes);
  return path;
}

// Walks each paragraph's fragments and counts those with an image format, as pictures sit in the
// text as characters of their own.
int ImagesIn(QTextDocument& body) {
  int images = 0;
  for (QTextBlock block = body.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) images += it.fragment().charFormat().isImageFormat();
  return images;
}

}  // namespace

TEST_F(DocTabAids, LinkFieldsFollowInTheViewerAndInTheEditorOnlyWithShift) {
  ASSERT_NO_FATAL_FAILURE(MakeLinkedDocument());
  ASSERT_TRUE(Viewed());
  ASSERT_NO_FATAL_FAILURE(ClickWord("WEBLINK"));
  // Compares the whole list, so a second request for the same click would fail here as well.
  ASSERT_EQ(Opened, (std::vector<std::pair<intptr_t, std::string>>{{1, "http://127.0.0.1:9/lens.htm"}}));
  // The pointer on the link shows that a click follows it.
  EXPECT_EQ(Viewport(*DocumentTab()->GetTextControl())->cursor().shape(), Qt::PointingHandCursor);

  ASSERT_TRUE(Edited());
  ASSERT_NO_FATAL_FAILURE(ClickWord("WEBLINK"));
  // Still the one page from the click in the viewer; the Shift click below makes it two.
  EXPECT_EQ(Opened.size(), 1u) << "a plain click in the editor edits";
  EXPECT_NE(Viewport(*DocumentTab()->GetTextControl())->cursor().shape(), Qt::PointingHandCursor);
  ASSERT_NO_FATAL_FAILURE(ClickWord("WEBLINK", Qt::ShiftModifier));
  EXPECT_EQ(Opened.size(), 2u) << "Shift follows the link";
  CloseEditorUnsaved();
}

TEST_F(DocTabAids, MailOddSchemeAndProjectFieldsEachDoTheirOwnThing) {
  ASSERT_NO_FATAL_FAILURE(MakeLinkedDocument());
  ASSERT_TRUE(Viewed());
  ASSERT_NO_FATAL_FAILURE(ClickWord("MAILLINK"));
  EXPECT_EQ(Mails, std::vector<std::string>{"documentlink"});
  EXPECT_TRUE(Opened.empty()) << "a mail link is a mail, not a page";

  // Another scheme only after a question: No opens nothing, Yes opens it.
  AnswerBox(QMessageBox::No);
  ASSERT_NO_FATAL_FAILURE(ClickWord("ODDLINK"));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("gopher://127.0.0.1/1"), std::string::npos) << Boxes[0];
  EXPECT_TRUE(Opened.empty());
  AnswerBox(QMessageBox::Yes);
  ASSERT_NO_FATAL_FAILURE(ClickWord("ODDLINK"));
  // The list was empty after No, so this one entry comes from the click answered with Yes.
  EXPECT_EQ(Opened.size(), 1u);

  // The project link asks, and Yes asks the window to open the project.
  std::vector<std::pair<int32_t, intptr_t>> posted;
  // Keyed by the local list's address and removed below, since the function writes into that list
  // and must not outlive it.
  Window->Hooks().AddHook(chProjectOpen, MakeHookFn(this, &posted, [&](int32_t code, intptr_t data, const std::string&) {
                            posted.push_back({code, data});
                          }));
  // Emptied so that the next check can compare the whole list with the one box expected.
  Boxes.clear();
  AnswerBox(QMessageBox::No);
  ASSERT_NO_FATAL_FAILURE(ClickWord("OWNPROJECT"));
  EXPECT_EQ(Boxes, std::vector<std::string>{"Open linked project 'Optics'"});
  AnswerBox(QMessageBox::Yes);
  ASSERT_NO_FATAL_FAILURE(ClickWord("OWNPROJECT"));
  // The request to open the project may come after the click has returned, so it is waited for.
  EXPECT_TRUE(RunUntil([&] { return !posted.empty(); }));
  EXPECT_EQ(posted, (std::vector<std::pair<int32_t, intptr_t>>{{0x820E, Project}}));
  Window->Hooks().RemoveHook(MakeHookFn(this, &posted, nullptr).Key);

  Boxes.clear();
  AnswerBox(QMessageBox::Ok);
  ASSERT_NO_FATAL_FAILURE(ClickWord("GONEPROJECT"));
  EXPECT_EQ(Boxes, std::vector<std::string>{"Linked project may have been deleted or is located on another server"});
}

TEST_F(DocTabAids, RestingOnAFieldInTheEditorPutsItsTextInTheStatusBar) {
  ASSERT_NO_FATAL_FAILURE(MakeLinkedDocument());
  ASSERT_TRUE(Viewed());
  ASSERT_TRUE(Edited());
  // Listens only once the editor is up, so tips from opening the document do not count.
  TStatusTips tips(*Window);
  TTXTextControl& control = *DocumentTab()->GetTextControl();
  const int web = ShownText(control).indexOf("WEBLINK");
  // Starts on the plain text at the beginning, so that the second move is one from outside the
  // field onto it.
  QTest::mouseMove(Viewport(control), ViewPointOf(control, 0));
  QTest::mouseMove(Viewport(control), ViewPointOf(control, web + 2));
  ASSERT_TRUE(RunUntil([&] { return !tips.Tips.empty(); }));
  EXPECT_NE(tips.Tips.back().find("127.0.0.1:9/lens.htm"), std::string::npos) << tips.Tips.back();
  // Moving off takes the text away again.
  QTest::mouseMove(Viewport(control), ViewPointOf(control, ShownText(control).indexOf("end") + 1));
  // Reading the last tip is sound here because the wait above made sure there is one.
  EXPECT_TRUE(RunUntil([&] { return tips.Tips.back().empty(); }));
  CloseEditorUnsaved();
}

TEST_F(DocTabAids, DataOfOtherProgramsDropsIntoTheEditorByItsKind) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  // Viewed first, then edited in the same tab, which CloseEditorUnsaved counts on at the end.
  ASSERT_TRUE(Viewed() && Edited());
  TTXTextControl& control = *DocumentTab()->GetTextControl();
  QWidget* viewport = Viewport(control);

  struct TCase {
    const char* what;
    std::function<void(QMimeData&)> fill;
    QString shown;
  };
  // All drops go into the same document, so each case brings a word of its own. The HTML case also
  // carries a plain text that must not show up, which is checked after the loop.
  const std::vector<TCase> cases = {
      {"plain text", [](QMimeData& m) { m.setText("DROPPEDPLAIN"); }, "DROPPEDPLAIN"},
      {"HTML before text", [](QMimeData& m) { m.setHtml("<b>DROPPEDHTML</b>"); m.setText("NOTTHIS"); }, "DROPPEDHTML"},
      {"RTF", [](QMimeData& m) { m.setData("text/rtf", "{\\rtf1\\ansi DROPPEDRTF\\par}"); }, "DROPPEDRTF"},
  };
  for (const TCase& each : cases) {
    QMimeData mime;
    each.fill(mime);
    const TForeignDrop drop = DropOnto(viewport, mime);
    EXPECT_TRUE(drop.Entered && drop.Dropped) << each.what;
    EXPECT_TRUE(ShownText(control).contains(each.shown)) << each.what;
  }
  EXPECT_FALSE(ShownText(control).contains("NOTTHIS"));

  QMimeData picture;
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::red);
  picture.setImageData(image);
  EXPECT_TRUE(DropOnto(viewport, picture).Dropped);
  // The earlier drops were text only, so exactly one picture proves that this drop put it in, and
  // once.
  EXPECT_EQ(ImagesIn(*control.Document().Body()), 1);

  // Files: the insertable ones go in, the rest are named afterwards; only
  // files the editor cannot take are refused at once.
  const std::string text = WriteFile("dropped.txt", "DROPPEDFILE");
  const std::string odd = WriteFile("dropped.xyz", "nothing");
  ASSERT_FALSE(text.empty() || odd.empty());
  QMimeData onlyOdd;
  onlyOdd.setUrls({QUrl::fromLocalFile(QString::fromStdString(odd))});
  // With no file the editor can take, the drag is refused as it enters, so DropOnto sends no drop
  // and no box appears.
  EXPECT_FALSE(DropOnto(viewport, onlyOdd).Entered);
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(text)), QUrl::fromLocalFile(QString::fromStdString(odd))});
  // One usable file is enough for the drop to be taken. The box about the other comes up during
  // the drop, so its answer must be ready before.
  AnswerBox(QMessageBox::Ok);
  EXPECT_TRUE(DropOnto(viewport, files).Dropped);
  EXPECT_TRUE(ShownText(control).contains("DROPPEDFILE"));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "The following file(s) are unsupported and were not inserted\r\n\r\n" + odd + "\r\n");

  CloseEditorUnsaved();
}

TEST_F(DocTabAids, PasteTakesRtfBeforeTextAndLeavesPicturesToTheControl) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  ASSERT_TRUE(Viewed() && Edited());
  TTXTextControl& control = *DocumentTab()->GetTextControl();
  // The keys and the focus need an active window, and Ctrl+End then puts the cursor after the
  // existing text so that the paste adds to it.
  QApplication::setActiveWindow(Window.get());
  control.focusProxy()->setFocus();
  QTest::keyClick(control.focusProxy(), Qt::Key_End, Qt::ControlModifier);

  // The clipboard takes ownership of this object, so the test does not delete it.
  auto* both = new QMimeData;
  both->setData("text/rtf", "{\\rtf1\\ansi {\\b PASTEDRTF}\\par}");
  both->setText("PASTEDPLAIN");
  QApplication::clipboard()->setMimeData(both);
  QTest::keyClick(control.focusProxy(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(ShownText(control).contains("PASTEDRTF"));
  EXPECT_FALSE(ShownText(control).contains("PASTEDPLAIN"));

  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::blue);
  // Replaces all the clipboard held, so the RTF from before cannot be pasted a second time.
  QApplication::clipboard()->setImage(image);
  QTest::keyClick(control.focusProxy(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(ImagesIn(*control.Document().Body()), 1);

  CloseEditorUnsaved();
}

TEST_F(DocTabAids, TheControlsErrorsAreToldInTheTabsWords) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  ASSERT_TRUE(Viewed() && Edited());
  TTXTextControl& control = *DocumentTab()->GetTextControl();

  // A search past the end is news, not an error.
  AnswerBox(QMessageBox::Ok);
  EXPECT_FALSE(control.FindText("no such words here", false, false));
  EXPECT_EQ(Boxes, std::vector<std::string>{"End of document has been reached"});

  // The clipboard's own trouble, and any other error with its numbers.
  QApplication::clipboard()->setMimeData(new QMimeData);
  EXPECT_FALSE(control.Clip(kWpClipPaste));
  EXPECT_EQ(ReportedError(5113),
            "Error 5113: The clipboard could not be accessed or data provided by the clipboard is invalid (0)");
  EXPECT_FALSE(control.Load(QString::fromStdString(TempDir() + "/missing.rtf"), 0, kWpFormatRtf, true));
  // The path lies in the temporary directory and differs between runs, so only the file's name and
  // the two numbers are looked for.
  const std::string other = ReportedError(5111);
  EXPECT_NE(other.find("missing.rtf"), std::string::npos) << other;
  EXPECT_NE(other.find("(30110, 2)"), std::string::npos) << "the number and the system's code: " << other;
  CloseEditorUnsaved();
}
