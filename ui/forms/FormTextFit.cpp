#include "ui/forms/FormTextFit.h"

#include <QApplication>
#include <algorithm>
#include <QFontMetrics>
#include <QLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

namespace {

// The prompt an edit shows while it is empty.
QString PromptOf(const QLineEdit& edit) {
  const QString prompt = edit.property("Prompt").toString();
  return prompt.isEmpty() ? edit.placeholderText() : prompt;
}

// The edit's width for the whole text: the text, the edit's inner margins
// and its frame.
int EditWidthFor(const QLineEdit& edit, const QString& text) {
  const QMargins margins = edit.textMargins() + edit.contentsMargins();
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
  const int inner = edit.fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 4;
  return edit.style()
      ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, edit.fontMetrics().height()), &edit)
      .width();
}

}  // namespace

int CaptionWidth(const QWidget& form) {
  const QString caption = form.windowTitle();
  if (caption.isEmpty()) return 0;
  // Title bars draw their caption bold at the application's font, beside
  // the window icon and up to three title buttons, each about a line high
  // and a half.
  QFont font = QApplication::font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(caption) + 4 * (metrics.height() * 3 / 2) + 16;
}

void FitFormToTexts(QWidget& form) {
  for (QLineEdit* edit : form.findChildren<QLineEdit*>()) {
    const QString prompt = PromptOf(*edit);
    if (prompt.isEmpty()) continue;
    const int width = EditWidthFor(*edit, prompt);
    if (edit->minimumWidth() < width) edit->setMinimumWidth(width);
  }
  // Inner layouts first: each tells the one around it its new minimum.
  const QList<QWidget*> inner = form.findChildren<QWidget*>();
  for (auto it = inner.rbegin(); it != inner.rend(); ++it)
    if (QLayout* layout = (*it)->layout()) layout->activate();
  QSize size = form.size();
  if (QLayout* layout = form.layout()) {
    layout->activate();
    size = size.expandedTo(layout->totalMinimumSize());
  }
  size.setWidth(std::max(size.width(), CaptionWidth(form)));
  if (size != form.size()) form.resize(size);
}

void FitBoxToCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  // The room is a spacer across the box's last row, once per layout.
  static const char* const kFitted = "captionRoom";
  if (grid->property(kFitted).toBool()) return;
  grid->setProperty(kFitted, true);
  grid->addItem(new QSpacerItem(CaptionWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                1, grid->columnCount());
}
