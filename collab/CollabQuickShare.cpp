/*
 * Lets users share clipboard content through numbered slots, with one panel of slots for the
 * project room and one for the community room. A paste turns the clipboard into a temporary file,
 * describes it in a TEnumResource whose CategoryId is the slot index, and queues an upload. The
 * slots are not filled here: a proxy per room follows that room's resource list and shows what the
 * list reports. Replacing content is done in two stages, with the old resource deleted only after
 * the upload job has ended and the new resource has been seen. The community list is acquired when
 * first needed and has to be released once.
 */
#include "collab/CollabQuickShare.h"

#include <fmt/printf.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPointer>
#include <QStyle>
#include <QThreadPool>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/JpegUtils.h"
#include "core/Streams.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "core/records/ResourceFields.h"
#include "documents/exchange/OEditResource.h"
#include "documents/exchange/UploadRecord.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/controls/CQuickShareSlot.h"
#include "ui/dragdrop/HDropData.h"
#include "ui/dragdrop/HtmlClipFormat.h"
#include "ui/dragdrop/MimeBridge.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/FResourceProps.h"

namespace {

constexpr const char* kNoDataText = "No data has been pasted into this slot";
constexpr const char* kNoDataEditText = "No data has been pasted into QuickShare # %d";
constexpr const char* kClearText = "Clear data in QuickShare # %d?";
constexpr const char* kOverwriteText = "Overwrite current QuickShare # %d?";
constexpr const char* kDescriptionText = "QuickShare # %d";
constexpr const char* kImageFileFailedText = "Unable to create file \"%s\" for ScreenShare image (%s)";
constexpr const char* kCaptureFailedText = "Unable to capture ScreenShare image from clipboard";
constexpr const char* kOpenFailedText = "Unable to open file '%s' (%s)";
constexpr const char* kFolderText = "'%s' is a folder, copy a file before pasting";
constexpr const char* kTooLargeText = "File size of '%s' (%dMB) exceeds QuickShare %dMB limit";
constexpr const char* kTempFileFailedText = "Unable to create temporary local file '%s' for operation";
constexpr const char* kEmptyClipboardText =
    "No data in clipboard - you can either:\r\n\r\n 1. Press PrtScrn key (or Alt+PrtScrn) to copy a Windows screen, "
    "or\r\n 2. Copy a file from a Windows folder, or\r\n 3. Copy an image, text or HTML to your clipboard.";
constexpr const char* kTabHint = "Press PrintScrn or Alt+PrintScn to share screen images with others";
constexpr const char* kGlobalHint =
    "Quickly share clipboard images, text and files (press PrtScn key to snapshot any Windows screen)";

constexpr uint8_t kImageFlags = 0x84, kFileFlags = 0x81;
constexpr int kThumbnailWidth = 120;
constexpr int kFileIconSide = 32;
constexpr int kTypeTextLimit = 80;
// Servers above this protocol delete QuickShare content for every user.
constexpr uint16_t kQuickShareDeleteProtocol = 25;
// Its address, with the page pointer, forms the hook key; the value is not used.
const int kTransfersTag = 0;

void Inform(const std::string& text) { MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok); }

// Only a Yes answer confirms; closing the question in another way counts as No.
bool Confirm(const std::string& text) {
  return MessageDlg(text, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::string SystemText(int number) {
  std::string text;
  SysErrorText(number, text);
  return text;
}

// An empty path stands for a temporary file that was never made, so error paths can call this
// without checking. The result of the removal is ignored.
void RemoveFile(const std::string& path) {
  if (!path.empty()) std::remove(path.c_str());
}

// The clipboard's block of one format, or null.
TGlobalHandle ClipboardBlock(IDataObject& data, uint16_t format) {
  TStgMedium medium;
  if (data.GetData(MakeFormatEtc(format), medium) != S_OK || medium.Tymed != TYMED_HGLOBAL) return nullptr;
  return medium.Global;
}

// The desktop's icon of the file's type, drawn at 32 pixels; the style's
// file icon when the desktop has none.
QImage FileIconPicture(const std::string& name) {
  // Only the extension is looked at, so a bare name such as "Clipboard.htm" gets its icon without
  // a file of that name being there.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(name), QMimeDatabase::MatchExtension);
  QIcon icon;
  if (type.isValid()) icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  if (icon.isNull()) icon = QFileIconProvider().icon(QFileIconProvider::File);
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  return icon.pixmap(kFileIconSide, kFileIconSide).toImage();
}

// Returns an empty string for a null image or a failed encoding.
std::string ImageBytes(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&buffer, format)) return {};
  return bytes.toStdString();
}

}  // namespace

