/*
 * Lays out the start page: a bar of sections on the left, a stack with one page per section on the
 * right, and command buttons above the stack. A click on the bar and a keyboard-like step both run
 * through SectionClicked, while SelectSection serves callers that name a section; each updates the
 * stack and reports through OnSectionChange. Sections count from 1 and the bar's rows and the
 * stack's pages from 0, so the code converts between them throughout. The views inside most
 * sections come from outside through PlaceView.
 */
#include "browser/viewer/FirstPage.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "browser/viewer/ResearchLogBook.h"
#include "documents/wp/PrintRtfReport.h"
#include "ui/forms/HelpContexts.h"
#include "ui/pictures/images.h"
#include "ui/rtf/RtfWriter.h"

namespace {
// The position in this list ties everything together: it is the bar row, the page index, the
// picture index and the index into kSectionHelp, and one less than the section number. Reordering
// it means reordering the others too.
constexpr const char* kSectionNames[] = {"Research Summary",  "Project Bookmarks", "Navigation History",
                                         "Project Resources", "Project Snippets",  "My Scrapbook Project"};
// Each section has its page in the help book.
constexpr THelpContext kSectionHelp[] = {kHelpResearchSection,  kHelpBookmarksSection, kHelpHistorySection,
                                         kHelpResourcesSection, kHelpSnippetsSection,  kHelpScrapbookSection};
// Stops the build when a section is added without its help page.
static_assert(std::size(kSectionHelp) == std::size(kSectionNames));
}  // namespace

