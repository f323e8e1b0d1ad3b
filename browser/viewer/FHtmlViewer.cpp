/*
 * Switches one window area between a first page, browser tabs and document tabs, chosen from a
 * single strip. GoUrl and EditDocPage find or make a tab, and ActivateTab makes it current: it
 * leaves the old tab, places toolbar and page, then enters the new one. fTabs and the strip grow
 * together, so a position means the same page in both. InitFrame has to run before any tab can be
 * made, because the pages live in the fDocuments sheet it creates; DoneFrame closes them before it
 * deletes the sheet. Notify updates the frame's own controls first and then calls OnNotify.
 */
#include "browser/viewer/FHtmlViewer.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QMenu>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "browser/viewer/FirstPage.h"
#include "browser/viewer/OpenTabs.h"
#include "browser/viewer/OpenTabsFrame.h"
#include "browser/viewer/PageContextMenu.h"
#include "browser/viewer/UrlBoxHistory.h"
#include "browser/viewer/UrlNamespaces.h"
#include "browser/viewer/ViewerToolbar.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ShellFiles.h"
#include "core/TextCase.h"
#include "core/UrlUtils.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "snippets/SnippetPageDriver.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/controls/EzRgnBtn.h"
#include "ui/forms/FBase.h"
#include "ui/pictures/images.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/PageIndexer.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

constexpr int kUrlBoxMaxLength = 2048;
constexpr int kCaptionMax = 64;
// The widest the toolbar's project and server names show (cut with "..."),
// so that a long name never widens the window.
constexpr int kLabelMaxWidth = 160;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which the
// bytes of non-ASCII text are where char is signed.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

// Counts UTF-8 characters, not bytes, so the cut never splits a well-formed character: 70 two-byte
// letters come back as 64 letters in 128 bytes.
std::string CutTabCaption(const std::string& text) {
  size_t bytes = 0;
  int characters = 0;
  while (bytes < text.size() && characters < kCaptionMax) {
    const unsigned char lead = static_cast<unsigned char>(text[bytes]);
    // The lead byte tells the length: 0xC3 >> 5 is 6, so two bytes. A byte that can't start a
    // character counts as one, which keeps the loop moving through malformed text.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A character cut off at the end of the text is dropped: "abc" followed by a lone 0xE2, which
    // announces three bytes, returns "abc".
    if (bytes + length > text.size()) break;
    bytes += length;
    ++characters;
  }
  return text.substr(0, bytes);
}

