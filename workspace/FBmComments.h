// TBookmarkComments: the strip of the main window's control bar where the
// user sees and edits the bookmark of the page being viewed: its
// description, its comments (one per tab of the small numbered strip, the
// last tab "+" for a new one), its keywords, who bookmarked it and when, and
// the counts of its category.
//
// The main window decides which bookmark shows (SetBookmark) and asks the
// frame to save before it switches (SaveChanges). Every change goes to the
// server at once (BookmarkUpdate: flag 1 a comment as a versioned record,
// flag 2 the description); the frame does not refill its tabs after a new
// comment: the server's change reaches the main window, which shows the
// bookmark again. Showing the same bookmark object again keeps the tab
// cursor; another bookmark starts at the first tab.
//
// Read-only decisions (the author lock) go by the author of the bookmark's
// own project, whatever project is open: a description is read-only in a
// locked project for anyone but its creator and that author; a comment for
// anyone but its writer and that author. Read-only fields are never
// compared, so a change the user may not make never reaches the request.
//
// Text or HTML dropped on the two fields is added (a new line in the
// comments, the end of the description) and saved; HTML becomes plain text
// and is refused on the description; dropped files are refused.
//
// Links clicked in the comments are other users' words: they open through
// OpenOutsideLink in a new tab.
//
// GUI thread only. The client and the hub outlive the frame.
#pragma once

#include <QFrame>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/records/EnumBookmarks.h"
#include "workspace/LittleHorzTabs.h"

class QLabel;
class QLineEdit;
class QToolButton;
class TBrowserClient;
class TEditPopupMenu;
class TEllipsisLabel;
class THooks;
class TProjectCategories2;
class TTargetDrop;
class TTargetManager;
class TURLRichEdit;
class IDataObject;

class TBookmarkComments : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kDesignWidth = 470, kDesignHeight = 64;
  static constexpr int kTopStripHeight = 13;
  static constexpr int kCollapsedCommentsHeight = 36;
  static constexpr const char* kNoCategoryTitle = "Edit bookmark comments below";

  TBookmarkComments(TBrowserClient& client, THooks& hub, QWidget* parent = nullptr);
  ~TBookmarkComments() override;

  // Shows the bookmark of the project; without a category list the frame
  // empties itself. The frame keeps its own copy of the bookmark.
  void SetBookmark(int32_t projectId, const TEnumBookmark* bookmark, bool authorLock,
                   TProjectCategories2* categories);
  // The keywords line; shortened with "..." when too wide, then the full
  // text is the line's tooltip.
  void SetKeywords(const std::string& text);
  void SetExpanded(bool expanded);
  bool Expanded() const { return fExpanded; }
  // Sends a changed description and comment (nothing while filling).
  void SaveChanges();
  // Registers (true) or revokes the two fields as drop targets.
  void RegisterDropTargets(bool on);
  // The fields' limits in letters (the main window sets them).
  void SetLimits(int descriptionMax, int commentsMax);

  int32_t ProjectId() const { return fProjectId; }
  int CommentIndex() const { return fCommentIndex; }
  const TEnumBookmark& ShownBookmark() const { return fBookmark; }
  bool HasBookmark() const { return fHasBookmark; }
  // The height the frame takes (collapsed: the design height).
  int FrameHeight() const { return height(); }

  // Called after the frame changed its own height (expand, collapse).
  std::function<void()> OnHeightChanged;

  // The controls, named as the frame names them.
  QWidget* pnlTopStatus = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblBookmarkCountTitle = nullptr;
  QLabel* lblBookmarkCount = nullptr;
  QLabel* lblSnippetCountTitle = nullptr;
  QLabel* lblSnippetCount = nullptr;
  QLabel* lblResourceCountTitle = nullptr;
  QLabel* lblResourceCount = nullptr;
  QLabel* imgAuthorLocked = nullptr;
  QWidget* ppBG = nullptr;
  QLabel* lblName = nullptr;
  QLineEdit* edtName = nullptr;
  QToolButton* btnComment = nullptr;
  std::unique_ptr<ILittleHorzTabs> tabsComments;
  TURLRichEdit* edtComments = nullptr;
  QLabel* lblKeywords = nullptr;
  TEllipsisLabel* lblKeywordsValue = nullptr;
  QLabel* lblStatus = nullptr;
  QLabel* lblStatusValue = nullptr;
  TEditPopupMenu* menuComments = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class TDropKind { None = 0, Text = 2, Html = 3 };

  void BuildControls();
  void BuildTopStrip();
  void BuildBody();
  void Clear();
  void SetUpTab(int index);
  void CursorMoved();
  void ShowStatus();
  void AttachCategories(TProjectCategories2* categories);
  void ReleaseCategories();
  void ShowCounts();
  void CategoriesEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void CountTitleClicked(QLabel* title);
  void SetReadOnly(QWidget* field, bool readOnly);
  void ShowDescription(const std::string& text);
  bool DescriptionReadOnly() const;
  bool CommentReadOnly(const TBookmarkCommentRec& comment) const;
  int32_t OwnProjectAuthor() const;
  void LinkClicked(const QString& link);

  // Drops.
  TDropKind DropKindOf(IDataObject* data, QWidget* field) const;
  void DropOn(QWidget* field, IDataObject& data, uint32_t& effect);

  TBrowserClient& fClient;
  THooks& fHub;
  TEnumBookmark fBookmark;
  bool fHasBookmark = false;
  const TEnumBookmark* fLastShown = nullptr;
  int32_t fLastShownId = 0;
  int32_t fProjectId = 0;
  bool fAuthorLock = false;
  int fCommentIndex = -1;
  bool fUpdating = false;
  TProjectCategories2* fCategories = nullptr;  // acquired from the client while attached
  int32_t fCategoryId = 0;
  bool fExpanded = false;
  int fSavedHeight = 0;
  int fDescriptionMax = 64;
  int fCommentsMax = 10240;
  std::unique_ptr<TTargetManager> fDropTargets;
  TDropKind fDropKind = TDropKind::None;
};
