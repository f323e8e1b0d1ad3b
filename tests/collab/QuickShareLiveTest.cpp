// The QuickShare slots on a live server, driven by real keys and clicks:
// what each kind of clipboard content becomes, replacing and clearing a
// slot, the commands on empty and filled slots, and two users seeing each
// other's slots change.
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QThreadPool>
#include <QUrl>

#include "QuickShareLive.h"
#include "core/JpegUtils.h"
#include "core/Streams.h"
#include "server/ServerErrors.h"
#include "workspace/FResourceProps.h"

namespace {

QImage Picture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(40, 90, 160));
  return image;
}

// A file of `size` bytes in `folder`.
std::string SizedFile(const QString& folder, const QString& name, qint64 size) {
  QFile file(folder + "/" + name);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  EXPECT_TRUE(file.resize(size));
  return file.fileName().toStdString();
}

QMimeData* FilesOnClipboard(const std::vector<std::string>& files) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const std::string& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
  mime->setUrls(urls);
  return mime;
}

int ThumbnailWidth(const TEnumResource& resource) {
  TMemoryStream jpeg(ResourceThumbnail(resource)), bitmap;
  QImage picture;
  if (!JPEGToBitmap(jpeg, bitmap) || !picture.loadFromData(QByteArray::fromStdString(bitmap.Data()), "BMP")) return 0;
  return picture.width();
}

}  // namespace

class QuickShareLive : public TQuickShareLive {};

TEST_F(QuickShareLive, EachKindOfClipboardContentBecomesItsResource) {
  // An image: a JPEG at the slot's quality with a thumbnail 120 wide, no dialog.
  auto* image = new QMimeData;
  image->setImageData(Picture(640, 480));
  SetClipboard(image);
  ASSERT_TRUE(ChooseFromSlotMenu(Slot(0), "&Paste"));
  ASSERT_TRUE(WaitFilled(Slot(0)));
  const TEnumResource* picture = Shown(Slot(0));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Flags, 0x84);
  EXPECT_EQ(picture->Description, "QuickShare # 1");
  EXPECT_EQ(ResourceFileName(*picture), "QuickShare1tmp.jpg");
  EXPECT_EQ(ThumbnailWidth(*picture), 120);
  EXPECT_FALSE(Slot(0).lblFilename->isVisible()) << "a picture shows without its name";
  EXPECT_TRUE(Slot(0).imgThumbnail->isVisible());

  // Text and HTML: the properties dialog, then files under their fixed names.
  struct TTextCase {
    int SlotIndex;
    bool Html;
    const char* Name;
  } texts[] = {{1, false, "Clipboard.txt"}, {2, true, "Clipboard.htm"}};
  for (const TTextCase& c : texts) {
    SCOPED_TRACE(c.Name);
    auto* mime = new QMimeData;
    if (c.Html) mime->setHtml("<p>Balmer <b>series</b></p>");
    mime->setText("Balmer series");
    SetClipboard(mime);
    BoxTexts.clear();
    AnswerProperties(true);
    PressPaste(Slot(c.SlotIndex));
    ASSERT_TRUE(WaitFilled(Slot(c.SlotIndex)));
    EXPECT_EQ(BoxTexts, std::vector<std::string>{"QuickShare File Properties"});
    const TEnumResource* file = Shown(Slot(c.SlotIndex));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Flags, 0x81);
    EXPECT_EQ(file->CategoryId, c.SlotIndex);
    EXPECT_EQ(ResourceFileName(*file), c.Name);
    EXPECT_EQ(Slot(c.SlotIndex).lblFilename->Caption().toStdString(), c.Name);
    EXPECT_EQ(Slot(c.SlotIndex).lblFileSize->Caption().toStdString(), "1K");
  }
  TEditResourcesManager* manager = TEditResourcesManager::Of(*Window->Client());
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(RunUntil([&] { return manager->Jobs().empty(); }));
  EXPECT_EQ(TempFilesLike("Clipboard"), 0) << "the uploads took their temporary files with them";
  EXPECT_EQ(TempFilesLike("QuickShare"), 0);

  // Nothing usable: the information, nothing sent.
  SetClipboard(new QMimeData);
  BoxTexts.clear();
  AnswerBox(QMessageBox::Ok);
  PressPaste(Slot(3));
  ASSERT_EQ(BoxTexts.size(), 1u);
  EXPECT_EQ(BoxTexts[0].rfind("No data in clipboard - you can either:", 0), 0u) << BoxTexts[0];
  EXPECT_EQ(Slot(3).ResourceId(), 0);
}

