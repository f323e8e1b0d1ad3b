/*
 * Drives the find window, whose three tabs find typed words, find project keywords, and crawl
 * links for matches. The two find tabs share one TKeywordTabs: a tab sets its terms and mode, asks
 * for a rescan, and steps through the hits once the scan has reported back through
 * KeywordTabsChanged. Crawling goes through TGopher, whose news arrives by the link crawler hook.
 * Three flags tie the handlers together: fQuiet mutes signals caused by the code's own widget
 * changes, fFindDirty says the typed words must be applied again, and fSelectionDirty says the
 * chosen keyword rows have not been passed on yet.
 */
#include "analysis/FFind.h"

#include <fmt/format.h>

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>

#include "analysis/FFindPathferret.h"
#include "analysis/KeywordTabs.h"
#include "analysis/OPathferret.h"
#include "analysis/PathferretDrag.h"
#include "core/Guid.h"
#include "core/HookIds.h"
#include "core/OKeywordStat.h"
#include "core/OSettings.h"
#include "core/RegistryLists.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"
#include "rpc/UserRecordUpdate.h"
#include "ui/forms/GreyedForGood.h"
#include "web/tab/OBrowserTab.h"

namespace {

// Values of the second byte of the minimise hook's code, which AppMinimize extracts with a shift
// and a mask.
constexpr int kFindMinimizing = 0x80, kFindRestoring = 0x81;
// Marks the placeholder row, so that FirstRowIsKeyword can tell it from a keyword by its data
// rather than by its text, which a real keyword could share.
constexpr int kFindNoKeywordRole = Qt::UserRole + 1;
constexpr const char* kFindNoKeywordsRow = "<No library keywords found>";
// Only the addresses of these matter, not their equal values: each one, together with the form's
// pointer, identifies one hook. The destructor must use the same tags as the constructor, or a
// hook stays registered.
constexpr int kFindMinimizeTag = 0, kFindProjectTag = 0, kFindCrawlerTag = 0, kFindHistoryTag = 0,
              kFindBookmarksTag = 0;

// Blank text gives an empty string, which callers use as their test for nothing typed. With two
// leading spaces and one trailing, "  cherry tree " has first at 2 and its last non-blank at 12,
// so 12 - 2 + 1 = 11 characters are kept.
std::string FindTextTrimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Runs of non-blank characters.
std::vector<std::string> FindTextWords(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  // Only the space separates words here; a tab stays part of its word. For "a  bc" the first word
  // ends at 1, the search resumes there and finds 3, and the second word runs to the end. That
  // leaves at as npos, from which nothing more is found, so the loop ends.
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    const size_t end = text.find(' ', at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  return words;
}

void SetFindGlyph(QPushButton* button, const char* glyph) {
  button->setProperty("glyph", QString::fromLatin1(glyph));
  static const std::map<std::string, QString> kArrows{
      {"arrowdown", QStringLiteral("\u25BC")}, {"arrowup", QStringLiteral("\u25B2")},
      {"stopworm", QStringLiteral("\u25A0")}, {"goworm", QStringLiteral("\u25B6")}};
  // The name must be one of the four in the map: at() throws for any other.
  button->setText(kArrows.at(glyph));
}

}  // namespace

// Controls are built before the menus, which connect to the lists. The start page is set before
// currentChanged is connected, so PageChanged does not run while the form is half built. A null
// client is allowed: history then stays empty and crawl settings are not stored.
TFindWordForm::TFindWordForm(THooks& hub, TBrowserClient* client, QWidget* owner, int crawlDelaySeconds)
    : TBaseForm(owner), fHub(hub), fClient(client), fBookmarks(std::make_shared<TFindBookmarkSnapshot>()) {
  setObjectName("FindWordForm");
  setWindowFlag(Qt::Tool);
  setWindowTitle(QStringLiteral("Find Words/Keywords"));
  setToolTip(QStringLiteral("Locate search words or keywords in the current page or frame"));
  BuildControls();
  BuildMenus();
  // What is dragged from a result row is the link kept in its user data, not the text the row
  // shows.
  DragSource = new TGopherListDrag(lbWormLinks, [this](const QModelIndex& row) {
    return row.data(Qt::UserRole).toString().toStdString();
  });

  // The active tab is asked for at each call rather than stored, because SetViewFrame supplies the
  // function only after construction. Until then the answer is a null tab.
  fKeywordTabs = std::make_unique<TKeywordTabs>(hub, [this] { return fActiveTab ? fActiveTab() : nullptr; });
  fKeywordTabs->SetMode(kFindProjectKeywords);
  fKeywordTabs->OnEndReached = [] {
    return MessageDlg("Finished searching document - reset for new search?", TMsgDlgType::Confirmation,
                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  fKeywordTabs->OnChange = [this](int) { KeywordTabsChanged(); };
  // The Pathferret page answers as word mode too, since only the keyword page is singled out.
  fKeywordTabs->OnGetMode = [this]() -> uint8_t {
    return pageKeywords->currentIndex() == kKeywordPage ? kFindProjectKeywords : kFindWords;
  };
  pageKeywords->setCurrentIndex(kKeywordPage);
  connect(pageKeywords, &QTabWidget::currentChanged, this, [this](int page) { PageChanged(page); });
  LoadHistory();
  fGopher = std::make_unique<TGopher>(hub, crawlDelaySeconds);
  // The crawler thread reads the bookmark data from the snapshot, never
  // from the client's list, which belongs to this thread.
  fGopher->BookmarkLookup = [snapshot = fBookmarks](const std::string& url, TGopherBookmark& data) {
    // The lambda holds its own shared pointer, so the snapshot lives as long as this callback
    // does, even if the form lets go of fBookmarks first.
    return snapshot->Find(url, data);
  };
  fHub.AddHook(hkLinkCrawler, MakeHookFn(this, &kFindCrawlerTag, [this](int32_t code, intptr_t data,
                                                                         const std::string& text) {
                 CrawlerEvent(code, data, text);
               }));
  // Both lists report to the same handler, but each hook has its own tag so that each can be
  // removed by itself.
  for (const auto& [number, tag] : {std::pair{hidURLs, &kFindHistoryTag}, std::pair{hidBookmarks, &kFindBookmarksTag}})
    fHub.AddHook2(number, MakeHookFn2(this, tag, [this](void* sender, int32_t code, intptr_t data,
                                                        const std::string& text) {
                    BookmarkEvent(sender, code, data, text);
                  }));
  fHub.AddHook(hkAppMinimize, MakeHookFn(this, &kFindMinimizeTag, [this](int32_t code, intptr_t data,
                                                                        const std::string& text) {
                 AppMinimize(code, data, text);
               }));
  fHub.AddHook(hkProjectChanged, MakeHookFn(this, &kFindProjectTag, [this](int32_t code, intptr_t data,
                                                                              const std::string& text) {
                 ProjectChanged(code, data, text);
               }));
  UpdateButtons();
  resize(300, 330);
}

// The hooks go first, because their functions hold a bare pointer to this form and could otherwise
// be called while it is being taken apart. Each key is rebuilt from the same pointer and tag as in
// the constructor; the function plays no part in it, hence nullptr.
TFindWordForm::~TFindWordForm() {
  fHub.RemoveHook(MakeHookFn(this, &kFindMinimizeTag, nullptr).Key);
  fHub.RemoveHook(MakeHookFn(this, &kFindProjectTag, nullptr).Key);
  fHub.RemoveHook(MakeHookFn(this, &kFindCrawlerTag, nullptr).Key);
  fHub.RemoveHook2(MakeHookFn2(this, &kFindHistoryTag, nullptr).Key);
  fHub.RemoveHook2(MakeHookFn2(this, &kFindBookmarksTag, nullptr).Key);
  fGopher.reset();  // stops the crawl and frees its rows
  fCrawling = false;
  fRows.clear();
  fKeywordTabs.reset();
}

void TFindWordForm::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  lblHighlightStatus = new QLabel(this);
  lblHighlightStatus->setObjectName("lblHighlightStatus");
  pageKeywords = new QTabWidget(this);
  pageKeywords->setObjectName("pageKeywords");

  auto* multi = new QWidget;
  multi->setObjectName("tabMultiKeywords");
  auto* multiLayout = new QVBoxLayout(multi);
  lblFindWords = new QLabel(QStringLiteral("Word(s) to find:"), multi);
  cbFindText = new QComboBox(multi);
  cbFindText->setObjectName("cbFindText");
  cbFindText->setEditable(true);
  cbFindText->setInsertPolicy(QComboBox::NoInsert);
  cbFindText->setToolTip(
      QStringLiteral("Specify phrase or words to search for e.g. cherry tree (see Match Any Word option below)"));
  lblFindWords->setBuddy(cbFindText);
  chkMatchCase = new QCheckBox(QStringLiteral("Match case"), multi);
  chkMatchCase->setObjectName("chkMatchCase");
  chkMatchCase->setToolTip(QStringLiteral("Tick to perform a case sensitive search"));
  chkMatchAnyWord = new QCheckBox(QStringLiteral("Match any word"), multi);
  chkMatchAnyWord->setObjectName("chkMatchAnyWord");
  chkMatchAnyWord->setChecked(true);
  chkMatchAnyWord->setToolTip(QStringLiteral("Tick to find any of multiple words, untick to find exact phrase"));
  multiLayout->addWidget(lblFindWords);
  multiLayout->addWidget(cbFindText);
  multiLayout->addWidget(chkMatchCase);
  multiLayout->addWidget(chkMatchAnyWord);
  multiLayout->addStretch();

  auto* keywords = new QWidget;
  keywords->setObjectName("tabAutoKeywords");
  auto* keywordLayout = new QVBoxLayout(keywords);
  lblFindKeyword = new QLabel(QStringLiteral("Select keyword(s) to find:"), keywords);
  lbKeywordList = new QListWidget(keywords);
  lbKeywordList->setObjectName("lbKeywordList");
  lbKeywordList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lbKeywordList->setTextElideMode(Qt::ElideRight);
  lbKeywordList->setToolTip(
      QStringLiteral("Lists any project library keywords detected in the current page - 'h' means 1 or more matches "
                     "hidden (in meta tags, HTML comments etc). "));
  lbKeywordList->setContextMenuPolicy(Qt::CustomContextMenu);
  keywordLayout->addWidget(lblFindKeyword);
  keywordLayout->addWidget(lbKeywordList);

  auto* worm = new QWidget;
  worm->setObjectName("tsPageWorm");
  auto* wormLayout = new QVBoxLayout(worm);
  auto* wormTop = new QHBoxLayout;
  lblFindWorm = new QLabel(QStringLiteral("Find:"), worm);
  chkKeywords = new QCheckBox(QStringLiteral("Keywords"), worm);
  chkKeywords->setObjectName("chkKeywords");
  chkKeywords->setToolTip(QStringLiteral("Include current project keywords in search"));
  chkMultiWord = new QCheckBox(QStringLiteral("Multi-Words"), worm);
  chkMultiWord->setObjectName("chkMultiWord");
  chkMultiWord->setToolTip(QStringLiteral("Include current Multi-Word Find entries in search"));
  lblPathferretStatus = new QLabel(QStringLiteral("[0]"), worm);
  lblPathferretStatus->setObjectName("lblPathferretStatus");
  lblPathferretStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  btnPathferretReport = new QPushButton(QStringLiteral("\u2630"), worm);
  btnPathferretReport->setObjectName("btnPathferretReport");
  btnPathferretReport->setToolTip(QStringLiteral("Click to view the Pathferret search results report"));
  wormTop->addWidget(lblFindWorm);
  wormTop->addWidget(chkKeywords);
  wormTop->addWidget(chkMultiWord);
  wormTop->addWidget(lblPathferretStatus, 1);
  wormTop->addWidget(btnPathferretReport);
  lbWormLinks = new QListWidget(worm);
  lbWormLinks->setObjectName("lbWormLinks");
  lbWormLinks->setToolTip(QStringLiteral("Lists words found on searched page links - double-click to visit page"));
  lbWormLinks->setContextMenuPolicy(Qt::CustomContextMenu);
  wormLayout->addLayout(wormTop);
  wormLayout->addWidget(lbWormLinks);

  pageKeywords->addTab(multi, QStringLiteral("Multi-Word Find"));
  pageKeywords->addTab(keywords, QStringLiteral("Keyword Find"));
  pageKeywords->addTab(worm, QStringLiteral("Pathferret"));

  auto* buttons = new QHBoxLayout;
  btnPrevious = new QPushButton(this);
  btnPrevious->setObjectName("btnPrevious");
  btnNext = new QPushButton(this);
  btnNext->setObjectName("btnNext");
  btnNext->setShortcut(QKeySequence(Qt::Key_F3));
  pbHighlightProgress = new QProgressBar(this);
  pbHighlightProgress->setObjectName("pbHighlightProgress");
  pbHighlightProgress->setTextVisible(false);
  buttons->addWidget(pbHighlightProgress, 1);
  buttons->addWidget(btnPrevious);
  buttons->addWidget(btnNext);
  layout->addWidget(lblHighlightStatus);
  layout->addWidget(pageKeywords, 1);
  layout->addLayout(buttons);

  connect(btnPrevious, &QPushButton::clicked, this, [this] { NavClick(false); });
  connect(btnNext, &QPushButton::clicked, this, [this] { NavClick(true); });
  connect(cbFindText, &QComboBox::editTextChanged, this, [this](const QString&) {
    // Text set by the code itself must not count as typing. ShowHistory and SetFindTextQuiet raise
    // fQuiet around their changes for this reason.
    if (fQuiet) return;
    UpdateButtons();
    fFindDirty = true;
  });
  // Picking another entry changes the text first, so the handler above has already set fFindDirty
  // and the find is applied. Picking the entry that is already shown changes nothing, and
  // ApplyFindText then has no work to do.
  connect(cbFindText, qOverload<int>(&QComboBox::activated), this, [this](int) { ApplyFindText(); });
  // The line hands its focus to the combo, which passes the keys on to the
  // line without any filter seeing them: typed keys reach the combo.
  cbFindText->installEventFilter(this);
  cbFindText->lineEdit()->installEventFilter(this);
  connect(chkMatchCase, &QCheckBox::clicked, this, [this] { MatchOptionClicked(); });
  connect(chkMatchAnyWord, &QCheckBox::clicked, this, [this] { MatchOptionClicked(); });
  connect(lbKeywordList, &QListWidget::itemSelectionChanged, this, [this] {
    // Rebuilding the list or selecting all rows in code would otherwise send a half-made selection
    // to the keyword tabs. Code that mutes this handler sets fSelectionDirty where the selection
    // must be sent later.
    if (fQuiet) return;
    fKeywordTabs->SelectKeywords(SelectedNames());
    fSelectionDirty = false;
    UpdateButtons();
  });
  connect(lbKeywordList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { KeywordNav(0); });
  connect(lbWormLinks, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { OpenResult(0); });
  // Item views receive tooltip events on their viewport, so a filter on the list itself would not
  // see them.
  lbWormLinks->viewport()->installEventFilter(this);
  connect(btnPathferretReport, &QPushButton::clicked, this, [this] { PathferretReportClick(); });
}

void TFindWordForm::BuildMenus() {
  menuKeywordList = new QMenu(this);
  miSelectAll = menuKeywordList->addAction(QStringLiteral("Select &All"));
  miSelectAll->setStatusTip(QStringLiteral("Select all items on this page"));
  connect(miSelectAll, &QAction::triggered, this, [this] {
    fQuiet = true;
    lbKeywordList->selectAll();
    fQuiet = false;
    // The walk takes the rows now selected at its next step.
    fSelectionDirty = true;
    UpdateButtons();
  });
  connect(lbKeywordList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The placeholder row is not a keyword, so there is nothing to select when it stands alone.
    miSelectAll->setEnabled(FirstRowIsKeyword());
    menuKeywordList->popup(lbKeywordList->viewport()->mapToGlobal(at));
  });

  menuWormLinks = new QMenu(this);
  QAction* open = menuWormLinks->addAction(QStringLiteral("&Open"));
  QAction* newWindow = menuWormLinks->addAction(QStringLiteral("Open in &New Window"));
  QAction* sendTo = menuWormLinks->addAction(QStringLiteral("&Send to New Window"));
  menuWormLinks->addSeparator();
  QAction* copy = miCopyLink = menuWormLinks->addAction(QStringLiteral("&Copy Link"));
  // The results keep the order they were found in: the sort items stay greyed.
  menuSortBy = menuWormLinks->addMenu(QStringLiteral("&Sort By"));
  for (const char* item : {"&Rating", "&Keywords", "&URL"}) menuSortBy->addAction(QString::fromLatin1(item));
  menuSortBy->menuAction()->setObjectName("miWormLinksSortBy");
  HoldGreyedForGood("pathferret", menuSortBy->menuAction());
  menuDepth = menuWormLinks->addMenu(QStringLiteral("Search &Depth Level"));
  miSiteOnly = menuWormLinks->addAction(QStringLiteral("Search Target Web Server Only"));
  miSiteOnly->setCheckable(true);
  miPolite = menuWormLinks->addAction(QStringLiteral("Use Polite Site Query Speed"));
  miPolite->setCheckable(true);
  connect(open, &QAction::triggered, this, [this] { OpenResult(0); });
  connect(newWindow, &QAction::triggered, this, [this] { OpenResult(1); });
  connect(sendTo, &QAction::triggered, this, [this] { OpenResult(2); });
  connect(copy, &QAction::triggered, this, [this] { CopyResultLink(); });
  // Each opening brings the menu up to date: the link items need a current row that carries a URL,
  // and WormMenuShowing reads depth and ticks again from the user's record.
  connect(menuWormLinks, &QMenu::aboutToShow, this, [this, open, newWindow, sendTo, copy] {
    const QListWidgetItem* row = lbWormLinks->currentItem();
    const bool hasUrl = row && !row->data(Qt::UserRole).toString().isEmpty();
    for (QAction* item : {open, newWindow, sendTo, copy}) item->setEnabled(hasUrl);
    WormMenuShowing();
  });
  // The triggered signal comes from the user's choice and not from setChecked, so ticking the
  // items in WormMenuShowing does not send the record back to the server. Each handler passes its
  // own new state and reads the other settings as they stand.
  connect(miSiteOnly, &QAction::triggered, this, [this](bool checked) {
    const int depth = FindCrawlDepth(fClient);
    StoreCrawlSettings(depth, checked, miPolite->isChecked());
  });
  connect(miPolite, &QAction::triggered, this, [this](bool checked) {
    const int depth = FindCrawlDepth(fClient);
    StoreCrawlSettings(depth, miSiteOnly->isChecked(), checked);
  });
  connect(lbWormLinks, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menuWormLinks->popup(lbWormLinks->viewport()->mapToGlobal(at)); });
}

