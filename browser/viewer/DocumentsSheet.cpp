/*
 * Lays out a stack of pages with an optional explorer bar at their left, and passes what is picked
 * in the bar on to the hub's listeners. SetShellTree creates and frees the bar; SetPage decides
 * whether it can be seen, since it shows only beside a browser tab. Both lead to Arrange, which
 * divides the width. The bar reports back through SelectBookmark and SelectSnippet, which remember
 * the last announced id so that a deselection is fired once. A page must be added before SetPage
 * names it.
 */
#include <QEvent>
#include <QResizeEvent>
#include <algorithm>

#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/ExplorerBar.h"
#include "core/HookIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumSnippets.h"
#include "ui/controls/CPanelBar.h"
#include "web/tab/OBrowserTab.h"

namespace {
// Hub 216's bookmarks: those the project shows as its own.
constexpr uint8_t kAnnouncedBookmarkFlag = 0x01;
}  // namespace

TDocumentsSheet::TDocumentsSheet(QWidget* parent, THooks& hub, TExplorerBarPorts& ports)
    : QWidget(parent), fHub(hub), fPorts(ports), fPages(new QStackedWidget(this)) {
  fPages->setObjectName(QStringLiteral("DocumentPages"));
  fHub.AddHook(hkFeaturesChanged, this, &TDocumentsSheet::FeaturesChanged);
}

TDocumentsSheet::~TDocumentsSheet() {
  // Unhooked first, so that no feature change can reach the bar while it is being freed. The bar
  // follows before QWidget deletes the children, because it deletes its panel, one of them,
  // itself.
  fHub.RemoveHook(this, &TDocumentsSheet::FeaturesChanged);
  fBar.reset();
}

// ---- pages ---------------------------------------------------------------------------

void TDocumentsSheet::AddPage(QWidget* page) {
  if (!page) return;
  fPages->addWidget(page);
  fPageList.push_back(page);
}

void TDocumentsSheet::RemovePage(QWidget* page) {
  fPages->removeWidget(page);
  fPageList.erase(std::remove(fPageList.begin(), fPageList.end(), page), fPageList.end());
  // Taking a page off the stack does not delete it, but its owner may do so next; GetBrowserTab
  // must not cast a pointer left behind.
  if (fAttached == page) fAttached = nullptr;
  if (fPageList.empty()) SetShellTree(false);
}

void TDocumentsSheet::SetPage(QWidget* page) {
  fAttached = page;
  // With null nothing is attached and the bar hides, yet the stack goes on showing its last page.
  if (page) fPages->setCurrentWidget(page);
  if (fBar) fBar->Panel().setVisible(GetBrowserTab() != nullptr);
  Arrange();
}

TBrowserTabSheet* TDocumentsSheet::GetBrowserTab() const { return dynamic_cast<TBrowserTabSheet*>(fAttached); }

// ---- the bar ----------------------------------------------------------------------------

void TDocumentsSheet::SetShellTree(bool show) {
  DSA("TBrowserTabSheet.ShellTree(value=%s)", show ? "True" : "False");
  if (show && !fBar) {
    fBar = std::make_unique<TExplorerBar>(*this, fPorts, fHub);
    fBar->Panel().installEventFilter(this);
    // SetBarEnabled may have been called while there was no bar; the state kept then is applied
    // now.
    fBar->Panel().setEnabled(fBarEnabled);
    fBar->Show();
    // Beside a document tab, or with no page, the bar waits hidden.
    fBar->Panel().setVisible(GetBrowserTab() != nullptr);
    Arrange();
  } else if (!show && fBar) {
    FreePanelBar();
  }
  Notify184();
  DS("TBrowserTabSheet.SetShellTree");
}

void TDocumentsSheet::FreePanelBar() {
  // Listeners are told of the deselection while the bar still exists.
  SelectBookmark(nullptr);
  SelectSnippet(nullptr);
  if (fBar) {
    fBar.reset();
    Arrange();
    Notify184();
  }
}

void TDocumentsSheet::Notify184() {
  if (fPorts.BarChanged) fPorts.BarChanged();
}

