// The editor's main menu and context menu: every item's caption, hint and
// shortcut, and the step that enables and checks the items of a menu as it
// opens.
#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolButton>
#include <functional>

#include "documents/EditForm.h"
#include "documents/EditorWindowPort.h"
#include "documents/wp/FTableAttributes.h"
#include "documents/wp/TXRuler.h"
#include "documents/wp/TXStatusBar.h"
#include "documents/wp/TXTextControl.h"
#include "ui/forms/FBase.h"
#include "ui/forms/GreyedForGood.h"
#include "ui/forms/HtmlHelp.h"

namespace {

// The frame whose menu this is.
TEditForm* FrameOf(QObject* menu) {
  // Climbs the QObject parents, so a menu must already hang below the frame when its items are
  // added. AddItem asks once and keeps the answer, which is why the commands still find their
  // frame after the host has moved the menu bar elsewhere.
  for (QObject* part = menu; part; part = part->parent())
    if (auto* frame = qobject_cast<TEditForm*>(part)) return frame;
  return nullptr;
}

// An item of the editor's menus, run as the frame's command (a form it
// opens may outlive the document). Shortcuts are shown on the items; the
// frame runs them from the control's keys (the keys of the text go to the
// text first), so they never act while another window has the focus.
QAction* AddItem(QMenu* menu, const QString& caption, const QString& hint, std::function<void()> run,
                 const QKeySequence& shortcut = {}) {
  QAction* item = menu->addAction(caption);
  item->setStatusTip(hint);
  if (!shortcut.isEmpty()) {
    item->setShortcut(shortcut);
    // Qt's default context would let the shortcut fire anywhere in the window that holds the menu
    // bar, beside RunShortcut, which is meant to be the one way from a key to an item.
    item->setShortcutContext(Qt::WidgetShortcut);
  }
  // The menu is the connection's context object, so the connection ends with the menu. The command
  // is moved into the handler, which drops the checked flag that the signal carries.
  QObject::connect(item, &QAction::triggered, menu,
                   [frame = FrameOf(menu), run = std::move(run)] { TEditForm::RunCommand(frame, run); });
  return item;
}

// Qt flips the mark of a checkable item before the command runs. ToggleHeaderFooter counts on
// that; the view and grid line commands ignore the mark and go by the real state, and the menu's
// opening step sets the mark again.
QAction* AddCheckItem(QMenu* menu, const QString& caption, const QString& hint, std::function<void()> run) {
  QAction* item = AddItem(menu, caption, hint, std::move(run));
  item->setCheckable(true);
  return item;
}

// The hint goes on the menu's own action, the entry that the parent menu shows. The new menu is a
// child of the parent, so FrameOf works from submenus too.
QMenu* AddMenu(QMenu* parent, const QString& caption, const QString& hint = {}) {
  QMenu* menu = parent->addMenu(caption);
  menu->menuAction()->setStatusTip(hint);
  return menu;
}

// Undo and redo captions by the kind the control reports.
QString UndoCaption(int kind) {
  switch (kind) {
    case kWpUndoInput: return "&Undo Input";
    case kWpUndoDeletion: return "&Undo Deletion";
    case kWpUndoFormatting: return "&Undo Formatting";
    default: return "&Undo";
  }
}

// A redo kind is the undo kind plus kWpRedoOffset, so what CanRedo reports cannot go through
// UndoCaption. Zero or an unknown kind gives the bare caption.
QString RedoCaption(int kind) {
  switch (kind) {
    case kWpUndoInput + kWpRedoOffset: return "&Redo Input";
    case kWpUndoDeletion + kWpRedoOffset: return "&Redo Deletion";
    case kWpUndoFormatting + kWpRedoOffset: return "&Redo Formatting";
    default: return "&Redo";
  }
}

// The whole caption must match, ampersand included, and the first match wins. Captions that change
// are found only by their present text: while the undo item reads "&Undo Input", a search for
// "&Undo" finds nothing.
QAction* FindItem(const QList<QAction*>& items, const QString& caption) {
  for (QAction* item : items)
    if (item->text() == caption) return item;
  return nullptr;
}

// The items of the menu and of its submenus, depth first.
void CollectItems(const QList<QAction*>& items, std::vector<QAction*>& into) {
  // A submenu's own entry comes just before its children, and separators are listed as well;
  // neither is given a shortcut here, so RunShortcut passes over them.
  for (QAction* item : items) {
    into.push_back(item);
    if (item->menu()) CollectItems(item->menu()->actions(), into);
  }
}

}  // namespace

