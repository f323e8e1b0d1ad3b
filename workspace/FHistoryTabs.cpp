// The history window's tab strip clicks and its hints: the tabs' own
// texts, and the tips the views' adapters give for the row under the mouse.
#include <QHelpEvent>
#include <QListView>
#include <QToolTip>
#include <QTreeWidget>

#include "workspace/FHistory.h"
#include "workspace/HistoryCommands.h"
#include "workspace/HistoryTabBar.h"
#include "workspace/HistoryTours.h"
#include "workspace/ToursTVProxy.h"
#include "workspace/UrlVLBProxy.h"

namespace {

const char* const kTabHints[THistoryForm::kTabCount] = {
    "View project Bookmarks, Snippets and Resources\n\rTip: Click the tab icon to select a sort order",
    "View the Navigation history for this project",
    "View the Navigation History for selected users\n\rTip: Click the tab icon to select a sort order",
    // One hint over two lines (the parentheses say so to the compiler too).
    ("Review or edit Tours of project bookmarks and resources\n\rTip: Add URLs or resources to a tour with the "
     "Organizer Tab right-click menu options"),
};

// The adapter's tip for the point of the view's viewport.
bool ViewTip(IHistoryProxy* view, QAbstractScrollArea* control, QWidget* from, const QPoint& pos, QRect& rect,
             std::string& text) {
  if (!view || !control) return false;
  std::string tip;
  QRect tipRect = rect;
  QWidget* viewport = control->viewport();
  view->GetItemTip(viewport->mapFrom(from, pos), tipRect, tip);
  if (tip.empty()) return false;
  // The rectangle comes back in the viewport's terms: the answer is given in the asker's.
  rect = QRect(viewport->mapTo(from, tipRect.topLeft()), tipRect.size());
  text = tip;
  return true;
}

}  // namespace

void THistoryForm::TabPressed(const QPoint& pos) {
  const int tab = tabHistory->tabAt(pos);
  if (tab < 0) return;
  const QPoint global = tabHistory->mapToGlobal(pos);
  if (tab <= tabNavTrail) {
    if (tabHistory->ArrowRect(tabContents).contains(pos) || tabHistory->ArrowRect(tabNavTrail).contains(pos))
      fCommands->PopupHistoryTabMenu(global);
  } else if (tab == tabTours && tabHistory->ArrowRect(tabTours).contains(pos)) {
    fTours->PopupToursMenu(global);
  }
}

bool THistoryForm::AnswerHint(QWidget* control, const QPoint& pos, QRect& rect, std::string& text) {
  if (control == tabHistory) {
    const int tab = tabHistory->tabAt(pos);
    if (tab < 0 || tab >= kTabCount) return false;  // outside every tab: the parent is asked
    text = kTabHints[tab];
    return true;
  }
  if (control == tvTours) return ViewTip(fToursTree.get(), tvTours, control, pos, rect, text);
  if (control == panelBookmarks) {
    QAbstractScrollArea* shown = KindOf(fContentsRef) == pkBookmarkList ? static_cast<QAbstractScrollArea*>(vlbBookmarks)
                                                                          : tvBookmarks;
    return ViewTip(fContentsRef, shown, control, pos, rect, text);
  }
  if (control == panelNavTrail) {
    QAbstractScrollArea* shown = KindOf(fTrailRef) == pkTrailList ? static_cast<QAbstractScrollArea*>(vlbNavTrail)
                                                                   : tvNavTrail;
    return ViewTip(fTrailRef, shown, control, pos, rect, text);
  }
  if (control == panelNavHistory) return ViewTip(fHistoryList.get(), vlbNavHistory, control, pos, rect, text);
  return false;
}

bool THistoryForm::HintAt(QWidget* control, const QPoint& pos, QRect& rect, std::string& text) {
  // The request climbs from the control through its parents until one answers.
  for (QWidget* w = control; w; w = w->parentWidget()) {
    QRect local(control->mapTo(w, rect.topLeft()), rect.size());
    if (AnswerHint(w, control->mapTo(w, pos), local, text)) {
      rect = QRect(control->mapFrom(w, local.topLeft()), local.size());
      return true;
    }
    if (w == this) break;
  }
  return false;
}

bool THistoryForm::ShowHint(QWidget* widget, QEvent* event) {
  auto* help = static_cast<QHelpEvent*>(event);
  QRect rect = widget->rect();
  std::string text;
  if (!HintAt(widget, help->pos(), rect, text)) return false;
  // Tip lines end in a line feed and a carriage return: one break each.
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  QToolTip::showText(help->globalPos(), shown, widget, widget == tabHistory ? QRect() : rect);
  return true;
}

bool THistoryForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip && watched->isWidgetType())
    return ShowHint(static_cast<QWidget*>(watched), event);
  return TBaseForm::eventFilter(watched, event);
}

void THistoryForm::resizeEvent(QResizeEvent* event) { TBaseForm::resizeEvent(event); }