// The callback given to the base uses the panels and the proxies, which are made in this body, so
// it must not run before they exist.
TCollabQuickShare::TCollabQuickShare(TBrowserClient& client, THooks* hub, int32_t projectId,
                                     const TEnumResources* projectResources, QWidget* parent)
    : TPageOnUse(parent, "tsQuickShare", [this](TPageOnUse&) { MakeSlots(); }), fClient(client), fHub(hub) {
  setToolTip(tr(kTabHint));
  pnlProjectQuickShare = new QWidget(this);
  pnlProjectQuickShare->setObjectName("pnlProjectQuickShare");
  pnlGlobalQuickShare = new QWidget(this);
  pnlGlobalQuickShare->setObjectName("pnlGlobalQuickShare");
  pnlGlobalQuickShare->setToolTip(tr(kGlobalHint));
  const QSize panelSize(3 * TQuickShareSlot::kWidth + 24, 2 * TQuickShareSlot::kHeight);
  // Both panels take the same rectangle; SetProjectRoom shows one and hides the other.
  for (QWidget* panel : {pnlProjectQuickShare, pnlGlobalQuickShare}) panel->setGeometry(QRect(QPoint(0, 0), panelSize));
  setMinimumSize(panelSize);
  // The adapters follow their lists from the start; the slots join them when made.
  fProjectProxy = std::make_unique<TQuickShareProxy>(fProjectSlots, hub);
  fGlobalProxy = std::make_unique<TQuickShareProxy>(fGlobalSlots, hub);
  // Both proxies report to one handler, and the captured pointer tells it which room the resource
  // was shown in.
  for (TQuickShareProxy* proxy : {fProjectProxy.get(), fGlobalProxy.get()})
    proxy->OnShown = [this, proxy](const TEnumResource& resource) { ResourceShown(resource, *proxy); };
  THooks* events = hub ? hub : MainHub();
  if (events)
    events->AddHook(hidTransfers, MakeHookFn(this, &kTransfersTag, [this](int32_t, intptr_t, const std::string&) {
                      ReplacedUploadProgress();
                    }));
  // These two calls come last because SetProject works through fProjectProxy and SetProjectRoom
  // through both panels.
  SetProject(projectId, projectResources);
  SetProjectRoom(true);
}

TCollabQuickShare::~TCollabQuickShare() {
  if (THooks* events = fHub ? fHub : MainHub()) events->RemoveHook(MakeHookFn(this, &kTransfersTag, nullptr).Key);
  // The proxies go before the community list is released, so the global one no longer follows a
  // list that has been let go. ReleaseCommunity then finds fGlobalProxy null and skips it.
  fProjectProxy.reset();
  fGlobalProxy.reset();
  ReleaseCommunity();
}

void TCollabQuickShare::MakeSlots() {
  CreateQuickShareSlots(pnlProjectQuickShare, fProjectSlots);
  CreateQuickShareSlots(pnlGlobalQuickShare, fGlobalSlots);
  fProjectProxy->SetSlots(fProjectSlots);
  fGlobalProxy->SetSlots(fGlobalSlots);
}

