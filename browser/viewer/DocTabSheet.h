// The document tab (one word-processing viewer or editor) and the
// container that holds the tab pages. The frame makes document tabs through
// a factory the window assigns; unassigned, no document can be shown.
#pragma once

#include <QPoint>
#include <QStackedWidget>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenuBar;
class QMimeData;
class QTimer;
class TBrowserClient;
class TDocViewerFrame;
class TEditResourcesManager;
class TEnumProject;
class THooks;
class TTXTextControl;
class TXTCDocEditorForm;
struct TEditResource;
class TBrowserTabSheet;
class TExplorerBar;
struct TExplorerBarPorts;
class TEnumBookmark;
struct TEnumResource;
struct TEnumSnippet;
struct TEnumUrl;

// The resource id a tab showing the default project document carries.
constexpr int32_t kDefaultDocumentId = -1;

// What a document tab needs of the window that holds it (each optional):
// the hub it listens and speaks on, the client of the moment whose project
// and resources it shows (null while there is none), the view frame's tab
// activation and the window's full-screen switch (the editor's "Full
// Screen").
struct TDocTabHost {
  THooks* Hub = nullptr;
  std::function<TBrowserClient*()> Client;
  std::function<void(QWidget* tab)> Activate;
  std::function<void()> ToggleFullScreen;
  // The tab's caption changed: the strip shows it.
  std::function<void(QWidget* tab, const std::string& caption)> ShowCaption;
};

// A document tab: one word-processing document among the browser tabs,
// read-only in the viewer or editable in the editor window. Usually it
// shows the local copy of a project resource that a resource job
// downloaded: it keeps the caption and lock state current, uploads the
// edited copy on Save, turns from viewer into editor when an edit job for
// its resource is ready and back when the editor closes. Implemented in
// DocTabSheet.cpp. GUI thread only.
class TDocTabSheet : public QWidget {
 public:
  // A tab without a window behind it (it listens to nothing).
  explicit TDocTabSheet(QWidget* parent = nullptr);
  TDocTabSheet(QWidget* parent, TDocTabHost host);
  ~TDocTabSheet() override;

  // The caption the strip shows.
  virtual std::string Caption() const { return GetCaption(); }
  // Takes the resource and job the frame handed over, makes the viewer or
  // editor and loads the file; false when nothing could be shown.
  virtual bool LoadFile(const std::string& fileName);
  // The tab's own question before it goes; false refuses (force: the job's
  // way back to the viewer is skipped; allowCancel: Cancel is offered).
  virtual bool QueryClose(bool force, bool allowCancel);
  virtual bool HasSelection() const;
  // The frame's commands a document does: 1 copy, 4 select all, 5 print,
  // 6 print preview, 7 page setup, 14 find (the viewer's).
  virtual void ExecuteCommand(int command);
  // The editor state's flag 0x20 (the strip shows icon 4).
  virtual bool EditorFlag() const { return false; }

  bool ReadOnly = false;
  // Handed over by the frame before LoadFile.
  const TEnumResource* Resource = nullptr;
  TEditResource* EditJob = nullptr;
  // The tab asks to be closed (its editor's Close, a deleted resource).
  std::function<void(TDocTabSheet&)> OnCloseRequest;

  bool CreateDocControl();
  void CloseDocControl(bool endSession);
  // Binds the tab to the open project's record of this resource.
  void SetResource(const TEnumResource* resource);
  void LoadFromFile(const std::string& fileName);
  void LoadJobFile();
  std::string GetCaption() const;
  // What the tab strip writes on the tab: the caption, except that the
  // default project document, whose caption is its whole path, is named
  // for what it is there.
  std::string StripCaption() const;
  // Saves the document to its file; a bound job's copy is uploaded.
  void Save(bool& saved);
  // The editor's "Save As" commands (TSaveAsKind); DocTabSheetSaveAs.cpp.
  void EditorCommand(int kind);
  // A copy in DOC, HTM, TXT or RTF where the user chooses; the document's
  // own file and its changes stay as they were.
  void SaveToFile();
  // A new resource (or template) the server copies from this one; its
  // answer binds the tab to the copy and uploads the edited text there.
  void SaveAsNewResource(bool asTemplate);
  // The open project's project document becomes this document.
  void SaveAsProjectDocument();
  // The document the server makes new project documents from.
  void SaveAsDefaultProjectDocument();
  // The editor's "Delete Project Page" on a project document.
  void DeleteProjectDocument();
  // The session the tab's edit job belongs to is gone (the connection was
  // lost), or its project is (deleted by another user): the tab lets its
  // job go, so no close asks about a lock any more; `lockGone` says the
  // server let the lock go with the session, else the job's end lets it go.
  // An editor holding changes the server has not got stays, with its text,
  // when the project's tabs close. Once the same user has the same project
  // open on the same server again, Save uploads the text to the resource as
  // a save of the edit session does; elsewhere it asks for a file.
  void LoseSession(bool lockGone);
  bool KeptAfterLostConnection() const { return fKept.ProjectId != 0; }
  // A tab kept after a lost connection whose text is that resource's in the
  // session of the moment: the same user has the same project open on the
  // same server again. That resource needs no second tab.
  bool KeepsResource(int32_t projectId, int32_t resourceId) const;
  // The request id of the Save As the server has not answered yet; 0 none.
  int32_t PendingSaveAs() const { return fPendingSaveAs; }

