// The history window's stored settings (GetConfig/SetConfig), the hub
// events it follows (the user's window configuration, the application
// minimised and restored, "show the history window") and its show and hide.
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/UserGUI.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryTabBar.h"
#include "workspace/HistoryWindowPort.h"
#include "workspace/ItemsTVProxy.h"
#include "workspace/UrlVLBProxy.h"

namespace {

// A user filter as stored: one line per user id, each ended by CR LF.
std::string FilterText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The stored filter's lines that are user ids (plain decimal numbers above
// 0); anything else in the text is dropped.
std::vector<std::string> FilterIds(const std::string& text) {
  std::vector<std::string> ids;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const bool digits = !line.empty() && line.size() <= 9 &&
                        line.find_first_not_of("0123456789") == std::string::npos && line != std::string(line.size(), '0');
    if (digits) ids.push_back(std::to_string(std::stol(line)));
    start = end + 1;
  }
  return ids;
}

bool ValidViewMode(int32_t mode) { return mode >= vmByCategory && mode <= vmByDate; }
bool ValidSortMode(int32_t mode) { return mode >= smDate && mode <= smPopularity; }
bool ValidFontSize(int32_t size) { return size >= fsSmall && size <= fsLarge; }

// Part of the rectangle must show on a screen, enough to grab and move it.
// The rectangle is the window's inside: the window manager's caption goes
// above it, so its top must lie below the screen's top for the caption to show.
bool OnSomeScreen(const QRect& rect) {
  constexpr int kGrip = 32;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    const QRect seen = rect.intersected(area);
    if (seen.width() >= kGrip && seen.height() >= kGrip / 2 && rect.top() > area.top()) return true;
  }
  return false;
}

}  // namespace

// ---- configuration

void THistoryForm::GetConfig(THistoryConfig& config) {
  THistoryConfig c;
  c.Marker = 1;
  // A window never placed stores no bounds: the window manager places it
  // when it first shows.
  if (fPlaced) {
    const QRect bounds = geometry();
    c.Bounds = {bounds.left(), bounds.top(), bounds.left() + bounds.width(), bounds.top() + bounds.height()};
    c.Top = bounds.top();
    c.Left = bounds.left();
  }
  c.TabIndex = TabIndex();
  const auto store = [](IHistoryProxy* view, THistoryViewOptions& options) {
    if (!view) return;  // a view never given keeps the zeros
    options.ViewMode = view->GetViewMode();
    options.SortMode = view->GetSortMode();
    TProxySelection selection;
    view->GetSelection(selection);
    options.Selection = ToHistorySelection(selection);
    options.FontSize = view->GetFontSize();
    options.UserFilter = FilterText(view->GetUserFilter());
  };
  store(fContentsRef, c.Views[0]);
  store(fTrailRef, c.Views[1]);
  if (fHistoryList) {
    TProxySelection selection;
    fHistoryList->GetSelection(selection);
    c.UrlSelection = ToHistorySelection(selection);
    c.UrlValue = fHistoryList->GetFontSize();
  }
  c.BasePanelHidden = pnlBase->isHidden() ? 1 : 0;
  config = c;
}

void THistoryForm::ApplyBounds(const THistoryConfig& config) {
  const auto& b = config.Bounds;
  const int64_t width = int64_t{b[2]} - b[0], height = int64_t{b[3]} - b[1];
  if (width <= 0 || height <= 0 || width > QWIDGETSIZE_MAX || height > QWIDGETSIZE_MAX) return;
  QRect rect(b[0], b[1], static_cast<int>(width), static_cast<int>(height));
  rect.moveTo(config.Left, config.Top);
  if (!OnSomeScreen(rect)) {
    rect.moveTo(b[0], b[1]);
    if (!OnSomeScreen(rect)) return;
  }
  setGeometry(rect);
  fPlaced = true;
}