// mainMenu must exist before this runs. Every top menu but Help ties its aboutToShow signal to a
// Prepare step, and RunShortcut emits the same signal, so mouse and keys see items in the same
// state. PrepareEditMenus also sets the context menu's items, so BuildEditMenu must have run
// before the Edit menu opens.
void TEditForm::BuildMainMenu() {
  auto* file = new QMenu("&File", mainMenu);
  mainMenu->addMenu(file);
  connect(file, &QMenu::aboutToShow, this, &TEditForm::PrepareFileMenu);
  AddItem(file, "I&mport...", "Import a file into the document", [this] {
    if (fWindow) fWindow->ImportFile();
  }, QKeySequence(Qt::CTRL | Qt::Key_T));
  AddItem(file, "&Close", "Close this document window (will be prompted to save any changes)", [this] {
    // Hands over the tab sheet last given to SetTabSheet, null if there was none. The command
    // touches nothing of the frame after the call.
    if (OnClose) OnClose(fTabSheet);
  });
  file->addSeparator();
  AddItem(file, "&Save", "Save all document changes", [this] { Save(); }, QKeySequence(Qt::CTRL | Qt::Key_S));
  QMenu* saveAs = AddMenu(file, "Save &As...");
  // The helper is used only while the menu is built; the command inside it outlives this function
  // and so keeps its own copy of the kind.
  const auto saveAsItem = [this, saveAs](const QString& caption, const QString& hint, int kind) {
    AddItem(saveAs, caption, hint, [this, kind] {
      if (fWindow) fWindow->OnSaveAs(this, kind);
    });
  };
  saveAsItem("Project &Resource...", "Save the document as an internal project document", sakProjectResource);
  saveAsItem("Project &Template...", "Save the document as an internal project template", sakProjectTemplate);
  saveAsItem("External &File...",
             "Save the document as an external file (DOC, HTM, RTF or TXT), not associated with the project",
             sakExternalFile);
  saveAsItem("Project &Document", "Save the current document as the project document", sakProjectDocument);
  saveAsItem("Default Project Document", "Save the current document as the default project document",
             sakDefaultDocument);
  // The separator is kept as a member so that PrepareFileMenu can hide it together with the item
  // below it; otherwise two separators would meet.
  miDeleteProjectPageSep = file->addSeparator();
  miDeleteProjectPage = AddItem(file, "&Delete Project Page...", "Delete the project document", [this] {
    if (OnDeleteProjectPage) OnDeleteProjectPage(this);
  });
  file->addSeparator();
  AddItem(file, "Page Set&up...", "Review or change the current page settings", [this] { PageSetup(); });
  AddItem(file, "&Print...", "Print the current window content", [this] { Print(); },
          QKeySequence(Qt::CTRL | Qt::Key_P));
  AddItem(file, "Print Pre&view...", "Preview the selected window before printing", [this] { PrintPreview(); });

  auto* edit = new QMenu("&Edit", mainMenu);
  mainMenu->addMenu(edit);
  connect(edit, &QMenu::aboutToShow, this, &TEditForm::PrepareEditMenus);
  miUndo = AddItem(edit, "&Undo", "Undoes the last action", [this] { TX->Undo(); },
                   QKeySequence(Qt::CTRL | Qt::Key_Z));
  miRedo = AddItem(edit, "&Redo", "Undoes the last Undo operation", [this] { TX->Redo(); });
  edit->addSeparator();
  miCut = AddItem(edit, "Cu&t", "Delete the selected text, saving a copy in the clipboard",
                  [this] { TX->Clip(kWpClipCut); }, QKeySequence(Qt::CTRL | Qt::Key_X));
  miCopy = AddItem(edit, "&Copy", "Copy the selection to the Windows clipboard", [this] { TX->Clip(kWpClipCopy); },
                   QKeySequence(Qt::CTRL | Qt::Key_C));
  // Cut, copy and delete go straight to the control, but paste leaves the frame through OnPaste.
  // Without a host event the item does nothing, even when it is enabled.
  miPaste = AddItem(edit, "&Paste", "Paste in the current clipboard contents", [this] {
    if (OnPaste) OnPaste(this);
  }, QKeySequence(Qt::CTRL | Qt::Key_V));
  miDelete = AddItem(edit, "De&lete", "Delete the current selection", [this] { TX->Clip(kWpClipDelete); },
                     QKeySequence(Qt::Key_Delete));
  edit->addSeparator();
  // The mouse pointer is remembered and put back around the selection. The start is set before the
  // length, since the length counts from it.
  const auto selectAll = [this] {
    const int pointer = TX->MousePointer();
    TX->SetMousePointer(11);
    TX->SetSelStart(0);
    TX->SetSelLength(-1);
    TX->SetMousePointer(pointer);
  };
  AddItem(edit, "Select &All", "Select all items on this page", selectAll, QKeySequence(Qt::CTRL | Qt::Key_A));
  edit->addSeparator();
  AddItem(edit, "&Find...", "Search the current window for a specified text string", [this] { TX->FindDialog(1); },
          QKeySequence(Qt::CTRL | Qt::Key_F));
  // Find and replace are the same call, told apart by its argument: 1 to find, 2 to replace.
  AddItem(edit, "R&eplace...", "Replace the search text with a specified text string", [this] { TX->FindDialog(2); });
  edit->addSeparator();
  miLinkProps = AddItem(edit, "&Link Properties...", "Review or edit the selected link properties",
                        [this] { EditLinkProperties(); });
  miUnlink = AddItem(edit, "U&nlink", "Remove the link from the selected text", [this] { Unlink(); });

  auto* view = new QMenu("&View", mainMenu);
  mainMenu->addMenu(view);
  connect(view, &QMenu::aboutToShow, this, &TEditForm::PrepareViewMenu);
  // The toolbar belongs to the window, not to the frame, so both are tested before use. The
  // command turns round the bar's real visibility, and the edit area is then asked to have its
  // layout worked out again.
  miToolbar = AddCheckItem(view, "&Toolbar", "Show or hide the toolbar", [this] {
    if (!fWindow || !fWindow->pnlToolbar()) return;
    QWidget* bar = fWindow->pnlToolbar();
    bar->setVisible(!bar->isVisible());
    bar->raise();
    if (fWindow->pnlEditArea()) fWindow->pnlEditArea()->updateGeometry();
  });
  miRuler = AddCheckItem(view, "&Ruler", "Show or hide the ruler", [this] { TXRuler->setVisible(!TXRuler->isVisible()); });
  miStatusBar = AddCheckItem(view, "&Status Bar", "Show or hide the status bar", [this] {
    if (!fWindow || !fWindow->TXStatusBar()) return;
    QWidget* bar = fWindow->TXStatusBar();
    bar->setVisible(!bar->isVisible());
    if (fWindow->pnlEditArea()) fWindow->pnlEditArea()->updateGeometry();
  });
  view->addSeparator();
  QMenu* viewMode = AddMenu(view, "View &Mode");
  const auto setViewMode = [this](int mode) {
    // A mode that is already set is not set again. The values 0 and 2 are the ones PrepareViewMenu
    // compares with when it checks the two items.
    if (TX->ViewMode() != mode) TX->SetViewMode(mode);
  };
  // The two mode items are not in an action group, so a click changes the mark of one alone. They
  // become exclusive when PrepareViewMenu sets both marks from the control's mode as the menu next
  // opens.
  miViewNormal = AddCheckItem(viewMode, "&Normal", "Displays the page in normal editing mode", [=] { setViewMode(0); });
  miViewPageLayout = AddCheckItem(viewMode, "&Page Layout", "Displays the page as it will be printed",
                                  [=] { setViewMode(2); });
  miControlChars = AddCheckItem(
      view, "Formatting &Characters",
      "Show or hide formatting symbols throughout the document (these characters are not printed)",
      [this] { TX->SetControlChars(!TX->ControlChars()); });
  QMenu* zoom = AddMenu(view, "&Zoom", "Zoom in or out to fill the window");
  for (int percent : {30, 50, 75, 100, 200}) {
    QAction* item = AddCheckItem(zoom, QString("%1%").arg(percent), {}, [this, percent] {
      // The ruler is repainted after the zoom changes so that it is drawn for the new factor.
      TX->SetZoomFactor(percent);
      TXRuler->update();
    });
    // PrepareViewMenu compares this number with the control's zoom factor to check the item, so it
    // must be the percentage that the command sets.
    item->setData(percent);
    miZoomItems.push_back(item);
  }

  auto* insert = new QMenu("&Insert", mainMenu);
  mainMenu->addMenu(insert);
  connect(insert, &QMenu::aboutToShow, this, &TEditForm::PrepareInsertMenu);
  AddItem(insert, "&Image...", "Insert an image from file (e.g. BMP, TIF, WMF, JPG)", [this] {
    // A lost connection may close the document while the file is chosen.
    const QPointer<TEditForm> alive(this);
    InsertImage();
    // The QPointer turns null when the frame is destroyed. It is a local, so the test itself reads
    // nothing of the frame, and Refresh is reached only while TX can still be used.
    if (alive) TX->Refresh();
  });
  // Embedded objects do not exist in these documents.
  QAction* oleObject =
      AddItem(insert, "&OLE Object...", "Insert from file or create a new object (e.g. WAV, AVI, Excel chart...)", [] {});
  oleObject->setObjectName("miInsertOleObject");
  HoldGreyedForGood("document editor", oleObject);
  AddItem(insert, "Page &Break", "Insert a page break at the current cursor position",
          [this] { TX->SetSelText(QStringLiteral("\n\f")); });
  insert->addSeparator();
  // Every item that creates a link goes into miLinkCreators, which PrepareInsertMenu enables and
  // disables as one group. A new link item left out of it would stay enabled while the caret
  // stands in an existing link.
  miLinkCreators.push_back(AddItem(insert, "&Hyperlink...", "Create a hyperlink from the selected text",
                                   [this] { InsertHyperlink(); }, QKeySequence(Qt::CTRL | Qt::Key_K)));
  miLinkCreators.push_back(AddItem(insert, "Project Link...", "Create a link to a project from the selected text",
                                   [this] { InsertProjectLink("Insert Project Link", lkProject); }));
  QMenu* windowLink = AddMenu(insert, "Window Link");
  // Capturing by reference is right for the helper, which is used only within this function. The
  // command it makes runs much later and therefore copies the dialog caption and the kind.
  const auto windowLinkItem = [&](const QString& caption, const QString& hint, const QString& dialogCaption, int kind) {
    miLinkCreators.push_back(
        AddItem(windowLink, caption, hint, [this, dialogCaption, kind] { InsertProjectLink(dialogCaption, kind); }));
  };
  windowLinkItem("Roamrecorder &Contents...", "Create a link to this projects Roamrecorder Contents tab",
                 "Insert Project Contents Link", lkContents);
  windowLinkItem("Roamrecorder &Tours...", "Create a link to this projects Roamrecorder Tours tab",
                 "Insert Project Tours Link", lkTours);
  windowLinkItem("&Snippets Tab...", "Create a link to this projects Snippets tab", "Insert Project Snippets Link",
                 lkSnippets);
  windowLinkItem("&Resources Tab...", "Create a link to this projects Resources tab", "Insert Project Resources Link",
                 lkResources);
  insert->addSeparator();
  // The command reads miHeader when it runs, after the assignment is done; a copy of the pointer
  // captured here would still be null. ToggleHeaderFooter needs the item to learn from its mark
  // which way to switch.
  miHeader = AddCheckItem(insert, "&Header", "Create a header for this document",
                          [this] { ToggleHeaderFooter(miHeader, kHeaderBit, "<add header here>"); });
  miFooter = AddCheckItem(insert, "&Footer", "Create a footer for this document",
                          [this] { ToggleHeaderFooter(miFooter, kFooterBit, "<add footer here>"); });

  auto* format = new QMenu("&Format", mainMenu);
  mainMenu->addMenu(format);
  connect(format, &QMenu::aboutToShow, this, &TEditForm::PrepareFormatMenu);
  AddItem(format, "&Character...", "Review and edit the appearance of selected characters", [this] { TX->FontDialog(); });
  AddItem(format, "&Text Color...", "Review and edit the font color of selected characters", [this] { ChooseTextColor(); });
  AddItem(format, "Text &Background Color...", "Review and edit the background color of selected characters",
          [this] { ChooseBackgroundColor(); });
  AddItem(format, "&Styles...", "Create, modify or delete document styles", [this] { TX->StyleDialog(); });
  AddItem(format, "Ta&bs...", "Change tab settings", [this] { TX->TabDialog(); });
  QMenu* lists = AddMenu(format, "&Bullets and Numbering");
  AddItem(lists, "&Attributes...", "Change Bullet and Numbering attributes", [this] { TX->ListAttributesDialog(); });
  miListLevelUp = AddItem(lists, "&Increase level", "Increase current list indentation",
                          [this] { ChangeListLevel(1); }, QKeySequence(Qt::Key_Tab));
  miListLevelDown = AddItem(lists, "&Decrease level", "Decrease current list indentation",
                            [this] { ChangeListLevel(-1); }, QKeySequence(Qt::SHIFT | Qt::Key_Tab));
  lists->addSeparator();
  // The tag is the number format that SetListCharacter hands to the control, except 8, which
  // chooses bullets. The tags do not follow the order of the menu: capital letters are 5 and small
  // letters 4. The tag is also kept as the item's data.
  const auto listItem = [&](const QString& caption, const QString& hint, int tag) {
    AddItem(lists, caption, hint, [this, tag] { SetListCharacter(tag); })->setData(tag);
  };
  listItem("1, 2, 3", "Set the current list character to numbers", 3);
  listItem("A, B, C", "Set the current list character to capital letters", 5);
  listItem("a, b, c", "Set the current list character to small letters", 4);
  listItem("I, II, III, IV", "Set the current list character to capital roman letters", 7);
  listItem("i, ii, iii, iv", "Set the current list character to small roman letters", 6);
  listItem("Bullets", "Set the current list character to bullets", 8);
  format->addSeparator();
  AddItem(format, "&Paragraph...", "Review and edit the alignment and spacing of selected characters",
          [this] { TX->ParagraphDialog(); });
  AddItem(format, "&Frames...", "Review and edit paragraph frames alignment and spacing", [this] { ParagraphFrames(); });
  miFormatTable = AddItem(format, "T&able...", "Review and edit table alignment and spacing",
                          [this] { TX->TableAttributesDialog(); });
  // Builds a command from a getter and a setter of the control, so the three font styles share one
  // rule: 0 becomes 1, and any other value becomes 0.
  const auto toggle = [this](int (TTXTextControl::*get)() const, void (TTXTextControl::*set)(int)) {
    return [this, get, set] { (TX->*set)((TX->*get)() == 0 ? 1 : 0); };
  };
  miBold = AddItem(format, "Bold", {}, toggle(&TTXTextControl::FontBold, &TTXTextControl::SetFontBold),
                   QKeySequence(Qt::CTRL | Qt::Key_B));
  miItalic = AddItem(format, "Italics", {}, toggle(&TTXTextControl::FontItalic, &TTXTextControl::SetFontItalic),
                     QKeySequence(Qt::CTRL | Qt::Key_I));
  miUnderline = AddItem(format, "Underline", {},
                        toggle(&TTXTextControl::FontUnderline, &TTXTextControl::SetFontUnderline),
                        QKeySequence(Qt::CTRL | Qt::Key_U));
  // Hidden, not removed: CollectItems still lists the three, so RunShortcut can match their keys
  // although the menu does not show them.
  for (QAction* hidden : {miBold, miItalic, miUnderline}) hidden->setVisible(false);

  auto* table = new QMenu("&Table", mainMenu);
  mainMenu->addMenu(table);
  connect(table, &QMenu::aboutToShow, this, &TEditForm::PrepareTableMenu);
  QMenu* tableInsert = AddMenu(table, "&Insert");
  miTableInsert = AddItem(tableInsert, "&Table...", "Insert a new table", [this] { InsertTable(); });
  tableInsert->addSeparator();
  // The order is relied upon: BuildEditMenu's items trigger entry 0 for left and entry 1 for
  // right. The argument gives the side, 1 before the cursor and 2 after it.
  miTableColumnInserts = {
      AddItem(tableInsert, "Column to the &Left", "Insert a new column to the cursor left",
              [this] { TX->TableInsertColumn(1); }),
      AddItem(tableInsert, "Column to the &Right", "Insert a new column to the cursor right",
              [this] { TX->TableInsertColumn(2); })};
  // Entry 0 is above and entry 1 below, as the context menu expects. The first argument gives the
  // side, as for the columns.
  miTableRowInserts = {
      AddItem(tableInsert, "Row &Above", "Insert a new row above the cursor", [this] { TX->TableInsertLines(1, 1); }),
      AddItem(tableInsert, "Row &Below", "Insert a new row below the cursor", [this] { TX->TableInsertLines(2, 1); })};
  QMenu* tableDelete = AddMenu(table, "&Delete");
  // DeleteTable selects the whole table and then deletes its lines, while the Rows item below
  // deletes lines with the selection as it stands.
  miDeleteTable = AddItem(tableDelete, "&Table", "Delete the selected table", [this] { DeleteTable(); });
  miDeleteColumn = AddItem(tableDelete, "&Column", "Delete the selected column", [this] { TX->TableDeleteColumn(); });
  miDeleteRows = AddItem(tableDelete, "&Rows", "Delete the selected row", [this] { TX->TableDeleteLines(); });
  QMenu* tableSelect = AddMenu(table, "&Select");
  miSelectTable = AddItem(tableSelect, "&Table", "Highlight the entire table and its contents",
                          [this] { SelectTablePart(0); });
  miSelectRow = AddItem(tableSelect, "&Row", "Highlight the selected row and its contents",
                        [this] { SelectTablePart(1); });
  miSelectCell = AddItem(tableSelect, "&Cell", "Highlight the selected cell and its contents",
                         [this] { SelectTablePart(2); });
  table->addSeparator();
  miGridLines = AddCheckItem(table, "&Grid Lines", "Show or hide the table gridlines",
                             [this] { TX->SetTableGridLines(!TX->TableGridLines()); });
  // Opens the same dialog as the Table item of the Format menu, but is enabled by another test:
  // there the caret must be in a table, here the control must be able to report the table's look.
  miTableProps = AddItem(table, "&Properties...", "Review and edit the table properties (e.g. borders)",
                         [this] { TX->TableAttributesDialog(); });

  auto* help = new QMenu("Help", mainMenu);
  mainMenu->addMenu(help);
  AddItem(help, "Help Topics", {}, [this] { HelpTopics(); }, QKeySequence(Qt::Key_F1));

  // The window's own two items stand at the right end of the bar.
  auto* corner = new QWidget(mainMenu);
  corner->setObjectName("mainMenuRight");
  auto* cornerLayout = new QHBoxLayout(corner);
  cornerLayout->setContentsMargins(0, 0, 0, 0);
  cornerLayout->setSpacing(0);
  // The two actions are made without AddItem: they carry no command of the frame and do not pass
  // through RunCommand. They are not among the menu bar's actions either, so neither MenuItem nor
  // RunShortcut finds them; the host reaches them through the public members.
  miFullScreen = new QAction("Full Screen", corner);
  miFullScreen->setStatusTip("Toggle to show or hide the Project Status Block");
  miCloseDoc = new QAction("Close Doc", corner);
  miCloseDoc->setStatusTip("Click to close current document editor window");
  for (QAction* item : {miFullScreen, miCloseDoc}) {
    auto* button = new QToolButton(corner);
    button->setObjectName(item == miFullScreen ? "btnFullScreen" : "btnCloseDoc");
    button->setAutoRaise(true);
    // The default action gives the button its text and hint and is triggered by a click, so the
    // host needs to connect the action alone.
    button->setDefaultAction(item);
    cornerLayout->addWidget(button);
  }
  mainMenu->setCornerWidget(corner, Qt::TopRightCorner);
}

