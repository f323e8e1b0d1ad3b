// TCollabQuickShare: the QuickShare page of the collaboration window. Two
// panels of six slots: one for the current project's room, one for the All
// Users room (the server's community project); only the current room's
// panel shows. The slot commands paste the clipboard into a slot (a new
// QuickShare resource uploaded through the resource manager), view, edit
// or save its content, and clear it.
//
// A pasted picture is encoded on a pool thread and stored once it comes
// back, when the page and its slot are still there. A paste never fills a
// slot directly: the slot changes when the resource
// list reports the upload. Replacing a slot's content uploads the new
// content first and deletes the old only once the server stored the new
// one, so a failed upload never leaves the slot empty.
//
// The slots are made when the page first shows or they are first read
// (ui/forms/PageOnUse.h): the window opens on another page.
//
// GUI thread only. The client and the hub outlive the page.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "collab/OUserCommand.h"
#include "core/records/EnumResources.h"
#include "ui/forms/PageOnUse.h"

class QLabel;
class TBrowserClient;
class THooks;
class TEnumResources2;
class TQuickShareSlot;

// Error codes of the paste.
constexpr uint16_t kQuickShareImageFileFailed = 5083, kQuickShareTempFileFailed = 5084,
                   kQuickShareCaptureFailed = 5089, kQuickShareCopyFailed = 5116, kQuickShareOpenFailed = 5117,
                   kQuickShareTooLarge = 5118, kQuickShareTextCreateFailed = 5119,
                   kQuickShareTextWriteFailed = 5120, kQuickShareHtmlCreateFailed = 5121,
                   kQuickShareHtmlWriteFailed = 5122;
// The largest file a slot takes.
constexpr int64_t kQuickShareMaxBytes = 16 * 1024 * 1024;

class TCollabQuickShare : public TPageOnUse {
  Q_OBJECT

 public:
  // `projectResources`: the current project's resource list (null: none open).
  TCollabQuickShare(TBrowserClient& client, THooks* hub, int32_t projectId, const TEnumResources* projectResources,
                    QWidget* parent = nullptr);
  ~TCollabQuickShare() override;

  // The current project changed (0 and null: none open).
  void SetProject(int32_t projectId, const TEnumResources* resources);
  // Which room is current: the project's (rdoProjectUsers checked) or All Users.
  void SetProjectRoom(bool projectRoom);
  bool ProjectRoom() const { return fProjectRoom; }
  // The All Users slots stop following the community project.
  void ReleaseCommunity();
  // The session's end: neither room follows a list of the client; Refill
  // (a new session) acquires the shown room's list again.
  void Reset();
  void Refill();
  // The window's ShowAndFocus, run after each command.
  std::function<void()> OnShowAndFocus;

  // The slot commands.
  void QuickShareCommand(TQuickShareSlot& slot, int command);
  int32_t RoomProjectId() const;
  const TEnumResource* QuickShareResource(const TQuickShareSlot& slot) const;

  QWidget* pnlProjectQuickShare = nullptr;
  QWidget* pnlGlobalQuickShare = nullptr;
  const TQuickShareProxy::TSlots& ProjectSlots() const {
    Make();
    return fProjectSlots;
  }
  const TQuickShareProxy::TSlots& GlobalSlots() const {
    Make();
    return fGlobalSlots;
  }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateQuickShareSlots(QWidget* panel, TQuickShareProxy::TSlots& slots);
  // Both panels' slots, handed to their adapters.
  void MakeSlots();
  void AttachCommunity();
  bool IsGlobalSlot(const TQuickShareSlot& slot) const;

  void QuickSharePaste(TQuickShareSlot& slot);
  void QuickShareEdit(TQuickShareSlot& slot);
  void QuickShareView(TQuickShareSlot& slot);
  void QuickShareClear(TQuickShareSlot& slot);
  void QuickShareSaveAs(TQuickShareSlot& slot);
  // A pasted picture as a pool thread encoded it.
  struct TEncodedPicture {
    bool Encoded = false;
    std::string Jpeg, Thumbnail;
  };
  void PasteImage(TQuickShareSlot& slot);
  void StoreEncodedImage(TQuickShareSlot& slot, const TEncodedPicture& picture);
  void PasteFile(TQuickShareSlot& slot, const std::string& path);
  void PasteText(TQuickShareSlot& slot, const std::string& text, const char* name, uint16_t createCode,
                 uint16_t writeCode);
  bool QuickShareStoreImage(TQuickShareSlot& slot, const std::string& thumbnail, const std::string& file);
  bool QuickShareStoreFile(TQuickShareSlot& slot, const std::string& shownName, const std::string& file);
  // The replace step both stores begin with: false when the user keeps the old content.
  bool ConfirmReplace(TQuickShareSlot& slot);
  bool Upload(TQuickShareSlot& slot, const std::string& file, const std::string& password,
              const TEnumResource& resource);
  // Deletes the replaced resource once its successor's upload is stored.
  void ReplacedUploadProgress();
  void ResourceShown(const TEnumResource& resource, const TQuickShareProxy& proxy);
  uint8_t DeleteFlags() const;
  void ShowAndFocus();
  TQuickShareProxy& ProxyOf(const TQuickShareSlot& slot);

  TBrowserClient& fClient;
  THooks* fHub;
  int32_t fProjectId = 0;
  bool fProjectRoom = true;
  TQuickShareProxy::TSlots fProjectSlots{};
  TQuickShareProxy::TSlots fGlobalSlots{};
  std::unique_ptr<TQuickShareProxy> fProjectProxy, fGlobalProxy;
  int32_t fCommunityId = 0;
  TEnumResources2* fCommunity = nullptr;
  std::string fSaveFolder;  // the folder of the last "Save File As", for the page's life

  // A replacement on its way: the old resource goes once the new upload ended
  // and its resource arrived in the list.
  struct TReplace {
    int32_t ProjectId = 0;
    int SlotIndex = -1;
    bool Global = false;
    int32_t OldId = 0;
    uint32_t JobId = 0;
    bool JobEnded = false;
    bool NewSeen = false;
  };
  std::vector<TReplace> fReplacing;
};
