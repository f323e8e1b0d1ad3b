/*
 * Keeps a row of status panels, lays them out, paints them and finds the one under the mouse. A
 * changed panel tells its collection, which passes the change on to the bar, and the bar only
 * schedules a repaint; the drawing happens later, in paintEvent. The layout is not stored:
 * PartRects works it out from the panels' widths on each call, and painting, PanelRect and PanelAt
 * build on it, so they agree on where a panel is. In simple mode one text takes the place of the
 * panels, which keep their contents.
 */
#include "browser/chrome/CWebStatusBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

#include "ui/controls/HintText.h"

namespace {

// The parts leave a two-pixel gap at the top of the bar, as the platform's bar does.
constexpr int kPartTop = 2;

}  // namespace

// --- TWebStatusPanel ---

void TWebStatusPanel::Changed(bool all) {
  if (fOwner) fOwner->Update(all ? nullptr : this);
}

void TWebStatusPanel::SetText(const QString& text) { Store(fText, text, false); }

void TWebStatusPanel::SetSecondaryText(const QString& text) { Store(fSecondaryText, text, false); }

void TWebStatusPanel::SetWidth(int width) { Store(fWidth, width, true); }

void TWebStatusPanel::SetAlignment(TStatusPanelAlignment alignment) { Store(fAlignment, alignment, false); }

void TWebStatusPanel::SetBevel(TStatusPanelBevel bevel) { Store(fBevel, bevel, true); }

void TWebStatusPanel::SetStyle(TStatusPanelStyle style) { Store(fStyle, style, false); }

void TWebStatusPanel::SetHint(const QString& hint) { Store(fHint, hint, false); }

// Sets the fields directly instead of through the setters, so that one redraw at the end covers
// them all; it redraws even when nothing differs.
void TWebStatusPanel::Assign(const TWebStatusPanel& other) {
  fText = other.fText;
  fSecondaryText = other.fSecondaryText;
  fWidth = other.fWidth;
  fAlignment = other.fAlignment;
  fBevel = other.fBevel;
  fStyle = other.fStyle;
  Changed(true);
}

QString TWebStatusPanel::DisplayName() const {
  return fText.isEmpty() ? QStringLiteral("TWebStatusPanel") : fText;
}

int TWebStatusPanel::Index() const { return fOwner ? fOwner->IndexOf(this) : -1; }

// --- TWebStatusPanels ---

TWebStatusPanel& TWebStatusPanels::Add() {
  fItems.push_back(std::make_unique<TWebStatusPanel>(this));
  Update(nullptr);
  return *fItems.back();
}

void TWebStatusPanels::Clear() {
  fItems.clear();
  Update(nullptr);
}

int TWebStatusPanels::IndexOf(const TWebStatusPanel* panel) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].get() == panel) return static_cast<int>(i);
  return -1;
}

void TWebStatusPanels::Assign(const TWebStatusPanels& other) {
  // Assigning a collection to itself would otherwise clear the very items about to be copied.
  if (&other == this) return;
  fItems.clear();
  for (const auto& item : other.fItems) {
    fItems.push_back(std::make_unique<TWebStatusPanel>(this));
    fItems.back()->Assign(*item);
    // The panel's own Assign leaves the hint out, so it is copied here.
    fItems.back()->SetHint(item->Hint());
  }
  Update(nullptr);
}

void TWebStatusPanels::Update(const TWebStatusPanel* panel) {
  if (!fBar) return;
  if (panel)
    fBar->UpdatePanel(IndexOf(panel));
  else
    fBar->UpdatePanels();
}

// --- TWebStatusBar ---

TWebStatusBar::TWebStatusBar(QWidget* parent) : QStatusBar(parent), fPanels(std::make_unique<TWebStatusPanels>(this)) {
  setMouseTracking(true);
  // With this attribute Qt does not erase the widget before painting, so paintEvent has to fill
  // the whole bar itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  setFixedHeight(19);
  setSizeGripEnabled(true);
}

TWebStatusBar::~TWebStatusBar() = default;

void TWebStatusBar::SetSimplePanel(bool simple) {
  if (fSimplePanel == simple) return;
  fSimplePanel = simple;
  update();
}

void TWebStatusBar::SetSimpleText(const QString& text) {
  if (fSimpleText == text) return;
  fSimpleText = text;
  if (fSimplePanel) update();
}

void TWebStatusBar::SetHint(const QString& hint) {
  fHint = hint;
  setToolTip(ShortHint(hint));
}

// Widths of 50, 30 and 40 on a bar 200 wide give parts from 0 to 50, 50 to 80 and 80 to 200, as
// the last one ignores its own width.
std::vector<QRect> TWebStatusBar::PartRects() const {
  const int height = this->height() - kPartTop;
  const int shown = std::min(fPanels->Count(), kMaxShownPanels);
  if (fSimplePanel || shown == 0) return {QRect(0, kPartTop, width(), height)};
  std::vector<QRect> parts;
  parts.reserve(static_cast<size_t>(shown));
  int left = 0;
  for (int i = 0; i < shown; ++i) {
    const bool last = i == shown - 1;
    // A negative width counts as 0, and when the earlier panels already pass the bar's end the
    // last part gets width 0 instead of a negative one.
    const int right = last ? std::max(left, width()) : left + std::max(0, fPanels->Items(i).Width());
    parts.emplace_back(left, kPartTop, right - left, height);
    left = right;
  }
  return parts;
}