// The menu is a child of the frame, so FrameOf finds the frame at the first step up. Its items
// have no shortcuts; those stand on the main menu's items, the only ones RunShortcut searches.
void TEditForm::BuildEditMenu() {
  menuEdit = new QMenu(this);
  menuEdit->setObjectName("menuEdit");
  pmUndo = AddItem(menuEdit, "&Undo", "Undoes the last action", [this] { TX->Undo(); });
  menuEdit->addSeparator();
  // Cut, copy, paste and delete trigger the main menu's items, so each command is written once. Qt
  // ignores a trigger on a disabled item, which is why PrepareEditMenus sets both items of a pair
  // alike. RunCommand is entered twice on this path, once for each item.
  pmCut = AddItem(menuEdit, "Cu&t", "Delete the selected text, saving a copy in the clipboard", [this] { miCut->trigger(); });
  pmCopy = AddItem(menuEdit, "&Copy", "Copy the selection to the Windows clipboard", [this] { miCopy->trigger(); });
  pmPaste = AddItem(menuEdit, "&Paste", "Paste in the current clipboard contents", [this] { miPaste->trigger(); });
  pmDelete = AddItem(menuEdit, "&Delete", "Delete the current selection", [this] { miDelete->trigger(); });
  menuEdit->addSeparator();
  AddItem(menuEdit, "&Select All", "Select all items on this page", [this] {
    // The path must repeat the captions given in BuildMainMenu letter by letter, ampersands
    // included, because MenuItem returns null for a path it cannot follow. This menu's own caption
    // puts the ampersand elsewhere.
    MenuItem({"&Edit", "Select &All"})->trigger();
  });
  pmTableSep = menuEdit->addSeparator();
  pmColumnItems = {
      AddItem(menuEdit, "Insert Column to the Left", "Insert a new column to the cursor left",
              [this] { miTableColumnInserts[0]->trigger(); }),
      AddItem(menuEdit, "Insert Column to the Right", "Insert a new column to the cursor right",
              [this] { miTableColumnInserts[1]->trigger(); })};
  pmRowItems = {
      AddItem(menuEdit, "Insert Row Above", "Insert a new row above the cursor", [this] { miTableRowInserts[0]->trigger(); }),
      AddItem(menuEdit, "Insert Row Below", "Insert a new row below the cursor", [this] { miTableRowInserts[1]->trigger(); })};
  menuEdit->addSeparator();
  pmLinkProps = AddItem(menuEdit, "&Link Properties...", "Review or edit the selected link properties",
                        [this] { EditLinkProperties(); });
  pmUnlink = AddItem(menuEdit, "&Unlink", "Remove the link from the selected text", [this] { Unlink(); });
  // The same step serves the Edit menu and this one, so opening either brings the items of both up
  // to date.
  connect(menuEdit, &QMenu::aboutToShow, this, &TEditForm::PrepareEditMenus);
}

