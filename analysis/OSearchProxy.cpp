#include "analysis/OSearchProxy.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <algorithm>
#include <numeric>

#include "core/HtmlScan.h"
#include "core/RegistryLists.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/UrlUtils.h"
#include "core/records/SearchSettings.h"
#include "ui/controls/CCaptionPageControl.h"
#include "ui/dragdrop/DropTarget.h"
#include "ui/dragdrop/HtmlClipFormat.h"
#include "ui/forms/FBase.h"
#include "ui/pictures/images.h"

namespace {

constexpr int kGlassesImage = 42;  // the menu pictures' glasses: the keywords glyph
// The smallest font the controls shrink to, in pixels; the narrowest the
// search box may get and the engine name's letters a list shows at least.
constexpr int kSmallestControlFont = 7;
constexpr int kSmallestBoxLetters = 8, kListLetters = 6;
constexpr int kButtonWidth = 25, kKeywordsToGo = 29;

QString BarText(const std::string& text) { return QString::fromStdString(text); }

bool Offers(IDataObject& data, uint16_t format) { return data.QueryGetData(MakeFormatEtc(format)) == S_OK; }

std::string DragBytes(IDataObject& data, uint16_t format) {
  TStgMedium medium;
  if (data.GetData(MakeFormatEtc(format), medium) != S_OK || medium.Tymed != TYMED_HGLOBAL) return {};
  return ValidUtf8(GlobalToStr(medium.Global));
}

// The width a drop-down needs to show `text` whole, in its current font.
int ComboWidthFor(const QComboBox* list, const QString& text) {
  QStyleOptionComboBox option;
  option.initFrom(list);
  option.editable = list->isEditable();
  option.currentText = text;
  const QFontMetrics metrics = list->fontMetrics();
  const QSize content(metrics.horizontalAdvance(text), metrics.height());
  return list->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, list).width();
}

}  // namespace

TSearchProxy::TSearchProxy(TCaptionPageControl& pages) : QObject(&pages), fPages(pages) {
  fPages.SetCaption("WebSearch");
  QFont small("Small Fonts");
  small.setPointSize(7);
  fPages.SetCaptionFont(small);
  // The tabs sit in the caption bar, which is as high as the caption's font:
  // they are written in that font too, so their text stays inside the bar.
  // The controls below get their own fitted font (FitControlFont).
  fPages.setFont(small);
  QPalette palette = fPages.palette();
  palette.setColor(QPalette::HighlightedText, Qt::white);
  fPages.setPalette(palette);

  RadioButton1 = new QRadioButton(&fPages);
  Label1 = new QLabel(&fPages);
  List1 = new QComboBox(&fPages);
  RadioButton2 = new QRadioButton(&fPages);
  Label2 = new QLabel(&fPages);
  List2 = new QComboBox(&fPages);
  SearchBox = new QComboBox(&fPages);
  SearchBox->setEditable(true);
  SearchBox->setInsertPolicy(QComboBox::NoInsert);
  SearchBox->setMaxCount(kHistoryMax);
  SearchLabel = new QLabel("Search Text", &fPages);
  KeywordsButton = new QToolButton(&fPages);
  KeywordsButton->setAutoRaise(true);
  KeywordsButton->setIcon(MenuImages().Icon(kGlassesImage));
  KeywordsButton->setToolTip("Click to paste project keywords into search terms");
  KeywordsButton->setFocusPolicy(Qt::NoFocus);
  GoButton = new QPushButton("Go ", &fPages);
  for (QWidget* w : {static_cast<QWidget*>(RadioButton1), static_cast<QWidget*>(List1),
                     static_cast<QWidget*>(RadioButton2), static_cast<QWidget*>(List2),
                     static_cast<QWidget*>(SearchBox), static_cast<QWidget*>(GoButton)})
    w->setFocusPolicy(Qt::StrongFocus);
  QWidget::setTabOrder(RadioButton1, List1);
  QWidget::setTabOrder(List1, RadioButton2);
  QWidget::setTabOrder(RadioButton2, List2);
  QWidget::setTabOrder(List2, SearchBox);
  QWidget::setTabOrder(SearchBox, GoButton);

  QObject::connect(RadioButton1, &QRadioButton::clicked, this, [this] { ChooseList(0); });
  QObject::connect(RadioButton2, &QRadioButton::clicked, this, [this] { ChooseList(1); });
  QObject::connect(List1, &QComboBox::activated, this, [this] { ChooseList(0); });
  QObject::connect(List2, &QComboBox::activated, this, [this] { ChooseList(1); });
  QObject::connect(GoButton, &QPushButton::clicked, this, [this] { Go(true); });
  QObject::connect(KeywordsButton, &QToolButton::clicked, this, [this] { PasteKeywords(); });
  for (QObject* watched : {static_cast<QObject*>(&fPages), static_cast<QObject*>(Label1),
                           static_cast<QObject*>(Label2), static_cast<QObject*>(SearchLabel),
                           static_cast<QObject*>(RadioButton1), static_cast<QObject*>(RadioButton2),
                           static_cast<QObject*>(SearchBox), static_cast<QObject*>(SearchBox->lineEdit())})
    watched->installEventFilter(this);
  // The bar may go before its page control, or with it: the control's
  // events reach it only while it lives.
  QPointer<TSearchProxy> self(this);
  fPages.OnChange = [self](TCaptionPageControl&) {
    if (self) self->TabChanged();
  };
  fPages.OnResize = [self](TCaptionPageControl&) {
    if (self) self->LayoutControls();
  };
  RegisterDrop();
  TabChanged();
}

