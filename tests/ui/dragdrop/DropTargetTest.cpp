// Drop targets fed with Qt's drag events as a window would get them from
// another program (real drags between programs cannot run headless).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <memory>

#include "platform/Messages.h"
#include "ui/dragdrop/DragSource.h"
#include "ui/dragdrop/DropTarget.h"
#include "ui/dragdrop/HDropData.h"

namespace {

// One call of a target's drop handler, as the fixture's callback records it. DuringEvent is a copy
// of fInEvent at that moment, so true would mean that the data was delivered while Qt was still
// handling the drag event.
struct TDelivered {
  TFormatEtc Format;
  TGlobalHandle Data;
  QPoint Point;
  bool DuringEvent = false;
};

// MIME data whose file list reads until `Fail` is set (a source that goes
// away between the drag-over and the drop).
class TFlakyMime : public QMimeData {
 public:
  bool Fail = false;
  int Reads = 0;
  // The type stays listed after Fail is set: the source still offers the file list, and only
  // reading it gives nothing.
  QStringList formats() const override { return {"text/uri-list"}; }

 protected:
  QVariant retrieveData(const QString& type, QMetaType metaType) const override {
    if (type != "text/uri-list" || Fail) return {};
    ++const_cast<TFlakyMime*>(this)->Reads;
    const QUrl url = QUrl::fromLocalFile("/tmp/flaky.txt");
    // QMimeData::urls() asks for a list of URLs, readers of the raw type for bytes; both forms are
    // served, so the test does not depend on which one the target uses.
    if (metaType.id() == QMetaType::QVariantList) return QVariantList{url};
    return url.toEncoded() + "\r\n";
  }
};

// Gives each test a window, a manager and a list of deliveries. Tests register a target on the
// window, send it Qt drag events, and then run ProcessMessages, because an accepted drop is posted
// as a message and reaches the callback only from there.
class DropTargetTest : public ::testing::Test {
 protected:
  void SetUp() override { fWindow.resize(300, 200); }

  TTargetDrop* Register(std::vector<TFormatEtc> formats) {
    return fManager->RegisterTarget(&fWindow, formats, [this](TTargetDrop&, const TFormatEtc& format,
                                                              const TGlobalHandle& data, QPoint point) {
      fDelivered.push_back({format, data, point, fInEvent});
    });
  }

  // Enter, move and drop at `pos`; returns the drop event's answer.
  bool DragAndDrop(const QMimeData* mime, QPoint pos, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
                   Qt::DropAction* reported = nullptr) {
    QDragEnterEvent enter(pos, actions, mime, Qt::LeftButton, Qt::NoModifier);
    Send(enter);
    QDragMoveEvent move(pos, actions, mime, Qt::LeftButton, Qt::NoModifier);
    Send(move);
    // The drop reports no pressed button, as letting go of it is what causes the drop. The earlier
    // two events still show the left one.
    QDropEvent drop(QPointF(pos), actions, mime, Qt::NoButton, Qt::NoModifier);
    Send(drop);
    if (reported) *reported = drop.dropAction();
    return drop.isAccepted();
  }

  void Send(QEvent& event) {
    // sendEvent returns only after the window has handled the event, so the flag is true for just
    // the code that runs inside it. Work posted for later sees false.
    fInEvent = true;
    QCoreApplication::sendEvent(&fWindow, &event);
    fInEvent = false;
  }

  // The result of the read can be ignored: a failed one leaves the list empty, and the comparisons
  // then fail.
  static std::vector<std::string> Files(const TGlobalHandle& data) {
    std::vector<std::string> files;
    DropFilesToList(data, files);
    return files;
  }