void TEditForm::PrepareFileMenu() {
  // Asked at each opening, because the host may set the event after the menu was built. An empty
  // std::function converts to false.
  const bool deletable = static_cast<bool>(OnDeleteProjectPage);
  miDeleteProjectPage->setVisible(deletable);
  miDeleteProjectPageSep->setVisible(deletable);
}

void TEditForm::PrepareEditMenus() {
  // Table number 0 means that the caret is outside any table. The context menu then hides its
  // table items and their separator; inside a table they show, greyed where the control cannot
  // insert.
  const bool inTable = TX->TableAtInputPos() != 0;
  pmTableSep->setVisible(inTable);
  for (QAction* item : pmColumnItems) {
    item->setVisible(inTable);
    item->setEnabled(TX->TableCanInsertColumn());
  }
  for (QAction* item : pmRowItems) {
    item->setVisible(inTable);
    item->setEnabled(TX->TableCanInsertLines());
  }
  // Cut and delete go by the length of the selection, while copy and paste ask the control.
  const bool selection = TX->SelLength() > 0;
  for (QAction* item : {miPaste, pmPaste}) item->setEnabled(TX->CanPaste());
  for (QAction* item : {miCut, pmCut, miDelete, pmDelete}) item->setEnabled(selection);
  for (QAction* item : {miCopy, pmCopy}) item->setEnabled(TX->CanCopy());
  // One number serves two ends: 0 means that there is nothing to undo, and any other value names
  // the kind of step for the caption. Both undo items change together; redo has an item in the
  // main menu alone.
  const int undo = TX->CanUndo();
  for (QAction* item : {miUndo, pmUndo}) {
    item->setText(UndoCaption(undo));
    item->setEnabled(undo != 0);
  }
  const int redo = TX->CanRedo();
  miRedo->setText(RedoCaption(redo));
  miRedo->setEnabled(redo != 0);
  // Away from a link these items are hidden, not greyed.
  const bool inField = TX->FieldAtInputPos() != 0;
  for (QAction* item : {miLinkProps, miUnlink, pmLinkProps, pmUnlink}) item->setVisible(inField);
}