TSearchProxy::~TSearchProxy() = default;

void TSearchProxy::SetSettings(TSearchSettings* settings) {
  fSettings = settings;
  QStringList captions;
  for (int i = 0; settings && i < settings->Count(); ++i) captions << BarText(settings->GetItem(i)->Caption);
  fPages.SetTabs(captions);
  fPages.SetActiveTabIndex(0);
  TabChanged();
}

std::vector<std::string> TSearchProxy::GetSearchHistory() const {
  std::vector<std::string> history;
  for (int i = 0; i < SearchBox->count(); ++i) history.push_back(SearchBox->itemText(i).toStdString());
  return history;
}

void TSearchProxy::SetSearchHistory(const std::vector<std::string>& history) {
  const QString text = SearchBox->currentText();
  SearchBox->clear();
  for (const std::string& entry : history) SearchBox->addItem(BarText(entry));
  SearchBox->setEditText(text);
}

std::string TSearchProxy::GetSearchText() const { return Trim(SearchBox->currentText().toStdString()); }

TSearchSettingsItem* TSearchProxy::CurrentTab() const {
  return fSettings ? fSettings->GetItem(fPages.ActiveTabIndex()) : nullptr;
}

void TSearchProxy::FillList(QComboBox* list, int side) {
  TSearchSettingsItem* tab = CurrentTab();
  list->clear();
  if (!tab) return;
  TSearchEngineList engines = tab->List(side);
  std::vector<int> order(static_cast<size_t>(engines.Count()));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return CompareText(engines.Names[static_cast<size_t>(a)], engines.Names[static_cast<size_t>(b)]) < 0;
  });
  for (int engine : order) {
    list->addItem(BarText(engines.Names[static_cast<size_t>(engine)]), engine);
    if (engine == engines.Selected) list->setCurrentIndex(list->count() - 1);
  }
  if (list->findData(engines.Selected) < 0) list->setCurrentIndex(-1);
}

void TSearchProxy::TabChanged() {
  TSearchSettingsItem* tab = CurrentTab();
  Label1->setText(tab ? BarText(tab->List1Caption) : QString());
  Label2->setText(tab ? BarText(tab->List2Caption) : QString());
  FillList(List1, 0);
  FillList(List2, 1);
  if (tab) {
    ChooseList(tab->ActiveList == 1 ? 1 : 0);
  } else {
    GoButton->setEnabled(false);
    SearchBox->setToolTip({});
  }
  LayoutControls();
}