void TDocumentsSheet::SetBarEnabled(bool on) {
  fBarEnabled = on;
  if (fBar) fBar->Panel().setEnabled(on);
}

bool TDocumentsSheet::IsShown() const { return fBar && !fBar->Panel().isHidden(); }

void TDocumentsSheet::SetActiveTab(int index) {
  if (fBar) fBar->Panel().SetActiveTabIndex(index);
}

void TDocumentsSheet::FeaturesChanged(int32_t, intptr_t, const std::string&) {
  if (fBar) fBar->FeaturesChanged();
}

// ---- selection ------------------------------------------------------------------------

void TDocumentsSheet::SelectBookmark(const TEnumBookmark* bookmark) {
  // A bookmark without the flag counts as no selection: status 0x03 is announced, 0x02 clears what
  // was announced before. A repeated clear stays silent because the id is 0 by then.
  if (bookmark && (bookmark->Status & kAnnouncedBookmarkFlag)) {
    fSelectedBookmarkId = bookmark->Id;
    fHub.Fire(hkBookmarkSelected, reinterpret_cast<intptr_t>(bookmark));
  } else if (fSelectedBookmarkId > 0) {
    fSelectedBookmarkId = 0;
    fHub.Fire(hkBookmarkSelected, 0);
  }
}

void TDocumentsSheet::SelectSnippet(const TEnumSnippet* snippet) {
  if (snippet) {
    fSelectedSnippetId = snippet->Id;
    fHub.Fire(hkSnippetSelected, reinterpret_cast<intptr_t>(snippet));
  } else if (fSelectedSnippetId > 0) {
    fSelectedSnippetId = 0;
    fHub.Fire(hkSnippetSelected, 0);
  }
}

const TEnumBookmark* TDocumentsSheet::SelectedProjectBookmark() const {
  return fBar ? fBar->SelectedProjectBookmark() : nullptr;
}
const TEnumUrl* TDocumentsSheet::SelectedUrl() const { return fBar ? fBar->SelectedUrl() : nullptr; }
const TEnumResource* TDocumentsSheet::SelectedResource() const { return fBar ? fBar->SelectedResource() : nullptr; }
const TEnumSnippet* TDocumentsSheet::SelectedSnippet() const { return fBar ? fBar->SelectedSnippet() : nullptr; }
const TEnumBookmark* TDocumentsSheet::SelectedScrapbookBookmark() const {
  return fBar ? fBar->SelectedScrapbookBookmark() : nullptr;
}

std::string TDocumentsSheet::StatusTextAt(const QPoint& globalPos) const {
  if (!IsShown()) return {};
  const TPanelBar& bar = fBar->Panel();
  return bar.rect().contains(bar.mapFromGlobal(globalPos)) ? kStatusText : std::string();
}

// ---- layout -------------------------------------------------------------------------------

// The bar keeps the width the user gives it; the pages take the rest.
void TDocumentsSheet::Arrange() {
  int left = 0;
  if (fBar && fBar->Panel().isVisibleTo(this)) {
    TPanelBar& bar = fBar->Panel();
    // Leaves the pages 40 pixels where the sheet has them: in a sheet 800 wide a bar of 220 keeps
    // its 220 and the pages get 580; at 200 the bar is cut to 160; below 40 it gets 0.
    const int width = std::min(bar.width(), std::max(0, this->width() - 40));
    bar.setGeometry(0, 0, width, height());
    left = width;
  }
  fPages->setGeometry(left, 0, std::max(0, width() - left), height());
}

void TDocumentsSheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}

bool TDocumentsSheet::eventFilter(QObject* watched, QEvent* event) {
  // When the panel's width changes, just the pages are moved. The panel's own geometry is left
  // alone, so this cannot set off another resize of it.
  if (fBar && watched == &fBar->Panel() && event->type() == QEvent::Resize) {
    const int left = fBar->Panel().isVisibleTo(this) ? fBar->Panel().width() : 0;
    if (fPages->x() != left) fPages->setGeometry(left, 0, std::max(0, width() - left), height());
  }
  return QWidget::eventFilter(watched, event);
}
