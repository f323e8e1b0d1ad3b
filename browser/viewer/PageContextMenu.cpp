/*
 * Builds the browser page's context menu, fits it to what was clicked, shows it and carries out
 * the chosen entry. Build fills the menu once and must come before Popup, which only updates what
 * is there. Items carry a tag: small tags mark the window's own entries, told apart by object
 * name, and larger ones hold a command number and the contexts it suits. Popup records the click
 * in fInfo, fKinds, fUrl and fTitle, which the update and command methods read, and clears them at
 * the end. Commands go to the browser host when it has a matching one, otherwise to ExecOwn.
 */
#include "browser/viewer/PageContextMenu.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <fmt/printf.h>
#include <tuple>

#include "browser/viewer/BackgroundImage.h"
#include "browser/viewer/EncodingMenu.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/ViewerCommands.h"
#include "core/debug.h"
#include "ui/forms/FBase.h"
#include "ui/forms/GreyedForGood.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

// UpdateCommandItem tests bit 0x20000 for an image and 0x200000 for a link. All three values must
// stay below kCommandItemTag, or the items would be taken for numbered commands.
constexpr uint32_t kOwnWithImage = 0x30000;
constexpr uint32_t kOwnWithLink = 0x210000;
constexpr uint32_t kOwnAlways = 0x10000;

uint32_t TagOf(const QAction& item) { return item.data().toUInt(); }