void TFindWordForm::SetViewFrame(std::function<TBrowserTabSheet*()> activeTab) { fActiveTab = std::move(activeTab); }

// The muted text handler would have set fFindDirty, so it is set here by hand; otherwise the next
// find would still use the old words.
void TFindWordForm::SetFindTextQuiet(const std::string& text) {
  fQuiet = true;
  cbFindText->setEditText(QString::fromStdString(text));
  fQuiet = false;
  fFindDirty = true;
}

// Status text and progress belong to the tab just left, so they are cleared for every code. The
// rows are reloaded for two codes only, and even then only while the keyword page is in front, as
// ReloadKeywordRows checks.
void TFindWordForm::TabChanged(int code) {
  lblHighlightStatus->clear();
  pbHighlightProgress->setValue(0);
  if (code == 194 || code == 195) ReloadKeywordRows();
}

void TFindWordForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  fKeywordTabs->SetActive(true);
  // With the crawl's page in front no tab is taken yet. PageChanged catches up when the user moves
  // to a find page and there is still no current tab.
  if (pageKeywords->currentIndex() != kPathferretPage) {
    fKeywordTabs->SelectActiveTab();
    fFindDirty = false;
  }
  UpdateButtons();
}

// Hidden (closed, or giving way while no browser tab is current or the
// application is minimised), the window follows no tab.
void TFindWordForm::hideEvent(QHideEvent* event) {
  TBaseForm::hideEvent(event);
  fKeywordTabs->SetActive(false);
}