void TSearchProxy::SetHint(int side) {
  TSearchSettingsItem* tab = CurrentTab();
  if (!tab) return;
  TSearchEngineList list = tab->List(side);
  if (list.Selected >= 0 && list.Selected < list.Count()) SearchBox->setToolTip(BarText(list.Tip(list.Selected)));
}

void TSearchProxy::ChooseList(int side) {
  TSearchSettingsItem* tab = CurrentTab();
  if (!tab) return;
  QComboBox* chosen = side == 1 ? List2 : List1;
  QComboBox* other = side == 1 ? List1 : List2;
  TSearchEngineList list = tab->List(side);
  list.Selected = chosen->currentIndex() >= 0 ? chosen->currentData().toInt() : -1;
  SetHint(side);
  tab->ActiveList = side;
  (side == 1 ? RadioButton2 : RadioButton1)->setChecked(true);
  GoButton->setEnabled(list.Count() > 0);
  chosen->setEnabled(true);
  other->setEnabled(false);
}

void TSearchProxy::Go(bool fromButton) {
  if (!OnSearch) return;
  TSearchSettingsItem* tab = CurrentTab();
  if (!tab) return;
  const std::string text = GetSearchText();
  if (text.empty()) {
    MessageDlg("Enter your search terms to search for - see popup hint for tips", TMsgDlgType::Error,
               QMessageBox::Ok);
    return;
  }
  std::vector<std::string> history = GetSearchHistory();
  AddToMRU(text, history, kHistoryMax);
  SetSearchHistory(history);
  SearchBox->setEditText(BarText(text));
  TSearchEngineList list = tab->List(tab->ActiveList == 1 ? 1 : 0);
  TSearchRequest request;
  if (!FillSearchTemplate(list.Command(list.Selected), URLEncode(text), request)) return;
  Search(request.Address, request.FormBody, fromButton);
}

void TSearchProxy::Search(const std::string& address, const std::string& formBody, bool fromButton) {
  if (!fSettings->PromptForTab) {
    OnSearch(address, false, formBody);
    return;
  }
  if (fTabPrompt) fTabPrompt->close();
  fTabPrompt = new QMenu(&fPages);
  fTabPrompt->setAttribute(Qt::WA_DeleteOnClose);
  for (bool newTab : {false, true}) {
    QAction* item = fTabPrompt->addAction(newTab ? "Open search in &New tab" : "Open search in &Current tab");
    QObject::connect(item, &QAction::triggered, this, [this, address, formBody, newTab] {
      if (OnSearch) OnSearch(address, newTab, formBody);
    });
  }
  const QPoint at = fromButton ? GoButton->mapToGlobal(GoButton->rect().bottomLeft())
                               : SearchBox->mapToGlobal(QPoint(SearchBox->width() / 2, SearchBox->height()));
  fTabPrompt->popup(at);
}