QString Hint(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// An image inside a link yields the image and anchor kinds together, so entries for either one
// show. The selection and page kinds are set only when there is neither image nor link, which is
// why entries meant for the page alone, such as Back, do not match over a link.
uint32_t ContextKindsOf(const TContextInfo& info) {
  // The engine's kind: an image, else a link, else a selection, else the page.
  uint32_t kinds = !info.ImageSrc.empty()   ? kContextImage
                   : !info.LinkHref.empty() ? kContextAnchor
                   : !info.Selection.empty() ? kContextSelection
                                             : kContextDefault;
  if (!info.LinkHref.empty()) kinds |= kContextAnchor;
  if (!info.ImageSrc.empty()) kinds |= kContextImage;
  return kinds;
}

TPageContextMenu::TPageContextMenu(THtmlViewerFrame& frame) : fFrame(frame) {
  fMenu.setObjectName(QStringLiteral("menuContext"));
  fMenu.setToolTipsVisible(true);
}

TPageContextMenu::~TPageContextMenu() = default;

QAction* TPageContextMenu::AddCommandMenuItem(QMenu& parent, int id, const QString& caption, const QString& hint,
                                              uint32_t contextMask, const QKeySequence& shortcut, int index) {
  auto* item = new QAction(caption, &parent);
  item->setToolTip(hint);
  item->setStatusTip(hint);
  // The command number sits in the low 16 bits, where the update and click methods read it back
  // with 0xFFFF; a larger number would spill into the context mask above it.
  item->setData(QVariant::fromValue<uint32_t>(kCommandItemTag + uint32_t(id) + contextMask));
  if (!shortcut.isEmpty()) item->setShortcut(shortcut);
  const QList<QAction*> items = parent.actions();
  if (index >= 0 && index < items.size()) parent.insertAction(items[index], item);
  else parent.addAction(item);
  return item;
}

void TPageContextMenu::BuildEncodingMenu(QMenu& menu) {
  menu.clear();
  auto add = [&menu](int id, const QString& caption) {
    auto* item = menu.addAction(caption);
    item->setData(QVariant::fromValue<uint32_t>(kCommandItemTag + uint32_t(id) + kContextDefault));
    return item;
  };
  add(kMenuAutoDetect, QStringLiteral("Auto Detect"));
  // The engine cannot show a page in another reading direction.
  for (const auto& [id, name, caption] : {std::tuple{kMenuRightToLeft, "miEncodingRightToLeft", "Right To Left"},
                                          std::tuple{kMenuLeftToRight, "miEncodingLeftToRight", "Left to Right"}}) {
    QAction* item = add(id, QString::fromUtf8(caption));
    item->setObjectName(name);
    HoldGreyedForGood("encoding menu", item);
  }
  auto* group = new QActionGroup(&menu);
  const char* family = nullptr;
  int position = 0;
  for (const TEncodingEntry& entry : EncodingTable()) {
    // Entries of one family must stand together in the table, since a separator goes in wherever
    // the family differs from the entry before; the first entry gets one as well, after the
    // reading directions.
    if (!family || std::string(family) != entry.Family) menu.addSeparator();
    family = entry.Family;
    QAction* item = menu.addAction(QString::fromUtf8(entry.Caption).left(99));
    item->setCheckable(true);
    item->setActionGroup(group);
    // The number is the entry's place in EncodingTable counted from kMenuFirstCodePage, so
    // reordering the table renumbers the entries. No context bits are added, which is why
    // UpdateCommandItem does not test them for these items.
    item->setData(QVariant::fromValue<uint32_t>(kEncodingItemTag + uint32_t(kMenuFirstCodePage + position++)));
  }
}

void TPageContextMenu::Build() {
  // A second pass would add the items twice, with Back and Forward landing among the first set.
  if (fBuilt) return;
  fBuilt = true;
  // The main window's items.
  auto own = [this](const QString& caption, uint32_t mask, const QString& hint = {}) {
    QAction* item = fMenu.addAction(caption);
    item->setToolTip(hint);
    item->setStatusTip(hint);
    // Own items carry only the mask, no number, so the object name is what CommandItemClick goes
    // by; renaming an item cuts it off from its action.
    item->setData(QVariant::fromValue<uint32_t>(mask));
    return item;
  };
  own(QStringLiteral("Open in &New Window"), kOwnAlways)->setObjectName(QStringLiteral("miOpenNewWindow"));
  own(QStringLiteral("&Send to New Window"), kOwnAlways)->setObjectName(QStringLiteral("miSendNewWindow"));
  own(QStringLiteral("&Close this Window"), kOwnAlways)->setObjectName(QStringLiteral("miCloseWindow"));
  own(QStringLiteral("Copy Link"), kOwnWithLink)->setObjectName(QStringLiteral("miCopyLink"));
  fMenu.addSeparator();
  own(QStringLiteral("Add bookmark to &Project..."), kOwnAlways)->setObjectName(QStringLiteral("miAddBookmark"));
  own(QStringLiteral("Add bookmark to &Scrapbook/Other Projects..."), kOwnAlways)
      ->setObjectName(QStringLiteral("miAddScrapbook"));
  own(QStringLiteral("Block this URL..."), kOwnAlways)->setObjectName(QStringLiteral("miBlockUrl"));
  // A task linked to the link or page, for the current or the community project.
  QMenu* task = fMenu.addMenu(QStringLiteral("Add To-Do Task"));
  task->menuAction()->setObjectName(QStringLiteral("miContextAddToDoItem"));
  task->menuAction()->setData(QVariant::fromValue<uint32_t>(kOwnAlways));
  for (const auto& [name, caption] : {std::pair{"miContextTaskCurrentProject", "&Current Project..."},
                                      std::pair{"miContextTaskAnyUserWorkgrp", "&Any User/Workgroup..."}}) {
    QAction* item = task->addAction(QString::fromUtf8(caption));
    item->setObjectName(QString::fromUtf8(name));
    item->setData(QVariant::fromValue<uint32_t>(kOwnAlways));
  }
  // The open project's tours, filled by the window each time the menu opens.
  QMenu* tours = fMenu.addMenu(QStringLiteral("Add to Tour"));
  tours->menuAction()->setObjectName(QStringLiteral("miAddToTour"));
  tours->menuAction()->setData(QVariant::fromValue<uint32_t>(kOwnAlways));
  fMenu.addSeparator();

  // Eleven items precede this one, separators included (0 to 10), so index 11 appends Back, index
  // 12 appends Forward, and value(13) yields null, which makes Qt append the separator. The
  // numbers depend on the items above: with one more there, Back would land before the separator
  // instead of after it.
  AddCommandMenuItem(fMenu, kMenuBack, QStringLiteral("Back"), Hint("Return to the previous page"), kContextDefault,
                     QKeySequence(Qt::ALT | Qt::Key_Left), 11);
  AddCommandMenuItem(fMenu, kMenuForward, QStringLiteral("Forward"), Hint("Go forward to the next page"),
                     kContextDefault, QKeySequence(Qt::ALT | Qt::Key_Right), 12);
  fMenu.insertSeparator(fMenu.actions().value(13));
  AddCommandMenuItem(fMenu, kMenuCopyBackground, QStringLiteral("Copy Background"), {}, kContextDefault);
  AddCommandMenuItem(fMenu, kMenuShowPicture, QStringLiteral("Show Picture"), {}, kContextImage);
  AddCommandMenuItem(fMenu, kMenuSavePictureAs, QStringLiteral("Save Picture As..."), {}, kContextImage);
  own(QStringLiteral("Save Image as Project &Resource..."), kOwnWithImage, Hint("Save image as resource to open project"))
      ->setObjectName(QStringLiteral("miSaveImageResource"));
  // Shown only over a page with a background picture (the window decides).
  own(QStringLiteral("Save Background as Project Resource..."), kOwnAlways,
      Hint("Save this background image as a project resource"))
      ->setObjectName(QStringLiteral("miContextSaveBackground"));
  // The snippet categories of the open project, filled by the window each
  // time the menu opens.
  QMenu* snippets = fMenu.addMenu(QStringLiteral("Save Snippets"));
  snippets->menuAction()->setObjectName(QStringLiteral("miSaveSnippets"));
  snippets->menuAction()->setData(QVariant::fromValue<uint32_t>(kOwnAlways));
  fMenu.addSeparator();
  AddCommandMenuItem(fMenu, kMenuCut, QStringLiteral("Cut"), Hint("Delete the selected text, saving a copy in the clipboard"),
                     kContextControl);
  AddCommandMenuItem(fMenu, kMenuCopy, QStringLiteral("Copy"), Hint("Copy the selection to the Windows clipboard"),
                     kContextAll);
  AddCommandMenuItem(fMenu, kMenuSelectAll, QStringLiteral("Select All"), Hint("Select all items on this page"),
                     kContextDefault | kContextControl, QKeySequence(Qt::CTRL | Qt::Key_A));
  AddCommandMenuItem(fMenu, kMenuPaste, QStringLiteral("Paste"), Hint("Paste in the current clipboard contents"),
                     kContextControl);
  fMenu.addSeparator();
  AddCommandMenuItem(fMenu, kMenuCreateShortcut, QStringLiteral("Create Shortcut"),
                     Hint("Create an Internet Shortcut to this URL on the desktop"), kContextDefault);
  AddCommandMenuItem(fMenu, kMenuAddToFavorites, QStringLiteral("Add to IE Favorites..."),
                     Hint("Create an IE Favorite link to this URL"), kContextDefault | kContextAnchor);
  AddCommandMenuItem(fMenu, kMenuSaveTargetAs, QStringLiteral("Save Target As..."), Hint("Save this page as a file"),
                     kContextDefault | kContextAnchor);
  own(QStringLiteral("Save Target as Project &Resource..."), kOwnWithLink, Hint("Save target as resource to open project"))
      ->setObjectName(QStringLiteral("miSaveTargetResource"));
  AddCommandMenuItem(fMenu, kMenuViewSource, QStringLiteral("View Source"), Hint("View HTML source for the current page"),
                     kContextDefault);
  fMenu.addSeparator();
  QAction* encoding = AddCommandMenuItem(
      fMenu, kMenuEncoding, QStringLiteral("Encoding"),
      Hint("Select the character set this page is read in, from those the program offers"),
      kContextDefault);
  auto* encodings = new QMenu(&fMenu);
  BuildEncodingMenu(*encodings);
  encoding->setMenu(encodings);
  // Refreshes the entries' state as the submenu opens: Popup updates only the top-level items, and
  // CommandItemClick on an item with a submenu updates its children instead of running a command.
  QObject::connect(encodings, &QMenu::aboutToShow, encodings, [this, encoding] { CommandItemClick(*encoding); });
  fMenu.addSeparator();
  AddCommandMenuItem(fMenu, kMenuPrint, QStringLiteral("Print..."), Hint("Print the current window content"),
                     kContextDefault);
  AddCommandMenuItem(fMenu, kMenuRefresh, QStringLiteral("Refresh"), Hint("Refresh the current page or frame"),
                     kContextDefault, QKeySequence(Qt::Key_F5));
  fMenu.addSeparator();
  AddCommandMenuItem(fMenu, kMenuProperties, QStringLiteral("Properties..."), Hint("Edit the current selection's properties"),
                     kContextDefault | kContextImage | kContextAnchor);
  own(QStringLiteral("Bookmark Properties..."), kOwnAlways, Hint("Edit the current selection bookmark properties"))
      ->setObjectName(QStringLiteral("miBookmarkProperties"));
}

// ---- the context ----------------------------------------------------------------

IBrowserHost* TPageContextMenu::TargetHost() const {
  // While the menu is up and its chosen command runs, the target is the tab it was opened over,
  // even if another one has become current; at other times it is the current tab. Null means no
  // tab or a tab without a browser, and callers must check for it.
  TBrowserTabSheet* tab = fFrame.fContextTab ? fFrame.fContextTab : fFrame.CurrentBrowserTab();
  return tab && tab->Browser() ? &tab->Browser()->Host() : nullptr;
}

// Answers in status bits: 0 hides the item, kCmdSupported alone shows it greyed, and with
// kCmdEnabled added it can be chosen. The special cases come first so that they override whatever
// the host would report; the host's commands come next, then the program's own.
uint32_t TPageContextMenu::QueryCommandStatus(int id) const {
  IBrowserHost* host = TargetHost();
  if (!host) return 0;
  // On the snippet pages a shortcut or favourite needs a link.
  if ((id == kMenuAddToFavorites || id == kMenuCreateShortcut) && fFrame.fContextTab &&
      fFrame.fContextTab == fFrame.SnippetTab && fInfo.LinkHref.empty())
    return kCmdSupported;
  // Reading a page in another direction is not offered by the engine: the
  // items show greyed, with their reason as hint.
  if (id == kMenuLeftToRight || id == kMenuRightToLeft) return kCmdSupported;
  const int hostCommand = HostCommandOfMenuCommand(id);
  if (hostCommand >= 0) return host->CommandStatus(hostCommand);
  switch (OwnMenuCommandOf(id)) {
    case TOwnMenuCommand::Properties:
    case TOwnMenuCommand::CreateShortcut:
    case TOwnMenuCommand::AddToFavorites:
      return fUrl.empty() && host->URL().empty() ? uint32_t(kCmdSupported) : uint32_t(kCmdSupported | kCmdEnabled);
    case TOwnMenuCommand::Encoding:
      return kCmdSupported | kCmdEnabled;
    case TOwnMenuCommand::Print:
      return host->Frames().empty() ? uint32_t(kCmdSupported) : uint32_t(kCmdSupported | kCmdEnabled);
    case TOwnMenuCommand::CopyBackground:
      return ContextBackgroundUrl().empty() ? uint32_t(kCmdSupported) : uint32_t(kCmdSupported | kCmdEnabled);
    default:
      return 0;
  }
}

std::string TPageContextMenu::ContextBackgroundUrl() const {
  IBrowserHost* host = TargetHost();
  TFrameSnapshot frame;
  // When the host does not find the clicked frame, its first frame stands in. Without a host or
  // any frames the result is empty, which CopyBackground takes as nothing to do.
  if (!host || !host->Frame(fInfo.FrameId, frame)) {
    const std::vector<TFrameSnapshot> frames = host ? host->Frames() : std::vector<TFrameSnapshot>();
    if (frames.empty()) return {};
    frame = frames.front();
  }
  return BackgroundImageUrl(frame.Background, frame.URL);
}

void TPageContextMenu::CopyBackground() {
  IBrowserHost* host = TargetHost();
  // The URL is copied into the callbacks, since Popup clears the click's state as soon as the
  // command returns and the answer may come later.
  const std::string url = ContextBackgroundUrl();
  if (!host || url.empty()) return;
  // The picture as the page shows it, once the engine has it; the host
  // answers only while it lives.
  host->FetchBytes(url, [url](bool ok, const std::string& bytes) {
    QImage picture;
    if (ok && picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()))) {
      QApplication::clipboard()->setImage(picture);
      return;
    }
    DSA("Copy Background: no picture at %s", url);
    // The engine answers from its own callback: the user is told in the
    // program's next turn.
    QMetaObject::invokeMethod(qApp, [url] {
      MessageDlg(fmt::sprintf("The background picture \"%s\" could not be copied.", url), TMsgDlgType::Error,
                 QMessageBox::Ok);
    }, Qt::QueuedConnection);
  });
}

