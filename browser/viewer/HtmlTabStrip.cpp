/*
 * Draws the browser tabs and turns mouse presses and URL drags over them into calls on
 * ITabStripTabs. Drawn works out a tab's look, caption and buttons afresh from the tabs' present
 * state; painting, hit tests and Refresh all rely on it, so a button that is not drawn cannot be
 * hit. DrawTab stores what it painted in fDrawn, and Refresh compares that with the present state.
 * A left press is tried on the close button, then on the history button, and reaches the base
 * class only when both refuse it.
 */
#include "browser/viewer/HtmlTabStrip.h"

#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "ui/forms/FBase.h"
#include "ui/pictures/images.h"

namespace {

// Dragged data the strip takes: URLs, or a text that is one.
bool DragCarriesUrl(const QMimeData* data) {
  if (!data) return false;
  if (data->hasUrls() && !data->urls().isEmpty()) return true;
  const QUrl url(data->text().trimmed(), QUrl::StrictMode);
  // A one-letter scheme is taken for a drive: "c:/notes.txt" parses with the scheme "c" and is
  // refused, while "notes" has no scheme at all.
  return data->hasText() && url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1;
}

}  // namespace

THtmlTabStrip::THtmlTabStrip(ITabStripTabs& tabs, QWidget* parent)
    : TOwnerDrawTabBar(parent), fTabs(tabs),
      fPopup([](QMenu& menu, const QPoint& at) { return menu.exec(at); }) {
  SetOnDrawTab([this](QPainter& painter, int index, const QRect& rect, bool active) {
    DrawTab(painter, index, rect, active);
  });
  // The strip's hint explains the colours; tabs have none of their own.
  setToolTip(kTabStripHint);
  // Without this Qt delivers none of the drag events handled below.
  setAcceptDrops(true);
}

bool THtmlTabStrip::ShowsClose(int index) const { return Drawn(index).Close; }

bool THtmlTabStrip::ShowsHistory(int index) const { return Drawn(index).History; }

// A tab without the button gives a null rectangle, which contains no point, so a hit test against
// it fails by itself.
QRect THtmlTabStrip::CloseRect(int index) const {
  return ShowsClose(index) ? TabCloseRect(DrawRect(index), index == currentIndex()) : QRect();
}

QRect THtmlTabStrip::HistoryRect(int index) const {
  return ShowsHistory(index) ? TabHistoryRect(DrawRect(index), index == currentIndex(), fFontSize) : QRect();
}

THtmlTabStrip::TDrawnTab THtmlTabStrip::Drawn(int index) const {
  const TStripTab tab = fTabs.TabAt(index);
  const int current = currentIndex();
  // currentIndex is -1 when no tab is current, so the index is checked before TabAt is asked.
  const bool browserCurrent = current >= 0 && fTabs.TabAt(current).Kind == TStripTabKind::Browser;
  TDrawnTab drawn;
  drawn.Look = TabLook(tab, index == current, index == fTabs.LastBrowserTab(), browserCurrent);
  drawn.Caption = tab.Caption;
  // With one or two tabs none can be closed; with three, each tab except a first page gets the
  // button. TabCloseButtonClick tests the same conditions.
  drawn.Close = count() > 2 && tab.Kind != TStripTabKind::FirstPage;
  drawn.History = tab.Kind == TStripTabKind::Browser && tab.HasHistory;
  return drawn;
}

void THtmlTabStrip::Refresh() {
  // A differing count means tabs came or went since the last drawing, or that nothing was drawn
  // yet; either way the strip is repainted without comparing tabs. Otherwise the loop ends at the
  // first tab that differs.
  bool same = fDrawn.size() == size_t(count());
  for (int i = 0; same && i < count(); ++i) same = Drawn(i) == fDrawn[size_t(i)];
  if (!same) update();
}

void THtmlTabStrip::DrawTab(QPainter& painter, int index, const QRect& rect, bool active) {
  const TDrawnTab drawn = Drawn(index);
  // Fits the record to the present tab count, dropping entries past the last tab, so that the
  // write below stays in range.
  fDrawn.resize(size_t(count()));
  fDrawn[size_t(index)] = drawn;
  const TStripTabLook& look = drawn.Look;
  painter.fillRect(rect, look.Background);
  QRect text = rect;
  if (look.Icon >= 0) {
    const TImageList& icons = TabIconImages();
    icons.Draw(painter, rect.left() + 4, rect.top() + (rect.height() - icons.ImageSize().height()) / 2, look.Icon);
    text.setLeft(rect.left() + kTabIconRoom);
  }
  const QRect close = drawn.Close ? TabCloseRect(rect, active) : QRect();
  const QRect history = drawn.History ? TabHistoryRect(rect, active, fFontSize) : QRect();
  // The caption gives up the width of one button, whether one or both are shown.
  if (!close.isNull() || !history.isNull()) text.setRight(text.right() - (kTabButtonWidth + 3));
  // The buttons: a cross to close, a small arrow for the history.
  painter.setPen(look.Text);
  if (!close.isNull()) {
    painter.drawLine(close.topLeft() + QPoint(1, 0), close.bottomRight() - QPoint(1, 0));
    painter.drawLine(close.topRight() - QPoint(1, 0), close.bottomLeft() + QPoint(1, 0));
  }
  if (!history.isNull()) {
    const QPoint arrow[] = {history.topLeft() + QPoint(0, 2), history.topRight() + QPoint(0, 2),
                            QPoint(history.center().x(), history.bottom())};
    painter.setBrush(look.Text);
    painter.drawPolygon(arrow, 3);
  }
  const QString caption = QString::fromStdString(drawn.Caption);
  painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(caption, Qt::ElideRight, text.width()));
}

