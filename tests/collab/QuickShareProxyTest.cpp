// The six QuickShare slots following a resource list: which resources fill
// which slot, and what leaves a slot, fed by the list's own events.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <map>
#include <memory>

#include "collab/OUserCommand.h"
#include "core/HookIds.h"
#include "core/JpegUtils.h"
#include "core/Streams.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "core/records/ResourceFields.h"
#include "ui/controls/CQuickShareSlot.h"
#include "ui/controls/EllipsisLabel.h"

namespace {

// Paints a 32 by 24 picture, has Qt write it as BMP into memory and converts that with
// BitmapToJPEG, so the thumbnails are real JPEG data that can be decoded. The last test uses bytes
// that cannot be.
std::string SmallJpeg() {
  QImage image(32, 24, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  TMemoryStream bitmap(bmp.toStdString()), jpeg;
  EXPECT_TRUE(BitmapToJPEG(bitmap, jpeg, nullptr, 75, 32));
  return jpeg.TakeData();
}

// Tests change records through the pointers Add returns, announce the change with Fire, then read
// the slots back with Shown. The slots are raw pointers made on Panel, and Proxy is declared after
// the hub, panel and list it works on, so it is destroyed before them.
class QuickShareSlots : public testing::Test {
 protected:
  QuickShareSlots() {
    for (int i = 0; i < TQuickShareProxy::kSlotCount; ++i) {
      // The name is looked up in Names at the moment a slot asks for it, so a test can rename or
      // erase an author and see the new text after the next user event.
      Slots[static_cast<size_t>(i)] = new TQuickShareSlot(&Panel, &Hub, [this](int32_t id) {
        auto at = Names.find(id);
        return at == Names.end() ? std::string("??") : at->second;
      });
      Slots[static_cast<size_t>(i)]->SetSlotIndex(i);
    }
    Proxy = std::make_unique<TQuickShareProxy>(Slots, &Hub);
  }
  // List takes ownership of the record; the returned pointer stays usable for changing it in
  // place. Add fires no event itself, so a proxy already following the list needs a Fire
  // afterwards.
  TEnumResource* Add(int32_t id, uint8_t flags, int32_t slot, const std::string& thumbnail) {
    auto resource = std::make_unique<TEnumResource>();
    resource->Id = id;
    resource->Flags = flags;
    // CategoryId carries the slot number counted from zero: 5 means the sixth slot.
    resource->CategoryId = slot;
    resource->CreatorId = 7;
    resource->Created = 46000.5;
    // The content is 2049 bytes, one more than 2 * 1024, so rounding up gives the "3K" checked
    // below where plain division would give 2.
    resource->Size = static_cast<int32_t>(kFileHeaderSize) + 2049;
    SetAddedFileName(*resource, "notes" + std::to_string(id) + ".txt");
    SetResourceThumbnail(*resource, thumbnail);
    return List.Merge(std::move(resource));
  }
  void Fire(int32_t change, const void* record) {
    Hub.FireFrom(&List, hidResources | change, reinterpret_cast<intptr_t>(record));
  }
  // The resource id each slot shows.
  std::vector<int32_t> Shown() const {
    std::vector<int32_t> out;
    for (TQuickShareSlot* slot : Slots) out.push_back(slot->ResourceId());
    return out;
  }

  THooks Hub{MainHubFirst, MainHubLast};
  QWidget Panel;
  TQuickShareProxy::TSlots Slots{};
  TEnumResources List;
  std::unique_ptr<TQuickShareProxy> Proxy;
  std::map<int32_t, std::string> Names{{7, "Ann & Co"}};
  const std::string Jpeg = SmallJpeg();
};

TEST_F(QuickShareSlots, OnlyLiveQuickShareResourcesFillTheSlotOfTheirNumber) {
  Add(1, 0x81, 0, Jpeg);   // a file in slot 1
  Add(2, 0x84, 5, Jpeg);   // a picture in slot 6
  Add(3, 0x81, 7, Jpeg);   // no such slot
  Add(4, 0x00, 1, Jpeg);   // an ordinary resource
  Add(5, 0x83, 2, Jpeg);   // marked deleted
  Add(6, 0x89, 3, Jpeg);   // enciphered
  Add(8, 0x81, -1, Jpeg);  // no such slot either
  Proxy->SetResources(&List);
  // Only resources 1, 2 and 6 remain. The slot numbers -1 and 7 lie outside 0 to 5 and must be
  // ignored, not clamped to the nearest slot.
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 0, 0, 6, 0, 2}));
  EXPECT_TRUE(Slots[3]->imgLock->isVisibleTo(&Panel)) << "enciphered content shows the lock";
  EXPECT_FALSE(Slots[0]->imgLock->isVisibleTo(&Panel));
  EXPECT_EQ(Slots[0]->lblFilename->Caption().toStdString(), "notes1.txt");
  EXPECT_EQ(Slots[0]->lblFileSize->Caption().toStdString(), "3K") << "bytes / 1024 rounded up";
  EXPECT_EQ(Slots[0]->lblImageAuthor->Caption().toStdString(), "From: Ann & Co");
  EXPECT_TRUE(Slots[0]->lblPostedDate->text().startsWith("# 1: "));
  EXPECT_FALSE(Slots[5]->lblFilename->isVisibleTo(&Panel)) << "a picture shows without its name";
  EXPECT_TRUE(Slots[5]->imgThumbnail->hasScaledContents());
  EXPECT_FALSE(Slots[0]->imgThumbnail->hasScaledContents());
}