  QWidget fWindow;
  // Declared after fWindow and so destroyed before it, while the window still exists. It is held
  // by pointer so that a test can end the manager early with reset().
  std::unique_ptr<TTargetManager> fManager = std::make_unique<TTargetManager>();
  std::vector<TDelivered> fDelivered;
  bool fInEvent = false;
};

// The caller owns the result. The names include a space and a letter beyond ASCII, which URLs
// carry percent-encoded, so the delivered paths show that they were decoded.
QMimeData* ThreeFiles() {
  auto* mime = new QMimeData;
  mime->setUrls({QUrl::fromLocalFile("/tmp/one.txt"), QUrl::fromLocalFile("/tmp/two words.txt"),
                 QUrl::fromLocalFile("/tmp/drei-ü.txt")});
  return mime;
}

}  // namespace

TEST_F(DropTargetTest, ThreeFilesGiveOneDropAfterTheHandlerReturned) {
  TTargetDrop* target = Register({MakeFormatEtc(CF_HDROP)});
  ASSERT_TRUE(target);
  EXPECT_TRUE(fWindow.acceptDrops());
  std::unique_ptr<QMimeData> mime(ThreeFiles());
  Qt::DropAction reported = Qt::IgnoreAction;
  // The source proposes a move; the program never tells a source that data moved.
  EXPECT_TRUE(DragAndDrop(mime.get(), {40, 30}, Qt::CopyAction | Qt::MoveAction, &reported));
  // The event's answer is what the source gets to see; a reported move could make it delete its
  // originals.
  EXPECT_EQ(reported, Qt::CopyAction);
  EXPECT_TRUE(fDelivered.empty());  // not inside the drag

  ProcessMessages(100);
  ASSERT_EQ(fDelivered.size(), 1u);
  EXPECT_FALSE(fDelivered[0].DuringEvent);
  EXPECT_EQ(fDelivered[0].Format, MakeFormatEtc(CF_HDROP));
  EXPECT_EQ(Files(fDelivered[0].Data),
            (std::vector<std::string>{"/tmp/one.txt", "/tmp/two words.txt", "/tmp/drei-ü.txt"}));
  // Drag events carry positions within the window, handlers get screen coordinates.
  EXPECT_EQ(fDelivered[0].Point, fWindow.mapToGlobal(QPoint(40, 30)));
  // Runs the queue once more to show that the drop was not posted twice.
  ProcessMessages(20);
  EXPECT_EQ(fDelivered.size(), 1u);
}

TEST_F(DropTargetTest, ARevokedTargetGetsNothing) {
  TTargetDrop* target = Register({MakeFormatEtc(CF_HDROP)});
  std::unique_ptr<QMimeData> mime(ThreeFiles());
  EXPECT_TRUE(DragAndDrop(mime.get(), {1, 1}));
  // The drop was accepted and its message is already waiting, so revoking must also cancel what
  // has been posted, not just stop new drags.
  target->Revoke();
  EXPECT_FALSE(fWindow.acceptDrops());
  EXPECT_EQ(fManager->Count(), 0u);
  ProcessMessages(100);
  EXPECT_TRUE(fDelivered.empty());

  // Revoked targets no longer watch the window.
  EXPECT_FALSE(DragAndDrop(mime.get(), {1, 1}));
  ProcessMessages(50);
  EXPECT_TRUE(fDelivered.empty());
}

TEST_F(DropTargetTest, AManagerGoneBeforeDeliveryDeliversNothing) {
  Register({MakeFormatEtc(CF_HDROP)});
  std::unique_ptr<QMimeData> mime(ThreeFiles());
  EXPECT_TRUE(DragAndDrop(mime.get(), {1, 1}));
  // Taken before the reset, since the manager can no longer be asked afterwards. The drop's
  // message is still pending then, and its receiver must be gone by the time the queue runs.
  const uint32_t handle = fManager->WindowHandle();
  fManager.reset();
  EXPECT_FALSE(IsMsgTarget(handle));
  ProcessMessages(100);
  EXPECT_TRUE(fDelivered.empty());
}

TEST_F(DropTargetTest, DeliveryIsTheManagersMessage) {
  Register({MakeFormatEtc(CF_HDROP)});
  // A delivery message that carries no pending drop is ignored.
  EXPECT_TRUE(PostMsg(fManager->WindowHandle(), WM_DELIVER_DROP_MSG, 12345));
  ProcessMessages(50);
  EXPECT_TRUE(fDelivered.empty());
}

