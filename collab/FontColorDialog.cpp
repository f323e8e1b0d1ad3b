/*
 * Wraps Qt's font chooser and a colour list in one form with OK and Cancel. The widgets hold all
 * the state: the setters write to them and the getters read them back. The list starts from a
 * fixed table and grows when a colour outside it is set.
 */
#include "collab/FontColorDialog.h"

#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct TBasicColor {
  const char* Name;
  QRgb Rgb;
};
constexpr TBasicColor kBasicColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000}, {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080}, {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},    {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF}, {"White", 0xFFFFFF},
};

QIcon Swatch(const QColor& color) {
  QPixmap pixmap(16, 12);
  pixmap.fill(color);
  return QIcon(pixmap);
}

}  // namespace

TFontColorDialog::TFontColorDialog(QWidget* owner) : TBaseForm(owner) {
  setObjectName("FontColorDialog");
  setWindowTitle(tr("Font"));
  fontChooser = new QFontDialog(this);
  fontChooser->setObjectName("fontChooser");
  // QFontDialog is a window of its own by default. Dropping its buttons and the native version,
  // and setting the plain widget flag below, lets it sit inside this form's layout.
  fontChooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  fontChooser->setWindowFlags(Qt::Widget);
  cbColor = new QComboBox(this);
  cbColor->setObjectName("cbColor");
  for (const TBasicColor& basic : kBasicColors)
    cbColor->addItem(Swatch(QColor(basic.Rgb)), tr(basic.Name), QColor(basic.Rgb));
  auto* colorLabel = new QLabel(tr("&Color:"), this);
  colorLabel->setBuddy(cbColor);
  QPushButton *ok = nullptr, *cancel = nullptr, *help = nullptr;
  MakeOkCancelHelp(ok, cancel, help);
  // This form offers no help, so the third button is removed before the row is laid out.
  delete help;
  auto* row = new QHBoxLayout;
  row->addWidget(colorLabel);
  row->addWidget(cbColor);
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fontChooser);
  layout->addLayout(row);
}

void TFontColorDialog::SetChosenFont(const QFont& font) { fontChooser->setCurrentFont(font); }
QFont TFontColorDialog::ChosenFont() const { return fontChooser->currentFont(); }

void TFontColorDialog::SetChosenColor(const QColor& color) {
  int index = -1;
  // rgb() ignores alpha, so a half-transparent 0xFF0000 selects "Red". The search stops at the
  // first match.
  for (int i = 0; i < cbColor->count() && index < 0; ++i)
    if (cbColor->itemData(i).value<QColor>().rgb() == color.rgb()) index = i;
  if (index < 0) {
    // The new entry stays in the list: setting the same colour again finds it, while another
    // unknown colour adds a second "Custom".
    cbColor->addItem(Swatch(color), tr("Custom"), color);
    index = cbColor->count() - 1;
  }
  cbColor->setCurrentIndex(index);
}

QColor TFontColorDialog::ChosenColor() const { return cbColor->currentData().value<QColor>(); }
