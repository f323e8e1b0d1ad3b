#include "browser/ports/ExplorerToursMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include "browser/ports/ExplorerTreeMenus.h"
#include "core/records/EnumTours.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/HistoryTours.h"
#include "workspace/ItemTree.h"
#include "workspace/ToursTVProxy.h"

namespace {

// A tour entry that names a bookmark: the only kind with a link of its own.
constexpr uint8_t kToursBookmarkEntry = 1;

// The adapter's open request carries the mode (0 here, 1 new window, 2 sent to one).
void* ToursOpenMode(int mode) { return reinterpret_cast<void*>(static_cast<intptr_t>(mode)); }

}  // namespace

TExplorerToursMenu::TExplorerToursMenu(const THistoryTours& history, TExplorerToursPorts ports)
    : fPorts(std::move(ports)), fMenu(std::make_unique<QMenu>()) {
  const QMenu& source = *history.menuTours;
  ClonePopupMenu(nullptr, &source, fMenu.get(),
                 cmfFillTarget | cmfTag | cmfEnabled | cmfChecked | cmfImage | cmfDefault);
  fMenu->setObjectName(QStringLiteral("ExplorerTreeMenu3"));
  auto copyOf = [&](const QAction* original) { return CopiedMenuItem(source, *fMenu, original); };
  fItems.Open = copyOf(history.miToursOpen);
  fItems.OpenInNewWindow = copyOf(history.miToursOpeninNewWindow);
  fItems.SendToNewWindow = copyOf(history.miToursSendtoNewWindow);
  fItems.NewTour = copyOf(history.miToursNew);
  fItems.Delete = copyOf(history.miToursDelete);
  fItems.CopyLink = copyOf(history.miToursCopyLink);
  fItems.AutoCycle = copyOf(history.miToursAutoCycle);
  fItems.Properties = copyOf(history.miToursProps);
  for (const QAction* unused : {history.miToursSep1, history.miToursShiftUp, history.miToursShiftDown,
                                history.miToursSearch, history.miToursTextSize, history.miToursHideStatus,
                                history.miToursDlbClickClose})
    if (QAction* item = copyOf(unused)) item->setVisible(false);

  QAction* const opens[] = {fItems.Open, fItems.OpenInNewWindow, fItems.SendToNewWindow};
  for (int mode = 0; mode < 3; ++mode)
    Wire(opens[mode], [mode](THistoryTours&, TToursTVProxy& proxy) { proxy.OpenSelected(ToursOpenMode(mode)); });
  if (fItems.NewTour)
    QObject::connect(fItems.NewTour, &QAction::triggered, fMenu.get(), [this] {
      if (!fPorts.Active || !fPorts.Active()) return;
      if (THistoryTours* history = fPorts.History ? fPorts.History() : nullptr) history->NewTour();
    });
  Wire(fItems.Delete, [](THistoryTours& history, TToursTVProxy& proxy) { history.DeleteTourItem(&proxy); });
  Wire(fItems.Properties,
       [](THistoryTours& history, TToursTVProxy& proxy) { history.EditTourItemProperties(&proxy); });
  Wire(fItems.AutoCycle, [this](THistoryTours& history, TToursTVProxy& proxy) { ToggleAutoCycle(history, proxy); });
  Wire(fItems.CopyLink, [this](THistoryTours&, TToursTVProxy& proxy) { CopyLink(proxy); });
  QObject::connect(fMenu.get(), &QMenu::aboutToShow, fMenu.get(), [this] { Update(); });
}

// The bar may outlive the menu: its adapter lets go of the handler, which
// reaches the window through us.
TExplorerToursMenu::~TExplorerToursMenu() {
  if (TToursTVProxy* proxy = fPorts.BarTours ? fPorts.BarTours() : nullptr) proxy->OnOpen = nullptr;
}

// Every tour command needs both the window and the bar's tree; without
// either, or beside another page than a browser tab, the item does nothing.
void TExplorerToursMenu::Wire(QAction* item, std::function<void(THistoryTours&, TToursTVProxy&)> run) {
  if (!item) return;
  QObject::connect(item, &QAction::triggered, fMenu.get(), [this, run = std::move(run)] {
    if (!fPorts.Active || !fPorts.Active()) return;
    THistoryTours* history = fPorts.History ? fPorts.History() : nullptr;
    TToursTVProxy* proxy = Adapter();
    if (history && proxy) run(*history, *proxy);
  });
}

TToursTVProxy* TExplorerToursMenu::Adapter() const {
  TToursTVProxy* proxy = fPorts.BarTours ? fPorts.BarTours() : nullptr;
  if (!proxy) return nullptr;
  // The bar's adapter is made anew with each bar: it is handed the window's
  // open handler whenever it is used. The window is looked up as an entry
  // opens, so the handler outlives a window closing with its project.
  TExplorerToursPorts ports = fPorts;
  proxy->OnOpen = [ports](const TProxySender& sender, const TProxyRecord& record, void* param) {
    if (THistoryTours* history = ports.History ? ports.History() : nullptr)
      history->OpenTourSite(sender, record, param);
  };
  return proxy;
}

bool TExplorerToursMenu::CyclesSelectedTour(THistoryTours& history, TToursTVProxy& proxy) const {
  if (!history.IsToursAutoCycle()) return false;
  const TEnumTour* selected = proxy.GetSelectedTour();
  const TEnumTour* cycled = history.GetSelectedTour(nullptr);
  return selected && cycled && selected->Id == cycled->Id;
}

// Unchecked: the window walks the bar's tour, and starts doing so when it
// did not cycle. Checked: the cycle stops. The check mark shows what runs,
// never the click itself.
void TExplorerToursMenu::ToggleAutoCycle(THistoryTours& history, TToursTVProxy& proxy) {
  const bool checked = CyclesSelectedTour(history, proxy);
  if (!checked)
    if (const TEnumTour* tour = proxy.GetSelectedTour()) history.SelectTour(*tour, nullptr);
  history.SetToursAutoCycle(!checked, &proxy);
  fItems.AutoCycle->setChecked(CyclesSelectedTour(history, proxy));
}

void TExplorerToursMenu::CopyLink(TToursTVProxy& proxy) {
  QApplication::clipboard()->setText(QString::fromStdString(proxy.GetSelectedUrl()));
}

void TExplorerToursMenu::Update() {
  if (!fPorts.Active || !fPorts.Active()) return;
  TToursTVProxy* proxy = Adapter();
  const TProxyRecord record = proxy ? TItemTree::RecordOf(proxy->Nodes().Selected()) : TProxyRecord();
  const bool selected = !record.Empty();
  for (QAction* item : {fItems.Open, fItems.Delete, fItems.Properties})
    if (item) item->setEnabled(selected);
  const TTourSiteRef* entry = record.TourSite();
  const bool bookmarkEntry = entry && entry->Site && entry->Site->ItemKind == kToursBookmarkEntry;
  for (QAction* item : {fItems.OpenInNewWindow, fItems.SendToNewWindow, fItems.CopyLink})
    if (item) item->setVisible(bookmarkEntry);
  THistoryTours* history = fPorts.History ? fPorts.History() : nullptr;
  if (fItems.AutoCycle) fItems.AutoCycle->setChecked(history && proxy && CyclesSelectedTour(*history, *proxy));
}
