// The windows the user works in beside the main window's own surfaces,
// each reached through its real way in from the assembled main window with
// the walked project (a bookmark, snippets, the document "Walk notes", a
// tour, a sticky task, a forum topic): the document viewer and editor tabs
// opened by the Project Resources pane's View and Edit buttons (their menus,
// tool bar and format bar), the snippet box (a click, its menu, the menu of a
// drop), the sticky note of the task given to the user (its title menu and
// buttons), the server console opened from the Configuration dialog, and the
// New Document dialog of the Resources pane. Every item is enabled and does
// something one can see, or is greyed by the rule for the state at hand, or
// stays greyed for good by the program's table (tests/browser/CommandWalk.h).
// The items that are neither are printed; there must be none but those
// another change mends.
//
// The snippet pages' command pictures are drawn by the web engine, which
// this walk stands in for with the fake engine: they are clicked by the web
// engine's own walk of the snippet pages (SnippetWalkWebTest.cpp).
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include "MainWindowWalk.h"
#include "browser/panes/PaneViewSettings.h"
#include "browser/panes/ProjectPanes.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowProjects.h"
#include "collab/FSticky.h"
#include "collab/StickyManager.h"
#include "documents/DocEditorWindow.h"
#include "documents/EditForm.h"
#include "documents/FDocViewer.h"
#include "documents/wp/TXRuler.h"
#include "documents/wp/TXStatusBar.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpDocument.h"
#include "snippets/SnippetBox.h"
#include "ui/adapters/ReportAdapter.h"
#include "ui/adapters/ReportModel.h"
#include "ui/adapters/ReportView.h"
#include "ui/adapters/ResourceRVProxy.h"
#include "ui/controls/CURLRichEdit.h"

using namespace mainwalk;

namespace {

// Items another change mends, by the start of their walk path.
const std::map<std::string, std::string> kAwaitedTabsAndNotesItems = {};

// The items that open a box (the plain walk checks the list; the hostile
// pass presses them).
const std::set<std::string> kTabsAndNotesBoxes = {
    "Document editor > Close Doc",
    "Document editor > Edit > Find...",
    "Document editor > Edit > Replace...",
    "Document editor > File > Close",
    "Document editor > File > Import...",
    "Document editor > File > Page Setup...",
    "Document editor > File > Print Preview...",
    "Document editor > File > Print...",
    "Document editor > File > Save As... > Default Project Document",
    "Document editor > File > Save As... > External File...",
    "Document editor > File > Save As... > Project Document",
    "Document editor > File > Save As... > Project Resource...",
    "Document editor > File > Save As... > Project Template...",
    "Document editor > Find",
    "Document editor > Format > Bullets and Numbering > Attributes...",
    "Document editor > Format > Character...",
    "Document editor > Format > Frames...",
    "Document editor > Format > Paragraph...",
    "Document editor > Format > Styles...",
    "Document editor > Format > Table... (the cursor in a table)",
    "Document editor > Format > Tabs...",
    "Document editor > Format > Text Background Color...",
    "Document editor > Format > Text Color...",
    "Document editor > Insert > Hyperlink...",
    "Document editor > Insert > Image...",
    "Document editor > Insert > Project Link...",
    "Document editor > Insert > Window Link > Resources Tab...",
    "Document editor > Insert > Window Link > Roamrecorder Contents...",
    "Document editor > Insert > Window Link > Roamrecorder Tours...",
    "Document editor > Insert > Window Link > Snippets Tab...",
    "Document editor > Preview",
    "Document editor > Print",
    "Document editor > Table (the cursor in a table) > Insert > Table...",
    "Document editor > Table (the cursor in a table) > Properties...",
    "Document editor > Table > Insert > Table...",
    "New Document > OK",
    "Server console (being edited) > Backup page > Backup Now...",
    "Server console (being edited) > Backup page > Restore...",
    "Server console (being edited) > Configuration page > Apply",
    "Server console (being edited) > Connections page > lvConnections menu > Disconnect User",
    "Server console (being edited) > File > Close Server",
    "Server console > Backup page > Backup Now...",
    "Server console > Backup page > Restore...",
    "Server console > Connections page > lvConnections menu > Disconnect User",
    "Server console > File > Close Server",
    "Snippet box > menu > Add Note...",
    "Snippet box > menu > Snippets Options...",
    "Snippet box > menu of a drop > New Category...",
    "Snippet box > menu of a drop > Other Projects...",
    "Snippet box > menu of a drop > Walking",
    "Snippet box > menu of a drop > Wider walks",
    "Sticky note > View Task",
};

constexpr const char* kWalkedDocument = "Walk notes";
constexpr const char* kStickyTask = "Walk task";

// A right click where a user clicks, as the platform delivers it (a
// context-menu event when the press alone opened nothing).
void RightClickAt(QWidget* widget, QPoint at) {
  if (!widget) return;
  QTest::mouseClick(widget, Qt::RightButton, {}, at);
  if (!walk::ActiveMenu()) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
  }
}