// The order matters in places: pages exist before their layouts are filled, and the signal
// connections come after the tabs and pages have been added, so building them doesn't run the
// handlers.
TFirstPage::TFirstPage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  fLookOut = new QListWidget(this);
  fLookOut->setObjectName(QStringLiteral("obExtras"));
  fLookOut->setMaximumWidth(160);
  // An Outlook-style bar: each section's large picture above its name.
  TImageList& pictures = LargeImages();
  fLookOut->setViewMode(QListView::IconMode);
  fLookOut->setFlow(QListView::TopToBottom);
  fLookOut->setWrapping(false);
  fLookOut->setMovement(QListView::Static);
  fLookOut->setResizeMode(QListView::Adjust);
  fLookOut->setIconSize(pictures.ImageSize());
  fLookOut->setSpacing(6);
  fPages = new QStackedWidget(this);
  fPages->setObjectName(QStringLiteral("pagesextra"));
  SetWidgetHelpContext(*this, kHelpProjectOrganizer);
  for (const char* name : kSectionNames) {
    // The count is read before the new item joins the bar, so the first section gets picture 0.
    // The help lookup below reads the stack's count before addWidget in the same way.
    auto* item = new QListWidgetItem(pictures.Icon(fLookOut->count()), QString::fromUtf8(name), fLookOut);
    item->setTextAlignment(Qt::AlignHCenter);
    auto* page = new QWidget(fPages);
    page->setObjectName(QString::fromUtf8(name));
    SetWidgetHelpContext(*page, kSectionHelp[fPages->count()]);
    fPages->addWidget(page);
  }
  // The research section: the logbook and the statistics summary.
  auto* research = new QHBoxLayout(fPages->widget(0));
  research->setContentsMargins(0, 0, 0, 0);
  fResearch = new QTabWidget(fPages->widget(0));
  fResearch->setObjectName(QStringLiteral("pcResearchStats"));
  fLogBook = new TResearchLogBook(fResearch);
  // The statistics summary with its print command below it.
  auto* statsPage = new QWidget(fResearch);
  statsPage->setObjectName(QStringLiteral("tsStatsSummary"));
  auto* statsLayout = new QVBoxLayout(statsPage);
  statsLayout->setContentsMargins(0, 0, 0, 0);
  fStats = new QTextEdit(statsPage);
  fStats->setObjectName(QStringLiteral("richResearch"));
  fStats->setReadOnly(true);
  fStats->setFontFamily(QStringLiteral("Courier"));
  fStatsPrint = new QPushButton(QStringLiteral("&Print..."), statsPage);
  fStatsPrint->setObjectName(QStringLiteral("btnStatsSummaryPrint"));
  auto* statsButtons = new QHBoxLayout();
  statsButtons->addStretch(1);
  statsButtons->addWidget(fStatsPrint);
  statsLayout->addWidget(fStats, 1);
  statsLayout->addLayout(statsButtons);
  connect(fStatsPrint, &QPushButton::clicked, this, [this] { PrintStatsSummary(); });
  fResearch->addTab(fLogBook, QStringLiteral("Research LogBook"));
  fResearch->addTab(statsPage, QStringLiteral("Statistics Summary"));
  // The link summary and the new items: pages the window fills with its views.
  fLinkSummaryPage = new QWidget(fResearch);
  fLinkSummaryPage->setObjectName(QStringLiteral("tsLinkSummary"));
  new QVBoxLayout(fLinkSummaryPage);
  fLinkSummaryPage->layout()->setContentsMargins(0, 0, 0, 0);
  fResearch->addTab(fLinkSummaryPage, QStringLiteral("Link Summary"));
  fNewSincePage = new QWidget(fResearch);
  fNewSincePage->setObjectName(QStringLiteral("tsWhatsNew"));
  new QVBoxLayout(fNewSincePage);
  fNewSincePage->layout()->setContentsMargins(0, 0, 0, 0);
  fResearch->addTab(fNewSincePage, QStringLiteral("New Since..."));
  research->addWidget(fResearch);
  // Leaving the logbook's page ends its edit first.
  connect(fResearch, &QTabWidget::currentChanged, this, [this](int index) {
    if (index != 0) EndLogBookEdit();
  });
  // The other sections: a view each, the resources' buttons below theirs.
  for (int index = 1; index < fPages->count(); ++index) {
    // Page 0 already has its horizontal layout from the research section. The others get a
    // vertical one, which the casts here and in PlaceView rely on.
    auto* column = new QVBoxLayout(fPages->widget(index));
    column->setContentsMargins(0, 0, 0, 0);
  }
  auto* buttons = new QHBoxLayout();
  for (const char* caption : {"Import", "Edit", "View", "New"}) {
    // The section number is turned into a page index by taking one off.
    auto* button = new QPushButton(QString::fromUtf8(caption), fPages->widget(kSectionResources - 1));
    button->setObjectName(QStringLiteral("btnResource") + QString::fromUtf8(caption));
    buttons->addWidget(button);
    fResourceButtons.push_back(button);
  }
  buttons->addStretch(1);
  // The button row goes in now and PlaceView later inserts the view at position 0, so the buttons
  // end up below it.
  static_cast<QVBoxLayout*>(fPages->widget(kSectionResources - 1)->layout())->addLayout(buttons);
  // The section area: its command buttons right-aligned above the pages.
  auto* sectionArea = new QVBoxLayout();
  sectionArea->setContentsMargins(0, 0, 0, 0);
  auto* commands = new QHBoxLayout();
  commands->addStretch(1);
  // The handler is taken by reference and kept by the click connection, so pass only members of
  // this page, not locals. In return, a handler assigned after construction is still found, and an
  // unset one makes the click do nothing.
  auto command = [this, commands](const char* caption, const char* name, std::function<void()>& handler) {
    auto* button = new QPushButton(QString::fromUtf8(caption), this);
    button->setObjectName(QString::fromUtf8(name));
    commands->addWidget(button);
    connect(button, &QPushButton::clicked, this, [&handler] {
      if (handler) handler();
    });
    return button;
  };
  fDataSearch = command("DataSearch", "btnSearch", OnDataSearch);
  fProjectProperties = command("Project Properties", "btnProjectProperties", OnProjectProperties);
  fScrapbookProperties = command("Properties", "btnTempBookmarksProperties", OnScrapbookProperties);
  sectionArea->addLayout(commands);
  sectionArea->addWidget(fPages, 1);
  connect(fPages, &QStackedWidget::currentChanged, this, [this](int page) { ShowSectionButtons(page); });
  // The stack picked its first page before the connection above was made, so the buttons are set
  // once by hand.
  ShowSectionButtons(fPages->currentIndex());
  layout->addWidget(fLookOut);
  layout->addLayout(sectionArea, 1);
  // Listens to clicks, not to row changes, so setCurrentRow calls from code don't come back
  // through SectionClicked.
  connect(fLookOut, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { SectionClicked(fLookOut->row(item)); });
}

// The scrapbook must stay the last section: with six pages, only index 5 swaps the project's
// properties button for the scrapbook's.
void TFirstPage::ShowSectionButtons(int page) {
  const bool scrapbook = page == fPages->count() - 1;
  fProjectProperties->setVisible(!scrapbook);
  fScrapbookProperties->setVisible(scrapbook);
}