void TFindWordForm::closeEvent(QCloseEvent* event) {
  // An ignored close event keeps the window open, which is what the user asked for by answering No
  // to stopping the crawl.
  if (!CloseWindow()) event->ignore();
}

// Leaving the dialog by its reject path takes the same route as closing it, so a running crawl is
// asked about here too.
void TFindWordForm::reject() { CloseWindow(); }

// Returns false, with nothing changed, if a crawl is running and the user keeps it. Otherwise the
// window is only hidden, not destroyed: the crawl ends, the built words are dropped and the
// highlights go, so that the pages are left unmarked.
bool TFindWordForm::CloseWindow() {
  if (fCrawling && MessageDlg("Pathferret search in progress\r\n\r\nStop Pathferret search?", TMsgDlgType::Confirmation,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return false;
  EndCrawl();
  hide();
  fFindWords.clear();
  // Hiding a visible window already does this through hideEvent, but a window that was hidden
  // before gets no such event.
  fKeywordTabs->SetActive(false);
  SetHighlightOff();
  return true;
}

void TFindWordForm::SetHighlightOff() {
  // Override cursors form a stack, so this call must be paired with the restore below. The repaint
  // in between is immediate and shows the newly chosen page before the highlights are taken off.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  pageKeywords->repaint();
  fKeywordTabs->SetHighlight(false);
  QApplication::restoreOverrideCursor();
}

// False both for an empty list, where item(0) is null, and for a list holding just the
// placeholder. Callers need this check because the placeholder can be selected like any other row.
bool TFindWordForm::FirstRowIsKeyword() const {
  const QListWidgetItem* first = lbKeywordList->item(0);
  return first && !first->data(kFindNoKeywordRole).toBool();
}

// The same two buttons serve all pages. On the Pathferret page Next stops the crawl and Previous
// starts it, exactly one of them enabled at a time, matching NavClick. On the find pages both are
// enabled together, when there is non-blank text or a selected keyword row.
void TFindWordForm::UpdateButtons() {
  const int page = pageKeywords->currentIndex();
  if (page == kPathferretPage) {
    SetFindGlyph(btnNext, "stopworm");
    SetFindGlyph(btnPrevious, "goworm");
    btnNext->setEnabled(fCrawling);
    btnPrevious->setEnabled(!fCrawling);
    btnNext->setToolTip(fCrawlTarget.empty() ? QString()
                                             : QString::fromStdString(fmt::format("Stop Pathferret searching {}",
                                                                                  fCrawlTarget)));
    TBrowserTabSheet* tab = fActiveTab ? fActiveTab() : nullptr;
    btnPrevious->setToolTip(tab && !tab->URL().empty()
                                ? QString::fromStdString(fmt::format("Start Pathferret at link {}", tab->URL()))
                                : QString());
    return;
  }
  SetFindGlyph(btnNext, "arrowdown");
  SetFindGlyph(btnPrevious, "arrowup");
  btnNext->setToolTip(QStringLiteral("Locate next search word or keyword (or press F3)"));
  btnPrevious->setToolTip(QStringLiteral("Locate previous search word or keyword"));
  const bool enabled = page == kMultiWordPage
                           ? !FindTextTrimmed(cbFindText->currentText().toStdString()).empty()
                           : FirstRowIsKeyword() && !lbKeywordList->selectedItems().isEmpty();
  btnNext->setEnabled(enabled);
  btnPrevious->setEnabled(enabled);
}

void TFindWordForm::PageChanged(int page) {
  UpdateButtons();
  TKeywordTabs& tabs = *fKeywordTabs;
  // Shown on the crawl's page, the window took no page yet: the find
  // pages work on the active tab's.
  if (page != kPathferretPage && isVisible() && !tabs.Current()) tabs.SelectActiveTab();
  // Terms and mode are handed over before the rescan, which has to look for this page's words
  // rather than for the keywords set by the other page. SelectKeywords then takes the texts found
  // so far.
  if (page == kMultiWordPage) {
    tabs.SetActive(true);
    tabs.SetSearchTerms(fFindWords);
    tabs.SetMode(kFindWords);
    SetHighlightOff();
    tabs.Rescan();
    tabs.SelectKeywords(tabs.GetFoundTexts());
    fFindDirty = !tabs.Current();
    UpdateButtons();
  } else if (page == kKeywordPage) {
    tabs.SetActive(true);
    tabs.SetMode(kFindProjectKeywords);
    SetHighlightOff();
    // Must come before the rescan: it hands the names in the rows to the keyword tabs as their
    // search terms.
    ReloadKeywordRows();
    tabs.Rescan();
  } else {
    tabs.SetActive(false);
    SetHighlightOff();
    UpdateButtons();
  }
}

// Called whenever the keyword tabs report a change. It refreshes and selects the rows, then checks
// that the mode fits the page in front; if it does not, PageChanged sets things right and nothing
// further happens in this call.
void TFindWordForm::KeywordTabsChanged() {
  TKeywordTabs& tabs = *fKeywordTabs;
  if (!tabs.Current()) return;
  ReloadKeywordRows();
  // The selection is made silently. ReloadKeywordRows has set fSelectionDirty if there are
  // keywords, so KeywordNav sends the selected names at the next step.
  fQuiet = true;
  lbKeywordList->selectAll();
  fQuiet = false;
  const int page = pageKeywords->currentIndex();
  if ((page == kKeywordPage && tabs.GetMode() != kFindProjectKeywords) ||
      (page == kMultiWordPage && tabs.GetMode() != kFindWords)) {
    PageChanged(page);
    return;
  }
  UpdateButtons();
  // A find that waited for the page to be scanned goes on (not before the
  // rescan it asked for, which may still wait for the one that ended).
  if (tabs.Working()) return;
  if (std::function<void()> then = std::move(fAfterScan)) {
    // A moved-from function has no guaranteed state, so it is cleared explicitly. This comes
    // before the call because the continuation may itself lead to a new find that stores its own
    // follow-up here.
    fAfterScan = nullptr;
    then();
  }
}

void TFindWordForm::NavClick(bool next) {
  switch (pageKeywords->currentIndex()) {
    case kMultiWordPage:
      MultiFindNav(next);
      break;
    case kKeywordPage:
      KeywordNav(next ? 1 : -1);
      break;
    default:
      if (next)
        StopCrawl();
      else
        StartCrawl();
  }
}

// With any-word matching "cherry tree" becomes the two terms "cherry" and "tree"; without it, the
// single term "cherry tree". The phrase is kept as typed, outer blanks included, but purely blank
// text gives no term at all.
void TFindWordForm::BuildFindWords() {
  const std::string text = cbFindText->currentText().toStdString();
  if (chkMatchAnyWord->isChecked()) {
    fFindWords = FindTextWords(text);
  } else {
    fFindWords.clear();
    if (!FindTextTrimmed(text).empty()) fFindWords.push_back(text);
  }
}

// Runs `then` once the typed words have been applied: at once if they already are, otherwise after
// the rescan. It may therefore run after this function has returned, so callers must capture by
// value what they need later. An empty `then` is allowed.
void TFindWordForm::ApplyFindText(std::function<void()> then) {
  if (!fFindDirty) {
    if (then) then();
    return;
  }
  UpdateButtons();
  BuildFindWords();
  TKeywordTabs& tabs = *fKeywordTabs;
  tabs.MatchCase = chkMatchCase->isChecked();
  // One tick box governs both choices: an exact phrase must match whole words, while any-word
  // matching also accepts parts of words.
  tabs.WholeWords = !chkMatchAnyWord->isChecked();
  tabs.SetSearchTerms(fFindWords);
  fFindDirty = false;
  // The page's records come back once the frames are scanned.
  auto scanned = [this, then = std::move(then)] {
    fKeywordTabs->SelectKeywords(fKeywordTabs->GetFoundTexts());
    UpdateButtons();
    if (then) then();
  };
  // A true result means the scan is still to finish, and KeywordTabsChanged runs the stored step
  // later. Only one step can wait: a newer find replaces the older one. With nothing to wait for,
  // the step runs right away.
  if (tabs.Rescan()) fAfterScan = std::move(scanned);
  else scanned();
}

void TFindWordForm::MultiFindNav(bool next) {
  // A click during a scan is dropped rather than queued, since the hits to step through are not
  // complete yet.
  if (fKeywordTabs->Working()) return;
  AddToHistory(cbFindText->currentText().toStdString());
  ApplyFindText([this, next] {
    if (fKeywordTabs->TotalFound() <= 0) {
      MessageDlg(fmt::format("Search text \"{}\" not found", cbFindText->currentText().toStdString()),
                 TMsgDlgType::Information, QMessageBox::Ok);
      return;
    }
    if (next) fKeywordTabs->NextHit();
    else fKeywordTabs->PrevHit();
  });
}

// The event filter calls this before the key reaches the edit line, so the text read here is the
// one from before this key. While it is blank, every key clears highlights and terms. With text
// present only Return and Enter do anything: they store it in the history and start the find.
void TFindWordForm::FindTextKey(QKeyEvent* key) {
  UpdateButtons();
  const std::string text = cbFindText->currentText().toStdString();
  if (FindTextTrimmed(text).empty()) {
    SetHighlightOff();
    fFindWords.clear();
    fKeywordTabs->SetSearchTerms(fFindWords);
    fKeywordTabs->Rescan();
    UpdateButtons();
    return;
  }
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return;
  AddToHistory(text);
  // Enter always searches again, even if neither the text nor the options have changed since the
  // last find.
  fFindDirty = true;
  ApplyFindText([this, text] {
    TKeywordTabs& tabs = *fKeywordTabs;
    // The message appears only if there is a page to search and nothing on it was found.
    if (!tabs.Current() || !tabs.GetSelectedTexts().empty()) return;
    TMessageForm box(fmt::format("Search text \"{}\" not found", text), TMsgDlgType::Information,
                     QMessageBox::Ok);
    // Moves the box's top left corner so that the centres meet. On an available area of 1920 by
    // 1040 at the origin the centre is (959, 519); a box of 400 by 200 has its own at (199, 99),
    // so it goes to (760, 420).
    if (QScreen* screen = QApplication::primaryScreen())
      box.move(screen->availableGeometry().center() - box.rect().center());
    RunModal(&box);
    // The message box took the focus, so the window is brought back with the cursor in the text,
    // ready for another try.
    show();
    activateWindow();
    cbFindText->setFocus();
  });
}

void TFindWordForm::MatchOptionClicked() {
  if (cbFindText->currentText().isEmpty()) return;
  // The text is unchanged, so the text handler has not marked the find as due; without this
  // ApplyFindText would return early and the new option would have no effect.
  fFindDirty = true;
  ApplyFindText();
}

bool TFindWordForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbWormLinks->viewport() && event->type() == QEvent::ToolTip) return ShowResultTip(event);
  if ((watched == cbFindText || watched == cbFindText->lineEdit()) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    FindTextKey(key);
    // Enter has already started the find, so it is kept from the combo and from the window's own
    // key handling. The other keys go on as usual, and so does Enter on blank text.
    if (enter && !FindTextTrimmed(cbFindText->currentText().toStdString()).empty()) return true;  // consumed
  }
  return TBaseForm::eventFilter(watched, event);
}