// Lays the slots out in rows of three, centred in equal columns. The panel is three slots plus 24
// pixels wide, so a column is kWidth + 8, the first slot starts at (8 / 2) = 4, and neighbours
// stand 8 pixels apart.
void TCollabQuickShare::CreateQuickShareSlots(QWidget* panel, TQuickShareProxy::TSlots& slots) {
  const int third = static_cast<int>(std::lround(panel->width() / 3.0));
  const int firstLeft = static_cast<int>(std::lround((panel->width() / 3.0 - TQuickShareSlot::kWidth) / 2));
  for (int index = 0; index < TQuickShareProxy::kSlotCount; ++index) {
    // The user list announces on the main hub unless the page was given another.
    auto* slot = new TQuickShareSlot(panel, fHub ? fHub : MainHub(),
                                     [this](int32_t userId) { return fClient.Users.FullNameOf(userId); });
    slot->SetSlotIndex(index);
    slot->OnCommand = [this](TQuickShareSlot& s, int command) { QuickShareCommand(s, command); };
    // Index 4, for example, gives column 4 % 3 = 1 and row 4 / 3 = 1, the middle of the second
    // row.
    slot->move(firstLeft + (index % 3) * third, (index / 3) * TQuickShareSlot::kHeight);
    // Slots decline drops: content comes by paste only.
    slot->setAcceptDrops(false);
    slots[static_cast<size_t>(index)] = slot;
  }
}

// Without a list the project id is dropped too, so RoomProjectId() returns 0 in the project room
// and Upload refuses to start.
void TCollabQuickShare::SetProject(int32_t projectId, const TEnumResources* resources) {
  fProjectId = resources ? projectId : 0;
  fProjectProxy->SetResources(resources);
}

void TCollabQuickShare::SetProjectRoom(bool projectRoom) {
  fProjectRoom = projectRoom;
  pnlProjectQuickShare->setVisible(projectRoom);
  pnlGlobalQuickShare->setVisible(!projectRoom);
  // A hidden page doesn't acquire the community list here; showEvent does so once the page is
  // shown.
  if (!projectRoom && isVisible()) AttachCommunity();
}

void TCollabQuickShare::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  AttachCommunity();
}

void TCollabQuickShare::Reset() {
  ReleaseCommunity();
  SetProject(0, nullptr);
}

// A page that is hidden now is served by showEvent later.
void TCollabQuickShare::Refill() {
  if (isVisible()) AttachCommunity();
}

void TCollabQuickShare::AttachCommunity() {
  const int32_t community = static_cast<int32_t>(fClient.ServerConfig.CommunityFolderId);
  // A list already held is not acquired again, which keeps Acquire and the single Release in
  // ReleaseCommunity in balance. Without a community folder or an open session nothing happens,
  // and a later show or Refill tries again.
  if (fCommunity || community <= 0 || !fClient.SessionOpen()) return;
  fClient.Resources.Acquire(community, fCommunity);  // true only for a list already held
  // The pointer is tested rather than the return value, which is false also for a list that has
  // only just been acquired.
  if (!fCommunity) return;
  fCommunityId = community;
  fGlobalProxy->SetResources(fCommunity);
}

// The proxy is taken off the list before the list is released, so it never follows a released one.
// Calling this with nothing held does no harm, as both steps are guarded.
void TCollabQuickShare::ReleaseCommunity() {
  if (fGlobalProxy) fGlobalProxy->SetResources(nullptr);
  if (fCommunity) fClient.Resources.Release(fCommunity);
  fCommunity = nullptr;
  fCommunityId = 0;
}

// The parent set in CreateQuickShareSlots is the only record of a slot's room, so slots must not
// be moved to another parent.
bool TCollabQuickShare::IsGlobalSlot(const TQuickShareSlot& slot) const {
  return slot.parentWidget() == pnlGlobalQuickShare;
}

TQuickShareProxy& TCollabQuickShare::ProxyOf(const TQuickShareSlot& slot) {
  return IsGlobalSlot(slot) ? *fGlobalProxy : *fProjectProxy;
}

