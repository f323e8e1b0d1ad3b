// What the browser view frame knows of a document tab (one word-processing
// viewer or editor) and of the container that holds the tab pages. The
// editor itself comes with its own window; until then the frame makes
// document tabs only through a factory, which fails while no editor exists.
#pragma once

#include <QStackedWidget>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPoint;
class THooks;
class TBrowserTabSheet;
class TExplorerBar;
struct TExplorerBarPorts;
class TEnumBookmark;
struct TEnumResource;
struct TEnumSnippet;
struct TEnumUrl;

class TDocTabSheet : public QWidget {
 public:
  using QWidget::QWidget;

  // The caption the strip shows.
  virtual std::string Caption() const = 0;
  // Loads the file into the editor; false when it could not.
  virtual bool LoadFile(const std::string& fileName) = 0;
  // The tab's own question before it goes; false refuses (force: the user
  // may only save or discard; allowCancel: Cancel is offered).
  virtual bool QueryClose(bool force, bool allowCancel) = 0;
  virtual bool HasSelection() const { return false; }
  // The frame's commands a document does: 1 copy, 4 select all, 5 print,
  // 6 print preview, 7 page setup, 14 find.
  virtual void ExecuteCommand(int command) { (void)command; }
  // The editor state's flag 0x20 (the strip shows icon 4).
  virtual bool EditorFlag() const { return false; }

  bool ReadOnly = false;
  void* Resource = nullptr;
  void* EditJob = nullptr;
  // The tab asks to be closed (its own close button).
  std::function<void(TDocTabSheet&)> OnCloseRequest;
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
  int32_t fSelectedBookmarkId = 0;
  int32_t fSelectedSnippetId = 0;
};