// A picture is encoded off the window's thread; the page closing before
// its result comes back stores nothing, leaves no temporary file and gives
// the cursor back.
TEST_F(QuickShareLive, APictureWhosePageClosesWhileItIsEncodedLeavesNothingBehind) {
  auto* image = new QMimeData;
  image->setImageData(Picture(320, 200));
  SetClipboard(image);
  PressPaste(Slot(5));
  // The result is handed back through the loop, which has not turned since the key.
  Page.reset();
  QThreadPool::globalInstance()->waitForDone();
  ASSERT_TRUE(RunUntil([] { return QApplication::overrideCursor() == nullptr; }));
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(TempFilesLike("QuickShare"), 0);
  TEditResourcesManager* manager = TEditResourcesManager::Of(*Window->Client());
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->Jobs().empty()) << "no upload started";
  for (const auto& resource : Lists().Resources->Items()) EXPECT_NE(resource->Flags, 0x84) << "no picture stored";
}

TEST_F(QuickShareLive, CopiedFilesAreCheckedBeforeTheyAreShared) {
  const QString folder = QString::fromStdString(testsupport::NewTempFolder("quickshare-files"));
  const std::string limit = SizedFile(folder, "limit.bin", 16777216);
  const std::string over = SizedFile(folder, "over.bin", 16777217);
  const std::string small = SizedFile(folder, "spectrum.csv", 3000);
  const std::string second = SizedFile(folder, "second.csv", 10);

  // Exactly 16 MB is taken (the dialog comes; Cancel leaves no copy behind).
  SetClipboard(FilesOnClipboard({limit}));
  BoxTexts.clear();
  AnswerProperties(false);
  PressPaste(Slot(0));
  EXPECT_EQ(BoxTexts, std::vector<std::string>{"QuickShare File Properties"});
  EXPECT_EQ(TempFilesLike("limit"), 0);

  // One byte more is refused with the size rounded to whole MB.
  SetClipboard(FilesOnClipboard({over}));
  PressPaste(Slot(0));
  EXPECT_EQ(TakeErrorBox(), "Error 5118: File size of '" + over + "' (16MB) exceeds QuickShare 16MB limit");

  // A folder is refused with an information.
  SetClipboard(FilesOnClipboard({folder.toStdString()}));
  BoxTexts.clear();
  AnswerBox(QMessageBox::Ok);
  PressPaste(Slot(0));
  EXPECT_EQ(BoxTexts, std::vector<std::string>{"'" + folder.toStdString() + "' is a folder, copy a file before pasting"});

  // Two files: only the first is shared, under its own name.
  SetClipboard(FilesOnClipboard({small, second}));
  AnswerProperties(true);
  PressPaste(Slot(0));
  ASSERT_TRUE(WaitFilled(Slot(0)));
  EXPECT_EQ(ResourceFileName(*Shown(Slot(0))), "spectrum.csv");
  ASSERT_TRUE(SyncWindow());
  int shared = 0;
  for (const auto& resource : Lists().Resources->Items()) shared += IsQuickShareResource(*resource) ? 1 : 0;
  EXPECT_EQ(shared, 1);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(small))) << "the user's file stays where it was";
}