TEST_F(DropTargetTest, EachDropKeepsItsOwnData) {
  Register({MakeFormatEtc(CF_TEXT)});
  QMimeData first, second;
  first.setText("first");
  second.setText("second");
  EXPECT_TRUE(DragAndDrop(&first, {1, 1}));
  // The second drop arrives before the queue has run, so two wait at once. A single shared slot
  // for the data would deliver "second" twice.
  EXPECT_TRUE(DragAndDrop(&second, {2, 2}));
  ProcessMessages(100);
  ASSERT_EQ(fDelivered.size(), 2u);
  EXPECT_EQ(GlobalToStr(fDelivered[0].Data), "first");
  EXPECT_EQ(GlobalToStr(fDelivered[1].Data), "second");
}

TEST_F(DropTargetTest, TheSourcesOrderDecidesTheFormat) {
  // Text stands first among the accepted formats but second in the source, so the file list that
  // arrives shows whose order counts.
  Register({MakeFormatEtc(CF_TEXT), MakeFormatEtc(CF_HDROP)});
  std::unique_ptr<QMimeData> mime(ThreeFiles());
  mime->setText("also text");  // offered after the file list
  EXPECT_TRUE(DragAndDrop(mime.get(), {1, 1}));
  ProcessMessages(100);
  ASSERT_EQ(fDelivered.size(), 1u);
  EXPECT_EQ(fDelivered[0].Format.Format, CF_HDROP);
}

TEST_F(DropTargetTest, FindFormatReadsEveryOfferAndReturnsTheAcceptedEntry) {
  // Twelve offers: the match is in the second batch of ten.
  TSourceManager source;
  TAcceptedFormats accepted{};
  accepted[0] = MakeFormatEtc(CF_TEXT);
  // MakeFormatEtc sets the index to -1, so the 3 tells the accepted entry from the offered one in
  // the comparison at the end. It also shows that a different index does not prevent a match.
  accepted[0].Index = 3;  // the accepted entry, not the offered one, is used
  TFormatEtc match;
  // A source without offers gives no match.
  EXPECT_FALSE(FindFormat(*source.AsDataObject(), accepted, match));

  class TManyOffers : public IDataObject {
   public:
    THResult GetData(const TFormatEtc&, TStgMedium&) override { return E_FAIL; }
    THResult QueryGetData(const TFormatEtc&) override { return E_FAIL; }
    THResult EnumFormatEtc(uint32_t, std::unique_ptr<TEnumFormatEtc>& e) override {
      std::vector<TFormatEtc> offers;
      // Eleven numbers that nobody accepts push the text offer beyond the first ten entries, so a
      // search that stopped after one batch would miss it.
      for (uint16_t f = 0xD000; f < 0xD00B; ++f) offers.push_back(MakeFormatEtc(f));
      // Same format number as accepted[1] but another aspect, and placed early. If the aspect were
      // ignored, the search would stop here and return accepted[1] instead of accepted[0].
      TFormatEtc otherAspect = MakeFormatEtc(CF_HDROP);
      otherAspect.Aspect = 4;
      offers.insert(offers.begin() + 5, otherAspect);
      offers.push_back(MakeFormatEtc(CF_TEXT));
      e = std::make_unique<TEnumFormatEtc>(offers, offers.size());  // handed out at its end: reset first
      return S_OK;
    }
  } many;
  accepted[1] = MakeFormatEtc(CF_HDROP);
  ASSERT_TRUE(FindFormat(many, accepted, match));
  EXPECT_EQ(match, accepted[0]);
}

