/*
 * Lays out the panels of the status bar and paints the owner-drawn ones. The constructor rebuilds
 * the panels from a fixed table and registers the draw callback. Setters then change a panel's
 * text, hint or width, or store a state that the next paint reads. Painting also records where
 * certain panels lie, so those rectangles are known only once the bar has been drawn.
 */
#include "browser/chrome/BrowserStatusPanels.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "browser/chrome/CWebStatusBar.h"
#include "ui/pictures/images.h"

namespace {

// One row per panel, in panel order: the constructor adds the rows in sequence and
// DefaultPageTagsHint reads one by panel index, so moving a row changes which panel it describes.
struct TPanelLayout {
  TStatusPanelBevel Bevel;
  TStatusPanelStyle Style;
  int Width;
  const char* Hint;
};

// Panel 2 is stretched by the window; panels 3 and 5 open when they have something to show.
const TPanelLayout kLayout[TBrowserStatusPanels::kPanelCount] = {
    {TStatusPanelBevel::None, TStatusPanelStyle::OwnerDraw, 18, "Click to view collaboration dialog"},
    {TStatusPanelBevel::None, TStatusPanelStyle::OwnerDraw, 18, "Click to review your Security Settings for this project|"},
    {TStatusPanelBevel::Lowered, TStatusPanelStyle::OwnerDraw, 30, ""},
    {TStatusPanelBevel::Lowered, TStatusPanelStyle::OwnerDraw, 0, ""},
    {TStatusPanelBevel::Lowered, TStatusPanelStyle::OwnerDraw, 98, "|View meta tag data for the current web page if available"},
    {TStatusPanelBevel::None, TStatusPanelStyle::OwnerDraw, TBrowserStatusPanels::kClipPadWidth,
     "Drag and drop text or URLs here, to save in your ClipPad for later use (click to view ClipPad)"},
    {TStatusPanelBevel::None, TStatusPanelStyle::Text, 20, ""},
};

// Text is drawn 3 pixels in from where it starts.
constexpr int kTextIndent = 3;

}  // namespace

QString TBrowserStatusPanels::DefaultPageTagsHint() { return QString::fromUtf8(kLayout[kPageAge].Hint); }

TBrowserStatusPanels::TBrowserStatusPanels(TWebStatusBar& bar, IStatusPanelsHost& host) : fBar(bar), fHost(host) {
  TWebStatusPanels& panels = fBar.Panels();
  // Starting from an empty bar makes the new indices begin at 0, as the panel constants used with
  // Items expect.
  panels.Clear();
  for (const TPanelLayout& layout : kLayout) {
    TWebStatusPanel& panel = panels.Add();
    panel.SetBevel(layout.Bevel);
    panel.SetStyle(layout.Style);
    panel.SetWidth(layout.Width);
    panel.SetHint(QString::fromUtf8(layout.Hint));
  }
  // The callback captures this, so the bar must not paint after this object is gone.
  fBar.SetOnDrawPanel([this](TWebStatusBar&, TWebStatusPanel& panel, QPainter& painter, const QRect& rect) {
    Draw(panel, painter, rect);
  });
}

void TBrowserStatusPanels::Repaint(Panel panel) { fBar.UpdatePanel(panel); }

void TBrowserStatusPanels::SetApplicationHint(const QString& hint) { fBar.Panels().Items(kStatusText).SetText(hint); }

void TBrowserStatusPanels::SetTabStatusText(const QString& text) {
  fBar.Panels().Items(kStatusText).SetSecondaryText(text);
  fBar.update();
}

void TBrowserStatusPanels::SetOtherUsersConnected(bool connected) {
  const int icon = connected ? kCollabOthersIcon : kCollabIcon;
  // A repeated report of the same state ends here without a repaint.
  if (icon == fCollabIcon) return;
  fCollabIcon = icon;
  Repaint(kCollab);
}