TEST_F(QuickShareLive, ReplacingAskedFirstAndTheOldGoesOnlyAfterTheNewIsStored) {
  SetClipboardText("first");
  AnswerProperties(true);
  PressPaste(Slot(4));
  ASSERT_TRUE(WaitFilled(Slot(4)));
  const int32_t first = Slot(4).ResourceId();

  // No: the old stays and the new temporary file is gone.
  SetClipboardText("second");
  BoxTexts.clear();
  AnswerBox(QMessageBox::No);
  PressPaste(Slot(4));
  EXPECT_EQ(BoxTexts, std::vector<std::string>{"Overwrite current QuickShare # 5?"});
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(Slot(4).ResourceId(), first);
  EXPECT_EQ(TempFilesLike("Clipboard"), 0);

  // Yes: the new one reaches the list before the old one leaves it.
  std::vector<std::pair<int32_t, int32_t>> events;  // (change, id)
  static const char kOrderTag = 0;
  Window->Hooks().AddHook(hidResources, MakeHookFn(this, &kOrderTag, [&](int32_t code, intptr_t data, const std::string&) {
    const int32_t change = code & 0xFF00;
    if (data && (change == ccAdd || change == ccDelete))
      events.emplace_back(change, reinterpret_cast<const TEnumResource*>(data)->Id);
  }));
  AnswerBox(QMessageBox::Yes);
  AnswerProperties(true);
  PressPaste(Slot(4));
  ASSERT_TRUE(WaitFilled(Slot(4), first));
  const int32_t second = Slot(4).ResourceId();
  ASSERT_TRUE(RunUntil([&] {
    for (const auto& resource : Lists().Resources->Items())
      if (resource->Id == first) return false;
    return true;
  })) << "the replaced content is deleted";
  Window->Hooks().RemoveHook(MakeHookFn(this, &kOrderTag, nullptr).Key);
  const auto added = std::find(events.begin(), events.end(), std::pair{ccAdd, second});
  const auto deleted = std::find(events.begin(), events.end(), std::pair{ccDelete, first});
  ASSERT_NE(added, events.end());
  ASSERT_NE(deleted, events.end());
  EXPECT_LT(added - events.begin(), deleted - events.begin());
  EXPECT_EQ(Slot(4).ResourceId(), second) << "the slot keeps the new content";
}

TEST_F(QuickShareLive, CommandsOnAnEmptySlotOnlyInform) {
  struct TCase {
    const char* Item;
    std::string Text;
  } cases[] = {{"&Edit", "No data has been pasted into QuickShare # 2"},
               {"&View", "No data has been pasted into this slot"},
               {"&Clear", "No data has been pasted into this slot"},
               {"&Save File As...", "No data has been pasted into this slot"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Item);
    BoxTexts.clear();
    AnswerBox(QMessageBox::Ok);
    ASSERT_TRUE(ChooseFromSlotMenu(Slot(1), c.Item));
    EXPECT_EQ(BoxTexts, std::vector<std::string>{c.Text});
  }
  TEditResourcesManager* manager = TEditResourcesManager::Of(*Window->Client());
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->Jobs().empty()) << "nothing was asked of the server";
}

TEST_F(QuickShareLive, AFilledSlotOpensAndSavesThroughTheResourceManager) {
  SetClipboardText("H-alpha 656.3 nm");
  AnswerProperties(true);
  PressPaste(Slot(2));
  ASSERT_TRUE(WaitFilled(Slot(2)));
  TEditResourcesManager* manager = TEditResourcesManager::Of(*Window->Client());
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(RunUntil([&] { return manager->Jobs().empty(); })) << "the upload ended";

  // View and Edit start their downloads with the slot's job flags, after
  // the manager's question (ended here before anything is opened).
  struct TCase {
    const char* Item;
    const char* Question;
    int Kind;
    int32_t Flags;
  } cases[] = {{"&View", "View 'QuickShare # 3'", ejView, ejfDeleteLocalCopy},
               {"&Edit", "Edit 'Clipboard.txt'", ejEdit, ejfLock | ejfDeleteLocalCopy}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Item);
    BoxTexts.clear();
    AnswerBox(QMessageBox::Ok);
    ASSERT_TRUE(ChooseFromSlotMenu(Slot(2), c.Item));
    ASSERT_EQ(BoxTexts.size(), 1u);
    EXPECT_EQ(BoxTexts[0].rfind(c.Question, 0), 0u) << BoxTexts[0];
    ASSERT_EQ(manager->Jobs().size(), 1u);
    EXPECT_EQ(manager->Jobs()[0]->Kind, c.Kind);
    EXPECT_EQ(manager->Jobs()[0]->Flags & (ejfLock | ejfDeleteLocalCopy), c.Flags);
    EXPECT_EQ(manager->Jobs()[0]->Resource.Id, Slot(2).ResourceId());
    manager->EndJob(manager->Jobs()[0].get());
  }

  // "Save File As..." downloads the content into the chosen file.
  const QString target = QString::fromStdString(testsupport::NewTempFolder("quickshare-save")) + "/lines.txt";
  std::string proposed;
  AnswerNextModal([&](QDialog& dialog) {
    auto* chooser = qobject_cast<QFileDialog*>(&dialog);
    if (!chooser) return static_cast<int>(QDialog::Rejected);
    proposed = chooser->windowTitle().toStdString();
    chooser->selectFile(target);
    return static_cast<int>(QDialog::Accepted);
  });
  ASSERT_TRUE(ChooseFromSlotMenu(Slot(2), "&Save File As..."));
  EXPECT_EQ(proposed, "Save QuickShare File As...");
  ASSERT_TRUE(RunUntil([&] { return manager->Jobs().empty(); }));
  QFile saved(target);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll().toStdString(), "H-alpha 656.3 nm");
}