  // Editing aids (DocTabSheetAids.cpp): link and command fields, the
  // field's hint in the status bar, data dropped on or pasted into the
  // editor, and the text control's errors.
  void FieldClicked(int fieldId);
  void OpenFieldLink(const std::string& url);
  void RunFieldCommand(int command, int argument);
  void FieldSetCursor(int fieldId);
  void ControlError(int number, const QString& description, int code);
  // Inserts data of a kind (TDocDataKind); false with the thread's last
  // error set when it could not.
  bool PasteData(int kind, const QMimeData& data);
  bool InsertFiles(const QMimeData& data);
  bool CanInsertFile(const std::string& file) const;
  // The editor's paste command.
  void Paste();
  static int ToTwips(int pixels) { return pixels * 15; }

  TDocViewerFrame* Viewer() const { return fViewer; }
  TXTCDocEditorForm* Editor() const { return fEditor; }
  // The editor's menu while an editor exists (the window shows it).
  QMenuBar* EditorMenu() const { return fEditorMenu; }
  TTXTextControl* GetTextControl() const;
  const TEnumResource& ResourceRecord() const { return *fResource; }
  bool Bound() const { return fBound; }
  bool ControlCreated() const { return fControlCreated; }
  // The job whose local file the tab shows; null when none or ended.
  TEditResource* Job() const;
  const std::string& FileName() const { return fFileName; }
  bool IsProjectDocument() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectAids();
  void ControlMouseDown(int shift);
  void ControlMouseMove(int x, int y);
  void HintTimer();
  void ShowFieldHint(const QString& text);
  bool DropEvent(QEvent* event);
  void Subscribe();
  void Unsubscribe();
  TBrowserClient* Client() const { return fHost.Client ? fHost.Client() : nullptr; }
  TEditResourcesManager* Jobs() const;
  const TEnumProject* OpenProject() const;
  void CaptionChanged();
  // The tab edits the default project document file, bound to no resource.
  bool IsDefaultDocument() const;
  void LetJobGo(int subCode);
  // Whether the user keeps the resource's lock; true without asking once
  // the resource is no longer listed (nothing left to let go).
  bool AskKeepLocked() const;
  void Unlock();
  void LoadIntoControl(const std::string& file);
  void SaveUnbound(bool& saved);
  // The job of a session that is gone goes, its lock with it; the text stays.
  void UnbindFromLostSession(bool lockGone);
  // An editor with unsaved changes is kept (LoseSession).
  void KeepAfterLostConnection(bool lockGone);
  // The client, while the session a kept tab was kept for is open again.
  TBrowserClient* KeptSessionClient() const;
  // Save of a kept tab back to its resource; false when the session it
  // was kept for is not open again (the caller asks for a file then).
  bool SaveKeptBack(bool& saved);
  void FreeControls();
  void BindEditor();

  void ResourcesEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void ResourceEditEvent(int32_t code, intptr_t data, const std::string& text);
  void ActiveTabEvent(int32_t code, intptr_t data, const std::string& text);
  void ConnectionsEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void ProjectsEvent(int32_t code, intptr_t data, const std::string& text);
  void ProjectChangedEvent(int32_t code, intptr_t data, const std::string& text);
  // The server's answer to our Save As: the tab and its job move to the copy.
  void ResourceCloned(const std::string& text);
  // Saves the editor's text to the path without uploading it.
  bool SaveLocally(const std::string& path);
  // Writes a copy of the document to `path` (in the format its extension
  // names, else `fallbackFormat`); the document's own changes stay marked
  // unsaved, as the copy is not where they belong.
  bool SaveCopy(const std::string& path, int fallbackFormat);
  // Lets go of the job and the resource: the document is a plain file now.
  void Unbind();
  // Locks the resource for editing where the project's folder asks for it.
  bool LockIfWorkProject(int32_t resourceId);
  // Asks the frame to close the tab on the next turn of the event loop.
  void CloseLater();

