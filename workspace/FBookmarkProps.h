// TBookmarkPropertiesForm: the modal dialog in which a bookmark is added to
// a project or a stored bookmark is edited (description, category, rating,
// keywords, per-user comments, destination project). OK checks the fields,
// writes the dialog's copy of the bookmark as a record and sends it with
// BookmarkProps to the destination project; the server's answer arrives
// later through the bookmark replicas. Any other close sends nothing.
//
// With a lookup, the dialog first asks the destination project for a
// bookmark of the same URL (BookmarkGetByUrl under a request id of the
// dialog's own range, answered on channel chBookmarkProps with the id as
// data) and turns into an edit of the stored bookmark when the user wants.
// Choosing another project in the project box asks that project the same.
// Only the running lookup's answer is taken: the handler is subscribed
// while a lookup runs, and answers with another id are ignored.
//
// The open project (owner, keyword library) is the client's current
// project record; it can differ from the destination.
//
// GUI thread only. The client and the hub outlive the dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/records/EnumBookmarks.h"
#include "ui/forms/FBase.h"
#include "workspace/LittleHorzTabs.h"
#include "ui/forms/HelpContexts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QToolButton;
class TBrowserClient;
class TEditPopupMenu;
class TEnumFolder;
class TEnumProject;
class TFolderCBProxy;
class THooks;
class TProjectCategories2;
class TProjectCategoryCBProxy;
class TURLRichEdit;

constexpr THelpContext kBookmarkPropsHelp = kHelpBookmarkProperties;

// The first request id of the dialogs' lookups: far above the client's own
// request ids, which count up from 1. Each dialog takes a block of its own.
constexpr uint32_t kBookmarkLookupIdBase = 0x5B000000;
constexpr uint32_t kBookmarkLookupIdBlock = 0x1000;

class TBookmarkPropertiesForm : public TBaseForm {
  Q_OBJECT

 public:
  TBookmarkPropertiesForm(TBrowserClient& client, THooks& hub, QWidget* owner = nullptr);
  ~TBookmarkPropertiesForm() override;

  void Prepare(int32_t projectId, const TEnumBookmark& bookmark, bool lookup, bool projectSelectable,
               const std::string& captionName);

  int32_t DestProject() const { return fDestProject; }
  const TEnumBookmark& DialogBookmark() const { return fBookmark; }
  uint32_t RequestId() const { return fRequestId; }
  bool LookupRunning() const { return fLookupProject != 0; }
  int CommentIndex() const { return fCommentIndex; }
  bool AuthorLock() const { return fAuthorLock; }

  // The project box's access filter (ui/adapters/FolderAccess.h).
  void ProjectFilter(const TEnumFolder& node, int32_t& state) const;

  // OK runs the checks and sends; the dialog stays open when a check fails.
  void done(int result) override;

  // The controls, named as the dialog names them.
  QLineEdit* txtURL = nullptr;
  QLineEdit* editName = nullptr;
  QComboBox* cbProjects = nullptr;
  QComboBox* cbCategory = nullptr;
  QSlider* trackBarUserRating = nullptr;
  QCheckBox* chkUserRatingUnknown = nullptr;
  QLabel* lblKeywords = nullptr;
  QTabWidget* tabsKeywords = nullptr;
  QPlainTextEdit* memoAddKeywords = nullptr;
  QPlainTextEdit* memoAutoKeywords = nullptr;
  QPlainTextEdit* memoAddLibraryKeywords = nullptr;
  QToolButton* btnComment = nullptr;
  std::unique_ptr<ILittleHorzTabs> tabsComments;
  TURLRichEdit* memoComments = nullptr;
  QLabel* imgAuthorLock = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;
  TEditPopupMenu* menuDesc = nullptr;
  TEditPopupMenu* menuComments = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void LoadFields();
  void UpdateCaption();
  void ReloadCategories();
  void SelectDestProject();
  void CloseLater();

  // Comments.
  void SetUpCommentTab(int index);
  void RecountCommentTabs();
  void StoreComment();
  void CommentCursorMoved();
  bool CommentReadOnly(const TBookmarkCommentRec& comment) const;
  void ToggleComments();

  // Lookup.
  void StartLookup(int32_t projectId);
  void StopLookup();
  void LookupReply(int32_t code, intptr_t data, const std::string& text);
  void BookmarkExists(const TEnumBookmark& found);
  void EditExisting(const TEnumBookmark& found);
  void BookmarkAbsent();
  void TakeLookupProject();
  void ProjectChosen(int row);

  // OK.
  bool ValidateFields();
  bool CheckKeywordLimit();
  void StoreFields();
  void SendBookmark();

  void CheckModifyRight();
  const TEnumProject* OpenProjectRecord() const;
  std::string ProjectName(int32_t projectId) const;
  void SetReadOnlyLook(QWidget* box, bool readOnly);

  TBrowserClient& fClient;
  THooks& fHub;
  TEnumBookmark fBookmark;
  int32_t fDestProject = 0;
  int32_t fLookupProject = 0;
  uint32_t fRequestId = 0;
  uint32_t fIdBlock;
  std::string fCaptionProjectName;
  bool fLookupOnOpen = false;
  bool fCheckModifyOnActivate = false;
  bool fSubscribed = false;
  int fCommentIndex = -1;
  bool fAuthorLock = false;
  int fSavedCommentsHeight = 0;
  TProjectCategories2* fCategories = nullptr;
  std::unique_ptr<TProjectCategoryCBProxy> fCategoryProxy;
  std::unique_ptr<TFolderCBProxy> fProjectProxy;
};

// Makes, prepares and runs the dialog, then frees it: true on OK. With a
// selectable project, `chosenProject` gets the project finally chosen, also
// after Cancel.
bool EditBookmark(TBrowserClient& client, THooks& hub, int32_t projectId, const TEnumBookmark& bookmark, bool lookup,
                  bool projectSelectable, const std::string& captionName, int32_t* chosenProject = nullptr,
                  QWidget* owner = nullptr);