QRect TWebStatusBar::PanelRect(int index) const {
  // Simple mode has a single part whatever the number of panels, so this check must come before a
  // part is picked by index.
  if (fSimplePanel || index < 0 || index >= std::min(fPanels->Count(), kMaxShownPanels)) return {};
  const QRect part = PartRects()[static_cast<size_t>(index)];
  // A bevel takes one pixel on every side.
  return fPanels->Items(index).Bevel() == TStatusPanelBevel::None ? part : part.adjusted(1, 1, -1, -1);
}

int TWebStatusBar::PanelAt(int x) const {
  if (fSimplePanel) return -1;
  const std::vector<QRect> parts = PartRects();
  // An empty bar still has one part, but no panel belongs to it.
  if (fPanels->Count() == 0) return -1;
  // QRect's right() is the last pixel inside, so with widths 50 and 30 before a third panel, x =
  // 49 finds panel 0 and x = 50 finds panel 1; a part of width 0 never matches.
  for (size_t i = 0; i < parts.size(); ++i)
    if (x >= parts[i].left() && x <= parts[i].right()) return static_cast<int>(i);
  return -1;
}

void TWebStatusBar::DrawPanel(TWebStatusPanel& panel, QPainter& painter, const QRect& rect) {
  if (fOnDrawPanel)
    fOnDrawPanel(*this, panel, painter, rect);
  else
    painter.fillRect(rect, painter.brush());
}

void TWebStatusBar::UpdatePanel(int index) {
  const QRect rect = PanelRect(index);
  // PanelRect lies inside the bevel, so it is widened by a pixel on each side to repaint the bevel
  // too. A panel that is not shown, or any panel in simple mode, has an empty rectangle and
  // schedules nothing.
  if (!rect.isEmpty()) update(rect.adjusted(-1, -1, 1, 1));
}

void TWebStatusBar::UpdatePanels() { update(); }

void TWebStatusBar::DrawBevel(QPainter& painter, const QRect& part, TStatusPanelBevel bevel) {
  if (bevel == TStatusPanelBevel::None || part.width() <= 0) return;
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.rect = part;
  frame.lineWidth = 1;
  frame.midLineWidth = 0;
  // Both relief bits are cleared first, so that exactly one of them is set whatever initFrom put
  // in the state.
  frame.state = (frame.state & ~(QStyle::State_Sunken | QStyle::State_Raised)) |
                (bevel == TStatusPanelBevel::Raised ? QStyle::State_Raised : QStyle::State_Sunken);
  frame.frameShape = QFrame::Panel;
  style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
}

void TWebStatusBar::DrawText(QPainter& painter, const QRect& rect, const QString& text, TStatusPanelAlignment alignment) {
  const Qt::Alignment horizontal = alignment == TStatusPanelAlignment::Right    ? Qt::AlignRight
                                   : alignment == TStatusPanelAlignment::Center ? Qt::AlignHCenter
                                                                                 : Qt::AlignLeft;
  style()->drawItemText(&painter, rect.adjusted(2, 0, -2, 0), horizontal | Qt::AlignVCenter, palette(), isEnabled(), text,
                        QPalette::WindowText);
}

void TWebStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().button());
  const std::vector<QRect> parts = PartRects();
  if (fSimplePanel || fPanels->Count() == 0) {
    DrawBevel(painter, parts.front(), TStatusPanelBevel::Lowered);
    DrawText(painter, parts.front().adjusted(1, 1, -1, -1), fSimplePanel ? fSimpleText : QString(), TStatusPanelAlignment::Left);
    return;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    TWebStatusPanel& panel = fPanels->Items(static_cast<int>(i));
    DrawBevel(painter, parts[i], panel.Bevel());
    const QRect content = PanelRect(static_cast<int>(i));
    if (content.width() <= 0) continue;
    // Saved and restored around each panel, so that the clip and whatever an owner-draw handler
    // changes on the painter do not reach the next panel.
    painter.save();
    painter.setClipRect(content);
    if (panel.Style() == TStatusPanelStyle::OwnerDraw) {
      painter.setFont(font());
      painter.setBrush(palette().button());
      painter.setPen(Qt::NoPen);
      DrawPanel(panel, painter, content);
    } else {
      DrawText(painter, content, panel.ShownText(), panel.Alignment());
    }
    painter.restore();
  }
}

void TWebStatusBar::mouseMoveEvent(QMouseEvent* event) {
  // SetHint below overwrites fHint with the panels' hints, so the bar's own hint is put aside
  // once, before the first of them.
  if (!fOwnHintStored) {
    fOwnHint = fHint;
    fOwnHintStored = true;
  }
  // Hints follow the panels' summed widths: beyond the last one the bar's own.
  const int x = event->position().toPoint().x();
  QString hint;
  int right = 0;
  for (int i = 0; i < fPanels->Count(); ++i) {
    right += fPanels->Items(i).Width();
    if (right > x) {
      hint = fPanels->Items(i).Hint();
      break;
    }
  }
  SetHint(hint.isEmpty() ? fOwnHint : hint);
  QStatusBar::mouseMoveEvent(event);
}

void TWebStatusBar::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(event->button(), event->position().toPoint());
  QStatusBar::mousePressEvent(event);
}

void TWebStatusBar::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  if (OnResize) OnResize();
  update();
}