// Makes and wires the controls, but adds no tab: the strip and fTabs are filled from InitFrame on.
THtmlViewerFrame::THtmlViewerFrame(IBrowserEngine* engine, THooks& hub, const std::string& firstPageCaption,
                                   QWidget* parent)
    : QWidget(parent), fEngine(engine), fHub(hub) {
  setObjectName(QStringLiteral("HtmlViewerFrame"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The browser toolbar: the navigation buttons, the project and server
  // labels, the URL box, Go, Keywords and the project search; shown while a
  // browser tab is current.
  // Both show names as they are: no "&" mnemonic, no markup.
  fProjectLabel = new QLabel(this);
  fProjectLabel->setObjectName(QStringLiteral("lblProject"));
  fProjectLabel->setTextFormat(Qt::PlainText);
  fServerLabel = new QLabel(this);
  fServerLabel->setObjectName(QStringLiteral("lblServer"));
  fServerLabel->setTextFormat(Qt::PlainText);
  fUrlBox = new TBrowserComboBox(this);
  fUrlBox->setObjectName(QStringLiteral("cboUrl"));
  fUrlBox->SetMaxLength(kUrlBoxMaxLength);
  // The box takes a limit above 255 only once it exists for the user.
  fUrlBox->installEventFilter(this);
  fUrlBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  fUrlBox->setInsertPolicy(QComboBox::NoInsert);
  // The picture of the address's kind (ShowUrlImage) stands left of the text.
  fUrlBox->SetImages(&ProjectImages());
  fToolbar = new TViewerToolbar(this, fProjectLabel, fServerLabel, fUrlBox);
  fKeywordButton = &fToolbar->Button(TViewerToolbar::btnKeyWords);
  fToolbar->Button(TViewerToolbar::btnBack).OnClick = [this](TEzRgnBtn&) { GoBack(); };
  fToolbar->Button(TViewerToolbar::btnForward).OnClick = [this](TEzRgnBtn&) { GoForward(); };
  fToolbar->OnHistoryDropDown = [this](const QPoint& at) {
    // The list belongs to the current browser tab; while the first page or a document is current,
    // the drop-down does nothing.
    if (fCurrentBrowserTab) fStrip->PopupHistoryAt(IndexOfTab(fCurrentBrowserTab), at, PopupMenu);
  };
  fToolbar->Button(TViewerToolbar::btnStop).OnClick = [this](TEzRgnBtn&) { Stop(); };
  fToolbar->Button(TViewerToolbar::btnRefresh).OnClick = [this](TEzRgnBtn&) { Refresh(); };
  SetNavButtons(0);
  fToolbar->hide();
  layout->addWidget(fToolbar);

  fArea = new QWidget(this);
  auto* area = new QVBoxLayout(fArea);
  area->setContentsMargins(0, 0, 0, 0);
  fFirstPage = new TFirstPage(fArea);
  fFirstPage->setObjectName(QStringLiteral("pnlCorehall"));
  // The caption is parked in the window title, from which InitFrame takes the text of the strip's
  // first tab.
  fFirstPage->setWindowTitle(QString::fromStdString(firstPageCaption));
  fFirstPage->OnSectionChange = [this](int section) {
    // The frame's own handler is looked up at each call, so one that is set after construction
    // still gets the sections.
    if (OnSectionChange) OnSectionChange(section);
  };
  area->addWidget(fFirstPage);
  layout->addWidget(fArea, 1);

  fStrip = new THtmlTabStrip(*this, this);
  fStrip->setObjectName(QStringLiteral("tcPages"));
  fStrip->setShape(QTabBar::RoundedSouth);
  fStrip->setExpanding(false);
  fStrip->setToolTip(QString::fromUtf8(kTabStripHint));
  layout->addWidget(fStrip);
  connect(fStrip, &QTabBar::currentChanged, this, [this](int index) {
    // addTab and setCurrentIndex emit currentChanged too. fSelecting marks the changes the frame
    // makes itself, so that ActivateTab isn't entered again from its own call; index -1 means the
    // strip has no current tab.
    if (!fSelecting && index >= 0) ActivateTab(TabAtIndex(index));
  });

  // Enter in the URL box, or a row chosen from its list, opens the address.
  // The box keeps Enter from its edit, so the key arrives here, not as the
  // edit's returnPressed.
  fUrlBox->OnKeyDown = [this](TBrowserComboBox&, int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) UrlEntered();
  };
  fUrlBox->OnSelectChange = [this](TBrowserComboBox&) { UrlEntered(); };

  // The keyword button is polled every half second; InitFrame starts the timer and DoneFrame stops
  // it.
  fKeywordTimer.setInterval(500);
  connect(&fKeywordTimer, &QTimer::timeout, this, [this] { UpdateKeywordButton(); });
  fContextMenu = std::make_unique<TPageContextMenu>(*this);
  MakePageServices();
  BindExplorerPorts();
}

THtmlViewerFrame::~THtmlViewerFrame() {
  // DoneFrame sets fDocuments to null, so a frame already taken down by its owner isn't taken down
  // twice.
  if (fDocuments) DoneFrame();
}

// ---- life ------------------------------------------------------------------

void THtmlViewerFrame::InitFrame() {
  // fDocuments doubles as the mark that the frame is initialised; a second call would otherwise
  // list the first page twice.
  if (fDocuments) return;
  TViewerTab first;
  first.Kind = TViewerKind::FirstPage;
  first.Page = fFirstPage;
  fTabs.push_back(first);
  // The first tab added to an empty QTabBar becomes current and emits currentChanged, which must
  // not start an activation before the sheet exists.
  fSelecting = true;
  fStrip->addTab(fFirstPage->windowTitle());
  fSelecting = false;
  fKeywordTimer.start();
  // Being the snippet tab isn't enough, since the user may have browsed on in it; SnippetsPage
  // checks what the tab shows now.
  ExplorerPorts.ShowsSnippetPage = [this](const TBrowserTabSheet* tab) {
    return tab && tab == SnippetTab && SnippetsPage();
  };
  fDocuments = new TDocumentsSheet(fArea, fHub, ExplorerPorts);
  fDocuments->setObjectName(QStringLiteral("DocumentsSheet"));
  fDocuments->SetBarEnabled(fProjectControlsEnabled);
  fArea->layout()->addWidget(fDocuments);
  fDocuments->hide();
  fContextMenu->Build();
  StartPageServices();
}

void THtmlViewerFrame::DoneFrame() {
  if (!fDocuments) return;
  // The open-tabs helper and the pages are finished while fDocuments still exists. The pages are
  // made with the sheet as their parent, so deleting it first would leave fTabs with pointers to
  // destroyed widgets.
  fOpenTabs->Done();
  CloseBrowsers();
  CloseDocuments();
  StopPageServices();
  delete fDocuments;
  // From here on NewBrowserTab and ActivateTab refuse, as both test this pointer.
  fDocuments = nullptr;
  fKeywordTimer.stop();
  fEventsEnabled = false;
}

// ---- opening pages -------------------------------------------------------------

std::string THtmlViewerFrame::HomeURL() const {
  // The open project's home page wins, then the local start page, then the web home page. The file
  // is looked for on each call, so a start page deleted meanwhile falls through to the web
  // address.
  if (OpenProject)
    if (const TEnumProject* project = OpenProject(); project && !project->HomePage.empty()) return project->HomePage;
  if (!fLocalStartFile.empty() && QFileInfo::exists(QString::fromStdString(fLocalStartFile))) return fLocalStartURL;
  return fWebHomeURL;
}

void THtmlViewerFrame::SetWebHomeURL(const std::string& url) { fWebHomeURL = NormaliseURL(url); }

void THtmlViewerFrame::SetLocalStartPage(const std::string& path) {
  // The plain path is kept beside the URL because HomeURL needs it to test whether the file
  // exists.
  fLocalStartFile = path;
  fLocalStartURL = NormaliseURL(path);
}

TBrowserTabSheet* THtmlViewerFrame::GoUrl(const std::string& aUrl, uint8_t mode, uint8_t siteType,
                                          const std::string& postData, const std::string& contentType) {
  // The low three bits of mode choose where the page opens, while kGoReuse is tested as a flag. A
  // null result doesn't by itself mean failure: kGoCurrent leaves it null even when it navigates,
  // and a mailto address opens no tab.
  DSA("THtmlViewerFrame.GoUrl(aUrl=%s,mode=%d,sitetype=%d)", aUrl, int(mode), int(siteType));
  std::string url = aUrl;
  ResolveShortcutFile(url);
  if (url.empty()) return nullptr;
  url = NormaliseURL(url);
  if (URLSchemeOf(url) == usMailto) {
    SendMailtoUrl(url);
    return nullptr;
  }
  TBrowserTabSheet* result = nullptr;
  // Compares with the address each tab has now, ignoring case in the path as well; the first match
  // in fTabs order is returned as it stands, without being loaded again.
  if (mode & kGoReuse)
    for (const TViewerTab& entry : fTabs)
      if (entry.Browser && SameTextIgnoringCase(entry.Browser->URL(), url)) {
        result = entry.Browser;
        break;
      }
  // This branch returns before the switch below, so the placement bits of mode have no effect on
  // it. Without a SnippetPages driver the category counts as invalid.
  if (siteType & kSiteSnippetCategory) {
    std::string name;
    const int answer = SnippetPages ? SnippetPages->OpenCategoryUrl(url, name) : TSnippetPageDriver::kCategoryInvalid;
    if (answer == TSnippetPageDriver::kCategoryInvalid)
      MessageDlg("Unable to open snippet category", TMsgDlgType::Error, QMessageBox::Ok);
    else if (answer == TSnippetPageDriver::kCategoryEmpty)
      MessageDlg("Selected snippet category \"" + name + "\" contains no snippets", TMsgDlgType::Information,
                 QMessageBox::Ok);
    else if (answer == TSnippetPageDriver::kCategoryDeleted)
      MessageDlg("Selected snippet category has been deleted", TMsgDlgType::Information, QMessageBox::Ok);
    // May be null when there is no snippet tab.
    return SnippetTab;
  }
  if (!result) {
    TNavigateRequest request{url, {}, {}};
    // The body is the text and one zero byte, as the form posts it.
    if (!postData.empty()) request.PostData = postData + std::string(1, '\0');
    if (!contentType.empty()) request.Headers.push_back("Content-Type: " + contentType);
    switch (mode & 0x07) {
      case kGoCurrent:
        // With no current browser tab, the one left last is brought back, or a new one is made.
        // ActivateTab sets fCurrentBrowserTab, so the next line tests it again: it stays null if
        // no tab could be had.
        if (!fCurrentBrowserTab) ActivateTab(fLastBrowserTab ? fLastBrowserTab : NewBrowserTab(url));
        if (fCurrentBrowserTab) Navigate(*fCurrentBrowserTab, request);
        break;
      case kGoNewTab:
        // NewBrowserTab gives null when the user declines to replace a tab at the limit or while
        // everything is closing; nothing is opened then.
        if ((result = NewBrowserTab(url))) {
          ActivateTab(result);
          Navigate(*result, request);
        }
        break;
      case kGoBackground:
        // The tab loads without being activated, so the user stays on the current page.
        if ((result = NewBrowserTab(url))) Navigate(*result, request);
        break;
      default:
        break;
    }
  }
  DS("THtmlViewerFrame.GoUrl");
  return result;
}

TBrowserTabSheet* THtmlViewerFrame::OpenSnippetTab() {
  // One snippet tab serves the whole frame; a later call returns it without loading it again or
  // bringing it to the front.
  if (SnippetTab) return SnippetTab;
  TBrowserTabSheet* tab = GoUrl(TSnippetPageDriver::SnippetsFile(), kGoBackground);
  if (!tab) return nullptr;
  // Recorded only once GoUrl has delivered a tab, so after a refusal the next call tries again.
  SnippetTab = tab;
  SetWidgetHelpContext(*tab, kSnippetTabHelpContext);
  return tab;
}

void THtmlViewerFrame::ForgetSnippetTab() {
  // The tab pointer and the driver's hold on its browser are given up together; otherwise the
  // driver would stay tied to a tab the frame no longer treats as the snippet tab.
  SnippetTab = nullptr;
  if (SnippetPages) SnippetPages->ReleaseWebBrowser();
}

bool THtmlViewerFrame::SnippetsPage() const {
  if (!SnippetTab || !SnippetTab->Browser()) return false;
  // The first frame must be a frameset with the snippet file's address; another page in the same
  // tab, or a tab with no frames yet, gives false.
  const std::vector<TFrameSnapshot> frames = SnippetTab->Browser()->Host().Frames();
  return !frames.empty() && frames.front().Frameset &&
         SameTextIgnoringCase(frames.front().URL, TSnippetPageDriver::SnippetsFile());
}

// Whether Navigate sends a tab to the address rather than telling the user.
static bool Navigable(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url));
  // A scheme is required: "page.htm" parses as a valid relative URL but has none and is refused,
  // while "about:blank" passes.
  return parsed.isValid() && !parsed.scheme().isEmpty();
}