// The id of the room now shown. Callers that need a project take 0 or less as none.
int32_t TCollabQuickShare::RoomProjectId() const {
  return fProjectRoom ? fProjectId : static_cast<int32_t>(fClient.ServerConfig.CommunityFolderId);
}

// Finds the record by the id the slot shows, not by its position. The pointer belongs to the list,
// so it must not be kept across a dialog or another event loop. Null means an empty slot, no list,
// or a record the list doesn't hold.
const TEnumResource* TCollabQuickShare::QuickShareResource(const TQuickShareSlot& slot) const {
  const TEnumResources* list = IsGlobalSlot(slot) ? fCommunity : fProjectProxy->Resources();
  if (!list || slot.ResourceId() == 0) return nullptr;
  for (const auto& resource : list->Items())
    if (resource->Id == slot.ResourceId()) return resource.get();
  return nullptr;
}

// The comparison and the administrator test are joined before the choice is made: build 26 gives
// 2, build 25 gives 1, and an administrator gets 2 on either.
uint8_t TCollabQuickShare::DeleteFlags() const {
  return fClient.ServerInfo.Build > kQuickShareDeleteProtocol || fClient.IsAdministrator() ? 2 : 1;
}

void TCollabQuickShare::ShowAndFocus() {
  if (OnShowAndFocus) OnShowAndFocus();
}

// ---- commands --------------------------------------------------------------------------

void TCollabQuickShare::QuickShareCommand(TQuickShareSlot& slot, int command) {
  switch (command) {
    case qscPaste: QuickSharePaste(slot); break;
    case qscEdit: QuickShareEdit(slot); break;
    case qscView: QuickShareView(slot); break;
    case qscClear: QuickShareClear(slot); break;
    case qscSaveAs: QuickShareSaveAs(slot); break;
    // An unknown command leaves at once, without moving the focus.
    default: return;
  }
  ShowAndFocus();
}

void TCollabQuickShare::QuickShareEdit(TQuickShareSlot& slot) {
  // Slots count from 0 in the code and from 1 in what the user reads: index 0 is QuickShare # 1.
  if (slot.ResourceId() == 0) return Inform(fmt::sprintf(kNoDataEditText, slot.SlotIndex() + 1));
  const TEnumResource* resource = QuickShareResource(slot);
  TEditResourcesManager* manager = TEditResourcesManager::Of(fClient);
  // Editing needs the list's record, unlike viewing, which can do with the id alone.
  if (RoomProjectId() <= 0 || !resource || !manager) return;
  manager->DownloadAndEdit(RoomProjectId(), resource, nullptr, 1, ejfLock | ejfDeleteLocalCopy);
}

void TCollabQuickShare::QuickShareView(TQuickShareSlot& slot) {
  if (slot.ResourceId() == 0) return Inform(kNoDataText);
  TEditResourcesManager* manager = TEditResourcesManager::Of(fClient);
  if (!manager) return;
  // If the list has no record for the slot, the id it shows still identifies the content, and the
  // slot number supplies a description.
  if (const TEnumResource* resource = QuickShareResource(slot))
    manager->DownloadAndView(RoomProjectId(), resource, 1, ejfDeleteLocalCopy);
  else
    manager->DownloadAndView2(RoomProjectId(), slot.ResourceId(), ejfDeleteLocalCopy,
                              fmt::sprintf(kDescriptionText, slot.SlotIndex() + 1), 1);
}

void TCollabQuickShare::QuickShareClear(TQuickShareSlot& slot) {
  if (slot.ResourceId() == 0) return Inform(kNoDataText);
  if (!Confirm(fmt::sprintf(kClearText, slot.SlotIndex() + 1))) return;
  // The id is passed as its four raw bytes in memory order, not as decimal text.
  const int32_t id = slot.ResourceId();
  // The slot empties when the list reports the deletion.
  fClient.ResourceDeletePend(RoomProjectId(), std::string(reinterpret_cast<const char*>(&id), sizeof id),
                             DeleteFlags());
}

