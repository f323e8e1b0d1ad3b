/*
 * Puts drop handlers on parts of the main window and turns accepted content into navigation, clip
 * pad text or a record sent to the window. A handler accepts by leaving the effect as it came and
 * refuses by setting DROPEFFECT_NONE. Enter handlers look at the drag's data object, while most
 * move handlers test the block handed to them together with the point. A drop reads the data
 * afresh and repeats the tests, then queues the work with AfterDrop, so queued steps capture
 * copies and look up the viewer or clip pad again.
 */
#include "browser/window/WindowDropTargets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/chrome/CategoryMenu.h"
#include "browser/chrome/FTextPad.h"
#include "browser/panes/ProjectPanes.h"
#include "browser/services/BookmarkServices.h"
#include "browser/services/DropContent.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/HtmlTabStrip.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowChrome.h"
#include "rpc/BrowserClient.h"
#include "snippets/SnippetBox.h"
#include "ui/adapters/ReportAdapter.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/dragdrop/DropTarget.h"

namespace {

// Carries out a drop once the drop event has returned; nothing runs when the
// window is gone by then.
void AfterDrop(QObject& window, std::function<void()> step) { QTimer::singleShot(0, &window, std::move(step)); }

// Where a scroll area's drags arrive.
QWidget* DragWidgetOf(QWidget* widget) {
  auto* area = qobject_cast<QAbstractScrollArea*>(widget);
  return area ? area->viewport() : widget;
}

// Enter handlers get no data block, so the content comes from the drag's own data object. Without
// one the result is a default, empty content.
TDropContent DraggedContent(const TTargetDrop& drop, const std::vector<TFormatEtc>& formats) {
  IDataObject* data = drop.DragData();
  return data ? ReadDropContent(*data, formats) : TDropContent{};
}

}  // namespace

TWindowDropTargets::TWindowDropTargets(TBrowserForm& window)
    : fWindow(window), fTargets(std::make_unique<TTargetManager>()) {}

TWindowDropTargets::~TWindowDropTargets() = default;

size_t TWindowDropTargets::Count() const { return fTargets->Count(); }

void TWindowDropTargets::RegisterDropTargets() {
  if (TZTWSnippetBox* box = fWindow.SnippetBox()) box->ActivateBox(*fTargets);
  if (THtmlViewerFrame* viewer = fWindow.Viewer()) {
    RegisterAddressBox(&viewer->UrlBox());
    // The line edit is a child widget lying over the combo box, so it needs a target of its own. A
    // combo box that is not editable has none.
    if (QLineEdit* edit = viewer->UrlBox().lineEdit()) RegisterAddressBox(edit);
    RegisterTabStrip();
    RegisterLookOut();
  }
  if (fWindow.Chrome()) RegisterStatusBar();
}

// ---- the address box ----------------------------------------------------------------

void TWindowDropTargets::RegisterAddressBox(QWidget* box) {
  TTargetDrop* drop = fTargets->RegisterTarget(box, AddressBoxFormats(), nullptr);
  // Enter and move share this test, which depends on the content alone: the whole address box is
  // one target and the point does not matter.
  auto decide = [drop](uint32_t& effect) {
    if (AddressBoxItem(DraggedContent(*drop, AddressBoxFormats())).empty()) effect = DROPEFFECT_NONE;
  };
  drop->OnDragEnter = [decide](QPoint&, uint32_t& effect) { decide(effect); };
  drop->OnDragOver = [decide](QPoint&, uint32_t& effect, const TGlobalHandle&, const TFormatEtc&) { decide(effect); };
  drop->OnDropData = [this](IDataObject& data, QPoint, uint32_t& effect) {
    // Read now, because the data object belongs to the drop event; the queued step gets only the
    // finished string.
    const std::string item = AddressBoxItem(ReadDropContent(data, AddressBoxFormats()));
    if (item.empty()) {
      effect = DROPEFFECT_NONE;
      return;
    }
    AfterDrop(fWindow, [this, item] {
      if (fWindow.Viewer()) fWindow.Viewer()->GoUrl(item, kGoCurrent);
    });
  };
}

// ---- the tab strip ---------------------------------------------------------------------