void THtmlViewerFrame::Navigate(TBrowserTabSheet& tab, const TNavigateRequest& request) {
  // On refusal the tab stays open with the contents it had; callers that have just made one don't
  // get it closed here.
  if (!tab.Browser() || !Navigable(request.URL)) {
    MessageDlg("Could not locate file or resource - make sure you have entered the URL correctly",
               TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  tab.Browser()->Host().Navigate(request);
}

TBrowserTabSheet* THtmlViewerFrame::GoHome(uint8_t mode) {
  DSA("THtmlViewerFrame.GoHome(mode=%d)", int(mode));
  TBrowserTabSheet* tab = GoUrl(HomeURL(), mode, 0);
  const QDateTime now = QDateTime::currentDateTime();
  // Asks at most once a day while the frame lives: after a request at 09:00, the next is possible
  // from just past 09:00 the following day.
  if (StartupRequestAllowed && StartupRequestAllowed() &&
      (!fLastStartupRequest.isValid() || now > fLastStartupRequest.addDays(1))) {
    // Stamped before the call, so a GoHome reached from within RequestStartupInfo doesn't ask
    // again.
    fLastStartupRequest = now;
    if (RequestStartupInfo) RequestStartupInfo();
  }
  DSA("THtmlViewerFrame.GoHome=$%p", static_cast<void*>(tab));
  return tab;
}

// The engine's own home page is the web home page.
TBrowserTabSheet* THtmlViewerFrame::GoIEHome(uint8_t mode) {
  DSA("THtmlViewerFrame.GoIEHome(mode=%d)", int(mode));
  // The mask passes just the three placement bits; flags above them are dropped.
  TBrowserTabSheet* tab = GoUrl(fWebHomeURL, uint8_t(mode & 0x07), 0);
  DSA("THtmlViewerFrame.GoIEHome=$%p", static_cast<void*>(tab));
  return tab;
}

bool THtmlViewerFrame::NewWindow() {
  TBrowserTabSheet* tab = NewBrowserTab();
  return tab && ActivateTab(tab);
}

TZTWWebBrowser* THtmlViewerFrame::NewWindow(TZTWWebBrowser& from, const TNewWindowRequest& request) {
  (void)from;
  // The requested address isn't loaded here: the caller gets the new tab's browser to load it
  // into. Null, logged as aCancel=True, means that no tab could be had.
  TBrowserTabSheet* tab = NewBrowserTab();
  DSA("THtmlViewerFrame.NewWindow2 aDisp=$%p aCancel=%s", static_cast<void*>(tab), tab ? "False" : "True");
  if (!tab) return nullptr;
  ActivateTab(tab);
  (void)request;
  return tab->Browser();
}

TBrowserTabSheet* THtmlViewerFrame::NewBrowserTab(const std::string& address) {
  // No tab is made during closing, before InitFrame or after DoneFrame, or without an engine.
  if (fClosingAll || !fDocuments || !fEngine) return nullptr;
  // The count is tested again on each round, because tabs can close while the question is on the
  // screen.
  while (fBrowserTabCount >= kMaxBrowserTabs) {
    // The message box runs its own event loop, in which a page may ask for another tab; that
    // request is refused rather than stacking a second question.
    if (fReplacePrompt) return nullptr;
    fReplacePrompt = true;
    TBrowserTabSheet* candidate = ReplaceCandidate();
    const std::string text = fmt::sprintf(
        "Maximum of %d browser tabs already open - replace contents of oldest tab?\r\n\r\nOldest Tab: \"%s\"",
        kMaxBrowserTabs, candidate ? candidate->GetCaption() : std::string());
    // Without a candidate there is nothing to replace, so the answer is Cancel without asking.
    const int answer = candidate ? MessageDlg(text, TMsgDlgType::Warning, QMessageBox::Ok | QMessageBox::Cancel)
                                 : int(QMessageBox::Cancel);
    fReplacePrompt = false;
    if (answer != QMessageBox::Ok) return nullptr;
    // The candidate may have been closed while the question was open, so it is looked up before it
    // is used.
    if (!EntryOf(candidate)) continue;  // gone meanwhile: choose again
    // Such a tab isn't reused: it is closed, and leaving the loop makes a fresh one in its place.
    if (candidate->Browser() && candidate->Browser()->PositionChangeSeen()) {
      CloseWindow2(candidate, true);
      break;
    }
    // A reused tab comes back with its old page, and neither the address nor kNotifyAdded is
    // applied to it; the caller loads the new page.
    return candidate;
  }
  return MakeBrowserTab(address);
}

// The tab whose contents a new page replaces at the limit: the home page's
// tab, else the snippet tab, else the least recently viewed; never the
// current tab.
TBrowserTabSheet* THtmlViewerFrame::ReplaceCandidate() {
  const std::string home = HomeURL();
  TBrowserTabSheet* candidate = nullptr;
  // The loop runs on after a match, so of several tabs at the home address the last one is taken.
  for (const TViewerTab& entry : fTabs)
    if (entry.Browser && SameTextIgnoringCase(entry.Browser->URL(), home)) candidate = entry.Browser;
  if (!candidate) candidate = SnippetTab;
  // A preferred tab that is current is given up in favour of the least recently viewed. If the
  // home tab is current, the snippet tab gets no preference either, since it is considered just
  // when no home tab was found.
  if (candidate == fCurrentTab) candidate = nullptr;
  if (candidate) return candidate;
  const QDateTime limit = QDateTime::currentDateTime().addDays(1);
  for (const TViewerTab& entry : fTabs) {
    if (!entry.Browser || entry.Browser == fCurrentTab || entry.Browser->LastViewed() >= limit) continue;
    // The strict comparison lets the earlier tab win a tie: of tabs viewed at 10:00, 09:00 and
    // 09:00, the second is chosen.
    if (!candidate || entry.Browser->LastViewed() < candidate->LastViewed()) candidate = entry.Browser;
  }
  return candidate;
}

TBrowserTabSheet* THtmlViewerFrame::MakeBrowserTab(const std::string& address) {
  auto* tab = new TBrowserTabSheet(fDocuments, *this);
  // Stays hidden until ActivateTab shows it, so a background tab doesn't appear over the current
  // page.
  tab->hide();
  // The name takes the serial before it is raised and the tab number takes it after: at serial 4
  // the object is pnlBrowser4 and its number 5.
  tab->setObjectName(QString::asprintf("pnlBrowser%d", fBrowserTabSerial));
  tab->setFont(font());
  tab->SetTabNumber(++fBrowserTabSerial);
  SetWidgetHelpContext(*tab, kHelpBrowserTab);
  // This is the count NewBrowserTab holds against kMaxBrowserTabs; the serial above just tells
  // tabs apart.
  ++fBrowserTabCount;
  TViewerTab entry;
  entry.Kind = TViewerKind::Browser;
  entry.Page = tab;
  entry.Browser = tab;
  // Until its page names it the tab shows the address it goes to, or else
  // its caption rule's text for an untitled page, so that it reads as a tab
  // rather than an empty box. Named before it is first drawn: every later
  // change of the caption draws the strip, and so the window, again.
  if (!address.empty() && Navigable(address)) tab->GoBy(address);
  AppendTab(entry, QString::fromStdString(CutTabCaption(tab->GetCaption())));
  // From the first tab on, the engine makes the next tab's view ahead.
  fEngine->KeepTabReady(true);
  tab->CreateBrowser();  // offline or not is the engine's, for every tab
  // The zoom goes through the browser's host, so it has to follow CreateBrowser.
  tab->Browser()->Host().SetZoomLevel(fTextSize);
  // Sent last, so that a handler finds the tab in the strip, with its browser made.
  Notify(kNotifyAdded, tab, std::string());
  return tab;
}

// The page goes into the container and the strip, at the end.
void THtmlViewerFrame::AppendTab(const TViewerTab& entry, const QString& caption) {
  // The entry joins fTabs before the strip gets its tab, and both at the end, which keeps their
  // positions equal.
  fDocuments->AddPage(entry.Page);
  fTabs.push_back(entry);
  // Suppresses the activation that a currentChanged from addTab would cause; a new tab becomes
  // current just when its maker asks for it.
  fSelecting = true;
  fStrip->addTab(caption);
  fSelecting = false;
}

// ---- documents -------------------------------------------------------------------

bool THtmlViewerFrame::DocumentEditorAvailable() const {
  if (!DocumentTabFactory) return false;
  // A factory that is set may still yield nothing, so a sheet is made without a parent and
  // destroyed on return. That makes this a costly test to repeat often.
  std::unique_ptr<TDocTabSheet> probe(DocumentTabFactory(nullptr));
  return probe != nullptr;
}

TDocTabSheet* THtmlViewerFrame::NewDocWindow(bool readOnly) {
  DS("THtmlViewerFrame.NewDocWindow()");
  // A missing sheet, a missing factory and a factory that returns null all end in the same message
  // and a null result.
  TDocTabSheet* tab = fDocuments && DocumentTabFactory ? DocumentTabFactory(fDocuments) : nullptr;
  if (!tab) {
    MessageDlg("Document Editor is not properly installed", TMsgDlgType::Information, QMessageBox::Ok);
    return nullptr;
  }
  tab->hide();
  tab->ReadOnly = readOnly;
  // The sheet doesn't close itself but asks the frame, which has its entry and strip tab to remove
  // as well.
  tab->OnCloseRequest = [this](TDocTabSheet& sheet) { CloseWindow2(&sheet, false); };
  tab->setObjectName(QString::asprintf("pnlDoc%d", ++fDocTabSerial));
  SetWidgetHelpContext(*tab, kHelpDocumentTab);
  tab->setFont(font());
  TViewerTab entry;
  entry.Kind = TViewerKind::Document;
  entry.Page = tab;
  entry.Document = tab;
  AppendTab(entry, QString::fromStdString(tab->Caption()));
  Notify(kNotifyAdded, tab, std::string());
  DSA("THtmlViewerFrame.NewDocWindow=$%p", static_cast<void*>(tab));
  return tab;
}

TDocTabSheet* THtmlViewerFrame::EditDocPage(const std::string& fileName, uint8_t mode, bool readOnly,
                                            const TEnumResource* resource, TEditResource* editJob) {
  DSA("THtmlViewerFrame.EditDocPage(filename=%s,mode=%d,readonly=%s,resource=$%p,editres=$%p)", fileName, int(mode),
      readOnly ? "True" : "False", static_cast<const void*>(resource), static_cast<void*>(editJob));
  TDocTabSheet* tab = nullptr;
  if (mode == 0) {
    if (!fCurrentDocTab) {
      tab = fLastDocTab ? fLastDocTab : NewDocWindow(readOnly);
      if (tab) ActivateTab(tab);
    }
  } else if (mode == 1) {
    if ((tab = NewDocWindow(readOnly))) ActivateTab(tab);
  } else if (mode == 2) {
    tab = NewDocWindow(readOnly);
  }
  if (tab) {
    tab->Resource = resource;
    tab->EditJob = editJob;
    // Resource and EditJob are set before this call, so the sheet already has them while it loads
    // the file.
    tab->LoadFile(fileName);
    // The strip took its caption in NewDocWindow, before any file was loaded, so it is read again
    // here.
    SetStripCaption(tab, tab->Caption());
    ActivateTab(tab);
  }
  DSA("THtmlViewerFrame.EditDocPage=$%p", static_cast<void*>(tab));
  return tab;
}

// ---- switching ---------------------------------------------------------------------

bool THtmlViewerFrame::ActivateTab(QWidget* tab) {
  DS("Changing tabs");
  TViewerTab* entry = EntryOf(tab);
  // A null or unknown tab changes nothing: the current tab is left just after this test. The entry
  // points into fTabs, so the steps below must not add or remove tabs while it is in use.
  if (!entry || !fDocuments) return false;
  LeaveCurrentTab();
  // setCurrentIndex emits currentChanged, which would otherwise call ActivateTab again from inside
  // itself.
  fSelecting = true;
  fStrip->setCurrentIndex(IndexOfTab(tab));
  fSelecting = false;
  // F1 on the strip shows the help of the tab it shows.
  SetWidgetHelpContext(*fStrip, WidgetHelpContext(*tab));
  PlaceToolbar(*entry);
  PlaceDocuments(entry);
  // PlaceDocuments has already settled the first page's visibility; this loop leaves just the
  // chosen page visible among the others.
  for (const TViewerTab& other : fTabs)
    if (other.Page != fFirstPage) other.Page->setVisible(other.Page == tab);
  EnterTab(*entry);
  fCurrentTab = tab;
  if (entry->Browser) {
    // ReplaceCandidate picks the least recently viewed tab by this stamp.
    entry->Browser->SetLastViewed(QDateTime::currentDateTime());
    if (TZTWWebBrowser* browser = entry->Browser->Browser()) browser->Widget()->setFocus();
  }
  Repaint();
  // Comes after the current pointers are set, because Notify reads fCurrentBrowserTab for the
  // keyword hint and the URL box.
  Notify(kNotifyActivated, tab, std::string());
  DS("Changed tabs");
  return true;
}

void THtmlViewerFrame::LeaveCurrentTab() {
  // An edit in progress on the first page is ended before that page can be hidden.
  fFirstPage->EndLogBookEdit();
  fPreviousTab = nullptr;
  // EnterTab sets one of the three marks and they are cleared together below, so at most one
  // branch has a tab to remember.
  if (fCurrentBrowserTab) {
    // A page still loading doesn't count as viewed; a tab left in the middle of a load keeps its
    // earlier mark. EnterTab applies the same rule.
    if (TViewerTab* entry = EntryOf(fCurrentBrowserTab))
      if (!(fCurrentBrowserTab->Browser() && fCurrentBrowserTab->Browser()->Host().Busy())) entry->Viewed = true;
    // GoUrl with kGoCurrent and ShowBrowserTab return to this tab when no browser tab is current.
    fLastBrowserTab = fCurrentBrowserTab;
    fPreviousTab = fCurrentBrowserTab;
  } else if (fCurrentDocTab) {
    fLastDocTab = fCurrentDocTab;
    fPreviousTab = fCurrentDocTab;
  } else if (fFirstPageShown) {
    fPreviousTab = fFirstPage;
  }
  fCurrentBrowserTab = nullptr;
  fCurrentDocTab = nullptr;
  fFirstPageShown = false;
  Repaint();
}

void THtmlViewerFrame::PlaceToolbar(const TViewerTab& entry) {
  // Settled before the page is placed, so that a new tab's page is sized
  // once: a web view laid out again under a toolbar that shows late draws
  // its first picture twice, the second one late.
  const bool shown = entry.Kind == TViewerKind::Browser;
  // isVisibleTo ignores whether the frame itself is on the screen; isVisible would be false in a
  // hidden frame and report a difference that isn't there.
  if (fToolbar->isVisibleTo(this) == shown) return;
  // The first page goes first, so that it is not laid out again under the
  // toolbar on its way out.
  if (shown) fFirstPage->hide();
  fToolbar->setVisible(shown);
  // Runs the layout now rather than at the next event, so fArea has its final height before
  // PlaceDocuments shows the page.
  if (QLayout* frame = layout()) frame->activate();
}

void THtmlViewerFrame::PlaceDocuments(const TViewerTab* entry) {
  // A null entry counts as the first page: the sheet is hidden and its page cleared.
  const bool pages = entry && entry->Kind != TViewerKind::FirstPage;
  fFirstPage->setVisible(!pages);
  fDocuments->setVisible(pages);
  fDocuments->SetPage(pages ? entry->Page : nullptr);
}

void THtmlViewerFrame::EnterTab(TViewerTab& entry) {
  fKind = entry.Kind;
  switch (entry.Kind) {
    case TViewerKind::Browser:
      fCurrentBrowserTab = entry.Browser;
      if (!(entry.Browser->Browser() && entry.Browser->Browser()->Host().Busy())) entry.Viewed = true;
      break;
    case TViewerKind::Document:
      fCurrentDocTab = entry.Document;
      break;
    default:
      fFirstPageShown = true;
      // The first page may be entered before any of its sections was chosen, so it is told here to
      // make sure of one.
      fFirstPage->EnsureSection();
      break;
  }
  SetBrowsersActive(fBrowsersActive);
}

void THtmlViewerFrame::ShowBrowserTab() {
  // If no browser tab was left earlier, the first one in fTabs is taken; with none open, the
  // current page stays.
  if (!fLastBrowserTab)
    for (const TViewerTab& entry : fTabs)
      if (entry.Browser) {
        fLastBrowserTab = entry.Browser;
        fPreviousTab = entry.Browser;
        break;
      }
  if (!fCurrentBrowserTab && fLastBrowserTab) ActivateTab(fLastBrowserTab);
  Repaint();
}

// Only the visible page collects viewing time.
void THtmlViewerFrame::SetBrowsersActive(bool active) {
  fBrowsersActive = active;
  (void)active;
}

void THtmlViewerFrame::ShowCorehallSection(int section) {
  if (section == 0) return;
  // Activation comes first because EnterTab calls EnsureSection; the requested section is selected
  // after that and so has the last word.
  ActivateTab(fFirstPage);
  fFirstPage->SelectSection(section);
}

// ---- navigation of the current browser -------------------------------------------------

TZTWWebBrowser* THtmlViewerFrame::CurrentBrowser() const {
  return fCurrentBrowserTab ? fCurrentBrowserTab->Browser() : nullptr;
}

void THtmlViewerFrame::CurrentNavigation(const char* name, int errorCode, const char* errorText,
                                         const std::function<void(TZTWWebBrowser&)>& call) {
  TZTWWebBrowser* browser = CurrentBrowser();
  // Without a current browser the command is dropped silently, so toolbar and menu callers needn't
  // test for one.
  if (!browser) return;
  DSA("THtmlViewerFrame.%s()", name);
  try {
    call(*browser);
  } catch (const std::exception& e) {
    // Failures are logged and not shown. errorText needs one %s, which takes the exception's text;
    // exceptions not derived from std::exception pass through to the caller.
    DoError(uint16_t(errorCode), erfLogOnly, fmt::sprintf(errorText, e.what()));
  }
  DSA("THtmlViewerFrame.%s", name);
}

void THtmlViewerFrame::GoBack() {
  CurrentNavigation("GoBack", 5046, "Exception Browser.GoBack %s", [](TZTWWebBrowser& b) { b.Host().Back(); });
}

void THtmlViewerFrame::GoForward() {
  CurrentNavigation("GoForward", 5045, "Exception Browser.GoForward %s",
                    [](TZTWWebBrowser& b) { b.Host().Forward(); });
}

void THtmlViewerFrame::Stop() {
  CurrentNavigation("Stop", 5047, "Exception Browser.Stop %s", [](TZTWWebBrowser& b) { b.Host().Stop(); });
}

// A pop-up window's page is opened again in a tab of its own.
void THtmlViewerFrame::Refresh() {
  TBrowserTabSheet* tab = fCurrentBrowserTab;
  if (tab && tab->Browser() && tab->Browser()->PositionChangeSeen()) {
    // Copied before CloseWindow2, after which the tab can no longer be asked for its address.
    const std::string url = tab->URL();
    CloseWindow2(tab, true);
    GoUrl(url, kGoNewTab);
    return;
  }
  CurrentNavigation("Refresh", 5048, "Exception Browser.Refresh2 %s",
                    [](TZTWWebBrowser& b) { b.Host().Reload(TReloadKind::Normal); });
}

void THtmlViewerFrame::NormalRefresh() {
  // Unlike Refresh, reloads in place whatever kind of window the tab's page came from.
  CurrentNavigation("NormalRefresh", 5048, "Exception Browser.Refresh2 %s",
                    [](TZTWWebBrowser& b) { b.Host().Reload(TReloadKind::Normal); });
}

void THtmlViewerFrame::CompleteRefresh() {
  CurrentNavigation("CompleteRefresh", 5048, "Exception Browser.Refresh2 %s",
                    [](TZTWWebBrowser& b) { b.Host().Reload(TReloadKind::Complete); });
}

void THtmlViewerFrame::StopAllBrowsers() {
  for (const TViewerTab& entry : fTabs)
    if (entry.Browser && entry.Browser->Browser()) {
      // Events are disconnected before Stop, so that what stopping sets off doesn't reach the tab;
      // this method doesn't connect them again.
      entry.Browser->ConnectEvents(false);
      entry.Browser->Browser()->Host().Stop();
    }
}

// ---- labels and notifications ------------------------------------------------------------

void THtmlViewerFrame::SetProjectName(const std::string& name) {
  // The width is in pixels, measured with the label's present font. The label keeps just the
  // shortened text, so the full name can't be read back from it.
  fProjectLabel->setText(
      fProjectLabel->fontMetrics().elidedText(QString::fromStdString(name), Qt::ElideRight, kLabelMaxWidth));
  // An empty name stands for no open project and switches the events off.
  fEventsEnabled = !name.empty();
}

void THtmlViewerFrame::SetServerName(const std::string& name) {
  fServerLabel->setText(fServerLabel->fontMetrics().elidedText(QString::fromStdString(name), Qt::ElideRight,
                                                               kLabelMaxWidth));
}

void THtmlViewerFrame::Notify(int code, QWidget* tab, const std::string& text) {
  switch (code) {
    case kNotifyExplorerBar:
      LatchExplorerButton();
      break;
    case kNotifyActivated:
      LatchExplorerButton();
      UpdateKeywordHint(fCurrentBrowserTab);
      ShowCurrentUrl();
      break;
    case kNotifyKeywords:
      // A background tab's keywords leave the hint alone; it is brought up to date when that tab
      // is activated.
      if (tab && tab == fCurrentBrowserTab) UpdateKeywordHint(fCurrentBrowserTab);
      break;
    case kNotifyCaption: {
      // The cut text is for the strip; OnNotify below still receives the full caption.
      const std::string caption = CutTabCaption(text);
      SetStripCaption(tab, caption);
      // The address in the box is brought up to date along with the current tab's caption; for a
      // background tab the box stays as it is.
      if (tab && tab == fCurrentBrowserTab) ShowCurrentUrl();
      break;
    }
    default:
      break;
  }
  // Every code is passed on, including those the switch doesn't handle, and after the frame's own
  // controls are up to date.
  if (OnNotify) OnNotify(code, tab, text);
}

void THtmlViewerFrame::Notify(int code, TBrowserTabSheet* tab, const std::string& text) {
  // The cast selects the QWidget overload; without it this method would call itself without end.
  Notify(code, static_cast<QWidget*>(tab), text);
}

// The box is set only when its text changes: setting the same text draws it,
// and so the window, once more.
void THtmlViewerFrame::ShowCurrentUrl() {
  // While the first page or a document is current, the box keeps the last address.
  if (!fCurrentBrowserTab) return;
  const QString url = QString::fromStdString(fCurrentBrowserTab->URL());
  if (fUrlBox->Text() != url) fUrlBox->SetText(url);
}

void THtmlViewerFrame::SetStripCaption(QWidget* tab, const std::string& caption) {
  const int index = IndexOfTab(tab);
  // A widget that isn't in the strip is ignored.
  if (index < 0) return;
  const QString text = QString::fromStdString(caption);
  // Setting an equal text would lay out and draw the strip again for nothing.
  if (fStrip->tabText(index) != text) fStrip->setTabText(index, text);
}

void THtmlViewerFrame::TabFramesChanged(TBrowserTabSheet* tab) {
  Repaint();
  Notify(kNotifyStatistics, tab, std::string());
}

void THtmlViewerFrame::PostToMainWindow(uint32_t message) {
  if (PostToMain) PostToMain(message);
}

void THtmlViewerFrame::KeyTaken(int key, int modifiers) {
  if (OnKeyTaken) OnKeyTaken(key, modifiers);
}

void THtmlViewerFrame::Beep() {
  if (OnBeep) OnBeep();
}

void THtmlViewerFrame::Repaint() { fStrip->Refresh(); }

void THtmlViewerFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Repaint();
}

// The filter just watches: the base class returns false, so the box still receives its events. The
// zero timer runs once the showing has been handled, and with the box as its context it is dropped
// if the box is destroyed first.
bool THtmlViewerFrame::eventFilter(QObject* watched, QEvent* event) {
  // The box's first showing gives it its creation limit; the address's own
  // limit follows right after.
  if (watched == fUrlBox && event->type() == QEvent::Show)
    QTimer::singleShot(0, fUrlBox, [box = fUrlBox] { box->SetMaxLength(kUrlBoxMaxLength); });
  // Going to type an address lets go of a bookmark's comments pinned by a selection.
  if (watched == fUrlBox && event->type() == QEvent::FocusIn) PostToMainWindow(kMsgRefreshComments);
  return QWidget::eventFilter(watched, event);
}

// ---- the URL box ------------------------------------------------------------------------------

void THtmlViewerFrame::UrlEntered() {
  // An unset handler is passed on as an empty function. Wrapping it in the lambda would hide that
  // it is missing, and calling it would throw std::bad_function_call.
  UrlBoxSelectChange(*fUrlBox, OnUrlEntered ? [this](const std::string& url) { OnUrlEntered(url); }
                                            : std::function<void(const std::string&)>());
}

std::vector<std::string> THtmlViewerFrame::UrlHistory() const {
  std::vector<std::string> list;
  // Takes the rows from the top down, the order in which SetUrlHistory adds them, so a saved list
  // comes back unchanged. A typed address that isn't a row is left out.
  for (int i = 0; i < fUrlBox->count(); ++i) list.push_back(fUrlBox->itemText(i).toStdString());
  return list;
}

void THtmlViewerFrame::SetUrlHistory(const std::vector<std::string>& list) {
  // Set aside and put back at the end, so that refilling the list doesn't cost the user the
  // address in the box.
  const QString text = fUrlBox->Text();
  fUrlBox->ClearRows();
  for (const std::string& url : list) {
    // Rows past the limit are dropped from the end of the list, so the entries that come first
    // survive.
    if (fUrlBox->count() >= kUrlHistoryMax) break;
    fUrlBox->AddRow(QString::fromStdString(url));
  }
  fUrlBox->SetText(text);
}

void THtmlViewerFrame::SetUrlText(const std::string& text) { fUrlBox->SetText(QString::fromStdString(text)); }

void THtmlViewerFrame::EnableUrlButton(bool on) { fToolbar->UrlTextButton()->setEnabled(on); }