void TCollabQuickShare::QuickShareSaveAs(TQuickShareSlot& slot) {
  if (slot.ResourceId() == 0) return Inform(kNoDataText);
  const TEnumResource* resource = QuickShareResource(slot);
  TEditResourcesManager* manager = TEditResourcesManager::Of(fClient);
  if (!resource || !manager) return;
  // The first save starts in the program's folder, later ones in the folder last chosen.
  if (fSaveFolder.empty()) fSaveFolder = ProgramDir();
  QFileDialog dialog(DialogOwner(), tr("Save QuickShare File As..."), QString::fromStdString(fSaveFolder),
                     tr("All Files (*)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setSizeGripEnabled(true);
  dialog.selectFile(QString::fromStdString(SafeBaseName(ResourceFileName(*resource))));
  // The file dialog runs a loop of its own, in which the record may go: it
  // is looked up again by its id in the room's list afterwards.
  const int32_t room = RoomProjectId();
  // Copied before the dialog runs, because the resource pointer may no longer be read afterwards.
  const std::string name = resource->Description;
  const TSessionMark session(fClient);
  const TLiveRef<const TEnumResource> held = SessionRecord(session, fClient.Resources, room, resource->Id);
  if (RunModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string target = dialog.selectedFiles().front().toStdString();
  fSaveFolder = ExtractFileDir(target);
  // The download starts only if the record is still found; the room number is the one taken before
  // the dialog, so a room change meanwhile doesn't redirect it.
  if (const TEnumResource* now = FoundOrTold(session, held, name)) manager->DownloadToFile(room, now, target);
}

// ---- paste -------------------------------------------------------------------------------

void TCollabQuickShare::QuickSharePaste(TQuickShareSlot& slot) {
  // Formats are tried in a fixed order: image, files, HTML, plain text. The first one present
  // decides the paste, and the later ones are not tried even if it yields nothing. HTML goes
  // before text because a copy from a web page usually offers both, and the text alone would lose
  // the formatting.
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  if (mime && mime->hasImage()) return PasteImage(slot);
  TMimeDataObject data(mime);
  if (TGlobalHandle files = ClipboardBlock(data, CF_HDROP)) {
    std::vector<std::string> names;
    // Of several copied files only the first is taken, as a slot holds one.
    if (DropFilesToList(files, names) && !names.empty()) PasteFile(slot, names.front());
    return;
  }
  if (TGlobalHandle html = ClipboardBlock(data, ClipFormats().Html)) {
    const std::string text = HtmlFormatToHtml(html);
    if (!text.empty())
      PasteText(slot, text, "Clipboard.htm", kQuickShareHtmlCreateFailed, kQuickShareHtmlWriteFailed);
    return;
  }
  if (TGlobalHandle text = ClipboardBlock(data, CF_TEXT)) {
    PasteText(slot, GlobalToStr(text), "Clipboard.txt", kQuickShareTextCreateFailed, kQuickShareTextWriteFailed);
    return;
  }
  Inform(kEmptyClipboardText);
}

void TCollabQuickShare::PasteImage(TQuickShareSlot& slot) {
  const QImage image = QApplication::clipboard()->image();
  // An empty picture captures nothing, silently.
  if (image.isNull()) return;
  // Override cursors stack, so this call needs exactly one restore, made in the queued function
  // below.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Encoding a screen-sized picture and its thumbnail takes tens of
  // milliseconds: a pool thread does it, so the window keeps turning. The
  // result comes back through the application, which outlives the page: the
  // cursor is restored even when the page or its slot went meanwhile.
  QPointer<TCollabQuickShare> page(this);
  QPointer<TQuickShareSlot> target(&slot);
  // The slot's quality is read here, on the GUI thread, and the image is captured by value. The
  // worker only carries the two guarded pointers; they are tested back on the GUI thread, where
  // widgets are destroyed.
  QThreadPool::globalInstance()->start([image, quality = slot.Quality(), page, target] {
    // Shared ownership lets the result outlive the pool task until the queued function has run.
    auto made = std::make_shared<TEncodedPicture>();
    TMemoryStream jpeg, thumbnail;
    made->Encoded = ImageToJPEG(image, jpeg, &thumbnail, quality, kThumbnailWidth);
    made->Jpeg = jpeg.TakeData();
    made->Thumbnail = thumbnail.TakeData();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [made, page, target] {
          QApplication::restoreOverrideCursor();
          if (page && target) page->StoreEncodedImage(*target, *made);
        },
        Qt::QueuedConnection);
  });
}

// Runs on the GUI thread with the finished encoding. The picture goes to a temporary file because
// Upload works from a path; the thumbnail travels inside the record.
void TCollabQuickShare::StoreEncodedImage(TQuickShareSlot& slot, const TEncodedPicture& picture) {
  if (!picture.Encoded) return DoError(kQuickShareCaptureFailed, 0, kCaptureFailedText);
  const std::string file = CreateUniqueTempFile(fmt::sprintf("QuickShare%dtmp.jpg", slot.SlotIndex() + 1));
  if (file.empty()) return DoError(kQuickShareTempFileFailed, 0, {});
  {
    // Mode 0600 keeps the clipboard's content readable by its owner alone. The enclosing block
    // closes the stream before the file is handed on for upload.
    TFileStream jpeg(file, TFileStream::Create, 0600);
    if (!jpeg.IsOpen()) {
      RemoveFile(file);
      return DoError(kQuickShareImageFileFailed, 0, fmt::sprintf(kImageFileFailedText, file, SystemText(jpeg.Errno())));
    }
    // A short write, as on a full disk, counts as failure, so a cut-off picture is never uploaded.
    if (jpeg.Write(picture.Jpeg.data(), picture.Jpeg.size()) != picture.Jpeg.size()) {
      RemoveFile(file);
      return DoError(kQuickShareCaptureFailed, 0, kCaptureFailedText);
    }
  }
  // The paste's command focused the window long ago; a question asked now takes the focus again.
  const bool asks = slot.ResourceId() != 0 && QuickShareResource(slot);
  // False means no upload took the file over, whether the user declined or the start failed, so it
  // is removed here. After true the upload job owns the file and it must not be touched.
  if (!QuickShareStoreImage(slot, picture.Thumbnail, file)) RemoveFile(file);
  if (asks) ShowAndFocus();
}

// The checks run from cheap to costly, existence, folder, size, so a file that can't be shared is
// turned away before it is copied.
void TCollabQuickShare::PasteFile(TQuickShareSlot& slot, const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  if (!info.exists()) return DoError(kQuickShareOpenFailed, 0, fmt::sprintf(kOpenFailedText, path, SystemText(ENOENT)));
  if (info.isDir()) return Inform(fmt::sprintf(kFolderText, path));
  // A file of exactly the limit passes. The message rounds the size to whole megabytes: 2,621,440
  // bytes are 2.5 and show as 3.
  if (info.size() > kQuickShareMaxBytes)
    return DoError(kQuickShareTooLarge, 0,
                   fmt::sprintf(kTooLargeText, path, static_cast<int>(std::lround(info.size() / 1048576.0)),
                                static_cast<int>(kQuickShareMaxBytes / 1048576)));
  const std::string name = ExtractFileName(path);
  // The upload job deletes the file it is given, so it gets a copy and never the user's original.
  const std::string copy = CreateUniqueTempFile(name);
  if (copy.empty() || !CopyFileStreamed(path, copy)) {
    RemoveFile(copy);
    return DoError(kQuickShareCopyFailed, 0, fmt::sprintf(kTempFileFailedText, copy.empty() ? name : copy));
  }
  if (!QuickShareStoreFile(slot, name, copy)) RemoveFile(copy);
}

// Serves both HTML and plain text; the two codes let each report its own failures to create and to
// write. The given name is also the one shown to the user and the one that decides the icon and
// type text.
void TCollabQuickShare::PasteText(TQuickShareSlot& slot, const std::string& text, const char* name,
                                  uint16_t createCode, uint16_t writeCode) {
  const std::string file = CreateUniqueTempFile(name);
  if (file.empty()) return DoError(createCode, 0, fmt::sprintf(kTempFileFailedText, name));
  {
    TFileStream out(file, TFileStream::Create, 0600);
    if (!out.IsOpen() || out.Write(text.data(), text.size()) != text.size()) {
      // The error number is taken before RemoveFile, whose own system call could overwrite errno.
      // A stream that failed to open keeps its number itself.
      const int number = out.IsOpen() ? errno : out.Errno();
      RemoveFile(file);
      return DoError(writeCode, 0, fmt::sprintf(kOpenFailedText, file, SystemText(number)));
    }
  }
  if (!QuickShareStoreFile(slot, name, file)) RemoveFile(file);
}

// ---- storing ----------------------------------------------------------------------------

bool TCollabQuickShare::ConfirmReplace(TQuickShareSlot& slot) {
  // Asks only when the list still holds the slot's record; an empty slot, or an id with no record
  // behind it, is filled without a question.
  if (slot.ResourceId() == 0 || !QuickShareResource(slot)) return true;
  return Confirm(fmt::sprintf(kOverwriteText, slot.SlotIndex() + 1));
}

bool TCollabQuickShare::QuickShareStoreImage(TQuickShareSlot& slot, const std::string& thumbnail,
                                             const std::string& file) {
  if (!ConfirmReplace(slot)) return false;
  TEnumResource resource;
  resource.Flags = kImageFlags;
  resource.Description = fmt::sprintf(kDescriptionText, slot.SlotIndex() + 1);
  // The category carries the slot index; ResourceShown uses the same field to match a new resource
  // to its slot.
  resource.CategoryId = slot.SlotIndex();
  resource.CreatorId = fClient.GetUserId();
  SetResourceThumbnail(resource, thumbnail);
  SetAddedFileName(resource, ExtractFileName(file));
  return Upload(slot, file, {}, resource);
}

// Unlike an image, a file or text passes through the properties dialog, where the user may change
// its name and set a password. True means the upload has taken over the file; on false the caller
// still has to remove it.
bool TCollabQuickShare::QuickShareStoreFile(TQuickShareSlot& slot, const std::string& shownName,
                                            const std::string& file) {
  if (!ConfirmReplace(slot)) {
    ShowAndFocus();
    return false;
  }
  TEnumResource resource;
  resource.Flags = kFileFlags;
  resource.Description = fmt::sprintf(kDescriptionText, slot.SlotIndex() + 1);
  resource.CategoryId = slot.SlotIndex();
  resource.CreatorId = fClient.GetUserId();
  resource.TypeText = UploadTypeText(shownName).substr(0, kTypeTextLimit);
  const QImage icon = FileIconPicture(shownName);
  SetResourceIconBytes(resource, ImageBytes(icon, "PNG"));
  // The icon is encoded as BMP first because BitmapToJPEG reads a bitmap stream. If that
  // conversion fails, the record simply goes without a thumbnail.
  TMemoryStream bitmap(ImageBytes(icon, "BMP")), jpeg;
  if (BitmapToJPEG(bitmap, jpeg, nullptr, 100, icon.width())) SetResourceThumbnail(resource, jpeg.TakeData());
  SetAddedFileName(resource, shownName);

  TResourcePropertiesForm properties(fClient, this);
  properties.EditableFileName = true;
  properties.SetResource(RoomProjectId(), resource);
  properties.SourceFile = file;
  bool stored = false;
  if (RunModal(&properties) == QDialog::Accepted) {
    // Only the file name and the password are read back from the dialog; the description and slot
    // index stay as set above.
    SetAddedFileName(resource, AddedFileName(properties.Resource()));
    stored = Upload(slot, file, properties.ResourcePassword(), resource);
  }
  ShowAndFocus();
  return stored;
}

bool TCollabQuickShare::Upload(TQuickShareSlot& slot, const std::string& file, const std::string& password,
                               const TEnumResource& resource) {
  // Without a manager or a project nothing is queued, and false leaves the file with the caller.
  TEditResourcesManager* manager = TEditResourcesManager::Of(fClient);
  const int32_t project = RoomProjectId();
  if (!manager || project <= 0) return false;
  // Read before the upload is queued. It is 0 when the slot is empty or its record is not in the
  // list, and then no deletion is planned.
  const int32_t replaced = QuickShareResource(slot) ? slot.ResourceId() : 0;
  // The job deletes the temporary file when it ends, whatever the outcome.
  if (!manager->Uploads().UploadFile(project, file, password, kUploadMadeCopy, resource, {})) return false;
  // The job just queued is taken to be the last in the list; the check of its kind keeps another
  // sort of job from being followed instead.
  if (replaced != 0 && !manager->Jobs().empty() && manager->Jobs().back()->Kind == ejUpload) {
    // A replacement of this slot still waiting (its upload failed) is superseded.
    const bool global = IsGlobalSlot(slot);
    std::erase_if(fReplacing, [&](const TReplace& r) { return r.Global == global && r.SlotIndex == slot.SlotIndex(); });
    // For example, replacing resource 41 in slot index 2 by job 7 records SlotIndex 2, OldId 41
    // and JobId 7. Resource 41 stays until job 7 is gone and a different resource by this user has
    // shown in slot 2.
    TReplace replace;
    replace.ProjectId = project;
    replace.SlotIndex = slot.SlotIndex();
    replace.Global = IsGlobalSlot(slot);
    replace.OldId = replaced;
    replace.JobId = manager->Jobs().back()->Id;
    fReplacing.push_back(replace);
  }
  return true;
}

// Marks the replacement as arrived when the same room and slot show a resource that isn't the old
// one and that this user created; another user's paste into the slot doesn't count. The progress
// check follows at once, since the job may already have ended.
void TCollabQuickShare::ResourceShown(const TEnumResource& resource, const TQuickShareProxy& proxy) {
  const bool global = &proxy == fGlobalProxy.get();
  for (TReplace& replace : fReplacing)
    if (replace.Global == global && replace.SlotIndex == resource.CategoryId && resource.Id != replace.OldId &&
        resource.CreatorId == fClient.GetUserId())
      replace.NewSeen = true;
  ReplacedUploadProgress();
}

// Called both when transfers change and when a resource is shown, because the two conditions can
// be met in either order. An upload that ended without its resource appearing leaves NewSeen
// false, so the old content is kept.
void TCollabQuickShare::ReplacedUploadProgress() {
  TEditResourcesManager* manager = TEditResourcesManager::Of(fClient);
  // Runs from the end so that erasing entry i moves only entries already visited.
  for (size_t i = fReplacing.size(); i-- > 0;) {
    TReplace& replace = fReplacing[i];
    // The end of the job is remembered, so later calls don't look it up again. A missing manager
    // counts as an ended job.
    if (!replace.JobEnded && (!manager || !manager->JobById(replace.JobId))) replace.JobEnded = true;
    if (!replace.JobEnded || !replace.NewSeen) continue;
    const int32_t id = replace.OldId;
    // The deletion uses the project stored with the replacement, not the current room, which may
    // have changed since the paste. It comes before the erase, which would invalidate the
    // reference.
    fClient.ResourceDeletePend(replace.ProjectId, std::string(reinterpret_cast<const char*>(&id), sizeof id),
                               DeleteFlags());
    fReplacing.erase(fReplacing.begin() + static_cast<std::ptrdiff_t>(i));
  }
}
