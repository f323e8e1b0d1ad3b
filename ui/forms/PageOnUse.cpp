#include "ui/forms/PageOnUse.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Puts the page's controls, made after the window's others and so at the
// end of its tab order, right after the nearest control that comes before
// the page.
void JoinTabOrder(QWidget* page) {
  QWidget* anchor = page->previousInFocusChain();
  while (anchor != page && anchor->focusPolicy() == Qt::NoFocus) anchor = anchor->previousInFocusChain();
  if (anchor == page) return;
  // A compound control (one with a focus proxy inside, as a date picker)
  // moves with its inner controls.
  auto inCompound = [page](const std::vector<QWidget*>& made, QWidget* w) {
    for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget())
      if (p->focusProxy() && std::find(made.begin(), made.end(), p) != made.end()) return true;
    return false;
  };
  std::vector<QWidget*> made;
  for (QWidget* w = page->window()->nextInFocusChain(); w != page->window(); w = w->nextInFocusChain())
    if (w->focusPolicy() != Qt::NoFocus && page->isAncestorOf(w) && !inCompound(made, w)) made.push_back(w);
  for (QWidget* control : made) {
    QWidget::setTabOrder(anchor, control);
    anchor = control;
  }
}

}  // namespace

TPageOnUse::TPageOnUse(QWidget* parent, const char* name, TBuild build) : QWidget(parent), fBuild(std::move(build)) {
  setObjectName(name);
}

void TPageOnUse::Make() const {
  if (!fBuild) return;
  // Cleared first: the build reads the page's own controls.
  TBuild build = std::move(fBuild);
  fBuild = nullptr;
  auto* page = const_cast<TPageOnUse*>(this);
  build(*page);
  JoinTabOrder(page);
}

void TPageOnUse::setVisible(bool visible) {
  // Made while still hidden: it shows with its controls in one paint.
  if (visible) Make();
  QWidget::setVisible(visible);
}
