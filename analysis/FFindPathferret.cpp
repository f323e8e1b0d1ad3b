// The find window's Pathferret page: starting and stopping the crawl, the
// crawler's events, the result list's rows and tool tips, the bookmark data
// the rows show, and the report.
#include <fmt/format.h>
#include <fmt/printf.h>

#include <QApplication>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <set>

#include "analysis/FFind.h"
#include "analysis/FFindPathferret.h"
#include "analysis/OPathferret.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/HtmlScan.h"
#include "core/OKeywordStat.h"
#include "core/Streams.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumURLs.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/WindowHelpers.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

constexpr int kResultKeyRole = Qt::UserRole + 2;  // the crawler's key of the row
// One minute in milliseconds, the display time ShowResultTip hands to QToolTip.
constexpr int kResultTipMs = 60000;

constexpr uint16_t kReportOpenFailedCode = 5086;
constexpr uint16_t kReportWriteFailedCode = 5087;
constexpr uint16_t kReportLaunchFailedCode = 5088;

TGopherBookmark GopherBookmarkOf(const TEnumBookmark& bookmark) {
  TGopherBookmark data;
  data.Bookmarked = (bookmark.Status & kBookmarked) != 0;
  data.Visits = bookmark.Visits;
  // The loop runs to the size of Ratings, so Measures must hold at least that many entries; each
  // is narrowed to 16 bits.
  for (size_t i = 0; i < data.Ratings.size(); ++i) data.Ratings[i] = static_cast<uint16_t>(bookmark.Measures[i]);
  return data;
}

// The tool tip's lines are separated by LF CR; a tool tip wants LF alone.
QString TipText(std::string text) {
  // Each pass drops the CR behind an LF and searches again from the start: "a\n\rb" matches at 1,
  // loses index 2 and becomes "a\nb". The text shrinks every time, so the loop ends.
  for (size_t at; (at = text.find("\n\r")) != std::string::npos;) text.erase(at + 1, 1);
  return QString::fromStdString(text);
}

}  // namespace

int FindCrawlDepth(const TBrowserClient* client) {
  // A stored depth of 0 counts as not chosen and takes the same default as a missing client.
  const int stored = client ? client->User.CrawlDepth : 0;
  return stored ? stored : kFindDefaultDepth;
}

uint16_t FindCrawlFlags(const TBrowserClient* client) { return client ? client->User.Flags : 0; }

// Builds the new map before taking the lock, so a reader waits for no more than the swap. The old
// entries end up in byUrl, which is declared before the lock guard and therefore freed after the
// lock is released. A null list leaves the snapshot empty, and of two entries with the same
// address the first one stays.
void TFindBookmarkSnapshot::Take(const TEnumBookmarks* bookmarks) {
  std::unordered_map<std::string, TGopherBookmark> byUrl;
  for (int i = 0; bookmarks && i < bookmarks->Count(); ++i) {
    const TEnumBookmark* bookmark = bookmarks->GetItem(i);
    byUrl.emplace(bookmark->Url, GopherBookmarkOf(*bookmark));
  }
  std::lock_guard hold(fLock);
  fByUrl.swap(byUrl);
}

void TFindBookmarkSnapshot::Update(const TEnumBookmarks* bookmarks, const std::string& url) {
  // A null list gives -1 as well, so the address is then erased just as if the list did not hold
  // it.
  const int at = bookmarks ? bookmarks->IndexOfURL(url) : -1;
  std::lock_guard hold(fLock);
  if (at < 0)
    fByUrl.erase(url);
  else
    fByUrl[url] = GopherBookmarkOf(*bookmarks->GetItem(at));
}

// Copies the entry out under the lock, so the caller keeps no reference into a map that Take or
// Update may change. When it returns false, data is left as it was.
bool TFindBookmarkSnapshot::Find(const std::string& url, TGopherBookmark& data) const {
  std::lock_guard hold(fLock);
  const auto found = fByUrl.find(url);
  if (found == fByUrl.end()) return false;
  data = found->second;
  return true;
}

// ---------------------------------------------------------------------------

