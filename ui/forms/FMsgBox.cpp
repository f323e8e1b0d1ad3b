/*
 * Builds a message box of fixed size by computing every position itself instead of using Qt
 * layouts. The font yields the spacing units, the measured text and icon give the upper block, and
 * the button row is centred below it. A button other than Help closes the form with its number
 * from kButtons, which TabMessageDlg returns from RunModal. TabMessageDlg also sets the colours
 * and help context, after the form is built and before it runs.
 */
#include "ui/forms/FMsgBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <cmath>

#include "core/ProductIds.h"
#include "ui/forms/HtmlHelp.h"

namespace {

struct TButtonKind {
  const char* Name;
  const char* Caption;
  int Result;
};

// The row number is the button's bit number, so the order here must match the kTabButton
// constants: bit 3 finds "Cancel" with result 2. The 0 for Help is never returned, since that
// button does not close the form.
const TButtonKind kButtons[kTabButtonCount] = {
    {"Yes", "&Yes", 6},        {"No", "&No", 7},       {"OK", "OK", 1},           {"Cancel", "Cancel", 2},
    {"Abort", "&Abort", 3},    {"Retry", "&Retry", 4}, {"Ignore", "&Ignore", 5},  {"All", "&All", 8},
    {"NoToAll", "N&o to All", 9}, {"YesToAll", "Yes to &All", 10}, {"Help", "&Help", 0},
};
// Has to stay equal to the bit in kTabButtonHelp.
constexpr int kHelpBit = 10;
// The result of a form closed without a cancel button.
constexpr int kCancelResult = 2;
constexpr int kIconSize = 32;

// n units of `unit`, rounded to the nearest pixel.
int MulDiv(int n, int unit, int divisor) { return static_cast<int>(std::lround(static_cast<double>(n) * unit / divisor)); }

QString CaptionOf(TMsgDlgType kind) {
  switch (kind) {
    case TMsgDlgType::Warning: return "Warning";
    case TMsgDlgType::Error: return "Error";
    case TMsgDlgType::Information: return "Information";
    case TMsgDlgType::Confirmation: return "Confirm";
    case TMsgDlgType::Custom: break;
  }
  return QString::fromUtf8(kProductName);
}

// Custom gives a null icon, for which the form reserves no space.
QIcon IconOf(TMsgDlgType kind, const QStyle* style) {
  switch (kind) {
    case TMsgDlgType::Warning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case TMsgDlgType::Error: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case TMsgDlgType::Information: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case TMsgDlgType::Confirmation: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case TMsgDlgType::Custom: break;
  }
  return {};
}

// The first of the bits present, in order of preference; -1 for none.
int FirstPresent(uint16_t buttons, std::initializer_list<int> bits) {
  for (int bit : bits)
    if (buttons & (1u << bit)) return bit;
  return -1;
}

}  // namespace

TDialogUnits DialogUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  TDialogUnits units;
  // The width of all 52 letters divided by their number; the integer division drops any fraction
  // of a pixel.
  units.AverageWidth = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
  units.AverageHeight = metrics.height();
  // Horizontal units are quarters of the average width and vertical ones eighths of the height.
  // With an average of 6 by 13 pixels, the margin is 8 * 6 / 4 = 12, a button is 50 * 6 / 4 = 75
  // wide, and its height of 14 * 13 / 8 = 22.75 rounds to 23.
  units.HorzMargin = MulDiv(8, units.AverageWidth, 4);
  units.HorzSpacing = MulDiv(10, units.AverageWidth, 4);
  units.ButtonWidth = MulDiv(50, units.AverageWidth, 4);
  units.ButtonSpacing = MulDiv(4, units.AverageWidth, 4);
  units.VertMargin = MulDiv(8, units.AverageHeight, 8);
  units.VertSpacing = MulDiv(10, units.AverageHeight, 8);
  units.ButtonHeight = MulDiv(14, units.AverageHeight, 8);
  return units;
}