void TWindowDropTargets::RegisterTabStrip() {
  THtmlTabStrip& strip = fWindow.Viewer()->Strip();
  TTargetDrop* drop = fTargets->RegisterTarget(&strip, WindowDropFormats(), nullptr);
  // The enter takes anything the strip could open (a refused enter would
  // get no moves); each move then decides by the point.
  drop->OnDragEnter = [this, drop](QPoint&, uint32_t& effect) {
    // Forgets the tab reported in an earlier drag, so that resting on the same tab again counts as
    // new.
    fHoverTab = -1;
    if (TabStripItems(DraggedContent(*drop, WindowDropFormats())).empty()) effect = DROPEFFECT_NONE;
  };
  drop->OnDragOver = [this, &strip](QPoint& point, uint32_t& effect, const TGlobalHandle& block,
                                    const TFormatEtc& format) {
    // Drag points arrive in screen coordinates, while the strip's tab lookup needs its own.
    const QPoint at = strip.mapFromGlobal(point);
    if (!TabStripTakesPoint(at) || TabStripItems(DropContentOf(format.Format, block)).empty()) {
      effect = DROPEFFECT_NONE;
      return;
    }
    TabStripHover(at);
    // Nothing is dropped on the organizer's tab; hovering there still shows it.
    if (fWindow.Viewer()->KindAt(strip.tabAt(at)) == TViewerKind::FirstPage) effect = DROPEFFECT_NONE;
  };
  drop->OnDragLeave = [this] { fHoverTab = -1; };
  drop->OnDropData = [this, &strip](IDataObject& data, QPoint point, uint32_t& effect) {
    fHoverTab = -1;
    const QPoint at = strip.mapFromGlobal(point);
    // Stays -1 when the point is on the strip but on no tab; OpenOnTabStrip then opens every item
    // in the background.
    const int index = strip.tabAt(at);
    std::vector<std::string> items = TabStripItems(ReadDropContent(data, WindowDropFormats()));
    if (!TabStripTakesPoint(at) || items.empty() || fWindow.Viewer()->KindAt(index) == TViewerKind::FirstPage) {
      effect = DROPEFFECT_NONE;
      return;
    }
    AfterDrop(fWindow, [this, index, items = std::move(items)] { OpenOnTabStrip(index, items); });
  };
}

// Refuses points above the current tab's top edge: with that top at y = 3, a point at y = 2 is
// refused and one at y = 3 passes on to the next test. Without a current tab the height is not
// tested. The page now showing must be a browser page, whichever tab the point is over.
bool TWindowDropTargets::TabStripTakesPoint(QPoint stripPoint) const {
  const THtmlViewerFrame* viewer = fWindow.Viewer();
  const THtmlTabStrip& strip = viewer->Strip();
  const int current = strip.currentIndex();
  if (current >= 0 && stripPoint.y() < strip.tabRect(current).top()) return false;
  return viewer->CurrentKind() == TViewerKind::Browser;
}

// Moves arrive continuously, so fHoverTab limits the report to one for each newly reached tab.
// With tab 0 current, moves over tabs 2, 2, 3 call OnDragHover for 2 and then for 3. The empty
// strip (-1) and the current tab report nothing.
void TWindowDropTargets::TabStripHover(QPoint stripPoint) {
  THtmlTabStrip& strip = fWindow.Viewer()->Strip();
  const int index = strip.tabAt(stripPoint);
  if (index < 0 || index == strip.currentIndex() || index == fHoverTab) return;
  fHoverTab = index;
  // The frame remembers the tab and the window's hover timer makes it current.
  if (strip.OnDragHover) strip.OnDragHover(index);
}

// Runs after the drop has returned, so the viewer and its current kind are tested again. Three
// items dropped on tab 1 put the first into that tab and the other two into background tabs; with
// index -1 all three go to the background. The list must not be empty, since items[0] is read
// unchecked; the drop handler refuses empty lists.
void TWindowDropTargets::OpenOnTabStrip(int index, const std::vector<std::string>& items) {
  THtmlViewerFrame* viewer = fWindow.Viewer();
  if (!viewer || viewer->CurrentKind() != TViewerKind::Browser) return;
  size_t next = 0;
  if (index >= 0) {
    QWidget* tab = viewer->TabAtIndex(index);
    // If the tab has gone or will not become current, the whole drop is given up, because the
    // first item would otherwise load into a different tab.
    if (!tab || !viewer->ActivateTab(tab)) return;
    viewer->GoUrl(items[next++], kGoCurrent);  // opening in the current tab gives no new tab back
  }
  while (next < items.size())
    if (!viewer->GoUrl(items[next++], kGoBackground)) return;  // the rest are not tried
}