void TSearchProxy::PasteKeywords() {
  std::string keywords = ProjectKeywords ? ProjectKeywords() : std::string();
  keywords.erase(std::remove(keywords.begin(), keywords.end(), ','), keywords.end());
  keywords = Trim(keywords);
  if (keywords.empty()) {
    MessageDlg("Project contains no keywords", TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  AppendText(keywords);
}

void TSearchProxy::AppendText(const std::string& text) {
  SearchBox->setEditText(BarText(Trim(SearchBox->currentText().toStdString() + " " + text)));
}

bool TSearchProxy::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A press a child control left unhandled reaches the page control too: only its own area counts.
    const bool onPages = watched == &fPages && !fPages.childAt(mouse->position().toPoint());
    const bool captionOrLabel = onPages || watched == Label1 || watched == Label2 || watched == SearchLabel;
    if (mouse->button() == Qt::RightButton && captionOrLabel) {
      if (OnRightClick) OnRightClick();
      return watched != &fPages;
    }
    // A press on a list's label or radio chooses that list.
    if (mouse->button() == Qt::LeftButton && (watched == Label1 || watched == RadioButton1)) ChooseList(0);
    if (mouse->button() == Qt::LeftButton && (watched == Label2 || watched == RadioButton2)) ChooseList(1);
  } else if (event->type() == QEvent::KeyPress && (watched == SearchBox || watched == SearchBox->lineEdit())) {
    // The keys reach the box, which hands them to its edit directly.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && GoButton->isEnabled()) {
      Go(false);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

QList<QWidget*> TSearchProxy::Controls() const {
  return {RadioButton1, Label1, List1, RadioButton2, Label2, List2, SearchLabel, SearchBox, KeywordsButton, GoButton};
}

// What each half of row 1 needs: radio, label, a list showing the first
// letters of its engine (a long name may be cut), and the margins.
int TSearchProxy::RowNeeds(int side) const {
  const QLabel* label = side == 0 ? Label1 : Label2;
  const QComboBox* list = side == 0 ? List1 : List2;
  const int margin = side == 0 ? 4 : 5;
  return margin + RadioButton1->sizeHint().height() + 3 + label->sizeHint().width() + 5 +
         ComboWidthFor(list, list->currentText().left(kListLetters)) + 7;
}

// Row 1 is split in the middle; where one half's label is too long for
// that, at the point that shares the room left over evenly.
int TSearchProxy::RowSplit() const {
  const int middle = fPages.width() / 2, left = RowNeeds(0), right = RowNeeds(1);
  if (left <= middle && right <= fPages.width() - middle) return middle;
  if (left + right > fPages.width()) return middle;
  return left + (fPages.width() - left - right) / 2;
}

bool TSearchProxy::ControlsFit() const {
  const int captionBottom = fPages.Layout().caption.bottom() + 1;
  const int comboHeight = List1->sizeHint().height(), boxHeight = SearchBox->sizeHint().height();
  // Both rows under the caption, clear of the pane's edges (one pixel at
  // the top, two at the bottom).
  if (captionBottom + 1 + comboHeight + boxHeight + 2 > fPages.height()) return false;
  const int split = RowSplit();
  if (RowNeeds(0) > split || RowNeeds(1) > fPages.width() - split) return false;
  const int box = ComboWidthFor(SearchBox, QString(kSmallestBoxLetters, QLatin1Char('x')));
  return 5 + SearchLabel->sizeHint().width() + 5 + box + 5 + kKeywordsToGo + kButtonWidth + 7 <= fPages.width();
}

void TSearchProxy::SetControlFont(int pixels) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  for (QWidget* control : Controls())
    if (control->font() != font) control->setFont(font);
}

// The bar lives in the banner area, as high as a banner picture and often
// narrower than one: its controls take the largest font, from the system's
// size down, at which every label shows whole, each list shows its chosen
// engine and both rows fit under the caption.
void TSearchProxy::FitControlFont() {
  // A smaller font fits wherever a larger one does: the search starts at
  // the size the controls have, so a layout that changed little (a new
  // project's settings, a resize) sets a font once or twice, not once for
  // every size from the system's down. Each font set lays out every control.
  const int largest = std::max(QFontInfo(QApplication::font()).pixelSize(), kSmallestControlFont);
  int pixels = std::clamp(QFontInfo(SearchBox->font()).pixelSize(), kSmallestControlFont, largest);
  SetControlFont(pixels);
  if (ControlsFit()) {
    for (; pixels < largest; ++pixels) {
      SetControlFont(pixels + 1);
      if (!ControlsFit()) {
        SetControlFont(pixels);
        return;
      }
    }
    return;
  }
  for (--pixels; pixels > kSmallestControlFont; --pixels) {
    SetControlFont(pixels);
    if (ControlsFit()) return;
  }
  SetControlFont(kSmallestControlFont);
}

void TSearchProxy::LayoutControls() {
  // A caption laid out anew lays the controls out first, in the nested call.
  const int captionBottom = fPages.Layout().caption.bottom() + 1;
  FitControlFont();
  const int comboHeight = List1->sizeHint().height();
  const int boxHeight = SearchBox->sizeHint().height();
  // A third of the free height above each row; where that leaves the rows
  // on the pane's one-pixel top or two-pixel bottom edge, one pixel above
  // row 1 and the rest below row 2.
  const int free = fPages.height() - captionBottom - comboHeight - boxHeight;
  int gap = free / 3, between = gap;
  if (gap < 1 || free - 2 * gap < 2) {
    gap = std::clamp(free, 0, 1);
    between = std::clamp(free - gap - 2, 0, gap);
  }
  const int middle = RowSplit();
  const int radioSize = RadioButton1->sizeHint().height();

  // Row 1: each list's radio, label and drop-down.
  const int row1 = captionBottom + gap;
  // Radios stand two pixels higher than the row's middle, but never over
  // the caption bar and its tabs.
  auto placeList = [&](QRadioButton* radio, QLabel* label, QComboBox* list, int left, int right) {
    radio->setGeometry(left, std::max(captionBottom, row1 + (comboHeight - radioSize) / 2 - 2), radioSize, radioSize);
    const QSize labelSize = label->sizeHint();
    label->setGeometry(radio->geometry().right() + 1 + 3,
                       std::max(captionBottom, row1 + (comboHeight - labelSize.height()) / 2), labelSize.width(),
                       labelSize.height());
    const int listLeft = label->geometry().right() + 1 + 5;
    list->setGeometry(listLeft, row1, std::max(0, right - listLeft), comboHeight);
  };
  placeList(RadioButton1, Label1, List1, 4, middle - 7);
  placeList(RadioButton2, Label2, List2, middle + 5, fPages.width() - 7);

  // Row 2: the label, the search box, the keywords button and Go under the end of list 2.
  const int row2 = List1->geometry().bottom() + 1 + between;
  const QSize labelSize = SearchLabel->sizeHint();
  SearchLabel->setGeometry(5, row2 + (boxHeight - labelSize.height()) / 2, labelSize.width(), labelSize.height());
  const int goLeft = List2->geometry().right() + 1 - kButtonWidth;
  GoButton->setGeometry(goLeft, row2, kButtonWidth, boxHeight);
  KeywordsButton->setGeometry(goLeft - kKeywordsToGo, row2, kButtonWidth, boxHeight);
  const int boxLeft = SearchLabel->geometry().right() + 1 + 5;
  SearchBox->setGeometry(boxLeft, row2, std::max(0, KeywordsButton->x() - 5 - boxLeft), boxHeight);
}

void TSearchProxy::RegisterDrop() {
  fDrops = std::make_unique<TTargetManager>();
  TTargetDrop* drop = fDrops->RegisterTarget(SearchBox->lineEdit(), {}, nullptr);
  drop->OnDragEnter = [this, drop](QPoint&, uint32_t& effect) {
    bool html = false;
    fDropAllowed = drop->DragData() && DropKind(*drop->DragData(), html);
    effect = fDropAllowed ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  };
  drop->OnDragOver = [this](QPoint&, uint32_t& effect, const TGlobalHandle&, const TFormatEtc&) {
    effect = fDropAllowed ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  };
  drop->OnDragLeave = [this] { fDropAllowed = false; };
  drop->OnDropData = [this](IDataObject& data, QPoint, uint32_t& effect) { DropData(data, effect); };
}

// Probed in order: a file list is refused, then plain text, then HTML.
bool TSearchProxy::DropKind(IDataObject& data, bool& html) const {
  if (Offers(data, CF_HDROP)) return false;
  html = false;
  if (Offers(data, CF_TEXT)) return true;
  html = true;
  return Offers(data, ClipFormats().Html);
}

void TSearchProxy::DropData(IDataObject& data, uint32_t& effect) {
  effect = DROPEFFECT_NONE;
  bool html = false;
  const bool allowed = fDropAllowed && DropKind(data, html);
  fDropAllowed = false;
  if (!allowed) return;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  std::string text = html ? HtmlToPlainText(HtmlFormatToHtml(MakeGlobal(DragBytes(data, ClipFormats().Html))))
                          : DragBytes(data, CF_TEXT);
  text = Trim(CrLfToBlanks(text));
  if (!text.empty()) AppendText(text);
  effect = DROPEFFECT_COPY;
  QApplication::restoreOverrideCursor();
}
