// The main window's side of the history window ("Roamrecorder"): it makes
// the window when a project opens, stores its settings and frees it when
// the project closes, runs the control bar's trail buttons and hints on it,
// keeps the Roamrecorder button latched exactly while it shows, and answers
// what the window asks of the main window (IHistoryWindowPort).
//
// The window exists only while a project is open; every call here does
// nothing without it (hints are then empty). The project side of the
// session owns one. GUI thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "workspace/HistoryWindowPort.h"

class IMainWindow;
class THistoryForm;
class TUserGUI;
struct TProjectLists;

class THistoryWindowPort final : public IHistoryWindowPort {
 public:
  explicit THistoryWindowPort(IMainWindow& window);
  ~THistoryWindowPort() override;
  THistoryWindowPort(const THistoryWindowPort&) = delete;
  THistoryWindowPort& operator=(const THistoryWindowPort&) = delete;

  // ---- the project switch
  // Makes the (hidden) window on the project's collections with the panes'
  // rating modes, and applies the settings the user's GUI record already
  // holds (the record may have arrived before the window was made).
  void Create(const TProjectLists& lists, int contentsRatingMode, int urlRatingMode);
  // The user's GUI record of the project arrived (hub 24) and is now the
  // client's: a window made for that project later starts from it (the
  // record keeps what the project's last window stored in it).
  void GuiRecordArrived(int32_t projectId);
  // The window's settings into the user's GUI record.
  void StoreConfig(TUserGUI& gui) const;
  // Detaches the views and frees the window (at once when asked or while
  // the main window closes, else once the current event is done).
  void Release(bool now = false);

  THistoryForm* Form() const;
  bool Visible() const;

  // ---- the control bar
  void TrailBack();
  void TrailForward();
  // The window's previous and next hints; empty without the window.
  QString PreviousHint() const;
  QString NextHint() const;

  // ---- the main window's events
  // The end of a list was reached: a browser tab current, the window shown.
  void ListEnd();
  // No browser tab is current (hide) or one is again: the window and its
  // find dialog give way, and come back only when they were visible.
  void TempHide(bool hide);
  void ForgetTempHidden();

  // ---- IHistoryWindowPort
  void ToggleHistoryWindow() override;
  bool EditBookmarkProperties(int32_t projectId, const TEnumBookmark& bookmark, bool isNew, bool allowProjectChoice,
                              const std::string& caption) override;
  bool EditSnippetProperties(const TEnumSnippet& snippet) override;
  // A viewed resource is a read-only copy: it is deleted once closed.
  void DownloadAndView(int32_t projectId, const TEnumResource& resource) override;
  bool EditResourceProperties(int32_t projectId, TEnumResource& resource, bool fileNameEditable,
                              std::string& categoryText) override;
  // The program's copy/move dialog (browser/operations/ItemTransferDialog.h).
  bool ChooseTransfer(const std::string& kindName, int32_t kindCode, int32_t categoryId, int32_t sourceProjectId,
                      TTransferChoice& choice) override;
  void AddToDoTask(QWidget* owner, int32_t projectId, const std::string& url) override;
  bool ChooseBlockedUrl(std::string& url, std::string& content) override;
  // Saving a URL as a resource goes through the main window's resource
  // dialogs and manager (TWindowServices); an upload that cannot start
  // reports kUploadUrlNotStarted.
  static constexpr int32_t kUploadUrlNotStarted = 1;
  bool UrlFileType(const std::string& url, std::string& contentType, std::string& extension) override;
  bool EditNewResource(int32_t& projectId, TEnumResource& resource, std::string& typeText, int32_t& categoryId,
                       std::string& categoryName, std::string& password) override;
  int32_t UploadUrl(int32_t projectId, const std::string& url, const std::string& typeText,
                    const TEnumResource& resource, const std::string& categoryName,
                    const std::string& password) override;
  int32_t ToursAutoCycleSeconds() override;

 private:
  bool BrowserTabCurrent() const;
  // The Roamrecorder button follows the window's visibility.
  void LatchTrailButton();
  void ShowWindow();

  IMainWindow& fWindow;
  QPointer<THistoryForm> fForm;
  // Windows released but not yet freed by the event loop.
  std::vector<QPointer<THistoryForm>> fReleased;
  int32_t fGuiRecordProject = 0;
  bool fHiddenForTab = false;
  bool fFindHiddenForTab = false;
};