// Disabling the stack disables every view and button inside it. The section bar, DataSearch and
// the scrapbook's properties button are not touched.
void TFirstPage::EnableProjectControls(bool on) {
  fProjectProperties->setEnabled(on);
  fPages->setEnabled(on);
}

// Takes a zero-based row and ignores one out of range. A logbook edit is ended before the page
// changes and before the owner hears of it.
void TFirstPage::SectionClicked(int index) {
  if (index < 0 || index >= fPages->count()) return;
  EndLogBookEdit();
  fSection = index + 1;
  fPages->setCurrentIndex(index);
  if (OnSectionChange) OnSectionChange(fSection);
}

// Only the low seven bits choose the page, but the full value is stored and reported: 0x82 shows
// page 1, and fSection and OnSectionChange both get 0x82. Zero gives index -1 and is ignored.
void TFirstPage::SelectSection(int section) {
  const int index = (section & 0x7F) - 1;
  if (index < 0 || index >= fPages->count()) return;
  fSection = section;
  fLookOut->setCurrentRow(index);
  fPages->setCurrentIndex(index);
  if (OnSectionChange) OnSectionChange(section);
}

// Fills in the first section where nothing is selected yet. fSection 0 means none was set, and
// OnSectionChange is not called.
void TFirstPage::EnsureSection() {
  if (fLookOut->currentRow() < 0) fLookOut->setCurrentRow(0);
  if (fSection == 0) fSection = fLookOut->currentRow() + 1;
}

// Moves through the bar and wraps at both ends: with six sections, forward from row 5 gives 0 and
// back from row 0 gives 5. With nothing selected it counts from the first row, so forward gives 1.
void TFirstPage::StepSection(int step) {
  const int count = fLookOut->count();
  if (count == 0) return;
  const int selected = fLookOut->currentRow();
  int target;
  if (step > 0)
    target = selected < 0 ? 1 : (selected + 1) % count;
  else
    target = selected <= 0 ? count - 1 : selected - 1;
  // Matters for a bar with a single row, where the forward step from no selection would give 1.
  target = std::min(target, count - 1);
  fLookOut->setCurrentRow(target);
  // The row change alone raises no click, so the page switch and the report are asked for here.
  SectionClicked(target);
}

// A section outside the stack gives null, which PlaceView checks for.
QWidget* TFirstPage::SectionPage(int section) const { return fPages->widget(section - 1); }

// The research page is excluded because it holds its own tabs in a horizontal layout, which the
// cast below would not fit. The view becomes a child of the page, so it is destroyed with it.
void TFirstPage::PlaceView(int section, QWidget* view) {
  QWidget* page = SectionPage(section);
  if (!page || !view || section == kSectionResearch) return;
  view->setParent(page);
  static_cast<QVBoxLayout*>(page->layout())->insertWidget(0, view, 1);
}

// Tells which research tab is in front, even while another section is showing.
bool TFirstPage::ShowingLinkSummary() const { return fResearch->currentWidget() == fLinkSummaryPage; }

// Changes the research tab only; the section must be selected separately. Moving off the logbook
// this way also ends its edit, through currentChanged.
void TFirstPage::ShowLinkSummary() { fResearch->setCurrentWidget(fLinkSummaryPage); }

// Changes the bar's text only; the page keeps its original object name. A section without a row is
// ignored.
void TFirstPage::SetSectionCaption(int section, const QString& caption) {
  if (QListWidgetItem* item = fLookOut->item(section - 1)) item->setText(caption);
}

QString TFirstPage::SectionCaption(int section) const {
  const QListWidgetItem* item = fLookOut->item(section - 1);
  return item ? item->text() : QString();
}

// The tab is looked up by its page, so the caption stays right if tabs are reordered.
void TFirstPage::SetLinkSummaryCaption(const QString& caption) {
  fResearch->setTabText(fResearch->indexOf(fLinkSummaryPage), caption);
}

// Matches the button's exact text, "Import", "Edit", "View" or "New"; other captions give null.
QAbstractButton* TFirstPage::ResourceButton(const QString& caption) const {
  for (QPushButton* button : fResourceButtons)
    if (button->text() == caption) return button;
  return nullptr;
}

void TFirstPage::EndLogBookEdit() { fLogBook->EndEdit(); }

void TFirstPage::PrintStatsSummary() {
  // A report failure reaches the user through the error reporter.
  QPrinter printer(QPrinter::HighResolution);
  // The summary is turned into RTF text first, so it prints through the same routine as an RTF
  // report.
  PrintRtfReport(WriteRtf(*fStats->document()).toStdString(), printer, window());
}
