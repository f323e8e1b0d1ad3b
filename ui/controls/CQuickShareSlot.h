// TQuickShareSlot: one numbered QuickShare slot. It shows the resource that
// fills it (a screen image as a stretched thumbnail, a file as its icon with
// its name and size), who pasted it and when, and offers the slot commands
// as links, as a menu and as Ctrl+V. The commands go to the owner's
// callback; the slot itself changes only when told to show or clear.
#pragma once

#include <QFrame>
#include <cstdint>
#include <functional>
#include <string>

#include "core/records/EnumResources.h"

class QLabel;
class QMenu;
class QAction;
class THooks;
class TEllipsisLabel;

// The commands a slot hands to its owner.
enum TQuickShareCommand : int {
  qscPaste = 0,
  qscEdit = 1,
  qscView = 2,
  qscClear = 3,
  qscSaveAs = 6,
};

// Resource flags of a QuickShare content.
constexpr uint8_t kQuickShareFile = 0x01, kQuickShareImage = 0x04, kQuickShareEnciphered = 0x08,
                  kQuickShareMarkedDeleted = 0x02, kQuickShareHidden = 0x80;
// A QuickShare resource, not marked deleted.
inline bool IsQuickShareResource(const TEnumResource& r) {
  return (r.Flags & (kQuickShareFile | kQuickShareImage)) != 0 && (r.Flags & kQuickShareMarkedDeleted) == 0;
}

class TQuickShareSlot : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kWidth = 146, kHeight = 142;
  using TCommandEvent = std::function<void(TQuickShareSlot& slot, int command)>;
  using TUserName = std::function<std::string(int32_t userId)>;

  // `userName` gives a user's full name ("??" when unknown); the slot
  // follows the user list (hook 143) on `hub` to rename its author.
  TQuickShareSlot(QWidget* parent, THooks* hub, TUserName userName);
  ~TQuickShareSlot() override;

  void SetSlotIndex(int index);
  int SlotIndex() const { return fSlotIndex; }
  int32_t ResourceId() const { return fResourceId; }
  int32_t AuthorId() const { return fAuthorId; }
  // JPEG quality of pasted images: 25, 50, 75 or 100.
  int Quality() const { return fQuality; }
  void SetQuality(int quality);
  TCommandEvent OnCommand;

  // Shows the resource as pasted by `userId` at `time` (UTC days).
  void ShowResource(const TEnumResource& resource, int32_t userId, double time);
  void ClearSlot();
  // Records the id of the resource shown (ShowResource leaves it to the adapter).
  void SetResourceId(int32_t id);

  // The parts, named as the slot names them.
  QLabel* pnlInner = nullptr;
  QLabel* imgThumbnail = nullptr;
  TEllipsisLabel* lblFilename = nullptr;
  TEllipsisLabel* lblFileSize = nullptr;
  QLabel* imgLock = nullptr;
  TEllipsisLabel* lblImageAuthor = nullptr;
  QLabel* lblPostedDate = nullptr;
  QLabel* lblQuickSharePaste = nullptr;
  QLabel* lblQuickShareClear = nullptr;
  QLabel* lblQuickShareEdit = nullptr;
  QLabel* lblQuickShareView = nullptr;
  QMenu* menuQuickShare = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildParts();
  QLabel* AddLink(const char* name, const char* caption, int left, int command, const char* hint);
  void BuildMenu();
  void RunCommand(int command);
  void PopupMenu(const QPoint& globalPos);
  void ShowAuthor();
  void UsersEvent(int32_t code, intptr_t data);

  THooks* fHub = nullptr;
  TUserName fUserName;
  int fSlotIndex = 0;
  int32_t fResourceId = 0;
  int32_t fAuthorId = 0;
  int fQuality = 75;
};