void TEditForm::PrepareViewMenu() {
  // Window and bar are tested before the bar is asked, so a missing one leaves the item unchecked.
  // Setting a check mark this way does not emit triggered, so no command runs while the menu
  // opens.
  miStatusBar->setChecked(fWindow && fWindow->TXStatusBar() && fWindow->TXStatusBar()->isVisible());
  miToolbar->setChecked(fWindow && fWindow->pnlToolbar() && fWindow->pnlToolbar()->isVisible());
  miControlChars->setChecked(TX->ControlChars());
  miRuler->setChecked(TXRuler->isVisible());
  // The match is exact: at a zoom of 90, none of the items is checked.
  for (QAction* item : miZoomItems) item->setChecked(item->data().toInt() == TX->ZoomFactor());
  miViewNormal->setChecked(TX->ViewMode() == 0);
  miViewPageLayout->setChecked(TX->ViewMode() == 2);
}

void TEditForm::PrepareInsertMenu() {
  // With text selected a link may be made even over old ones, since InsertProjectLink widens the
  // selection to the fields it touches and removes them first. With a bare caret inside a field it
  // is refused, which keeps one link from being put into another.
  const bool allowed = !TX->SelText().isEmpty() || TX->FieldAtInputPos() == 0;
  for (QAction* item : miLinkCreators) item->setEnabled(allowed);
}

