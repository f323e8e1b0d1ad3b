/*
 * Builds the browser toolbar out of one strip picture: the panels paint pieces of it, and the
 * image buttons take their frames and hit masks from the rows below. The constructor creates the
 * controls and lays them out from left to right. Clicks on the plain tool buttons reach the owner
 * through std::function members, which are tested before each call and so may stay unset. Right
 * presses on Back, Forward and the domain-lookup button arrive through the event filter instead.
 */
#include "browser/viewer/ViewerToolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "ui/controls/CBrowserComboBox.h"
#include "ui/controls/EzRgnBtn.h"
#include "ui/pictures/images.h"

namespace {

// The strip's geometry (see draw_strips.py).
constexpr int kPanelHeight = 28;
constexpr int kRowHeight = 26;
// The masks start to the right of the frames: the widest row has six frames of 24, ending at x
// 144.
constexpr int kMaskX = 200;
const QRect kLeftPanel(0, 0, 175, kPanelHeight);
const QRect kMiddlePanel(195, 0, 50, kPanelHeight);
const QRect kRightPanel(245, 0, 50, kPanelHeight);
constexpr int kWebToolsImage = 8;  // the menu pictures' web tools: the domain-lookup glyph

// The column of the left panel the toolbar's own background is stretched from.
const QRect kBackground(100, 0, 1, kPanelHeight);

struct TButtonLook {
  const char* Name;
  const char* Hint;
  int Width;     // of its frames and of the button
  int Disabled;  // the disabled frame's index
};

// In the strip's row order (TViewerToolbar::TButton).
constexpr TButtonLook kButtons[TViewerToolbar::kButtonCount] = {
    {"btnExBar", "Show or hide the Explorer bar", 32, 3},
    {"btnBack", "Back", 32, 3},
    {"btnForward", "Forward", 32, 3},
    {"btnStop", "Stop", 32, 3},
    {"btnRefresh", "Refresh", 32, 3},
    {"btnGo", "Go", 24, 3},
    {"btnKeyWords", "Project keywords|Keywords found on this page", 24, TViewerToolbar::kKeywordDisabledFace},
    {"btnProjectSearch", "Search the projects", 32, 3},
};

// A panel painted with its rectangle of the toolbar strip.
class TStripPanel : public QWidget {
 public:
  TStripPanel(QWidget* parent, const QRect& part) : QWidget(parent), fPart(part) { setFixedSize(part.size()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(rect(), ToolbarStrip(), fPart);
  }

 private:
  QRect fPart;
};

}  // namespace

TViewerToolbar::TViewerToolbar(QWidget* parent, QLabel* project, QLabel* server, TBrowserComboBox* urlBox)
    : QWidget(parent) {
  setObjectName(QStringLiteral("pnlBrowserControls"));
  setFixedHeight(kPanelHeight);
  auto* left = new TStripPanel(this, kLeftPanel);
  left->setObjectName(QStringLiteral("pnlBrowserLeft"));
  auto* middle = new TStripPanel(this, kMiddlePanel);
  middle->setObjectName(QStringLiteral("pnlBrowserMiddle"));
  auto* right = new TStripPanel(this, kRightPanel);
  right->setObjectName(QStringLiteral("pnlBrowserRight"));
  fPanels = {left, middle, right};

  const QImage& strip = ToolbarStrip();
  for (int row = 0; row < kButtonCount; ++row) {
    const TButtonLook& look = kButtons[row];
    // Relies on the TButton order: rows 0 to 4 go left, 5 and 6 to the middle and 7 to the right.
    QWidget* panel = row <= btnRefresh ? left : row <= btnKeyWords ? middle : right;
    auto* button = new TEzRgnBtn(panel);
    button->setObjectName(QString::fromUtf8(look.Name));
    button->setToolTip(QString::fromUtf8(look.Hint));
    // The button rows begin below the 28 pixels of panel pictures, so btnGo in row 5 starts at 28
    // + 5 * 26 = 158.
    const int y = kPanelHeight + row * kRowHeight;
    // Frames 0, 1 and 2 are idle, hover and pressed; of the frame numbers only the disabled one
    // differs between buttons, because Keywords uses 3 and 4 for further idle faces.
    button->SetImageStrip(&strip, 0, y, look.Width, kRowHeight, 0, 1, 2, look.Disabled);
    button->SetHitMask(&strip, kMaskX, y, look.Width, kRowHeight);
    button->resize(look.Width, kRowHeight);
    fButtons[row] = button;
  }
  // Five buttons side by side on the left panel, Go and Keywords on the
  // middle one, the project search centred on the right one.
  for (int i = btnExBar; i <= btnRefresh; ++i) fButtons[i]->move(3 + (i - btnExBar) * 34, 1);
  fButtons[btnGo]->move(1, 1);
  fButtons[btnKeyWords]->move(25, 1);
  fButtons[btnProjectSearch]->move((kRightPanel.width() - kButtons[btnProjectSearch].Width) / 2, 1);
  // Back and Forward drop the tab's history down.
  fButtons[btnBack]->installEventFilter(this);
  fButtons[btnForward]->installEventFilter(this);
  // Until a page has been analysed the Keywords button shows "nothing found".
  fButtons[btnKeyWords]->SetIdleIndex(3);

  auto toolButton = [this](const char* name, const char* hint, std::function<void()>& onClick) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromUtf8(name));
    button->setToolTip(QString::fromUtf8(hint));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    // The member function object is captured by reference and read at the click, so a handler
    // assigned after construction still works.
    connect(button, &QToolButton::clicked, this, [&onClick] {
      if (onClick) onClick();
    });
    return button;
  };
  fUrlText = toolButton("btnURLText", "Click to open a new browser tab", OnUrlTextClick);
  fUrlText->setText(QStringLiteral("&URL"));
  fSiteItems = toolButton("btnUrl", "Use Domainsift to locate previously visited project pages", OnSiteItemsClick);

  auto* bar = new QHBoxLayout(this);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(2);
  bar->addWidget(left);
  bar->addWidget(project);
  bar->addWidget(server);
  bar->addWidget(fUrlText, 0, Qt::AlignVCenter);
  bar->addWidget(fSiteItems, 0, Qt::AlignVCenter);
  // Only the URL box has a stretch factor, so it takes the spare width.
  bar->addWidget(urlBox, 1);
  bar->addWidget(middle);
  fWhoIs = new QToolButton(this);
  fWhoIs->setObjectName(QStringLiteral("btnWhoIs"));
  fWhoIs->setToolTip(QStringLiteral("Click here to lookup this domain name - right click to change settings"));
  fWhoIs->setIcon(MenuImages().Icon(kWebToolsImage));
  fWhoIs->setAutoRaise(true);
  fWhoIs->setFocusPolicy(Qt::NoFocus);
  // The clicked signal comes from the left button only, so the right press is caught in
  // eventFilter.
  fWhoIs->installEventFilter(this);
  connect(fWhoIs, &QToolButton::clicked, this, [this] {
    if (OnWhoIsClick) OnWhoIsClick();
  });
  bar->addWidget(fWhoIs, 0, Qt::AlignVCenter);
  bar->addWidget(right);
}