// Sets one item's visibility, enabled state and check mark for the current click. Own items are
// decided by their mask alone; those marked kOwnAlways have neither the link nor the image bit, so
// whatever the window set in OnContextMenu stays.
void TPageContextMenu::UpdateCommandItem(QAction& item) {
  const uint32_t tag = TagOf(item);
  if (item.isSeparator()) return;
  if (tag < kCommandItemTag) {
    if (tag & 0x200000) item.setVisible(!fInfo.LinkHref.empty());
    else if (tag & 0x20000) item.setVisible(!fInfo.ImageSrc.empty());
    return;
  }
  const bool encoding = tag >= kEncodingItemTag;
  const int id = int(tag & 0xFFFF);
  const uint32_t status = QueryCommandStatus(id);
  // A numbered command shows when it is supported and its contexts share a bit with the click's
  // kinds: over an image in a link, Save Picture As matches by the image bit and Save Target As by
  // the anchor bit. Encoding entries need only the support.
  item.setVisible(encoding ? (status & kCmdSupported) != 0
                           : (status & kCmdSupported) != 0 && (tag & fKinds & 0xFF0000) != 0);
  item.setEnabled((status & kCmdEnabled) != 0);
  if (status & kCmdLatched) {
    item.setCheckable(true);
    item.setChecked(true);
  }
}

