// "Project Collaboration": where the users logged on to one project server
// talk to each other. Pages: Chat, and the Noticeboard, QuickShare and Forum
// pages, each made by its own factory (a page without one has no tab). Two
// rooms, chosen at the bottom: All Users (every logged-on user; its chat is
// not stored) and the current work project (its chat is stored with the
// project and comes back through the project's chat replica).
//
// The window reads the client's connection and user lists only through its
// adapters and hub events, and reaches the server only through the client
// API. The main window makes it once, without owner, and shows, hides and
// frees it. GUI thread only; the client must outlive the window.
#pragma once

#include <QPointer>
#include <QRadioButton>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ohooks.h"
#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class TBrowserClient;
class TChatMemoProxy;
class TConnectionsLBProxy;
class TEllipsisLabel;
class TURLRichEdit;
class TUserCommandChats2;
struct TEnumConnection;
struct TUserCommandBlob;
class TEnumUser;

// The pages of the window, in tab order.
enum class TCollabPage { Chat = 0, NoticeBoard, QuickShare, Forum };

class TUserCollabForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr THelpContext kHelpContext = kHelpCollaboration;
  static constexpr int kChatIdleImage = 28, kChatVisitorsImage = 33;  // menu images
  static constexpr int kNoticeBoardImage = 58, kQuickShareImage = 59, kForumImage = 55;  // project images
  static constexpr int kMaxChatLength = 4000;
  static constexpr int kFlashMs = 1000;
  static constexpr uint32_t kRefreshStatusMessage = 0x0805;
  // Rooms as the chat and alert payloads carry them.
  static constexpr uint8_t kProjectRoom = 1, kAllUsersRoom = 2;

  // What the window asks of the main window.
  struct TPorts {
    std::function<void()> BringMainWindowToFront;
    std::function<void(uint32_t message)> PostToMainWindow;
    // "Save Chat as Project Resource...": the properties dialog and the upload.
    std::function<void(QWidget* owner, int32_t projectId, const std::string& text)> SaveChatAsResource;
  };

  // A page another part of the program builds, made inside the window.
  // The tab exists only for pages that have a factory.
  using TPageFactory = std::function<QWidget*(TUserCollabForm& form, TBrowserClient& client)>;
  static void SetPageFactory(TCollabPage page, TPageFactory factory);

  TUserCollabForm(TBrowserClient& client, TPorts ports);
  ~TUserCollabForm() override;

  // Sounds by event name; null is the exclamation beep. Tests record them.
  std::function<void(const char* event)> PlaySound;

  // ---- state the main window and tests read
  int VisitorCount() const;
  int ChatTabImage() const { return fChatTabImage; }
  bool ProjectRoomShown() const { return fProjectRoomShown; }
  QRadioButton* FlashingButton() const { return fFlashing; }
  bool ShowPending() const { return fShowPending; }
  QWidget* Page(TCollabPage page) const { return fPages[static_cast<int>(page)]; }
  // The tab of the page, -1 when it is absent.
  int TabOf(TCollabPage page) const;
  TConnectionsLBProxy* VisibleUsers() const;
  TURLRichEdit* VisibleChat() const;

  // ---- what the main window calls
  // "Col&laboration...": shown in normal state, in front.
  void ShowFromMenu();
  // Log-off: hidden (the session's end, announced by the client, empties the rest).
  void HideWindow();
  // The session's end: the project room and chat go, and every page lets go
  // of the client's lists (WindowReset); SessionBegun fills again.
  void ResetWindow();
  void SessionBegun();

  // ---- components (names as the program's other parts know them)
  QTabWidget* pcProjectCollab;
  QWidget* tsChat;
  QLabel* lblUsers;
  QListWidget* chklbGlobalUsers;
  QListWidget* chklbProjectUsers;
  TEllipsisLabel* lblHistoryWindow;
  TURLRichEdit* memoGlobalChat;
  TURLRichEdit* memoOpenProjectChat;
  QLabel* lblMsgWindow;
  QPlainTextEdit* memoMessage;
  QPushButton* btnSendMessage;
  QLabel* lblShow;
  QRadioButton* rdoAllUsers;
  QRadioButton* rdoProjectUsers;
  QCheckBox* chkbDoNotDisturb;
  QPushButton* btnClose;
  QMenu* menuusers;
  QAction* miUsersSendAlert;
  QAction* miUsersAssignToDoTask;
  QAction* miUsersSendEmail;
  QMenu* menuChat;
  QAction* miSaveChatAsResource;
  QMenu* miTextSize;
  std::array<QAction*, 3> miTextSizes{};  // Small, Medium, Large: tags 1, 2, 3
  QAction* miChatCopy;
  QAction* miChatSelectAll;
  QAction* miChatClear;

 Q_SIGNALS:
  // For the pages: the room chosen (each page shows its twin of that room),
  // the session's end (pages drop what they hold of the client's lists) and
  // its next beginning (pages shown fill again), and the window's closing
  // (from its title bar too: an edit ends first).
  void RoomChanged(bool projectRoom);
  void WindowReset();
  void SessionStarted();
  void Closing();
  // The current project changed (0: none open).
  void ProjectSwitched(int32_t projectId);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ---- frame (FUserCollab.cpp)
  void BuildComponents();
  void BuildMenus();
  void BuildPages();
  void Subscribe();
  void Unsubscribe();
  void RoomClicked(bool projectRoom);
  void PageChanged();
  void UpdateCaption();
  void UpdateChatTabImage();
  void CheckAutoShow();
  void ShowMinimisedWithoutFocus();
  void ProjectChanged();
  void ReleaseProjectChat();
  void ProjectsChanged(int32_t code, intptr_t data);
  void FoldersChanged(int32_t code, intptr_t data);
  void ConnectionsChanged(void* sender, int32_t code, intptr_t data);
  void UsersChanged(void* sender, int32_t code, intptr_t data);
  bool CurrentIsWorkProject() const;
  std::string CurrentProjectName() const;
  const TEnumConnection* OwnConnection() const;
  bool OthersVisitor(const TEnumConnection& connection) const;
  void ShowChatPage();
  void ShowAndFocus();
  void FocusUsersList();
  bool MayShowOverMain() const;
  void StartFlashing(QRadioButton* button);
  void StopFlashing();
  void FlashTick();
  void SetHistoryCaption();

  // ---- chat (CollabChat.cpp)
  void SendClicked();
  void SendChat(const std::vector<const TEnumConnection*>& to, const std::string& text);
  void SendUserCommand(uint32_t kind, int32_t projectId, const std::string& payload,
                       const std::vector<const TEnumConnection*>& to);
  void UserCommandArrived(const std::string& text);
  void ChatReceived(const TUserCommandBlob& command, const TEnumUser& sender);
  void AlertReceived(const TUserCommandBlob& command, const TEnumUser* sender);
  void ChatChanged();
  void Attention();
  // The focused row's connection of the visible users list; none: the text
  // is shown and the list takes the focus.
  const TEnumConnection* SelectedUserOrSay(const char* noneText);
  void SendAlertClicked();
  void AssignToDoTaskClicked();
  void SendEmailClicked();
  void DoNotDisturbClicked();
  void ChatMenuOpening();
  void TextSizeClicked(int tag);
  void ApplyChatTextSize();
  void ChatClearClicked();
  void SaveChatClicked();
  void LinkClicked(const QString& url);
  void Sound(const char* event);

  TBrowserClient& fClient;
  TPorts fPorts;
  std::array<QWidget*, 4> fPages{};
  std::unique_ptr<TConnectionsLBProxy> fGlobalUsers;
  std::unique_ptr<TConnectionsLBProxy> fProjectUsers;
  std::unique_ptr<TChatMemoProxy> fProjectChat;
  TUserCommandChats2* fProjectChats = nullptr;
  int32_t fChatsProject = 0;
  std::vector<THookEvent> fHooks;
  std::vector<THookEvent2> fObserverHooks;
  QTimer* fFlashTimer = nullptr;
  QPointer<QRadioButton> fFlashing;
  bool fFlashOn = false;
  bool fProjectRoomShown = false;
  int fVisitorCount = 0;
  int fPreviousVisitorCount = 0;
  int32_t fOwnProject = 0;
  int fChatTabImage = kChatIdleImage;
  bool fAlertShowing = false;
  bool fShowPending = false;
  bool fPagesShownOnce = false;
};