class TabsAndNotesWalkLive : public TWalkedProjectTest {
 protected:
  TabsAndNotesWalkLive() : TWalkedProjectTest("tabs-notes-walk", kAwaitedTabsAndNotesItems, kTabsAndNotesBoxes) {}

  void TearDown() override {
    // An editor with changes asks about them and its lock as it goes: No.
    if (Window) {
      for (int i = 0; i < 4; ++i) AnswerNextModal([](QDialog&) { return int(QMessageBox::No); });
      for (int i = Frame().TabCount() - 1; i >= 0; --i)
        if (auto* document = dynamic_cast<TDocTabSheet*>(Frame().TabAtIndex(i))) Frame().CloseWindow2(document, true);
      ProcessMessages();
      ClearModalAnswers();
    }
    TWalkedProjectTest::TearDown();
  }

  static QWidget* ShownWindowOf(const char* className) {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && widget->inherits(className)) return widget;
    return nullptr;
  }

  // ---- the document tabs

  TDocTabSheet* DocumentTab() {
    for (int i = 0; i < Frame().TabCount(); ++i)
      if (auto* tab = dynamic_cast<TDocTabSheet*>(Frame().TabAtIndex(i))) return tab;
    return nullptr;
  }
  const TEnumResource* WalkedDocument() {
    const TProjectLists* lists = Window->OpenProjectLists();
    for (int i = 0; lists && lists->Resources && i < lists->Resources->Count(); ++i)
      if (lists->Resources->GetItem(i)->Description == kWalkedDocument) return lists->Resources->GetItem(i);
    return nullptr;
  }
  // The Project Resources pane with the walked document's row clicked and
  // taken by the pane (the row its Edit and View buttons work on); false
  // when it is not there. After a new logon the project shows before its
  // resources have come: the row is clicked once it is there.
  bool ClickWalkedDocument() {
    Baseline();
    Frame().ActivateTab(Frame().FirstPageTab());
    Frame().ShowCorehallSection(pkResources);
    ProcessMessages();
    auto taken = [this] {
      const TEnumResource* selected = Session().Projects()->Panes.Resources().GetSelected();
      return selected && selected->Description == kWalkedDocument;
    };
    return ProcessMessagesUntil([&] {
      if (taken()) return true;
      TReportView* view = PaneAdapter(Session().Projects()->Panes, pkResources)->View();
      const TEnumResource* record = WalkedDocument();
      if (!view || !record || !view->ShowRecord(record)) return false;
      const QModelIndex index = view->ReportModel()->IndexOf(record);
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
      return taken();
    }, kLoggedOnWaitMs);
  }
  static bool InMode(TDocTabSheet* tab, bool edit) {
    return tab && (edit ? tab->Editor() != nullptr : tab->Viewer() != nullptr) && !tab->FileName().empty() &&
           tab->GetTextControl();
  }
  // The walked document current in its tab as the viewer or the editor,
  // opened by the pane's View or Edit button when it is not; null when it
  // did not open. A tab of the other kind goes first, its changes dropped.
  TDocTabSheet* ShowDocument(bool edit) {
    CloseMenus();
    TDocTabSheet* tab = DocumentTab();
    if (tab && !InMode(tab, edit)) {
      Frame().CloseWindow2(tab, true);
      tab = nullptr;
    }
    if (!tab) {
      if (!ClickWalkedDocument()) return nullptr;
      QAbstractButton* button = Frame().FirstPage().ResourceButton(edit ? "Edit" : "View");
      if (!button || !button->isEnabled()) return nullptr;
      QTest::mouseClick(button, Qt::LeftButton);
      ProcessMessagesUntil([&] { return InMode(tab = DocumentTab(), edit); }, kLoggedOnWaitMs);
      if (!InMode(tab, edit)) return nullptr;
    }
    if (Window->isFullScreen()) Window->showNormal();
    if (Frame().CurrentTab() != tab) Frame().ActivateTab(tab);
    Window->activateWindow();
    QApplication::setActiveWindow(Window.get());
    ProcessMessages();
    return tab;
  }
  // The document's first word selected by the keyboard.
  void SelectFirstWord(TDocTabSheet* tab) {
    TTXTextControl* control = tab ? tab->GetTextControl() : nullptr;
    if (!control) return;
    QWidget* keys = control->focusProxy() ? control->focusProxy() : control;
    keys->setFocus();
    QTest::keyClick(keys, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(keys, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    ProcessMessages();
  }
  // The editor's menu item at `path` chosen by the keyboard.
  void ChooseEditorItem(const QString& title, const walk::TMenuPath& path, const QString& item) {
    walk::WithPopup([this, title] { OpenBarMenu(title); }, [&](QMenu* menu) {
      QMenu* inner = walk::FollowPath(menu, path);
      if (QAction* found = inner ? walk::Find(inner, item) : nullptr; found && walk::Highlight(inner, found))
        QTest::keyClick(inner, Qt::Key_Return);
    });
  }
  // The editor as each of its items starts: its bars shown, no header or
  // footer (a new one takes the input), the body's first word selected.
  TDocTabSheet* ShowEditor() {
    TDocTabSheet* tab = ShowDocument(true);
    if (!tab) return nullptr;
    if (TTXTextControl* control = tab->GetTextControl()) {
      if (control->Document().HeaderFooter() & kHeaderBit) ChooseEditorItem("&Insert", {}, "&Header");
      if (control->Document().HeaderFooter() & kFooterBit) ChooseEditorItem("&Insert", {}, "&Footer");
    }
    TXTCDocEditorForm* editor = tab->Editor();
    TEditForm* form = editor->EditForm();
    for (QWidget* bar : {editor->pnlToolbar(), static_cast<QWidget*>(form->TXRuler),
                         static_cast<QWidget*>(editor->TXStatusBar())})
      if (bar && !bar->isVisible()) bar->show();
    SelectFirstWord(tab);
    return tab;
  }
  // The editor with the cursor in a table of two rows and two columns at
  // the document's start, put there by Table > Insert > Table... when the
  // document has none (or the items left one row or column of it).
  TDocTabSheet* ShowEditorInTable() {
    TDocTabSheet* tab = ShowEditor();
    TTXTextControl* control = tab ? tab->GetTextControl() : nullptr;
    if (!control) return nullptr;
    QWidget* keys = control->focusProxy() ? control->focusProxy() : control;
    auto intoTable = [&] {
      keys->setFocus();
      QTest::keyClick(keys, Qt::Key_Home, Qt::ControlModifier);
      for (int down = 0; down < 4 && control->TableAtInputPos() == 0; ++down) QTest::keyClick(keys, Qt::Key_Down);
      ProcessMessages();
    };
    auto chooseTableItem = [this](const QString& submenu, const QString& item) {
      ChooseEditorItem("&Table", {submenu}, item);
    };
    intoTable();
    const int held = control->TableAtInputPos();
    if (held != 0 && control->TableRows(held) >= 2 && control->TableColumns(held) >= 2) return tab;
    // The walk's own answers for stray boxes would take the dialog first.
    ClearModalAnswers();
    if (held != 0) chooseTableItem("&Delete", "&Table");
    QTest::keyClick(keys, Qt::Key_Home, Qt::ControlModifier);
    AnswerNextModal([](QDialog& form) {
      for (const char* name : {"cboCol", "cboRow"})
        if (auto* box = form.findChild<QComboBox*>(name); box && box->lineEdit()) {
          QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
          QTest::keyClicks(box->lineEdit(), "2");
        }
      if (auto* ok = form.findChild<QAbstractButton*>("btnOK")) QTest::mouseClick(ok, Qt::LeftButton);
      return form.result();
    });
    chooseTableItem("&Insert", "&Table...");
    ClearModalAnswers();
    intoTable();
    // A word in its first cell: selecting a row or the table takes it in.
    if (control->TableAtInputPos() != 0) {
      QTest::keyClicks(keys, "cell");
      QTest::keyClick(keys, Qt::Key_Home);
    }
    ProcessMessages();
    return tab;
  }
  void OpenBarMenu(const QString& caption) {
    if (QAction* title = BarTitle(caption))
      QTest::mouseClick(Window->menuBar(), Qt::LeftButton, {}, Window->menuBar()->actionGeometry(title).center());
  }
  QAction* BarTitle(const QString& caption) {
    for (QAction* title : Window->menuBar()->actions())
      if (title->text() == caption) return title;
    return nullptr;
  }
  // What a document tab shows beside its widgets: its text and formats,
  // header and footer, page, selection, view and whether it is changed; the
  // walked document's record at the server.
  walk::TFacts DocumentFacts() {
    walk::TFacts facts = MainWindowFacts();
    if (const TEnumResource* record = WalkedDocument())
      facts["walked document record"] = std::to_string(record->Revision) + " " + std::to_string(record->Size) + " " +
                                        std::to_string(record->Modified) + " locked by " +
                                        std::to_string(record->LockedBy);
    TDocTabSheet* tab = DocumentTab();
    if (!tab) return facts;
    facts["document"] = tab->Caption() + (tab->Editor() ? " (editor)" : " (viewer)");
    if (TTXTextControl* control = tab->GetTextControl()) {
      const TWpDocument& document = control->Document();
      facts["document text"] = std::to_string(qHash(document.Body()->toHtml()));
      facts["document header and footer"] =
          std::to_string(document.HeaderFooter()) + " " + std::to_string(qHash(document.Header()->toHtml())) + " " +
          std::to_string(qHash(document.Footer()->toHtml()));
      const TPageSetup& page = document.Page();
      facts["document page"] = std::to_string(page.Width) + "x" + std::to_string(page.Height) + " " +
                               std::to_string(page.MarginL) + "," + std::to_string(page.MarginT) + "," +
                               std::to_string(page.MarginR) + "," + std::to_string(page.MarginB);
      facts["document selection"] = std::to_string(control->SelStart()) + "+" + std::to_string(control->SelLength());
      facts["document view"] = "mode " + std::to_string(control->ViewMode()) + ", zoom " +
                               std::to_string(control->ZoomFactor()) + ", marks " +
                               (control->ControlChars() ? "on" : "off") + ", grid " +
                               (control->TableGridLines() ? "on" : "off") + ", insert " +
                               std::to_string(control->InsertionMode());
      facts["document styles"] = control->StyleNames().join(",").toStdString();
    }
    if (TXTCDocEditorForm* editor = tab->Editor())
      facts["document changed"] = editor->EditForm()->Modified() ? "yes" : "no";
    return facts;
  }

  // ---- the sticky notes

  TStickyManager* Notes() { return Window->Chrome()->StickyNotes(); }
  TStickyForm* Note() {
    TStickyManager* notes = Notes();
    if (!notes) return nullptr;
    for (TStickyForm* note : notes->Notes())
      if (note && note->Task().Description == kStickyTask) return note;
    return nullptr;
  }
  // The task given to the user, sticky and pending again (an item marked it
  // done or took its sticky mark), sent as its giver does.
  void RestoreStickyTask() {
    TBrowserClient& client = *Window->Client();
    for (const auto& held : client.Tasks.Items()) {
      if (held->Description != kStickyTask) continue;
      if (held->Status == tsPending && (held->Flags & tfSticky)) return;
      TToDoListItem task = *held;
      task.Status = tsPending;
      task.Flags |= tfSticky;
      Other.Api.OpenProject(Project, 0x02);
      Other.Api.TodoUpdate(Project, RecordText(task));
      Other.Sync();
      return;
    }
  }
  // The note, opened by a click on its title (it grows to show its buttons).
  QWidget* ShowNote() {
    CloseMenus();
    RestoreStickyTask();
    if (TStickyManager* notes = Notes(); notes && !notes->Enabled()) ChooseFromMenuBar("miView", "miViewStickyNotes");
    // A new session's logon (the hostile pass logs on again under an item's
    // box) makes the notes anew, and the walk hides them with the other
    // windows the item left: such a note is shown again as the notes are
    // when the main window shows again, or it would never show.
    ProcessMessagesUntil([&] {
      TStickyForm* note = Note();
      if (note && !note->isVisible() && !Notes()->MakingNotes()) Notes()->ShowNotes(true);
      return note && note->isVisible();
    }, kLoggedOnWaitMs);
    TStickyForm* note = Note();
    if (!note || !note->isVisible()) return nullptr;
    if (!note->Expanded()) {
      QTest::mouseClick(note->lblTitle, Qt::LeftButton, {}, QPoint(4, note->lblTitle->height() / 2));
      QApplication::setActiveWindow(note);
      ProcessMessagesUntil([&] { return Note() && Note()->Expanded(); }, 5000);
    }
    return Note();
  }
  // The notes folded or unfolded by the title menu's item.
  void FoldNotes(bool folded) {
    if (!Notes() || Notes()->Folded() == folded || !ShowNote()) return;
    walk::WithPopup([this] { OpenNoteMenu(); }, [folded](QMenu* menu) {
      if (QAction* item = walk::Find(menu, folded ? "Fold" : "Unfold"); item && walk::Highlight(menu, item))
        QTest::keyClick(menu, Qt::Key_Return);
    });
    ProcessMessagesUntil([&] { return Notes()->Folded() == folded; }, 5000);
  }
  void OpenNoteMenu() {
    if (TStickyForm* note = Note()) RightClickAt(note->lblTitle, QPoint(4, note->lblTitle->height() / 2));
  }
  walk::TFacts NoteFacts() {
    walk::TFacts facts = MainWindowFacts();
    if (TStickyManager* notes = Notes()) facts["notes folded"] = notes->Folded() ? "yes" : "no";
    if (TStickyForm* note = Note()) {
      facts["note"] = std::string(note->Expanded() ? "open" : "closed") + " " + std::to_string(note->width()) + "x" +
                      std::to_string(note->height());
      facts["note selection"] = note->reDesc->textCursor().selectedText().toStdString();
    }
    return facts;
  }

  // ---- the snippet box

  TZTWSnippetBox& Box() { return *Window->SnippetBox(); }
  // Page text dragged onto the box and let go, as the platform delivers it.
  void DropOnBox() {
    QMimeData mime;
    mime.setText("The second page of the walk.");
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Box(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Box(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Box(), &drop);
  }
 protected:
  // The walks, run plain and in the hostile pass.
  void TheDocumentViewerAndEditorTabs();
  void TheSnippetBoxAndItsMenus();
  void TheStickyNoteOfATaskGivenToTheUser();
  void TheServerConsoleAndTheNewDocumentDialog();
};

void TabsAndNotesWalkLive::TheDocumentViewerAndEditorTabs() {
  ASSERT_NO_FATAL_FAILURE(OpenWalkedProject());
  Walk->ExtraFacts = [this] { return DocumentFacts(); };
  // The viewer's menu on its text.
  ASSERT_NE(ShowDocument(false), nullptr) << "the pane's View button shows the document";
  walk::TSurface viewer;
  viewer.Name = "Document viewer > text menu";
  viewer.Restore = [this] { SelectFirstWord(ShowDocument(false)); };
  viewer.Open = [this] {
    if (TDocTabSheet* tab = DocumentTab(); tab && tab->Viewer())
      RightClickAt(tab->Viewer()->TX, tab->Viewer()->TX->rect().center());
  };
  const std::string readOnly = "the viewer never changes the document (Edit... opens it for changes)";
  viewer.Greyed = {{"Cut", readOnly}, {"Paste", readOnly}, {"Delete", readOnly}};
  Walk->WalkMenu(viewer);

  // The editor: the window's bar shows its menus while its tab is current.
  ASSERT_NE(ShowEditor(), nullptr) << "the pane's Edit button opens the editor";
  std::vector<QString> titles;
  for (QAction* title : Window->menuBar()->actions())
    if (title->isVisible() && title->menu()) titles.push_back(title->text());
  ASSERT_TRUE(std::find(titles.begin(), titles.end(), "&Table") != titles.end()) << "the editor's menus are in the bar";
  const std::string noTable = "the cursor is not in a table";
  const std::map<std::string, std::string> editorRules = {
      {"&Undo", "nothing was changed yet to undo"},
      {"&Redo", "nothing was undone yet to redo"},
      {"T&able...", noTable},
      {"Column to the &Left", noTable},
      {"Column to the &Right", noTable},
      {"Row &Above", noTable},
      {"Row &Below", noTable},
      {"&Table", noTable},
      {"&Column", noTable},
      {"&Rows", noTable},
      {"&Row", noTable},
      {"&Cell", noTable},
      {"&Properties...", noTable},
      {"&Increase level", "the selection is not in a list"},
      {"&Decrease level", "the selection is not in a list"}};
  const std::map<std::string, std::string> endsTheTab = {{"&Close", "closes the tab: walked last"},
                                                         {"btnCloseDoc", "closes the tab: walked last"}};
  for (const QString& caption : titles) {
    walk::TSurface menu;
    menu.Name = "Document editor > " + QString(caption).remove('&').toStdString();
    menu.Restore = [this] { ShowEditor(); };
    menu.Open = [this, caption] {
      if (QAction* title = BarTitle(caption))
        QTest::mouseClick(Window->menuBar(), Qt::LeftButton, {}, Window->menuBar()->actionGeometry(title).center());
    };
    menu.Greyed = editorRules;
    menu.ForGoodWindows = {"document editor"};
    menu.Elsewhere = endsTheTab;
    Walk->WalkMenu(menu);
  }
  // The editor's menu on its text.
  walk::TSurface text;
  text.Name = "Document editor > text menu";
  text.Restore = [this] { ShowEditor(); };
  text.Open = [this] {
    if (TDocTabSheet* tab = DocumentTab(); tab && tab->GetTextControl())
      RightClickAt(tab->GetTextControl(), tab->GetTextControl()->rect().center());
  };
  text.Greyed = editorRules;
  Walk->WalkMenu(text);
  // The tool bar, the format bar and the two buttons at the bar's right end.
  // (The paragraph is left-aligned: its alignments but Justify are walked
  // from a justified one, as an option already chosen changes nothing.)
  const std::set<std::string> alignments = {"Left", "Centre", "Right"};
  walk::TSurface buttons;
  buttons.Name = "Document editor";
  buttons.Restore = [this] { ShowEditor(); };
  buttons.Elsewhere = endsTheTab;
  for (const std::string& alignment : alignments) buttons.Elsewhere[alignment] = "walked from a justified paragraph";
  auto editorButtons = [this] {
    std::vector<QAbstractButton*> shown;
    if (TDocTabSheet* tab = DocumentTab(); tab && tab->Editor())
      for (QAbstractButton* button : tab->Editor()->findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->parentWidget()->inherits("QScrollBar")) shown.push_back(button);
    if (QWidget* corner = Window->menuBar()->cornerWidget(Qt::TopRightCorner))
      for (QAbstractButton* button : corner->findChildren<QAbstractButton*>())
        if (button->isVisible()) shown.push_back(button);
    return shown;
  };
  Walk->WalkButtons(buttons, editorButtons);
  walk::TSurface justified;
  justified.Name = "Document editor (a justified paragraph)";
  justified.Restore = [this, editorButtons] {
    ShowEditor();
    for (QAbstractButton* button : editorButtons())
      if (button->text() == "Justify" && !button->isChecked()) QTest::mouseClick(button, Qt::LeftButton);
    ProcessMessages();
  };
  Walk->WalkButtons(justified, [editorButtons, alignments] {
    std::vector<QAbstractButton*> shown;
    for (QAbstractButton* button : editorButtons())
      if (alignments.count(button->text().toStdString())) shown.push_back(button);
    return shown;
  });
  // The table commands with the cursor in a table (one put at the start
  // of the document: walked after the items that work on its first word).
  const std::map<std::string, std::string> tableRules = {
      {"&Undo", "nothing was changed yet to undo"},
      {"&Redo", "nothing was undone yet to redo"},
      {"&Increase level", "the selection is not in a list"},
      {"&Decrease level", "the selection is not in a list"}};
  walk::TSurface table;
  table.Name = "Document editor > Table (the cursor in a table)";
  table.Restore = [this] { ShowEditorInTable(); };
  table.Open = [this] { OpenBarMenu("&Table"); };
  table.Greyed = tableRules;
  Walk->WalkMenu(table);
  Walk->WalkAction("Document editor > Format > Table... (the cursor in a table)", [this] { ShowEditorInTable(); },
                   [this] {
                     walk::WithPopup([this] { OpenBarMenu("&Format"); }, [](QMenu* menu) {
                       if (QAction* item = walk::Find(menu, "T&able..."); item && walk::Highlight(menu, item))
                         QTest::keyClick(menu, Qt::Key_Return);
                     });
                   });
  walk::TSurface inTable = text;
  inTable.Name = "Document editor > text menu (the cursor in a table)";
  inTable.Restore = [this] { ShowEditorInTable(); };
  inTable.Greyed = tableRules;
  for (const char* item : {"Cu&t", "&Copy", "&Delete"}) inTable.Greyed[item] = "nothing is selected in the table";
  Walk->WalkMenu(inTable);
  // Last what ends the tab (the changed document asks first): File > Close
  // and Close Doc, which brings the viewer back.
  Walk->WalkAction("Document editor > File > Close", [this] { ShowEditor(); }, [this] {
    QAction* file = BarTitle("&File");
    if (!file) return;
    walk::WithPopup([this, file] {
      QTest::mouseClick(Window->menuBar(), Qt::LeftButton, {}, Window->menuBar()->actionGeometry(file).center());
    }, [](QMenu* menu) {
      if (QAction* close = walk::Find(menu, "&Close"); close && walk::Highlight(menu, close))
        QTest::keyClick(menu, Qt::Key_Return);
    });
  });
  Walk->WalkAction("Document editor > Close Doc", [this] { ShowEditor(); }, [this] {
    if (auto* close = Window->menuBar()->findChild<QAbstractButton*>("btnCloseDoc"))
      QTest::mouseClick(close, Qt::LeftButton);
  });
  ExpectWalked("DOCUMENT TABS WALK");
}

void TabsAndNotesWalkLive::TheSnippetBoxAndItsMenus() {
  ASSERT_NO_FATAL_FAILURE(OpenWalkedProject());
  // A sent drag has no source: it is said to come from the page.
  Box().DragFromProgram = [] { return true; };
  Walk->WalkAction("Snippet box > a click", [this] { Baseline(); }, [this] {
    QTest::mouseClick(&Box(), Qt::LeftButton, {}, QPoint(10, 10));
  });
  walk::TSurface menu;
  menu.Name = "Snippet box > menu";
  menu.Restore = [this] { Baseline(); };
  menu.Open = [this] { RightClickAt(&Box(), QPoint(10, 10)); };
  Walk->WalkMenu(menu);
  walk::TSurface drop;
  drop.Name = "Snippet box > menu of a drop";
  drop.Restore = [this] { Baseline(); };
  drop.Open = [this] { DropOnBox(); };
  Walk->WalkMenu(drop);
  ExpectWalked("SNIPPET BOX WALK");
}

void TabsAndNotesWalkLive::TheStickyNoteOfATaskGivenToTheUser() {
  ASSERT_NO_FATAL_FAILURE(OpenWalkedProject());
  Walk->ExtraFacts = [this] { return NoteFacts(); };
  ASSERT_NE(ShowNote(), nullptr) << "the task given to the user shows as a sticky note";
  const std::map<std::string, std::string> noSelection = {{"Copy", "nothing is selected in the note's text"}};
  // The title menu, the notes unfolded and then folded.
  for (bool folded : {false, true}) {
    walk::TSurface menu;
    menu.Name = std::string("Sticky note > title menu") + (folded ? " (folded)" : "");
    menu.Restore = [this, folded] {
      ShowNote();
      FoldNotes(folded);
      // Nothing selected in its text (Select All selected all of it).
      if (TStickyForm* shown = Note()) {
        QTextCursor cursor = shown->reDesc->textCursor();
        cursor.clearSelection();
        shown->reDesc->setTextCursor(cursor);
      }
    };
    menu.Open = [this] { OpenNoteMenu(); };
    menu.Greyed = noSelection;
    Walk->WalkMenu(menu);
  }
  FoldNotes(false);
  walk::TWindowSurface note;
  note.Name = "Sticky note";
  note.Open = [this] { return ShowNote(); };
  Walk->WalkWindow(note);
  ExpectWalked("STICKY NOTE WALK");
}

void TabsAndNotesWalkLive::TheServerConsoleAndTheNewDocumentDialog() {
  ASSERT_NO_FATAL_FAILURE(OpenWalkedProject());
  // The console: Tools > Configuration, its Setup page's Server Status.
  walk::TWindowSurface console;
  console.Name = "Server console";
  console.Open = [this]() -> QWidget* {
    if (QWidget* shown = ShownWindowOf("TServerForm")) return shown;
    Baseline();
    // The walk's own answers for stray boxes would take the dialog first.
    ClearModalAnswers();
    AnswerNextModal([](QDialog& form) {
      if (auto* pages = form.findChild<QTabWidget*>())
        for (int page = 0; page < pages->count(); ++page)
          if (pages->tabText(page).remove('&') == "Setup") {
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(page).center());
            ProcessMessages();
          }
      if (auto* status = form.findChild<QAbstractButton*>("btnServer"); status && status->isVisibleTo(&form))
        QTest::mouseClick(status, Qt::LeftButton);
      return int(QDialog::Rejected);
    });
    ChooseFromMenuBar("miTools", "miViewCorehallOptions");
    ProcessMessagesUntil([&] { return ShownWindowOf("TServerForm") != nullptr; }, 5000);
    ClearModalAnswers();
    return ShownWindowOf("TServerForm");
  };
  // Disconnect User asks first: the walk's No leaves the session be.
  // The Configuration and Backup pages are walked as they show (their
  // fields read-only until Edit), then being edited (Apply and Cancel).
  const std::string extranet = "the server serves no extranet (its configuration does not turn one on)";
  const std::string backupShown = "the backup schedule is not being edited (Edit first)";
  const std::string configShown = "the server configuration is not being edited (Edit first)";
  for (bool editing : {false, true}) {
    walk::TWindowSurface state = console;
    if (editing) state.Name += " (being edited)";
    state.Prepare = [editing](QWidget* window, const std::string&) {
      for (const char* name : editing ? std::initializer_list<const char*>{"btnEditConfig", "btnBackupEdit"}
                                      : std::initializer_list<const char*>{"btnCancelConfig", "btnBackupCancel"})
        if (auto* button = window->findChild<QAbstractButton*>(name); button && button->isVisible())
          QTest::mouseClick(button, Qt::LeftButton);
      ProcessMessages();
    };
    state.Greyed = {{"chkExtranetHTTPS", extranet}};
    if (!editing) {
      state.Greyed["chkAllowGuestLogins"] = configShown;
      for (const char* day : {"chkMonday", "chkTuesday", "chkWednesday", "chkThursday", "chkFriday", "chkSaturday",
                              "chkSunday"})
        state.Greyed[day] = backupShown;
    }
    Walk->WalkWindow(state);
  }
  if (QWidget* shown = ShownWindowOf("TServerForm")) shown->hide();

  // The New Document dialog: the Resources pane's New button.
  walk::TWindowSurface document;
  document.Name = "New Document";
  Walk->WalkDialog(document, [this] {
    Baseline();
    Frame().ActivateTab(Frame().FirstPageTab());
    Frame().ShowCorehallSection(pkResources);
    ProcessMessages();
    if (QAbstractButton* button = Frame().FirstPage().ResourceButton("New")) QTest::mouseClick(button, Qt::LeftButton);
  });
  ExpectWalked("CONSOLE AND NEW DOCUMENT WALK");
}

using TabsAndNotesWalkHostileLive = THostileWalkTest<TabsAndNotesWalkLive>;

}  // namespace