void TFindWordForm::StartCrawl() {
  // Checks that the active tab has a page, then asks it for its documents. The crawl itself begins
  // in StartCrawlWith, once the answer arrives.
  TBrowserTabSheet* tab = fActiveTab ? fActiveTab() : nullptr;
  if (!tab || !tab->Browser()) return;
  if (tab->Frames().empty()) {
    MessageDlg("Tab does not contain a valid URL", TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  // The crawl starts from the page as it stands: its first document's text,
  // which the page hands over when it can.
  QPointer<TFindWordForm> alive(this);
  // The address and title are captured by value at the click, so they stay put if the tab moves on
  // before the callback runs. The QPointer turns null if the window is deleted in the meantime. A
  // failed or empty save passes empty text, which makes StartCrawlWith begin from the address
  // instead.
  tab->SaveDocuments([alive, target = tab->URL(), title = tab->Title()](
                         bool ok, const IBrowserHost::TSavedDocuments& documents) {
    if (!alive) return;
    alive->StartCrawlWith(target, title, ok && !documents.empty() ? documents.front().second : std::string());
  });
}

void TFindWordForm::StartCrawlWith(const std::string& target, const std::string& title, const std::string& pageText) {
  if (fCrawling) return;  // a second click while the page was being read
  // The set merges a word that is both typed and a project keyword, so the crawler gets it once.
  std::set<std::string> keywords;
  if (chkMultiWord->isChecked()) {
    // Rebuilds fFindWords first, so the crawl uses the find text as it is now and not as the last
    // find left it.
    BuildFindWords();
    keywords.insert(fFindWords.begin(), fFindWords.end());
  }
  if (chkKeywords->isChecked() && ProjectKeywords) {
    TKeywordStats split;
    split.AddKeywordsText(ProjectKeywords());
    for (const auto& keyword : split.Keywords) keywords.insert(keyword->Text);
  }
  if (keywords.empty()) {
    MessageDlg("No keywords selected or available for the search", TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  lblPathferretStatus->setText(QStringLiteral("[0]"));
  fCrawlKeywords.assign(keywords.begin(), keywords.end());
  // Depth, flags, keywords and the bookmark snapshot are all set before the search call below,
  // because the crawler may begin using them as soon as it starts.
  fGopher->Depth = FindCrawlDepth(fClient);
  const uint16_t flags = FindCrawlFlags(fClient);
  fGopher->SiteOnly = (flags & kFindCrawlSiteOnly) != 0;
  fGopher->Polite = (flags & kFindCrawlPolite) != 0;
  fCrawlTarget = target;
  fGopher->SetKeywords(fCrawlKeywords);
  TakeBookmarkSnapshot();
  // Page text in hand is searched directly; blank text means the crawler is given the address
  // alone. fCrawling is not set here but when the kGopherStarted event arrives.
  const bool started = IsBlankText(pageText) ? fGopher->SearchUrl(target, title)
                                             : fGopher->SearchText(pageText, target, title);
  if (!started) fCrawlTarget.clear();
  UpdateButtons();
  // A crawl that did not start is said, never left to a counter at "[0]".
  if (!started) {
    if (IsBlankText(target))
      MessageDlg("Tab does not contain a valid URL", TMsgDlgType::Information, QMessageBox::Ok);
    else
      MessageDlg(fmt::format("The Pathferret could not start at link {}", target), TMsgDlgType::Error, QMessageBox::Ok);
  }
}

void TFindWordForm::StopCrawl() {
  if (MessageDlg("Are you sure you want to stop the Pathferret?", TMsgDlgType::Confirmation,
                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  EndCrawl();
}

// Ends the crawl without a question; StopCrawl asks first. The state is reset here because events
// of a stopped crawl are dropped in CrawlerEvent, so no kGopherFinished can be relied on to do it.
void TFindWordForm::EndCrawl() {
  fGopher->Stop();
  fCrawling = false;
  fCrawlTarget.clear();
  UpdateButtons();
}

void TFindWordForm::CrawlerEvent(int32_t code, intptr_t data, const std::string& text) {
  // The event kind sits in the second byte of the code: 0x0312 gives 0x03.
  const int32_t sub = code >> 8 & 0xFF;
  // Handled ahead of the CurrentEvent test, so the list is emptied whichever crawl the event
  // belongs to.
  if (sub == kGopherCleared) {
    lbWormLinks->clear();
    return;
  }
  if (!fGopher->CurrentEvent(data)) return;  // from a crawl stopped or cleared since
  switch (sub) {
    case kGopherStarted:
      lbWormLinks->clear();
      fCrawling = true;
      UpdateButtons();
      break;
    case kGopherFinished:
      // Written silently, since the user did not ask for a report at this point;
      // PathferretReportClick writes it again and shows errors.
      WriteCrawlReport(true);
      // The count is taken from the label as the last progress event left it, brackets included:
      // "[12]" gives "Pathferret search complete - [12] pages scanned".
      lblPathferretStatus->setToolTip(QString::fromStdString(
          fmt::format("Pathferret search complete - {} pages scanned", lblPathferretStatus->text().toStdString())));
      fCrawling = false;
      UpdateButtons();
      AlertUser(true);
      break;
    case kGopherProgress:
      lblPathferretStatus->setToolTip(QString::fromStdString(text));
      lblPathferretStatus->setText(QString::fromStdString(fmt::format("[{}]", fGopher->Status().PagesScanned)));
      break;
    case kGopherRow:
      AppendResultRow(data);
      break;
    case kGopherSourceFailed:
      DoError(kGopherSourceFailedCode, 0, text);
      break;
    default:
      break;
  }
}

void TFindWordForm::AppendResultRow(intptr_t key) {
  TWormFindPage row;
  // A row the crawler no longer holds adds nothing to the list.
  if (!fGopher->GetRow(key, row)) return;
  // Passing the list as parent appends the item and gives the list ownership of it.
  auto* item = new QListWidgetItem(QString::fromStdString(row.Title), lbWormLinks);
  item->setData(Qt::UserRole, QString::fromStdString(row.URL));
  item->setData(kResultKeyRole, QVariant::fromValue<qint64>(key));
}

// Looks each item up again by its key, so the rows carry current data. Keys the crawler no longer
// knows are skipped, and the result can be shorter than the list.
std::vector<TWormFindPage> TFindWordForm::ResultRows() const {
  std::vector<TWormFindPage> rows;
  for (int i = 0; i < lbWormLinks->count(); ++i) {
    TWormFindPage row;
    if (fGopher->GetRow(static_cast<intptr_t>(lbWormLinks->item(i)->data(kResultKeyRole).toLongLong()), row))
      rows.push_back(std::move(row));
  }
  return rows;
}

// The row's description, read from the crawler when the tip shows: its
// bookmark data may have changed since the row arrived.
bool TFindWordForm::ShowResultTip(QEvent* event) {
  auto* help = static_cast<QHelpEvent*>(event);
  QWidget* viewport = lbWormLinks->viewport();
  const QListWidgetItem* item = lbWormLinks->itemAt(help->pos());
  TWormFindPage row;
  // No item under the pointer, or a row that is gone, hides a tip still showing. The return is
  // true in both cases, so the event counts as handled.
  if (!item || !fGopher->GetRow(static_cast<intptr_t>(item->data(kResultKeyRole).toLongLong()), row)) {
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  const QRect rect = lbWormLinks->visualItemRect(item);
  // Places the tip 16 pixels right of the pointer and 30 above the row's bottom edge: pointer x 40
  // and bottom 100 give (56, 70) in the viewport. Passing the row's rectangle to showText makes
  // the tip vanish once the pointer leaves that row.
  const QPoint at = viewport->mapToGlobal(QPoint(help->pos().x() + 16, rect.bottom() - 30));
  QToolTip::showText(at, TipText(row.Describe()), viewport, rect, kResultTipMs);
  return true;
}

void TFindWordForm::TakeBookmarkSnapshot() {
  fBookmarks->Take(fClient ? fClient->Bookmarks.Peek(fClient->CurrentProjectId) : nullptr);
}

// A visit or a bookmark of the open project was added or changed: the row
// of that address shows its bookmark data again.
void TFindWordForm::BookmarkEvent(void* sender, int32_t code, intptr_t data, const std::string&) {
  // The second byte tells the kind of change, the low byte which list sent it. Zero data is
  // refused because it is read as a record pointer below.
  const int32_t change = code & 0xFF00;
  if (!fClient || !data || (change != ccAdd && change != ccUpdate)) return;
  const int32_t project = fClient->CurrentProjectId;
  const auto* bookmarks = fClient->Bookmarks.Peek(project);
  std::string url;
  if ((code & 0xFF) == hidBookmarks) {
    // Comparing the sender with the current project's own list filters out events from other
    // projects.
    if (!bookmarks || sender != bookmarks) return;
    url = reinterpret_cast<const TEnumBookmark*>(data)->Url;
  } else {
    const void* history = fClient->URLs.Peek(project);
    if (!history || sender != history) return;
    url = reinterpret_cast<const TEnumUrl*>(data)->Url;
  }
  // The snapshot is updated before the crawler is told, so the new data is already in place when
  // it reacts. After a visit the bookmark list may be null, which Update accepts.
  fBookmarks->Update(bookmarks, url);
  fGopher->BookmarkChanged(url);
}

bool TFindWordForm::WriteCrawlReport(bool silent) {
  const std::string path = TGopher::ReportPath();
  // Must be read before the stream is opened, since creating the file would make it exist; it
  // selects the wording of the error.
  const bool existed = FileExists(path);
  TFileStream file(path, TFileStream::Create, 0600);
  if (!file.IsOpen()) {
    if (!silent) {
      std::string reason;
      SysErrorText(file.Errno(), reason);
      DoError(kReportOpenFailedCode, 0,
              fmt::sprintf(existed ? "Unable to open file (%s) for Pathferret report (%s)"
                                   : "Unable to create file (%s) for Pathferret report (%s)",
                           path, reason));
    }
    return false;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string text = fGopher->ReportText(ResultRows());
  // Cleared so that a short write which sets no error reports 0 and not a leftover value.
  errno = 0;
  const bool written = file.Write(text.data(), text.size()) == text.size();
  // Saved at once, because restoring the cursor may change errno.
  const int error = errno;
  QApplication::restoreOverrideCursor();
  if (!written && !silent)
    DoError(kReportWriteFailedCode, 0, fmt::sprintf("Unable to generate Pathferret report file (%s) (%d)", path, error));
  return written;
}

void TFindWordForm::PathferretReportClick() {
  const std::string path = TGopher::ReportPath();
  // Rows in the list always produce a fresh report; an older file is offered only when the list is
  // empty.
  if (lbWormLinks->count() > 0) {
    if (!WriteCrawlReport(false)) return;
  } else if (FileExists(path)) {
    if (MessageDlg("A previous Pathferret report file exists - view this report?", TMsgDlgType::Confirmation,
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
  } else {
    MessageDlg("No Pathferret results available - click Arrow button to search", TMsgDlgType::Information,
               QMessageBox::Ok);
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))))
    DoError(kReportLaunchFailedCode, 0, fmt::sprintf("Error launching your application for viewing text files (%d)", 0));
}