void TEditForm::PrepareFormatMenu() {
  miFormatTable->setEnabled(TX->TableAtInputPos() != 0);
  // A level belongs to a list: outside one the items have nothing to change
  // (and Tab types a tab there).
  const int list = TX->ListType();
  for (QAction* item : {miListLevelUp, miListLevelDown})
    item->setEnabled(list == kWpListBullet || list == kWpListNumbered);
}

void TEditForm::PrepareTableMenu() {
  const bool inTable = TX->TableAtInputPos() != 0;
  miTableInsert->setEnabled(TX->TableCanInsert());
  for (QAction* item : miTableRowInserts) item->setEnabled(TX->TableCanInsertLines());
  for (QAction* item : miTableColumnInserts) item->setEnabled(TX->TableCanInsertColumn());
  miDeleteTable->setEnabled(inTable);
  miSelectTable->setEnabled(inTable);
  miDeleteRows->setEnabled(TX->TableCanDeleteLines());
  miDeleteColumn->setEnabled(TX->TableCanDeleteColumn());
  miGridLines->setChecked(TX->TableGridLines());
  TTableLook look;
  // Only the answer matters here: the look is filled in by the control and then thrown away.
  miTableProps->setEnabled(TX->TableLook(look));
  // Row and column numbers count from 1, so 0 means that the caret is in no row or cell.
  miSelectRow->setEnabled(TX->TableRowAtInputPos() != 0);
  miSelectCell->setEnabled(TX->TableColAtInputPos() != 0);
}