// Works through the cases in order: an item with a submenu, an entry that runs on its own trigger,
// an own item by name, a host command, then ExecOwn. Popup calls it after the menu has closed but
// with fInfo, fUrl and fTitle still set; the encoding submenu calls it only for the refresh.
void TPageContextMenu::CommandItemClick(QAction& item) {
  if (QMenu* children = item.menu()) {
    const QList<QAction*> entries = children->actions();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) UpdateCommandItem(**it);
    return;
  }
  // A snippet category entry did its work on its own trigger.
  if (item.property(kRunsOnTrigger).toBool()) return;
  const uint32_t tag = TagOf(item);
  if (tag < kCommandItemTag) {
    const QString name = item.objectName();
    // The entries the window fills (its tours) run on their own trigger.
    if (name.isEmpty()) return;
    if (name == "miSaveImageResource") {
      if (fFrame.OnSaveAsResource) fFrame.OnSaveAsResource(fInfo.ImageSrc, fInfo.ImageSrc);
    } else if (name == "miSaveTargetResource") {
      if (fFrame.OnSaveAsResource && !fUrl.empty()) fFrame.OnSaveAsResource(fUrl, fTitle);
    } else if (name == "miBookmarkProperties") {
      if (fFrame.OnBookmarkProperties) fFrame.OnBookmarkProperties();
    } else if (name == "miOpenNewWindow") {
      if (!fInfo.LinkHref.empty()) fFrame.GoUrl(fInfo.LinkHref, kGoNewTab);
    } else if (name == "miSendNewWindow") {
      // fUrl is the link when one was clicked, otherwise the frame's page, so this entry works
      // without a link where the one above does not.
      if (!fUrl.empty()) fFrame.GoUrl(fUrl, kGoNewTab);
    } else if (name == "miCloseWindow") {
      // Closes at once, as Ctrl+F4 does: only the close box asks.
      if (QWidget* tab = fFrame.fContextTab) fFrame.CloseWindow2(tab, false);
    } else if (name == "miCopyLink") {
      QApplication::clipboard()->setText(QString::fromStdString(fInfo.LinkHref));
    } else if (fFrame.OnContextCommand) {
      // Names not handled above, such as miAddBookmark or miBlockUrl, go to the window with the
      // link's or page's URL and title.
      fFrame.OnContextCommand(name.toStdString(), fUrl, fTitle);
    }
    return;
  }
  const int id = int(tag & 0xFFFF);
  IBrowserHost* host = TargetHost();
  if (!host) return;
  const int hostCommand = HostCommandOfMenuCommand(id);
  if (hostCommand >= 0) {
    host->ExecCommand(hostCommand);
    return;
  }
  ExecOwn(id);
}