  TDocTabHost fHost;
  TDocViewerFrame* fViewer = nullptr;
  TXTCDocEditorForm* fEditor = nullptr;
  std::unique_ptr<TEnumResource> fResource;
  uint32_t fJobId = 0;
  std::string fFileName;
  std::string fFileToDelete;
  int fFormat = -1;
  QMenuBar* fEditorMenu = nullptr;
  bool fControlCreated = false;
  bool fBackToViewer = false;
  bool fBound = false;
  bool fDeleted = false;
  bool fDeleteFile = false;
  bool fSubscribed = false;
  int32_t fPendingSaveAs = 0;
  std::string fCaptionOverride;  // set empty when the connection was lost
  // Where a tab kept after a lost connection belongs (KeepAfterLostConnection).
  struct TKeptFor {
    int32_t ProjectId = 0, UserId = 0;
    std::string ServerId, Category, Password;  // the server's id as text; the password is never traced
    uint32_t Flags = 0;
    bool OpenAgain = false;  // the project has opened since the loss
  } fKept;
  bool fDisconnected = false;
  // The aids' state: the field under the pointer (-1 none) and where the
  // pointer rested on it (twips), the hint timer, the Shift key at the last
  // press, and the kind of the drag over the editor (0 refused).
  int fHoveredField = -1;
  QPoint fHoverPos;
  QPoint fLastMove;
  QTimer* fHintTimer = nullptr;
  bool fHintShown = false;
  bool fShiftAtPress = false;
  int fDropKind = 0;
  bool fDropAccepted = false;
};

// Makes a document tab with its editor under the parent; nullptr when the
// editor cannot be made.
using TDocTabFactory = std::function<TDocTabSheet*(QWidget* parent)>;

// The container of the browser and document tab pages: it shows one page
// at a time beside the Explorer bar (browser/viewer/ExplorerBar.h), which
// it builds on demand and tears down when closed or when no page uses it
// any more. The bar shows only beside a browser tab. Implemented in
// DocumentsSheet.cpp.
class TDocumentsSheet : public QWidget {
 public:
  static constexpr const char* kStatusText = "Select View menu to toggle Explorer Bar on/off";

  TDocumentsSheet(QWidget* parent, THooks& hub, TExplorerBarPorts& ports);
  ~TDocumentsSheet() override;

  // The pages that use the bar; the last one leaving tears the bar down.
  void AddPage(QWidget* page);
  void RemovePage(QWidget* page);
  // The page shown (null: none); the bar is visible only beside a browser tab.
  void SetPage(QWidget* page);
  QWidget* AttachedPage() const { return fAttached; }
  // The attached page when it is a browser tab, else null.
  TBrowserTabSheet* GetBrowserTab() const;

  // Builds (and shows) or tears down the bar; notification 184 either way.
  void SetShellTree(bool show);
  // The bar, now and when it is built, takes input only while `on`.
  void SetBarEnabled(bool on);
  // The bar exists and is visible.
  bool IsShown() const;
  // The bar while it exists, else null.
  TExplorerBar* Bar() const { return fBar.get(); }
  // 0 Explorer, 1 Project, 2 My Scrapbook.
  void SetActiveTab(int index);

  // The selected record of that branch; null when the selection is
  // elsewhere, on a folder, or the bar does not exist.
  const TEnumBookmark* SelectedProjectBookmark() const;
  const TEnumUrl* SelectedUrl() const;
  const TEnumResource* SelectedResource() const;
  const TEnumSnippet* SelectedSnippet() const;
  const TEnumBookmark* SelectedScrapbookBookmark() const;

  // The status-bar text for a global point: the bar's hint over the bar
  // while it is shown, else empty.
  std::string StatusTextAt(const QPoint& globalPos) const;

  // Hub 216 and 225: the last record announced, 0 for none.
  int32_t SelectedBookmarkId() const { return fSelectedBookmarkId; }
  int32_t SelectedSnippetId() const { return fSelectedSnippetId; }
  // A node's record chosen in a tree: announced when it changes what is selected.
  void SelectBookmark(const TEnumBookmark* bookmark);
  void SelectSnippet(const TEnumSnippet* snippet);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FreePanelBar();
  void FeaturesChanged(int32_t code, intptr_t data, const std::string& text);
  void Arrange();
  void Notify184();

  THooks& fHub;
  TExplorerBarPorts& fPorts;
  QStackedWidget* fPages;
  std::vector<QWidget*> fPageList;
  QWidget* fAttached = nullptr;
  std::unique_ptr<TExplorerBar> fBar;
  bool fBarEnabled = true;
  int32_t fSelectedBookmarkId = 0;
  int32_t fSelectedSnippetId = 0;
};