TEST_F(QuickShareLive, TwoUsersSeeTheSlotChangeAndAnOutsiderCannotClearIt) {
  ASSERT_NO_FATAL_FAILURE(OpenBobsPage());
  // Bob copies text and pastes it into slot 1 with Ctrl+V.
  SetClipboardText("Doppler shift table");
  AnswerProperties(true);
  PressPaste(BobSlot(0));
  ASSERT_TRUE(WaitFilled(Slot(0))) << "the window's slot fills as the server reports Bob's upload";
  ASSERT_TRUE(WaitFilled(BobSlot(0)));
  EXPECT_EQ(Slot(0).lblFilename->Caption().toStdString(), "Clipboard.txt");
  EXPECT_EQ(Slot(0).lblImageAuthor->Caption().toStdString(), "From: bob");
  EXPECT_EQ(Slot(0).lblPostedDate->text().left(5).toStdString(), "# 1: ");
  EXPECT_GT(Slot(0).lblPostedDate->text().size(), 5) << "with the date";
  // Both header lines show whole above the slot's panel.
  const QLabel& date = *Slot(0).lblPostedDate;
  EXPECT_LE(date.fontMetrics().horizontalAdvance(date.text()), date.width()) << date.text().toStdString();
  const TEllipsisLabel& author = *Slot(0).lblImageAuthor;
  EXPECT_LE(author.fontMetrics().horizontalAdvance(author.Caption()), author.width());
  EXPECT_EQ(Slot(0).AuthorId(), Bob->UserId);

  // Carl, without rights on P, clears it by the client API: refused.
  const int32_t id = Slot(0).ResourceId();
  Carl->Api.ResourceDeletePend(Project, std::string(reinterpret_cast<const char*>(&id), sizeof id), 2);
  ASSERT_TRUE(Carl->Sync());
  EXPECT_EQ(Carl->Errors(), std::vector<int32_t>{srverr::kQuickShareDeleteRefused});
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(Slot(0).ResourceId(), id);

  // Bob's "Clear", Yes: the slot empties on both pages once the list reports it.
  BoxTexts.clear();
  AnswerBox(QMessageBox::Yes);
  ClickLink(BobSlot(0).lblQuickShareClear);
  EXPECT_EQ(BoxTexts, std::vector<std::string>{"Clear data in QuickShare # 1?"});
  ASSERT_TRUE(RunUntil([&] { return Slot(0).ResourceId() == 0 && BobSlot(0).ResourceId() == 0; }));
  EXPECT_EQ(Slot(0).pnlInner->text().toStdString(), "(no data)");
}

TEST_F(QuickShareLive, ClearingMarksOrDeletesByTheServersProtocolAndTheUsersRank) {
  ASSERT_NO_FATAL_FAILURE(OpenBobsPage());
  for (int index : {0, 1}) {
    SetClipboardText(QString("line %1").arg(index));
    AnswerProperties(true);
    PressPaste(Slot(index));
    ASSERT_TRUE(WaitFilled(BobSlot(index)));
  }
  // Bob is no administrator: on a server of protocol 25 his Clear only marks
  // the content deleted; above 25 it deletes it. Either way the slot empties.
  const uint16_t protocol = Bob->Api.ServerInfo.Build;
  ASSERT_GT(protocol, 25);
  struct TCase {
    int SlotIndex;
    uint16_t Protocol;
    bool KeptMarked;
  } cases[] = {{0, 25, true}, {1, protocol, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Protocol);
    Bob->Api.ServerInfo.Build = c.Protocol;
    const int32_t id = BobSlot(c.SlotIndex).ResourceId();
    AnswerBox(QMessageBox::Yes);
    ClickLink(BobSlot(c.SlotIndex).lblQuickShareClear);
    ASSERT_TRUE(RunUntil([&] { return BobSlot(c.SlotIndex).ResourceId() == 0 && Slot(c.SlotIndex).ResourceId() == 0; }));
    const TEnumResource* left = nullptr;
    for (const auto& resource : BobList->Items())
      if (resource->Id == id) left = resource.get();
    EXPECT_EQ(left != nullptr, c.KeptMarked);
    if (left) EXPECT_EQ(left->Flags & 0x02, 0x02);
  }
  Bob->Api.ServerInfo.Build = protocol;
}