void TPageContextMenu::ExecOwn(int id) {
  IBrowserHost* host = TargetHost();
  const std::string url = fUrl.empty() && host ? host->URL() : fUrl;
  const std::string title = fTitle.empty() && host ? host->Title() : fTitle;
  switch (OwnMenuCommandOf(id)) {
    case TOwnMenuCommand::Properties:
      fFrame.ShowProperties(url, title);
      break;
    case TOwnMenuCommand::CreateShortcut:
      fFrame.CreateDesktopLink(url, title);
      break;
    case TOwnMenuCommand::AddToFavorites:
      fFrame.AddToFavorites(url, title);
      break;
    case TOwnMenuCommand::Encoding:
      fFrame.SelectEncoding(id);
      break;
    case TOwnMenuCommand::Print:
      fFrame.PageDialogCommand(fFrame.fContextTab ? fFrame.fContextTab : fFrame.CurrentBrowserTab(), fcPrint);
      break;
    case TOwnMenuCommand::CopyBackground:
      CopyBackground();
      break;
    default:
      break;
  }
}

// ---- showing -----------------------------------------------------------------------

void TPageContextMenu::Clear() {
  fInfo = {};
  fContextFrame = nullptr;
  fUrl.clear();
  fTitle.clear();
  fKinds = 0;
}