// The extra room is the same for every tab, with or without buttons, so it does not change when a
// button appears or goes.
QSize THtmlTabStrip::tabSizeHint(int index) const {
  QSize size = TOwnerDrawTabBar::tabSizeHint(index);
  // Beside its caption a tab draws an icon and its close and history buttons.
  size.rwidth() += kTabIconRoom + kTabButtonWidth + 3;
  return size;
}

bool THtmlTabStrip::TabCloseButtonClick(const QPoint& point) {
  const int index = tabAt(point);
  // tabAt gives -1 beside the tabs, which must be caught before TabAt and CloseRect use the index.
  if (count() <= 2 || index < 0 || fTabs.TabAt(index).Kind == TStripTabKind::FirstPage) return false;
  if (!CloseRect(index).contains(point)) return false;
  // The frame asks "Close tab …?" and finds the tab again after the question.
  fTabs.CloseTab(index);
  return true;
}

bool THtmlTabStrip::TabHistoryButtonClick(const QPoint& point) {
  const int index = tabAt(point);
  if (index < 0 || !HistoryRect(index).contains(point)) return false;
  // The tab is brought to the front first, so the menu opens for the page the user sees. The click
  // counts as handled even if the travel log turns out empty.
  fTabs.ActivateTab(index);
  PopupHistory(index, point);
  return true;
}

void THtmlTabStrip::FillHistoryMenu(QMenu& menu, const std::vector<std::string>& urls,
                                    const std::vector<std::string>& titles, int current) {
  menu.clear();
  for (size_t i = 0; i < urls.size(); ++i) {
    // `titles` may be shorter than `urls`; an entry without a title passes an empty string to
    // HistoryMenuCaption.
    QAction* item = menu.addAction(HistoryMenuCaption(i < titles.size() ? titles[i] : std::string()));
    item->setToolTip(QString::fromStdString(urls[i]));
    item->setStatusTip(item->toolTip());
    // The offset is what TravelTo takes: with four entries and current 2, the items carry -2, -1,
    // 0 and 1.
    item->setData(static_cast<int>(i) - current);
    if (static_cast<int>(i) == current) menu.setDefaultAction(item);
  }
}

void THtmlTabStrip::PopupHistory(int index, const QPoint& point) { PopupHistoryAt(index, mapToGlobal(point)); }

void THtmlTabStrip::PopupHistoryAt(int index, const QPoint& globalPos, const TPopupMenu& popup) {
  std::vector<std::string> urls, titles;
  int current = 0;
  if (!fTabs.TabHistory(index, urls, titles, current)) return;
  QMenu menu(this);
  FillHistoryMenu(menu, urls, titles, current);
  // A popup given by the caller wins over fPopup. A dismissed menu returns nullptr, and the tab
  // stays on its page.
  if (QAction* chosen = (popup ? popup : fPopup)(menu, globalPos)) fTabs.TravelTo(index, chosen->data().toInt());
}

void THtmlTabStrip::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    // A button click neither switches tabs nor starts one.
    if (TabCloseButtonClick(point) || TabHistoryButtonClick(point)) return;
  } else if (event->button() == Qt::RightButton) {
    const int index = tabAt(point);
    if (index < 0) return;
    // A right press activates a tab of whatever kind, but only browser tabs go on to a menu. It
    // never reaches the base class.
    fTabs.ActivateTab(index);
    if (fTabs.TabAt(index).Kind == TStripTabKind::Browser) PopupHistory(index, point);
    return;
  }
  TOwnerDrawTabBar::mousePressEvent(event);
}

// ---- drags: hovering over a tab makes it current after a while ----------------------

void THtmlTabStrip::dragEnterEvent(QDragEnterEvent* event) {
  // Forgets the tab of an earlier drag, so that this one can report the same tab again.
  fHoverIndex = -1;
  if (!DragCarriesUrl(event->mimeData())) return event->ignore();
  event->acceptProposedAction();
}

void THtmlTabStrip::dragMoveEvent(QDragMoveEvent* event) {
  const QPoint point = event->position().toPoint();
  const int current = currentIndex();
  if (current >= 0 && point.y() < tabRect(current).top()) return event->ignore();
  if (current < 0 || fTabs.TabAt(current).Kind != TStripTabKind::Browser) return event->ignore();
  if (!DragCarriesUrl(event->mimeData())) return event->ignore();
  const int index = tabAt(point);
  // Move events keep coming while the mouse rests on a tab, so fHoverIndex limits the call to the
  // arrival. With tab 1 current, moves over 2, 2, 3 and 2 report 2, 3 and 2.
  if (index >= 0 && index != current && index != fHoverIndex) {
    fHoverIndex = index;
    if (OnDragHover) OnDragHover(index);
  }
  // Nothing is dropped on the organizer's tab; hovering there still shows it.
  if (index >= 0 && fTabs.TabAt(index).Kind == TStripTabKind::FirstPage) return event->ignore();
  event->acceptProposedAction();
}

void THtmlTabStrip::dragLeaveEvent(QDragLeaveEvent* event) {
  fHoverIndex = -1;
  TOwnerDrawTabBar::dragLeaveEvent(event);
}