TEST_F(QuickShareLive, TheAllUsersRoomSharesThroughTheCommunityProject) {
  const int32_t community = static_cast<int32_t>(Window->Client()->ServerConfig.CommunityFolderId);
  ASSERT_GT(community, 0);
  Page->SetProjectRoom(false);
  EXPECT_FALSE(Page->pnlProjectQuickShare->isVisible());
  EXPECT_TRUE(Page->pnlGlobalQuickShare->isVisible());
  EXPECT_EQ(Page->RoomProjectId(), community);

  TQuickShareSlot& global = *Page->GlobalSlots()[2];
  SetClipboardText("for everybody");
  AnswerProperties(true);
  PressPaste(global);
  ASSERT_TRUE(WaitFilled(global));
  const TEnumResource* shared = Page->QuickShareResource(global);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(ResourceFileName(*shared), "Clipboard.txt");
  EXPECT_EQ(Slot(2).ResourceId(), 0) << "the project's slot of that number stays empty";

  // Back in the project's room, the project's panel shows again.
  Page->SetProjectRoom(true);
  EXPECT_TRUE(Page->pnlProjectQuickShare->isVisible());
  EXPECT_FALSE(Page->pnlGlobalQuickShare->isVisible());
}

TEST_F(QuickShareLive, PictureQualityFollowsTheSlotMenuAndAPasswordLocksTheSlotForEveryone) {
  ASSERT_NO_FATAL_FAILURE(OpenBobsPage());
  // "25%" from the slot's quality submenu, by keys.
  TQuickShareSlot& coarse = Slot(0);
  ASSERT_TRUE(ChooseFromSlotMenu(coarse, "&Image Compression Quality"));
  QMenu* quality = nullptr;
  for (QAction* item : coarse.menuQuickShare->actions())
    if (item->menu()) quality = item->menu();
  ASSERT_NE(quality, nullptr);
  ASSERT_TRUE(RunUntil([&] { return QApplication::activePopupWidget() == quality; }));
  for (int steps = 0; steps < 6 && (!quality->activeAction() || quality->activeAction()->text() != "25%"); ++steps)
    QTest::keyClick(quality, Qt::Key_Down);
  ASSERT_EQ(quality->activeAction()->text().toStdString(), "25%");
  QTest::keyClick(quality, Qt::Key_Return);
  EXPECT_EQ(coarse.Quality(), 25);
  EXPECT_EQ(Slot(1).Quality(), 75) << "each slot keeps its own";

  // The same noisy picture in both: the coarser slot's thumbnail is smaller.
  QImage noise(800, 600, QImage::Format_RGB32);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, (x * y) % 256, (x + y * 31) % 256));
  for (int index : {0, 1}) {
    auto* mime = new QMimeData;
    mime->setImageData(noise);
    SetClipboard(mime);
    PressPaste(Slot(index));
    ASSERT_TRUE(WaitFilled(Slot(index)));
  }
  EXPECT_LT(ResourceThumbnail(*Shown(Slot(0))).size(), ResourceThumbnail(*Shown(Slot(1))).size());

  // Text stored with a password: the lock shows on the window's and on Bob's slot.
  SetClipboardText("sealed results");
  AnswerNextModal([](QDialog& dialog) {
    auto* properties = qobject_cast<TResourcePropertiesForm*>(&dialog);
    if (!properties) return static_cast<int>(QDialog::Rejected);
    properties->editPassword->setText("sesame");
    return static_cast<int>(QDialog::Accepted);
  });
  PressPaste(Slot(2));
  ASSERT_TRUE(WaitFilled(Slot(2)));
  ASSERT_TRUE(WaitFilled(BobSlot(2)));
  EXPECT_EQ(Shown(Slot(2))->Flags & 0x08, 0x08);
  EXPECT_TRUE(Slot(2).imgLock->isVisibleTo(Page.get()));
  EXPECT_TRUE(BobSlot(2).imgLock->isVisibleTo(BobPage.get()));
  EXPECT_FALSE(BobSlot(0).imgLock->isVisibleTo(BobPage.get()));
}