TTabMessageForm::TTabMessageForm(QWidget* owner, const QString& text, TMsgDlgType kind, uint16_t buttons)
    : TBaseForm(owner) {
  QPalette white = palette();
  white.setColor(QPalette::Button, Qt::white);
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  setWindowTitle(CaptionOf(kind));

  const TDialogUnits units = DialogUnitsOf(font());
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int wrapWidth = (screen ? screen->geometry().width() : 1024) / 2;
  // The rectangle's width sets where lines wrap; its zero height is no limit, and the result is as
  // tall as the wrapped text.
  const QRect textRect = QFontMetrics(font()).boundingRect(QRect(0, 0, wrapWidth, 0),
                                                          Qt::TextWordWrap | Qt::TextExpandTabs, text);
  const QIcon icon = IconOf(kind, style());
  int iconTextWidth = textRect.width();
  int iconTextHeight = textRect.height();
  if (!icon.isNull()) {
    iconTextWidth += units.HorzSpacing + kIconSize;
    iconTextHeight = std::max(iconTextHeight, kIconSize);
  }
  int count = 0;
  for (int bit = 0; bit < kTabButtonCount; ++bit)
    if (buttons & (1u << bit)) ++count;
  // Buttons have one gap fewer than their number: three of 75 with gaps of 6 take 225 + 12 = 237.
  // The test for zero keeps an empty row from getting a negative width.
  const int groupWidth = count > 0 ? count * units.ButtonWidth + (count - 1) * units.ButtonSpacing : 0;
  const int clientWidth = std::max(iconTextWidth, groupWidth) + 2 * units.HorzMargin;
  const int clientHeight = iconTextHeight + units.ButtonHeight + units.VertSpacing + 2 * units.VertMargin;
  setFixedSize(clientWidth, clientHeight);
  if (screen) move(screen->geometry().center() - QPoint(clientWidth / 2, clientHeight / 2));

  if (!icon.isNull()) {
    auto* image = new QLabel(this);
    image->setObjectName("Image");
    image->setPixmap(icon.pixmap(kIconSize, kIconSize));
    image->setGeometry(units.HorzMargin, units.VertMargin, kIconSize, kIconSize);
  }
  auto* message = new QLabel(this);
  message->setObjectName("Message");
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  QPalette black = message->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  message->setPalette(black);
  message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Tabs are laid out as the measure above expanded them.
  message->setText(text);
  // The difference is 0 without an icon, and the icon's width plus the gap with one, so the text
  // starts just right of the icon.
  message->setGeometry(iconTextWidth - textRect.width() + units.HorzMargin, units.VertMargin, textRect.width(),
                       textRect.height());

  // Yes with No makes Yes the default and No the cancel button. With OK alone, the same button
  // serves as both.
  const int defaultBit = FirstPresent(buttons, {2, 0, 5});
  const int cancelBit = FirstPresent(buttons, {3, 1, 2});
  int x = (clientWidth - groupWidth) / 2;
  // The same parts make up clientHeight, which leaves one vertical margin below the buttons.
  const int y = iconTextHeight + units.VertMargin + units.VertSpacing;
  for (int bit = 0; bit < kTabButtonCount; ++bit) {
    if (!(buttons & (1u << bit))) continue;
    auto* button = new QPushButton(QString::fromUtf8(kButtons[bit].Caption), this);
    button->setObjectName(kButtons[bit].Name);
    // In a dialog, an auto-default button takes over Enter when it gets the focus. Turning that
    // off keeps Enter with the one chosen below.
    button->setAutoDefault(false);
    button->setGeometry(x, y, units.ButtonWidth, units.ButtonHeight);
    x += units.ButtonWidth + units.ButtonSpacing;
    if (bit == kHelpBit) {
      // The help context is read at the click, because TabMessageDlg sets it only after this
      // constructor has run.
      connect(button, &QPushButton::clicked, this, [this] { ShowHelp(kHelpContext, HelpContext()); });
    } else {
      const int result = kButtons[bit].Result;
      connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    }
    if (bit == defaultBit) {
      fDefault = button;
      button->setDefault(true);
      button->setFocus();
    }
    if (bit == cancelBit) fCancel = button;
  }
}

// Goes through the cancel button so that Esc returns the same number as a click on it: 7 for a Yes
// and No box. With only Abort present there is no such button, and the result is 2.
void TTabMessageForm::reject() {
  if (fCancel)
    fCancel->click();
  else
    done(kCancelResult);
}

std::unique_ptr<TTabMessageForm> CreateTabMessageDialog(QWidget* owner, const QString& text, TMsgDlgType kind,
                                                        uint16_t buttons) {
  return std::make_unique<TTabMessageForm>(owner, text, kind, buttons);
}

int TabMessageDlg(QWidget* frame, const QString& text, TMsgDlgType kind, THelpContext helpContext, uint16_t buttons) {
  auto form = CreateTabMessageDialog(frame, text, kind, buttons);
  QPalette face = form->palette();
  // Replaces the white background from the constructor with the application's button colour. The
  // message label keeps the black text set on its own palette.
  face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  face.setColor(QPalette::Button, QApplication::palette().color(QPalette::Button));
  form->setPalette(face);
  form->SetHelpContext(helpContext);
  return RunModal(form.get());
}