TEST_F(QuickShareSlots, AResourceLeavesItsSlotWhenItStopsQualifyingOrGoes) {
  TEnumResource* file = Add(1, 0x81, 0, Jpeg);
  TEnumResource* picture = Add(2, 0x84, 1, Jpeg);
  TEnumResource* locked = Add(3, 0x89, 2, Jpeg);
  Proxy->SetResources(&List);
  ASSERT_EQ(Shown(), (std::vector<int32_t>{1, 2, 3, 0, 0, 0}));

  // The flags go from 0x81 to 0x83 in the record itself; the slot follows once the update event
  // arrives.
  file->Flags |= 0x02;  // marked deleted
  Fire(ccUpdate, file);
  // 0x84 loses its 0x04, and the remaining 0x80 alone does not hold a slot.
  picture->Flags = 0x80;  // no QuickShare bit left
  Fire(ccUpdate, picture);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(Slots[0]->pnlInner->text().toStdString(), "(no data)");
  EXPECT_TRUE(Slots[0]->lblImageAuthor->Caption().isEmpty());

  // Moving to another slot empties the first.
  locked->CategoryId = 4;
  // The event's record knows just its new slot number, 4. Emptying index 2 therefore depends on
  // finding the slot that still shows id 3.
  Fire(ccUpdate, locked);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 0, 0, 3, 0}));
  Fire(ccDelete, locked);
  EXPECT_EQ(Shown(), (std::vector<int32_t>(6, 0)));

  // A list cleared, and one detached, leave every slot empty.
  Fire(ccAdd, Add(9, 0x81, 5, Jpeg));
  EXPECT_EQ(Shown()[5], 9);
  Fire(ccClear, nullptr);
  EXPECT_EQ(Shown(), (std::vector<int32_t>(6, 0)));
  // The delete and clear events did not take the records out of List, so Rebuild finds them again.
  // Just index 5 is checked, since resource 3 also still sits in the list with CategoryId 4.
  Proxy->Rebuild();
  EXPECT_EQ(Shown()[5], 9);
  Proxy->SetResources(nullptr);
  EXPECT_EQ(Shown(), (std::vector<int32_t>(6, 0)));
}

// The page makes its slots when it first shows: the adapter followed the
// list without them, and the slots handed over show the list as it is then.
TEST_F(QuickShareSlots, SlotsHandedOverLaterShowTheListAsItIsThen) {
  // The slot array is value-initialised, so all six pointers are null while the events below
  // arrive.
  TQuickShareProxy later(TQuickShareProxy::TSlots{}, &Hub);
  TEnumResource* file = Add(1, 0x81, 0, Jpeg);
  later.SetResources(&List);
  file->CategoryId = 3;
  Fire(ccUpdate, file);
  Fire(ccAdd, Add(2, 0x84, 5, Jpeg));
  // Proxy was built on the same slots. Without a list it leaves them alone, so what they show next
  // comes from the later adapter.
  Proxy->SetResources(nullptr);
  later.SetSlots(Slots);
  // Resource 1 appears at index 3, where the update moved it before there were slots, and not at
  // its first index 0.
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 0, 1, 0, 2}));
  EXPECT_EQ(Slots[3]->lblFilename->Caption().toStdString(), "notes1.txt");
  Fire(ccDelete, file);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 0, 0, 0, 2}));
}

TEST_F(QuickShareSlots, ADamagedThumbnailLeavesTheLabelsAndTheAuthorFollowsRenames) {
  // The bytes start with the JPEG start marker but no image follows, so decoding has to fail after
  // a plausible beginning.
  Add(1, 0x81, 0, "\xFF\xD8 not a picture");
  Add(2, 0x81, 1, "");  // no thumbnail at all: the slot shows nothing of it
  Proxy->SetResources(&List);
  EXPECT_EQ(Shown()[0], 1);
  EXPECT_FALSE(Slots[0]->imgThumbnail->isVisibleTo(&Panel));
  EXPECT_EQ(Slots[0]->lblFilename->Caption().toStdString(), "notes1.txt");
  EXPECT_TRUE(Slots[1]->lblFilename->Caption().isEmpty());
  EXPECT_EQ(Slots[1]->pnlInner->text().toStdString(), "(no data)");

  TEnumUser renamed;
  renamed.Id = 7;
  Names[7] = "Ann Lee";
  // The record carries just the id; the new name comes from the lookup, which is why Names is
  // changed before the event.
  Hub.Fire(hidUsers | ccUpdate, reinterpret_cast<intptr_t>(&renamed));
  EXPECT_EQ(Slots[0]->lblImageAuthor->Caption().toStdString(), "From: Ann Lee");
  Names.erase(7);
  Hub.Fire(hidUsers | ccUpdate, reinterpret_cast<intptr_t>(&renamed));
  EXPECT_EQ(Slots[0]->lblImageAuthor->Caption().toStdString(), "From: ??");
}

}  // namespace