void TFindWordForm::ReloadKeywordRows() {
  // On the other pages the search terms are not the keywords, and the SetSearchTerms call below
  // would overwrite them.
  if (pageKeywords->currentIndex() != kKeywordPage) return;
  fRows.clear();
  fQuiet = true;
  lbKeywordList->clear();
  TBrowserTabSheet* tab = fActiveTab ? fActiveTab() : nullptr;
  if (tab)
    for (const auto& frame : tab->Frames()) {
      const TKeywordStats* stats = frame->Statistics();
      if (!stats) continue;
      for (const auto& found : stats->Found) {
        // Frames are merged by exact name, so a keyword gets one row for the whole page. With 3
        // hits, 1 of them in properties, in one frame and 2 plain hits in another, the row ends
        // with Count 5 and HiddenCount 1.
        auto row = std::find_if(fRows.begin(), fRows.end(), [&](const TKeyword& k) { return k.Name == found->Text; });
        if (row == fRows.end()) {
          fRows.push_back(TKeyword{found->Text, 0, -1, 0});
          // Adding a row may move the vector's storage, so the iterator is taken afresh.
          row = fRows.end() - 1;
        }
        row->Count += found->Hits;
        row->HiddenCount += found->PropertyHits;
      }
    }
  std::vector<std::string> names;
  for (TKeyword& row : fRows) {
    // Read before the item is created, since the item adds itself to the list; the first row thus
    // gets index 0. List rows and fRows keep the same order, and SelectedNames relies on that.
    row.ListIndex = lbKeywordList->count();
    auto* item = new QListWidgetItem(QString::fromStdString(row.DisplayText()), lbKeywordList);
    item->setToolTip(QString::fromStdString(row.DisplayText()));
    names.push_back(row.Name);
  }
  if (fRows.empty()) {
    auto* item = new QListWidgetItem(QString::fromLatin1(kFindNoKeywordsRow), lbKeywordList);
    item->setData(kFindNoKeywordRole, true);
  } else {
    fKeywordTabs->SetSearchTerms(names);
    fSelectionDirty = true;
  }
  fQuiet = false;
  UpdateButtons();
}