// Collects the click's details, fits the items to them, waits for the choice and runs it. The
// order matters: the window's hook runs before UpdateCommandItem, so the link and image rules and
// the command status have the last word on the items they govern.
void TPageContextMenu::Popup(TBrowserTabSheet& tab, const TContextInfo& info, const QPoint& globalPos) {
  Clear();
  DS("Displaying context menu");
  fInfo = info;
  fContextFrame = tab.FindFrame(info.FrameId);
  if (!fContextFrame && !tab.Frames().empty()) fContextFrame = tab.Frames().front().get();
  if (fContextFrame) {
    fUrl = fContextFrame->Entry().URL;
    fTitle = fContextFrame->Entry().Title;
  }
  // A link takes precedence over its frame for the URL. The title follows only if the link has
  // text, so a picture link without any keeps the page's title.
  if (!info.LinkHref.empty()) {
    fUrl = info.LinkHref;
    if (!info.LinkText.empty()) fTitle = info.LinkText;
  }
  if (fFrame.OnContextMenu) fFrame.OnContextMenu(info.LinkHref.empty() ? nullptr : &fInfo);
  // Only a link opens in a new window, whatever the window's own items allow.
  for (QAction* item : fMenu.actions())
    if (item->objectName() == "miOpenNewWindow" && info.LinkHref.empty()) item->setEnabled(false);
  fKinds = ContextKindsOf(info);
  for (QAction* item : fMenu.actions()) UpdateCommandItem(*item);
  // The menu runs its own event loop, in which the tab may be destroyed; the guard then turns
  // null, and no command runs on it.
  QPointer<TBrowserTabSheet> guard(&tab);
  fFrame.fContextTab = &tab;
  fShowing = true;
  QAction* chosen = fFrame.PopupMenu ? fFrame.PopupMenu(fMenu, globalPos) : fMenu.exec(globalPos);
  fShowing = false;
  fFrame.fContextTab = guard ? guard.data() : nullptr;
  if (chosen && guard) CommandItemClick(*chosen);
  fFrame.fContextTab = nullptr;
  Clear();
}

// Closing makes QMenu::exec return null, so Popup runs no command and goes on to clear its state.
// Does nothing unless Popup is waiting on the menu.
void TPageContextMenu::Close() {
  if (fShowing) fMenu.close();
}