// ---- the first page's look-out bar ------------------------------------------------------

void TWindowDropTargets::RegisterLookOut() {
  TFirstPage& page = fWindow.Viewer()->FirstPage();
  auto* bar = page.findChild<QAbstractItemView*>(QStringLiteral("obExtras"));
  if (!bar) return;
  TTargetDrop* drop = fTargets->RegisterTarget(bar->viewport(), WindowDropFormats(), nullptr);
  // The enter is taken so that moves follow; no move and no drop is ever taken.
  drop->OnDragOver = [&page, bar](QPoint& point, uint32_t& effect, const TGlobalHandle&, const TFormatEtc&) {
    effect = DROPEFFECT_NONE;
    // Rows count from 0 and sections from 1, hence the -1 in the comparisons and the +1 when
    // selecting.
    const int item = bar->indexAt(bar->viewport()->mapFromGlobal(point)).row();
    const bool pane = item == kSectionBookmarks - 1 || item == kSectionResources - 1 || item == kSectionScrapbook - 1;
    // Skips the section already showing, so a resting drag does not select it again at each move.
    if (pane && page.Section() != item + 1) page.SelectSection(item + 1);
  };
  drop->OnDropData = [](IDataObject&, QPoint, uint32_t& effect) { effect = DROPEFFECT_NONE; };
}

// ---- the status bar's clip pad panel ------------------------------------------------------

void TWindowDropTargets::RegisterStatusBar() {
  TWindowChrome& chrome = *fWindow.Chrome();
  TWebStatusBar& bar = chrome.StatusBar();
  TTargetDrop* drop = fTargets->RegisterTarget(&bar, WindowDropFormats(), nullptr);
  // The target is the whole bar, as the panel is only a rectangle in it. The clip pad and the
  // rectangle are asked for at each call, so a pad made after registration or a resized panel is
  // picked up. Without a clip pad no point is inside.
  auto inside = [&chrome, &bar](QPoint screenPoint) {
    return chrome.ClipPad() && chrome.Panels().ClipPadPanelRect().contains(bar.mapFromGlobal(screenPoint));
  };
  // Only the content is tested here, so a drag may enter the bar anywhere and reach the panel by
  // later moves.
  drop->OnDragEnter = [drop](QPoint&, uint32_t& effect) {
    if (ClipPadItem(DraggedContent(*drop, WindowDropFormats())).empty()) effect = DROPEFFECT_NONE;
  };
  drop->OnDragOver = [inside](QPoint& point, uint32_t& effect, const TGlobalHandle& block, const TFormatEtc& format) {
    if (!inside(point) || ClipPadItem(DropContentOf(format.Format, block)).empty()) effect = DROPEFFECT_NONE;
  };
  drop->OnDropData = [this, inside](IDataObject& data, QPoint point, uint32_t& effect) {
    const std::string text = ClipPadItem(ReadDropContent(data, WindowDropFormats()));
    if (!inside(point) || text.empty()) {
      effect = DROPEFFECT_NONE;
      return;
    }
    AfterDrop(fWindow, [this, text] {
      // The pad is fetched again because it may have been destroyed since the drop.
      if (TTextPadForm* pad = fWindow.Chrome() ? fWindow.Chrome()->ClipPad() : nullptr)
        pad->AddText(QString::fromStdString(text));
    });
  };
}

// ---- the panes ------------------------------------------------------------------------------

void TWindowDropTargets::AttachPanes(TProjectPanes* panes) {
  // The old targets go first, so calling this again with new panes does not leave targets of the
  // former ones behind. After Revoke the pointers are dropped from the list and not used again.
  for (TTargetDrop* drop : fPaneTargets) drop->Revoke();
  fPaneTargets.clear();
  if (!panes) return;
  RegisterPane(*panes, TCountedPane::ProjectBookmarks, kDropOnProjectBookmarks);
  RegisterPane(*panes, TCountedPane::Resources, kDropOnResources);
  RegisterPane(*panes, TCountedPane::Scrapbook, kDropOnScrapbook);
}

