/*
 * Loads small GIFs built in memory into a TGIFImage and checks its painting, its animation timer
 * and its reports at the end of a sequence. The fixture's handler stores each report in events_
 * and can end an animation through aContinue. Reports and timer ticks arrive through the event
 * loop, so a test has to process messages after Load before it can see them.
 */
#include "ui/pictures/CGIFImage.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "TestGif.h"
#include "core/Streams.h"
#include "platform/Messages.h"

namespace {

struct TEvent {
  bool Looping;
};

class GIFImageControl : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = std::make_unique<TGIFImage>();
    image_->OnSequenceComplete = [this](QObject* sender, bool looping, bool& aContinue) {
      EXPECT_EQ(sender, image_.get());
      events_.push_back({looping});
      // A stopAfter_ of 0 never stops the animation; otherwise the report with that number does.
      if (stopAfter_ && static_cast<int>(events_.size()) >= stopAfter_) aContinue = false;
    };
  }
  void Load(const std::string& bytes) {
    TMemoryStream s(bytes);
    image_->LoadFromStream(s);
  }
  // Gives null when the current picture is not an animation, so it is used only after an animated
  // GIF was loaded.
  TAniBitmap* Ani() { return dynamic_cast<TAniBitmap*>(const_cast<TMaskedBitmap*>(image_->Picture())); }

  std::unique_ptr<TGIFImage> image_;
  std::vector<TEvent> events_;
  int stopAfter_ = 0;
};

std::string StillGif(uint8_t index, int transparent = NO_TRANSPARENT_COLOR) {
  TTestGif gif;
  gif.Width = 2, gif.Height = 2;
  gif.Colours = TestColours();
  gif.Frames = {SolidFrame(0, 0, 2, 2, index)};
  // Pixel 3 is the lower right one of the 2 x 2 picture. It gets colour 2, so that making colour 2
  // transparent opens just this corner when index is another colour.
  gif.Frames[0].Pixels[3] = 2;
  if (transparent != NO_TRANSPARENT_COLOR) {
    gif.Frames[0].Control = true;
    gif.Frames[0].Transparent = transparent;
  }
  return WriteTestGif(gif);
}

// The delay is in hundredths of a second, as GIF stores it: 1 gives a 10 ms timer. The loop blocks
// go with the first frame.
std::string Animation(std::vector<std::vector<uint8_t>> loop, int delay = 0) {
  TTestGif gif;
  gif.Width = 2, gif.Height = 2;
  gif.Colours = TestColours();
  gif.Frames = {SolidFrame(0, 0, 2, 2, 1), SolidFrame(0, 0, 2, 2, 3)};
  for (auto& f : gif.Frames) f.Control = true, f.Delay = delay;
  gif.Frames[0].LoopBlocks = std::move(loop);
  return WriteTestGif(gif);
}

}  // namespace

TEST_F(GIFImageControl, PaintsBorderEmptyOutlineAndPicture) {
  EXPECT_EQ(image_->size(), QSize(48, 48));
  EXPECT_EQ(image_->BGColor(), QColor(Qt::black));
  const QPalette pal = image_->palette();
  QImage grab = image_->grab().toImage();
  EXPECT_EQ(grab.pixel(24, 24), pal.color(QPalette::Button).rgb());
  EXPECT_EQ(grab.pixel(0, 0), pal.color(QPalette::WindowText).rgb());  // the dashed outline starts with a dash

  image_->SetBorderStyle(TBorderStyle::bsSingle);
  grab = image_->grab().toImage();
  EXPECT_EQ(grab.pixel(10, 0), pal.color(QPalette::Dark).rgb());
  EXPECT_EQ(grab.pixel(0, 10), pal.color(QPalette::Dark).rgb());
  EXPECT_EQ(grab.pixel(47, 10), pal.color(QPalette::Highlight).rgb());
  EXPECT_EQ(grab.pixel(10, 47), pal.color(QPalette::Highlight).rgb());
  EXPECT_EQ(grab.pixel(24, 24), pal.color(QPalette::Button).rgb());

  // A still picture with a transparent colour: BGColor shows through.
  image_->SetBGColor(QColor(0, 128, 0));
  // Each of the four pixels is stretched to about a quarter of the 48 x 48 control, so (10, 10)
  // lies in the red upper left and (40, 40) in the transparent lower right.
  Load(StillGif(1, 2));
  grab = image_->grab().toImage();
  EXPECT_EQ(grab.pixel(10, 10), qRgb(255, 0, 0));  // stretched to the inner area
  EXPECT_EQ(grab.pixel(40, 40), qRgb(0, 128, 0));  // the transparent pixel
  EXPECT_EQ(grab.pixel(10, 0), pal.color(QPalette::Dark).rgb());
}

TEST_F(GIFImageControl, StillPictureReportsOnceQueuedAndCorruptKeepsIt) {
  Load(StillGif(1));
  EXPECT_TRUE(events_.empty());  // posted, not sent
  ProcessMessagesUntil([this] { return !events_.empty(); }, 2000);
  // Keeps the event loop running after the first report, so that a second one would be noticed.
  ProcessMessages(50);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_FALSE(events_[0].Looping);
  EXPECT_FALSE(image_->Animating());

  const TMaskedBitmap* shown = image_->Picture();
  Load("GIF89a broken");
  // The same object must still be shown: a failed load neither replaces the picture nor, as the
  // last check shows, reports a sequence.
  EXPECT_EQ(image_->Picture(), shown);
  image_->SetPictureName("banner1");
  EXPECT_EQ(image_->Picture()->Name, "banner1");
  ProcessMessages(20);
  EXPECT_EQ(events_.size(), 1u);
}

TEST_F(GIFImageControl, EndlessAnimationReportsEveryPassUntilStopped) {
  stopAfter_ = 3;
  Load(Animation({LoopBlock(0)}));
  EXPECT_TRUE(image_->Animating());
  EXPECT_EQ(image_->TimerInterval(), 1);  // delay 0 runs a 1 ms timer
  ASSERT_TRUE(ProcessMessagesUntil([this] { return !image_->Animating(); }, 5000));
  ASSERT_EQ(events_.size(), 3u);
  for (const TEvent& e : events_) EXPECT_TRUE(e.Looping);
  EXPECT_EQ(Ani()->Current(), 1);  // stopped on the last frame
}

TEST_F(GIFImageControl, LoopValueTwoPlaysThreePasses) {
  Load(Animation({LoopBlock(2)}, 1));
  EXPECT_EQ(image_->TimerInterval(), 10);
  ASSERT_TRUE(ProcessMessagesUntil([this] { return !image_->Animating(); }, 5000));
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_FALSE(events_[0].Looping);
  // The value 2 means two repeats after the first pass, three passes in all, and LoopsDone counts
  // the repeats. The single report comes at the very end, with looping false.
  EXPECT_EQ(Ani()->LoopsDone(), 2);
  EXPECT_EQ(Ani()->Current(), 1);
}

TEST_F(GIFImageControl, LoadingAStillPictureStopsTheAnimation) {
  Load(Animation({LoopBlock(0)}, 5));
  EXPECT_TRUE(image_->Animating());
  Load(StillGif(2));
  EXPECT_FALSE(image_->Animating());
  ProcessMessages(100);
  EXPECT_FALSE(image_->Animating());
  // No messages are processed between the two loads, so the animation never gets to tick. The one
  // report belongs to the still picture.
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_FALSE(events_[0].Looping);
}