TEST_F(DropTargetTest, DataReadAtTheDragOverButNotAtTheDropIsNotDelivered) {
  TTargetDrop* target = Register({MakeFormatEtc(CF_HDROP)});
  std::vector<std::string> seenOver;
  // The drag-over handler receives the data already read, which proves that the target had it in
  // hand before the source went away.
  target->OnDragOver = [&](QPoint&, uint32_t&, const TGlobalHandle& data, const TFormatEtc&) {
    seenOver = Files(data);
  };
  TFlakyMime mime;
  const QPoint pos(5, 5);
  QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  Send(enter);
  QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  Send(move);
  EXPECT_TRUE(move.isAccepted());
  EXPECT_EQ(seenOver, (std::vector<std::string>{"/tmp/flaky.txt"}));

  // Switched after the move and before the drop. The target must read again for the drop and
  // refuse it when that fails; falling back to what it saw during the drag-over would deliver data
  // the source no longer gives.
  mime.Fail = true;
  QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
  Send(drop);
  EXPECT_FALSE(drop.isAccepted());
  ProcessMessages(100);
  EXPECT_TRUE(fDelivered.empty());

  // The next drag starts clean and delivers.
  mime.Fail = false;
  EXPECT_TRUE(DragAndDrop(&mime, pos));
  ProcessMessages(100);
  ASSERT_EQ(fDelivered.size(), 1u);
  EXPECT_EQ(Files(fDelivered[0].Data), (std::vector<std::string>{"/tmp/flaky.txt"}));
}

TEST_F(DropTargetTest, NoAcceptedFormatMeansNoDrop) {
  Register({MakeFormatEtc(CF_HDROP)});
  QMimeData mime;
  mime.setText("just text");
  // A web address has no local path, so it yields no file list, and the text that is offered is
  // not accepted by this target.
  mime.setUrls({QUrl("https://example.org/")});  // not a file
  EXPECT_FALSE(DragAndDrop(&mime, {1, 1}));
  ProcessMessages(50);
  EXPECT_TRUE(fDelivered.empty());
}