// Goes from the view through its model to the report adapter, which alone can map a screen point
// to a category. A null view, another kind of view, or a model with another source gives -1, which
// callers treat as a refusal.
int32_t TWindowDropTargets::PaneCategoryAt(const QWidget* view, QPoint screenPoint) {
  const auto* report = qobject_cast<const TReportView*>(view);
  const TReportModel* model = report ? report->ReportModel() : nullptr;
  const auto* adapter = model ? dynamic_cast<const TReportAdapter*>(&model->Source()) : nullptr;
  return adapter ? adapter->CategoryAtPos(screenPoint) : -1;
}

// Scrapbook drops go to the user's own scrapbook folder even when no project is open; the other
// panes use the current project. 0 means there is nowhere to put the drop, and callers refuse it.
int32_t TWindowDropTargets::PaneProject(uint8_t kind) const {
  if (kind != kDropOnScrapbook) return fWindow.CurrentProjectId();
  return fWindow.Client() ? fWindow.Client()->User.ScrapbookFolderId : 0;
}

void TWindowDropTargets::RegisterPane(TProjectPanes& panes, TCountedPane pane, uint8_t kind) {
  QWidget* view = panes.View(pane);
  if (!view) return;
  TTargetDrop* drop = fTargets->RegisterTarget(DragWidgetOf(view), WindowDropFormats(), nullptr);
  fPaneTargets.push_back(drop);
  // The handlers can outlive the view, since targets are revoked only by the next AttachPanes; a
  // view that is gone refuses the drag.
  QPointer<QWidget> guarded(view);
  // What the pane takes, wherever the point is.
  auto takes = [kind](const TDropContent& content) {
    return kind == kDropOnResources ? ResourcesPaneTakes(content) : BookmarkPaneTakes(content);
  };
  drop->OnDragEnter = [drop, takes](QPoint&, uint32_t& effect) {
    if (!takes(DraggedContent(*drop, WindowDropFormats()))) effect = DROPEFFECT_NONE;
  };
  drop->OnDragOver = [this, guarded, takes, kind](QPoint& point, uint32_t& effect, const TGlobalHandle& block,
                                                  const TFormatEtc& format) {
    // The project is asked for at each move, not captured at registration, so the target follows
    // project switches and log-offs.
    if (!guarded || PaneProject(kind) == 0 || PaneCategoryAt(guarded, point) == -1 ||
        !takes(DropContentOf(format.Format, block)))
      effect = DROPEFFECT_NONE;
  };
  drop->OnDropData = [this, guarded, takes, kind](IDataObject& data, QPoint point, uint32_t& effect) {
    const TDropContent content = ReadDropContent(data, WindowDropFormats());
    const int32_t category = guarded ? PaneCategoryAt(guarded, point) : -1;
    const int32_t project = PaneProject(kind);
    if (project == 0 || category == -1 || !takes(content)) {
      effect = DROPEFFECT_NONE;
      return;
    }
    // Shared ownership because AfterDrop takes a std::function, which must be copyable. If the
    // window goes before the step runs, the record is freed with the closure.
    auto record = std::make_shared<TDropTargetData>();
    if (content.IsUrl()) record->Text = content.Text;
    if (content.Format == CF_HDROP) record->Files = content.Files;
    // The value -1 changes meaning here: from PaneCategoryAt it meant refusal and has already
    // returned, while in the record it stands for no particular category. So 7 stays 7, and 0
    // becomes -1.
    record->CategoryId = category > 0 ? category : -1;
    record->TargetKind = kind;
    // Fixed at the moment of the drop, so a project switch before delivery does not redirect it.
    record->TargetId = project;
    // The window's message 0x0817 owns the record once it is delivered.
    AfterDrop(fWindow, [this, record]() mutable {
      fWindow.HandleMessage(TBrowserForm::WM_DROP_DELIVERED,
                            reinterpret_cast<uintptr_t>(new TDropTargetData(std::move(*record))), 0);
    });
  };
}