bool TEditForm::RunShortcut(int keyWithModifiers) {
  const QKeySequence pressed(keyWithModifiers);
  for (QAction* top : mainMenu->actions()) {
    // An entry of the bar without a menu has no items to search. The opening step belongs to the
    // top menu and also prepares the items of its submenus, which is why the search keeps to one
    // top menu at a time.
    if (!top->menu()) continue;
    std::vector<QAction*> items;
    CollectItems(top->menu()->actions(), items);
    for (QAction* item : items) {
      // The first match in menu order ends the search, so a shortcut given to two items would
      // reach only the first.
      if (item->shortcut() != pressed) continue;
      // The menu's opening step decides whether the item may run now.
      Q_EMIT top->menu()->aboutToShow();
      // A greyed item still claims its key, and the caller gets true though nothing ran. The
      // command may run a form during which the frame goes, so the function returns at once and
      // reads no member after the trigger.
      if (item->isEnabled()) item->trigger();
      return true;
    }
  }
  return false;
}

void TEditForm::HelpTopics() { ShowHelp(kHelpContext, FindHelpContext(this)); }

QAction* TEditForm::MenuItem(const QStringList& path) const {
  QList<QAction*> items = mainMenu->actions();
  QAction* found = nullptr;
  for (const QString& caption : path) {
    found = FindItem(items, caption);
    if (!found) return nullptr;
    // The next caption of the path is looked up in this item's menu. An empty path never enters
    // the loop and gives null.
    if (found->menu()) items = found->menu()->actions();
  }
  return found;
}

// Searches one level, which is enough as this menu has no submenus. Some captions differ from the
// main menu's, such as "&Delete" here and "De&lete" there.
QAction* TEditForm::EditMenuItem(const QString& caption) const { return FindItem(menuEdit->actions(), caption); }