void THistoryForm::ApplyViewOptions(int32_t tab, IHistoryProxy* reference, const THistoryViewOptions& options) {
  if (!reference) return;
  if (ValidViewMode(options.ViewMode)) {
    SwitchTabView(tab, options.ViewMode);
    reference = tab == tabContents ? fContentsRef : fTrailRef;
    reference->SetViewMode(options.ViewMode);
    ShowViewPanels(reference);
  }
  if (ValidSortMode(options.SortMode)) reference->SetSortMode(options.SortMode);
  reference->SetSelection(FromHistorySelection(options.Selection));
  if (ValidFontSize(options.FontSize)) reference->SetFontSize(options.FontSize);
  const std::vector<std::string> users = FilterIds(options.UserFilter);
  reference->SetUserFilter(users);
  if (!users.empty()) reference->SetUserFilterOn(true);
}

void THistoryForm::SetConfig(const THistoryConfig& config) {
  if (config.Marker == 0) return;
  ApplyBounds(config);
  if (config.TabIndex >= 0 && config.TabIndex < kTabCount) tabHistory->setCurrentIndex(config.TabIndex);
  ApplyViewOptions(tabContents, fContentsRef, config.Views[0]);
  ApplyViewOptions(tabNavTrail, fTrailRef, config.Views[1]);
  if (fHistoryList) {
    fHistoryList->SetSelection(FromHistorySelection(config.UrlSelection));
    if (ValidFontSize(config.UrlValue)) fHistoryList->SetFontSize(config.UrlValue);
  }
  pnlBase->setVisible(config.BasePanelHidden == 0);
  tabHistoryChange();
  UpdateNavigation();
}

void THistoryForm::ApplyClientConfig() { SetConfig(fClient.GUIConfig.HistoryConfig()); }

// ---- hub

void THistoryForm::UserGUIEvent(int32_t code, intptr_t, const std::string& text) {
  if (((code >> 8) & 0xFF) != 0) return;
  TUserGUI gui;
  if (LoadBlockFromStr(text, TUserGUI::Tag, [&gui](TStream& s, uint16_t version) { gui.ReadFromStream(s, version); }))
    SetConfig(gui.HistoryConfig());
}

void THistoryForm::AppMinimizeEvent(int32_t code, intptr_t, const std::string&) {
  switch ((code >> 8) & 0xFF) {
    case 0x80:
      // The find dialog first: hiding the window closes it.
      TempHideFindDialog(true, fFindWidget, fFindWasVisible);
      TempHideForm(true, this, fWasVisible);
      break;
    case 0x81:
      TempHideForm(false, this, fWasVisible);
      TempHideFindDialog(false, fFindWidget, fFindWasVisible);
      break;
    default:
      break;
  }
}

void THistoryForm::ShowHistoryEvent(int32_t code, intptr_t data, const std::string&) {
  const int sub = (code >> 8) & 0xFF;
  if (sub < 0x80 || sub > 0x83) return;
  if (fPort) fPort->ToggleHistoryWindow();
  const int32_t tab = sub == 0x80 ? tabNavHistory : sub == 0x81 ? tabContents : sub == 0x82 ? tabNavTrail : tabTours;
  tabHistory->setCurrentIndex(tab);
  const bool selectItem = sub == 0x81 && data >= 1;
  if (selectItem) SetHistoryView(vmByCategory, TabIndex());
  tabHistoryChange();
  show();
  raise();
  activateWindow();
  if (selectItem && fContentsTree) {
    LoadViews();
    fContentsTree->SelectFolderByKey(static_cast<int32_t>(data));
  }
}

// ---- show and hide

void THistoryForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  fPlaced = true;
  if (event->spontaneous()) return;
  if (TraceOn) DS("History form displayed");
  LoadViews();
  ShowUserTrail();
  tabHistoryChange();
}

void THistoryForm::hideEvent(QHideEvent* event) {
  TBaseForm::hideEvent(event);
  if (event->spontaneous()) return;
  if (fFindWidget) fFindWidget->close();
  AnnounceNoSelection();
  if (TraceOn) DS("History form hidden");
}