bool TViewerToolbar::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == fButtons[btnBack] || watched == fButtons[btnForward]) &&
      event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    auto* button = static_cast<QWidget*>(watched);
    // The point is the button's lower left corner in screen coordinates.
    if (OnHistoryDropDown) OnHistoryDropDown(button->mapToGlobal(QPoint(0, button->height())));
    // Swallowing the press keeps the button from reacting to it, whether or not a handler is set.
    return true;
  }
  if (watched == fWhoIs && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    if (OnWhoIsRightPress) OnWhoIsRightPress();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Disabling a panel disables the buttons on it; the labels, the URL box and the plain tool buttons
// are children of the toolbar itself and keep their own state.
void TViewerToolbar::SetPanelsEnabled(bool on) {
  for (QWidget* panel : fPanels) panel->setEnabled(on);
}

void TViewerToolbar::SetSiteItemsGlyph(int image) {
  fSiteItemsGlyph = image;
  fSiteItems->setIcon(ProjectImages().Icon(image));
}

void TViewerToolbar::PlaceSnippetBox(QWidget* box) {
  auto* bar = static_cast<QHBoxLayout*>(layout());
  // The right panel is the last item, so count() - 1 puts the box just before it: with nine items
  // the box gets index 8 and the panel moves to 9.
  bar->insertWidget(bar->count() - 1, box, 0, Qt::AlignVCenter);
}

void TViewerToolbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // One column of the strip is stretched over the whole width behind the panels.
  painter.drawImage(rect(), ToolbarStrip(), kBackground);
}