TEST_F(TabsAndNotesWalkLive, TheDocumentViewerAndEditorTabs) { TheDocumentViewerAndEditorTabs(); }
TEST_F(TabsAndNotesWalkLive, TheSnippetBoxAndItsMenus) { TheSnippetBoxAndItsMenus(); }
TEST_F(TabsAndNotesWalkLive, TheStickyNoteOfATaskGivenToTheUser) { TheStickyNoteOfATaskGivenToTheUser(); }
TEST_F(TabsAndNotesWalkLive, TheServerConsoleAndTheNewDocumentDialog) { TheServerConsoleAndTheNewDocumentDialog(); }

TEST_P(TabsAndNotesWalkHostileLive, TheDocumentViewerAndEditorTabs) { TheDocumentViewerAndEditorTabs(); }
TEST_P(TabsAndNotesWalkHostileLive, TheSnippetBoxAndItsMenus) { TheSnippetBoxAndItsMenus(); }
TEST_P(TabsAndNotesWalkHostileLive, TheStickyNoteOfATaskGivenToTheUser) { TheStickyNoteOfATaskGivenToTheUser(); }
TEST_P(TabsAndNotesWalkHostileLive, TheServerConsoleAndTheNewDocumentDialog) {
  TheServerConsoleAndTheNewDocumentDialog();
}

INSTANTIATE_TEST_SUITE_P(Hostile, TabsAndNotesWalkHostileLive, testing::ValuesIn(kHostileModes), HostileTestName);