void TBrowserStatusPanels::SetClipPadHasText(bool hasText) {
  const int icon = hasText ? kClipPadTextIcon : kClipPadEmptyIcon;
  if (icon == fClipPadIcon) return;
  fClipPadIcon = icon;
  Repaint(kClipPad);
}

void TBrowserStatusPanels::SetClipPadAvailable(bool available) {
  // Width 0 is what hides the panel; the drop rectangle comes back only when the panel is painted
  // again with some width.
  fBar.Panels().Items(kClipPad).SetWidth(available ? kClipPadWidth : 0);
  // A hidden panel takes no drops.
  if (!available) fClipPadPanelRect = QRect();
}

void TBrowserStatusPanels::ShowSecureIcon(bool secure) {
  fBar.Panels().Items(kSecure).SetWidth(secure ? kSecureIconWidth : 0);
}

void TBrowserStatusPanels::SetUserGuiLoaded(bool loaded) {
  if (loaded == fUserGuiLoaded) return;
  fUserGuiLoaded = loaded;
  Repaint(kSecurity);
}

void TBrowserStatusPanels::SetPageTagsHint(const QString& hint) { fBar.Panels().Items(kPageAge).SetHint(hint); }

void TBrowserStatusPanels::DrawStatusText(QPainter& painter, const QRect& rect, const QString& text) {
  QStyle* style = fBar.style();
  style->drawItemText(&painter, rect.adjusted(kTextIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      fBar.palette(), fBar.isEnabled(), text, QPalette::WindowText);
}

void TBrowserStatusPanels::DrawPageAge(TWebStatusPanel& panel, QPainter& painter, const QRect& rect) {
  QString text = fHost.CurrentPageAge();
  QRect textRect = rect;
  // A tooltip part in the hint means the page has meta tags to show.
  if (panel.Hint().indexOf('|', 1) > 0) {
    QStyleOptionButton button;
    button.initFrom(&fBar);
    button.rect = rect;
    button.state |= QStyle::State_Raised;
    fBar.style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, &painter, &fBar);
    ProjectImages().Draw(painter, rect.left(), rect.top(), kPageTagsImage);
    // Leaves 16 pixels for the picture, and DrawStatusText adds its own 3: a panel starting at 100
    // has its text at 119.
    textRect.setLeft(rect.left() + 16);
    // The button needs a caption even when the host has no age to report; without the button an
    // empty text draws nothing.
    if (text.isEmpty()) text = QStringLiteral("Page tags...");
  }
  if (!text.isEmpty()) DrawStatusText(painter, textRect, text);
}

// Picks the painting by panel index. Pictures and ages are read at this moment, which is why the
// setters only store a value and ask for a repaint.
void TBrowserStatusPanels::Draw(TWebStatusPanel& panel, QPainter& painter, const QRect& rect) {
  switch (panel.Index()) {
    case kCollab:
      MenuImages().Draw(painter, rect.left(), rect.top(), fCollabIcon);
      fCollabPanelRect = rect;
      break;
    case kSecurity:
      // Until the user interface is loaded the picture is left out, but the rectangle below is
      // still recorded.
      if (fUserGuiLoaded)
        ProjectImages().Draw(painter, rect.left(), rect.top(),
                             fHost.UsesEngineSecurityDefaults() ? kEngineSecurityImage : kCustomSecurityImage);
      fSecurityPanelRect = rect;
      break;
    case kStatusText:
      DrawStatusText(painter, rect, panel.ShownText());
      break;
    case kSecure:
      if (rect.width() > 0) ProjectImages().Draw(painter, rect.left(), rect.top(), kSecurePageImage);
      break;
    case kPageAge:
      DrawPageAge(panel, painter, rect);
      break;
    case kClipPad:
      // A panel of no width must not record its rectangle, or a paint would bring back an area
      // that SetClipPadAvailable has cleared.
      if (rect.width() > 0) {
        MenuImages().Draw(painter, rect.left(), rect.top(), fClipPadIcon);
        fClipPadPanelRect = rect;
      }
      break;
    default:
      break;
  }
}