TEST_F(DropTargetTest, HandlersSeeTheDragAndSetTheEffect) {
  TTargetDrop* target = Register({MakeFormatEtc(CF_TEXT)});
  std::vector<std::string> calls;
  QPoint enterPoint;
  target->OnDragEnter = [&](QPoint& point, uint32_t& effect) {
    calls.push_back("enter");
    enterPoint = point;
    // The effect set by the handler becomes the event's drop action, here a link, which the source
    // allows in its list of actions.
    effect = DROPEFFECT_LINK;
  };
  target->OnDragOver = [&](QPoint&, uint32_t& effect, const TGlobalHandle& data, const TFormatEtc& format) {
    calls.push_back("over " + GlobalToStr(data) + " " + std::to_string(format.Format));
    // No effect means that the move is refused at this spot. The drag itself goes on, and the
    // leave is still reported.
    effect = DROPEFFECT_NONE;  // not here
  };
  target->OnDragLeave = [&] { calls.push_back("leave"); };
  QMimeData mime;
  mime.setText("t");
  const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QDragEnterEvent enter(QPoint(7, 8), all, &mime, Qt::LeftButton, Qt::NoModifier);
  Send(enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
  EXPECT_EQ(enterPoint, fWindow.mapToGlobal(QPoint(7, 8)));
  QDragMoveEvent move(QPoint(9, 9), all, &mime, Qt::LeftButton, Qt::NoModifier);
  Send(move);
  EXPECT_FALSE(move.isAccepted());
  QDragLeaveEvent leave;
  Send(leave);
  // The middle entry shows the data "t" and format 1, which is CF_TEXT. Each handler ran once and
  // in the order of the events.
  EXPECT_EQ(calls, (std::vector<std::string>{"enter", "over t 1", "leave"}));

  // After the leave no drag is held: a drag-over gets no effect, a drop is unexpected.
  uint32_t effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragOver({}, effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(target->Drop(nullptr, {}, effect), E_UNEXPECTED);
  // The same state reached through the window: a drop with no enter before it is refused and posts
  // nothing.
  QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
  Send(drop);
  EXPECT_FALSE(drop.isAccepted());
  ProcessMessages(50);
  EXPECT_TRUE(fDelivered.empty());
}

TEST_F(DropTargetTest, TheProgramsOwnDragDropsText) {
  // The first accepted format is not offered by the source, so the match falls to the second one.
  Register({MakeFormatEtc(ClipFormats().FileContents), MakeFormatEtc(CF_TEXT)});
  TSourceManager source;
  source.AddFormat("dragged text", MakeFormatEtc(CF_TEXT));
  // The text passes through MIME data on its way, as in a real drag, and comes back as global
  // memory with its NUL: 12 letters and one byte more.
  std::unique_ptr<QMimeData> mime(source.MakeMimeData());
  EXPECT_TRUE(DragAndDrop(mime.get(), {3, 3}, Qt::CopyAction));
  ProcessMessages(100);
  ASSERT_EQ(fDelivered.size(), 1u);
  EXPECT_EQ(*fDelivered[0].Data, std::string("dragged text\0", 13));
}

TEST_F(DropTargetTest, RegistrationKeepsTenFormatsAndTheListIndex) {
  std::vector<TFormatEtc> formats;
  for (uint16_t f = 1; f <= 12; ++f) formats.push_back(MakeFormatEtc(f));
  TTargetDrop* first = Register(formats);
  // Twelve formats went in and the first ten were kept, so the last one is number 10.
  EXPECT_EQ(first->AcceptedFormats().back().Format, 10);
  QWidget other;
  TTargetDrop* second = fManager->RegisterTarget(&other, {MakeFormatEtc(CF_TEXT)}, nullptr);
  EXPECT_EQ(first->ListIndex(), 0);
  EXPECT_EQ(second->ListIndex(), 1);
  // Places without a format hold the default entry.
  EXPECT_EQ(second->AcceptedFormats()[1], TFormatEtc{});
  // Without a window there is nothing to watch, so no target is made.
  EXPECT_EQ(fManager->RegisterTarget(nullptr, {}, nullptr), nullptr);
  // The second widget ends with this test, before the fixture's manager does, so its target is
  // revoked while the widget still exists.
  fManager->RevokeAll();
  EXPECT_EQ(fManager->Count(), 0u);
  EXPECT_FALSE(other.acceptDrops());
}

TEST_F(DropTargetTest, ATargetThatReadsTheDataItselfDecidesTheDrop) {
  // With no accepted formats no match can be found; OnDropData alone decides, and the registered
  // callback must stay silent.
  TTargetDrop* target = Register({});
  std::vector<std::string> seen;
  target->OnDragEnter = [&](QPoint&, uint32_t&) {
    // The source's data can be read from the enter on. A failure here leaves only this handler,
    // not the whole test.
    ASSERT_TRUE(target->DragData());
    seen.push_back("enter " + GlobalToStr([&] {
                     TStgMedium medium;
                     target->DragData()->GetData(MakeFormatEtc(CF_TEXT), medium);
                     return medium.Global;
                   }()));
  };
  // Captured by reference and changed between the two drags: with no effect the first drop is
  // refused, with a copy the second is accepted.
  uint32_t answer = DROPEFFECT_NONE;
  target->OnDropData = [&](IDataObject& data, QPoint point, uint32_t& effect) {
    TStgMedium medium;
    data.GetData(MakeFormatEtc(CF_TEXT), medium);
    seen.push_back("drop " + GlobalToStr(medium.Global));
    EXPECT_EQ(point, fWindow.mapToGlobal(QPoint(4, 4)));
    // The handler starts from a copy although the source also allows a move, and may replace it.
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    effect = answer;
  };
  QMimeData mime;
  mime.setText("mine");
  EXPECT_FALSE(DragAndDrop(&mime, {4, 4}));
  answer = DROPEFFECT_COPY;
  EXPECT_TRUE(DragAndDrop(&mime, {4, 4}));
  EXPECT_EQ(target->DragData(), nullptr) << "no drag after the drop";
  ProcessMessages(50);
  EXPECT_TRUE(fDelivered.empty()) << "nothing posted of its own";
  // The refused drop reached both handlers just like the accepted one, so the refusal came from
  // the handler's answer.
  EXPECT_EQ(seen, (std::vector<std::string>{"enter mine", "drop mine", "enter mine", "drop mine"}));
}