std::vector<std::string> TFindWordForm::SelectedNames() const {
  std::vector<std::string> names;
  // The second bound matters when only the placeholder is listed: fRows is then empty, and
  // selecting that row gives no name.
  for (int i = 0; i < lbKeywordList->count() && i < static_cast<int>(fRows.size()); ++i)
    if (lbKeywordList->item(i)->isSelected()) names.push_back(fRows[static_cast<size_t>(i)].Name);
  return names;
}

// Direction is 1 for the next hit, -1 for the previous and 0 for the first, which a double-click
// on a row asks for.
void TFindWordForm::KeywordNav(int direction) {
  if (fKeywordTabs->Working()) return;
  if (lbKeywordList->selectedItems().isEmpty() || !FirstRowIsKeyword()) {
    MessageDlg("Select keyword(s) to find", TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  TKeywordTabs& tabs = *fKeywordTabs;
  // Rows selected while fQuiet was set have not reached the keyword tabs yet, so they are handed
  // over just before the step that needs them.
  if (fSelectionDirty) {
    tabs.SelectKeywords(SelectedNames());
    fSelectionDirty = false;
  }
  tabs.SetMode(pageKeywords->currentIndex() == kKeywordPage ? kFindProjectKeywords : kFindWords);
  const bool shown = direction < 0 ? tabs.PrevHit() : direction > 0 ? tabs.NextHit() : tabs.FirstHit();
  if (!shown) MessageDlg("None of the selected keywords are visible", TMsgDlgType::Information, QMessageBox::Ok);
}

void TFindWordForm::WormMenuShowing() {
  // The levels are built anew at each opening, so the tick follows the depth now in force. The
  // exclusive group keeps one level ticked at most.
  menuDepth->clear();
  const int depth = FindCrawlDepth(fClient);
  auto* group = new QActionGroup(menuDepth);
  for (int level = 1; level <= 10; ++level) {
    QAction* item = menuDepth->addAction(QString::number(level));
    item->setCheckable(true);
    item->setChecked(level == depth);
    group->addAction(item);
    connect(item, &QAction::triggered, this,
            [this, level] { StoreCrawlSettings(level, miSiteOnly->isChecked(), miPolite->isChecked()); });
  }
  const uint16_t flags = fClient ? fClient->User.Flags : 0;
  miSiteOnly->setChecked(flags & kFindCrawlSiteOnly);
  miPolite->setChecked(flags & kFindCrawlPolite);
}

// The crawl settings live in the user's record: a changed copy goes to the
// server, and the window reads them again from the user update it sends back.
void TFindWordForm::StoreCrawlSettings(int depth, bool siteOnly, bool polite) {
  if (!fClient) return;
  // Works on a copy: the client's own record is left alone until the server's update arrives.
  TEnumUser user = fClient->User;
  user.CrawlDepth = static_cast<uint8_t>(depth);
  // Both crawl bits are cleared first and then set as wanted, so the user's other flags pass
  // through unchanged. With siteOnly true and polite false, just the site-only bit remains of the
  // two.
  user.Flags = static_cast<uint16_t>((user.Flags & ~(kFindCrawlSiteOnly | kFindCrawlPolite)) |
                                     (siteOnly ? kFindCrawlSiteOnly : 0) | (polite ? kFindCrawlPolite : 0));
  SendUserRecord(*fClient, user);
}

// The mode travels as the hook's data: 0 for Open and for a double-click, 1 for Open in New
// Window, 2 for Send to New Window. Without a current row, or with one that has no link, nothing
// is fired.
void TFindWordForm::OpenResult(int mode) {
  const QListWidgetItem* row = lbWormLinks->currentItem();
  const std::string url = row ? row->data(Qt::UserRole).toString().toStdString() : std::string();
  if (!url.empty()) fHub.Fire(hkOpenURL, mode, url);
}

void TFindWordForm::CopyResultLink() {
  const QListWidgetItem* row = lbWormLinks->currentItem();
  if (!row || row->data(Qt::UserRole).toString().isEmpty()) return;
  QApplication::clipboard()->clear();
  QApplication::clipboard()->setText(row->data(Qt::UserRole).toString());
}

// The state is remembered before hiding, so that a window the user had closed does not appear when
// the application is restored. Hiding and showing also run hideEvent and showEvent, which stop and
// resume following the tabs.
void TFindWordForm::AppMinimize(int32_t code, intptr_t, const std::string&) {
  const int sub = (code >> 8) & 0xFF;
  if (sub == kFindMinimizing) {
    fWasVisible = isVisible();
    hide();
  } else if (sub == kFindRestoring) {
    setVisible(fWasVisible);
  }
}

// The rows belong to the old project's keywords, so they are dropped, silently to avoid a
// selection signal in mid-change. A running crawl is ended without the question that CloseWindow
// asks.
void TFindWordForm::ProjectChanged(int32_t, intptr_t, const std::string&) {
  fRows.clear();
  fQuiet = true;
  lbKeywordList->clear();
  fQuiet = false;
  EndCrawl();
}

// The history is kept apart for each server and user. An empty key means no client, and both
// LoadHistory and AddToHistory then leave the registry alone.
std::string TFindWordForm::HistoryKey() const {
  if (!fClient) return {};
  return fmt::format("{}\\MRU{}{}\\Find", kSettingsKey, GuidToString(fClient->ServerConfig.ServerId),
                     fClient->User.Id);
}

void TFindWordForm::LoadHistory() {
  fHistory.clear();
  const std::string key = HistoryKey();
  if (!key.empty()) LoadMRUList(HKEY_CURRENT_USER, key, fHistory);
  ShowHistory();
}

// The combo's list becomes the history; the text typed stays.
void TFindWordForm::ShowHistory() {
  fQuiet = true;
  // Clearing an editable combo also empties its edit line, so the typed text is saved here and put
  // back afterwards. All of it happens under fQuiet, so the find is not marked as due.
  const QString text = cbFindText->currentText();
  cbFindText->clear();
  for (const std::string& entry : fHistory) cbFindText->addItem(QString::fromStdString(entry));
  cbFindText->setEditText(text);
  fQuiet = false;
}

void TFindWordForm::AddToHistory(const std::string& text) {
  // Any result but zero ends here, and neither the registry nor the combo is touched.
  if (AddToMRU(text, fHistory, kHistorySize) != 0) return;
  const std::string key = HistoryKey();
  if (!key.empty()) SaveMRUList(HKEY_CURRENT_USER, key, fHistory);
  ShowHistory();
}

std::vector<std::string> TFindWordForm::History() const { return fHistory; }
