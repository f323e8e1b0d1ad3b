/*
 * Shows the blocked URLs in a list box and turns menu choices, keys and double-clicks into calls
 * on the client. The commands don't touch the rows themselves: add and edit send one entry, delete
 * sends the selected ids and paste sends a block of entries, while fProxy changes the rows when
 * the client's list changes. UpdateMenu works out which commands are allowed, and runs before the
 * menu shows and before a key or double-click is acted on.
 */
#include "collab/BlockedUrlsPage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QVBoxLayout>
#include <fmt/printf.h>

#include "collab/BannedUrlsLBProxy.h"
#include "collab/BlockedUrlText.h"
#include "collab/FBanUrl.h"
#include "core/VersionedRecord.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "server/PackedIds.h"

namespace {

QAction* MenuItem(QMenu* menu, const char* name, const char* caption, const char* hint, QKeySequence keys = {}) {
  QAction* item = menu->addAction(QString::fromUtf8(caption));
  item->setObjectName(QString::fromUtf8(name));
  item->setStatusTip(QString::fromUtf8(hint));
  item->setToolTip(QString::fromUtf8(hint));
  if (!keys.isEmpty()) {
    item->setShortcut(keys);
    // This context keeps the key from acting across the whole window; while the list has the
    // focus, eventFilter handles it.
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  return item;
}

// A list of new entries (record type 25): u32 MaxCount, u32 count, entries.
void SendEntries(TBrowserClient& client, const std::vector<TBannedURL>& entries) {
  std::string record;
  const bool saved = SaveBlockToStr(kRecordVersion, rtBannedUrls, [&entries](TStream& s, uint16_t v) {
    // Both leading numbers are the entry count: three entries are written as 3, 3 and then the
    // three records.
    recio::Put(s, static_cast<uint32_t>(entries.size()));
    recio::Put(s, static_cast<uint32_t>(entries.size()));
    for (const TBannedURL& entry : entries) recio::PutRecord(s, v, TBannedURL::Tag, entry);
  }, record);
  if (saved) client.BanUrlAddBlock(client.CurrentProjectId, record);
}

// Restoring in the destructor puts the cursor back on an exception too. Qt stacks override
// cursors, so each one set needs its own restore.
struct TWaitCursor {
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TBlockedUrlsPage::TBlockedUrlsPage(TBrowserClient& client, QWidget* parent) : QWidget(parent), fClient(client) {
  setObjectName(QStringLiteral("tsBlockedUrls"));
  auto* label = new QLabel(QStringLiteral(
      "Lists URLs which are prevented from downloading (applies to all projects) - right-click for menu options"));
  label->setWordWrap(true);
  lbBlockedUrls = new QListWidget;
  lbBlockedUrls->setObjectName(QStringLiteral("lbBlockedUrls"));
  lbBlockedUrls->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter lets the page see the list's key events before the list handles them.
  lbBlockedUrls->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(lbBlockedUrls);

  menuBlockedUrls = new QMenu(this);
  menuBlockedUrls->setObjectName(QStringLiteral("menuBlockedUrls"));
  miAdd = MenuItem(menuBlockedUrls, "miAdd", "&Add...", "Add a new blocked URL");
  miDelete = MenuItem(menuBlockedUrls, "miDelete", "&Delete...", "Unblock the selected URL", QKeySequence::Delete);
  miEdit = MenuItem(menuBlockedUrls, "miEdit", "&Edit...", "Modify the selected blocked URL");
  menuBlockedUrls->setDefaultAction(miEdit);
  menuBlockedUrls->addSeparator();
  miCopy = MenuItem(menuBlockedUrls, "miCopy", "&Copy", "Copy the selected blocked URL(s) to the Windows clipboard",
                    QKeySequence(Qt::CTRL | Qt::Key_C));
  miPaste = MenuItem(menuBlockedUrls, "miPaste", "&Paste", "Paste in the current clipboard contents",
                     QKeySequence(Qt::CTRL | Qt::Key_V));
  miSelectAll = MenuItem(menuBlockedUrls, "miSelectAll", "&Select All", "Select all blocked URLs on this page",
                         QKeySequence(Qt::CTRL | Qt::Key_A));
  connect(menuBlockedUrls, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
  connect(lbBlockedUrls, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menuBlockedUrls->popup(lbBlockedUrls->viewport()->mapToGlobal(at)); });
  connect(miAdd, &QAction::triggered, this, [this] { AddClick(); });
  connect(miEdit, &QAction::triggered, this, [this] { EditClick(); });
  connect(miDelete, &QAction::triggered, this, [this] { DeleteClick(); });
  connect(miCopy, &QAction::triggered, this, [this] { CopyClick(); });
  connect(miPaste, &QAction::triggered, this, [this] { PasteClick(); });
  connect(miSelectAll, &QAction::triggered, lbBlockedUrls, &QListWidget::selectAll);
  connect(lbBlockedUrls, &QListWidget::itemDoubleClicked, this, [this] {
    // The state of miEdit may date from the last time the menu opened, so it is refreshed before
    // it is asked.
    UpdateMenu();
    if (miEdit->isEnabled()) EditClick();
  });

  // The proxy needs the finished list box; UpdateMenu comes after it so that the row count it
  // reads is that of the filled box.
  fProxy = std::make_unique<TBannedUrlsLBProxy>(lbBlockedUrls, fClient.BannedURLs);
  UpdateMenu();
}

// fProxy is destroyed before the QWidget base deletes its child widgets, so the list box still
// exists while the proxy shuts down.
TBlockedUrlsPage::~TBlockedUrlsPage() = default;

bool TBlockedUrlsPage::MayUse(uint8_t rights) const {
  const int32_t project = fClient.CurrentProjectId;
  // Rights are looked up for the current project although the list applies to all projects; with
  // no project open nothing is allowed.
  return project != 0 && fClient.Permissions.HasRight(fClient.GetUserId(), project, pcBlockedUrls, rights);
}

void TBlockedUrlsPage::UpdateMenu() {
  // This tells whether the box has rows, not whether one is selected, so the edit, delete and copy
  // handlers check for a row themselves.
  const bool any = lbBlockedUrls->count() > 0;
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  miAdd->setEnabled(MayUse(prModify));
  miDelete->setEnabled(any && MayUse(prDelete));
  miEdit->setEnabled(any && MayUse(prModify));
  miCopy->setEnabled(any);
  miPaste->setEnabled(fClient.CurrentProjectId != 0 && clip && clip->hasText());
  miSelectAll->setEnabled(true);
}

bool TBlockedUrlsPage::eventFilter(QObject* watched, QEvent* event) {
  // The menu's keys work in the list without the menu open, as far as the
  // menu would allow them; the list claims them before any window shortcut.
  if (watched == lbBlockedUrls && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
    auto* key = static_cast<QKeyEvent*>(event);
    for (QAction* item : {miDelete, miCopy, miPaste, miSelectAll}) {
      // A standard key can have several bindings on a platform, such as Ctrl+D for delete; the
      // modifier test narrows delete to the bare key.
      if (!key->matches(item == miDelete      ? QKeySequence::Delete
                        : item == miCopy      ? QKeySequence::Copy
                        : item == miPaste     ? QKeySequence::Paste
                                              : QKeySequence::SelectAll) ||
          (item == miDelete && key->modifiers() != Qt::NoModifier))
        continue;
      event->accept();
      // Qt first sends ShortcutOverride to ask whether the widget wants the key, and once that is
      // accepted sends the KeyPress. Acting on both would run the command twice.
      if (event->type() == QEvent::KeyPress) {
        UpdateMenu();
        if (item->isEnabled()) item->trigger();
      }
      // The key of a disabled command is consumed as well, so the list's own handling of it, such
      // as Ctrl+A or Ctrl+C, does not step in.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TBlockedUrlsPage::AddClick() {
  std::string url, content;
  if (!ChooseBlockedUrl(this, url, content)) return;
  TBannedURL entry;
  entry.UrlPattern = url;
  entry.ContentPattern = content;
  SendBlockedUrl(fClient, entry);
}

void TBlockedUrlsPage::EditClick() {
  // Edits the current row alone, however many are selected.
  const TBannedURL* found = fClient.BannedURLs.FindById(fProxy->FocusedId());
  if (!found) return;
  // The copy carries the id and the other fields along with the new patterns, and found is not
  // needed once the dialog has run.
  TBannedURL entry = *found;
  std::string url = entry.UrlPattern, content = entry.ContentPattern;
  if (!ChooseBlockedUrl(this, url, content, "Modify Blocked URL or Content")) return;
  entry.UrlPattern = url;
  entry.ContentPattern = content;
  SendBlockedUrl(fClient, entry);
}

void TBlockedUrlsPage::DeleteClick() {
  const QList<QListWidgetItem*> selected = lbBlockedUrls->selectedItems();
  if (selected.isEmpty()) return;
  const std::string question =
      selected.size() == 1 ? fmt::sprintf("Unblock URL \"%s\"?", selected.front()->text().toStdString())
                           : std::string("Unblock selected URLs?");
  if (MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
  // The ids are read after the answer, so a row that went away while the question showed is not
  // sent. For the same reason the item pointers in selected must not be used past the question.
  fClient.BanUrlDelete(fClient.CurrentProjectId, 0, 1, PackIds(fProxy->SelectedIds()));
}

void TBlockedUrlsPage::CopyClick() {
  QString text;
  // Going through the rows by index copies them in the order shown, which selectedItems does not
  // promise. Each row ends in CR LF, where the paste parser splits.
  for (int i = 0; i < lbBlockedUrls->count(); ++i)
    if (lbBlockedUrls->item(i)->isSelected()) text += lbBlockedUrls->item(i)->text() + QStringLiteral("\r\n");
  // With nothing selected the clipboard keeps what it held.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void TBlockedUrlsPage::PasteClick() {
  TBlockedUrlPaste paste;
  {
    // The inner block ends the wait cursor before a message box asks for the user's attention.
    TWaitCursor wait;
    paste = ParseBlockedUrlPaste(QApplication::clipboard()->text().toStdString(),
                                 [this](const std::string& text) { return fProxy->Lists(text); });
    // Valid lines are sent together in one record even when others were invalid; the messages
    // below only report those left out.
    if (!paste.Entries.empty()) SendEntries(fClient, paste.Entries);
  }
  if (paste.Invalid == 1)
    MessageDlg(fmt::sprintf("URL \"%s\" not in the standard URL format", paste.LastInvalid), TMsgDlgType::Information,
               QMessageBox::Ok);
  else if (paste.Invalid > 1)
    MessageDlg(fmt::sprintf("%d URLs were not in the standard URL format and ignored", paste.Invalid),
               TMsgDlgType::Information, QMessageBox::Ok);
}
