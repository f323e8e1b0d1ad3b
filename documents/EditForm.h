// The document editor frame: the word-processing control with its ruler,
// the editor's main menu and context menu, and every editing command behind
// them (clipboard, find, view, images, links, header and footer, formats,
// lists, tables, page setup, print). It keeps the list of the document's
// fields, which is how links live in a document.
//
// It never stands alone: the editor window holds it, gives it the button
// bar and status bar (SetEditorWindow) and loads, saves and chooses files;
// the document tab that hosts the window sets the events through which the
// frame's save, close, paste and delete-project-page commands leave it.
//
// GUI thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "documents/wp/PageValues.h"

class IEditorWindow;
class QAction;
class QMenu;
class QMenuBar;
class QPrinter;
class TBrowserClient;
class TTXRuler;
class TTXTextControl;

// One field of the document as the frame remembers it: the control's id,
// its first and last character (from 1) and the tip the host shows while
// the mouse rests on it.
struct TDocField {
  int32_t Id = 0;
  int32_t Start = 0;
  int32_t End = 0;
  QString TipText;
};

// Field types of the control.
constexpr int kFieldHyperlink = 1;
constexpr int kFieldProjectLink = 2;

// Link kinds: what a project link's field data holds (8 is the link
// dialog's mode for hyperlinks).
enum TLinkKind : int {
  lkProject = 5,
  lkHyperlink = 8,
  lkTours = 9,
  lkContents = 10,
  lkSnippets = 11,
  lkResources = 12,
};

// Error codes of the frame's failures.
constexpr uint16_t kImageInsertFailed = 5036;
constexpr uint16_t kPrintDocumentFailed = 5037;

class TEditForm : public QWidget {
  Q_OBJECT

 public:
  // The client's folder tree names linked projects and fills the link
  // dialog's project chooser; without a client project links name nothing.
  explicit TEditForm(TBrowserClient* client, QWidget* parent = nullptr);
  ~TEditForm() override;

  TTXTextControl* TX = nullptr;
  TTXRuler* TXRuler = nullptr;
  // Shown by the host while the document tab is current (the host may take
  // it into its own window); it goes with the frame, whose commands it runs.
  QMenuBar* mainMenu = nullptr;
  QMenu* menuEdit = nullptr;

  // With a window: joins its button bar and status bar to the control and
  // runs the one-time set-up. With nullptr: detaches the bars.
  void SetEditorWindow(IEditorWindow* window);
  IEditorWindow* EditorWindow() const { return fWindow; }

  // Asks about unsaved changes; true when the document may close.
  bool FormCloseQuery(bool allowCancel);

  // The document's fields read again from the control.
  void RebuildFieldList();
  // The stored tip of the field; empty for an id not listed.
  QString GetFieldText(int id) const;
  const std::vector<TDocField>& Fields() const { return fFields; }

  bool Modified() const { return fModified; }
  void SetModified(bool modified) { fModified = modified; }
  // The document is a project resource whose changes go back to the server.
  bool IsResource = false;
  // Set by the host; the frame never calls an event that is not set.
  std::function<void(TEditForm*)> OnDeleteProjectPage;
  std::function<void(QObject* tabSheet)> OnClose;
  std::function<void(TEditForm*)> OnPaste;
  void SetTabSheet(QObject* tabSheet) { fTabSheet = tabSheet; }

  // The page values read from and written to the document file.
  TPageValues& PageRecord() { return fPage; }

  // The printer of File > Print (by default one of the frame's own).
  void SetPrinter(QPrinter* printer) { fPrinter = printer; }

  // Runs a command of the frame's menus or of its window's buttons. A
  // command that asks in a form runs a modal loop, in which a lost
  // connection may close the document and free the frame: the command then
  // changes nothing, and once it has returned the user is told what went
  // (nothing when the frame's window went too). Touches nothing of the
  // frame after the command.
  static void RunCommand(TEditForm* frame, const std::function<void()>& command);

  // The commands that the window's buttons share with the menu.
  void Save();
  void Print();
  void PrintPreview();

  // "Full Screen" and "Close Doc", at the right end of the menu bar: the
  // host connects their commands (its full-screen toggle and close-tab).
  QAction* miFullScreen = nullptr;
  QAction* miCloseDoc = nullptr;

  // The main menu's item of this path of captions ("&File", "&Save");
  // null when there is none.
  QAction* MenuItem(const QStringList& path) const;
  // The context menu's item of this caption.
  QAction* EditMenuItem(const QString& caption) const;

 private:
  // Menus (EditFormMenus.cpp).
  void BuildMainMenu();
  void BuildEditMenu();
  void PrepareFileMenu();
  void PrepareEditMenus();
  void PrepareViewMenu();
  void PrepareInsertMenu();
  void PrepareFormatMenu();
  void PrepareTableMenu();
  // Runs the opening step of the item's menus, then the item when it is
  // enabled; true when the shortcut belongs to an item.
  bool RunShortcut(int keyWithModifiers);
  void HelpTopics();

  // Keys and events of the control (EditForm.cpp).
  void FormCreate();
  void ControlKeyDown(int& key, int shift);
  void ControlKeyPress(int& key);

  // Field list (EditFormFields.cpp).
  void AddCurrentField();
  void UpdateField(int id);
  void RemoveField(int id);
  int FieldIndex(int id) const;  // -1 when not listed
  int FieldsInRange(int start, int end, std::vector<TDocField>& list) const;
  void ExtendSelectionToFields(const std::vector<TDocField>& list);
  void RemoveFieldsKeepText(const std::vector<TDocField>& list);
  QString GetCurrentFieldText() const;
  QString ProjectName(int32_t id) const;

  // Links (EditFormLinks.cpp).
  void SelectCurrentField();
  void MarkFieldAsLink();
  void InsertHyperlink();
  void InsertProjectLink(const QString& caption, int kind);
  void EditLinkProperties();
  void Unlink();

  // Formats, lists, header and footer, tables (EditFormFormat.cpp).
  void ChooseTextColor();
  void ChooseBackgroundColor();
  void SetListCharacter(int tag);
  void ChangeListLevel(int step);
  void ToggleHeaderFooter(QAction* item, int part, const QString& text);
  void SelectTablePart(int part);  // 0 table, 1 row, 2 cell
  void InsertTable();
  void DeleteTable();
  void ParagraphFrames();

  // Page setup, printing and images (EditFormPage.cpp).
  void PageSetup();
  void InsertImage();

  // The document's name as the window shows it; empty without a window.
  QString DocumentTitle() const;

  TBrowserClient* fClient;
  QPointer<QMenuBar> fMenu;  // mainMenu, wherever the host put it
  IEditorWindow* fWindow = nullptr;
  QObject* fTabSheet = nullptr;
  QPrinter* fPrinter = nullptr;
  // Shared with a print under way: the frame may go while its dialog is open.
  std::shared_ptr<QPrinter> fOwnPrinter;
  std::vector<TDocField> fFields;  // ascending by id
  TPageValues fPage;
  bool fModified = false;
  bool fCreated = false;

  // Items whose captions, checks or enabling change.
  QAction* miDeleteProjectPage = nullptr;
  QAction* miDeleteProjectPageSep = nullptr;
  QAction* miUndo = nullptr;
  QAction* miRedo = nullptr;
  QAction* miCut = nullptr;
  QAction* miCopy = nullptr;
  QAction* miPaste = nullptr;
  QAction* miDelete = nullptr;
  QAction* miLinkProps = nullptr;
  QAction* miUnlink = nullptr;
  QAction* pmUndo = nullptr;
  QAction* pmCut = nullptr;
  QAction* pmCopy = nullptr;
  QAction* pmPaste = nullptr;
  QAction* pmDelete = nullptr;
  QAction* pmLinkProps = nullptr;
  QAction* pmUnlink = nullptr;
  QAction* pmTableSep = nullptr;
  std::vector<QAction*> pmColumnItems, pmRowItems;
  QAction* miToolbar = nullptr;
  QAction* miRuler = nullptr;
  QAction* miStatusBar = nullptr;
  QAction* miViewNormal = nullptr;
  QAction* miViewPageLayout = nullptr;
  QAction* miControlChars = nullptr;
  std::vector<QAction*> miZoomItems;
  std::vector<QAction*> miLinkCreators;
  QAction* miHeader = nullptr;
  QAction* miFooter = nullptr;
  QAction* miFormatTable = nullptr;
  QAction* miListLevelUp = nullptr;
  QAction* miListLevelDown = nullptr;
  QAction* miBold = nullptr;
  QAction* miItalic = nullptr;
  QAction* miUnderline = nullptr;
  QAction* miTableInsert = nullptr;
  std::vector<QAction*> miTableColumnInserts, miTableRowInserts;
  QAction* miDeleteTable = nullptr;
  QAction* miDeleteColumn = nullptr;
  QAction* miDeleteRows = nullptr;
  QAction* miSelectTable = nullptr;
  QAction* miSelectRow = nullptr;
  QAction* miSelectCell = nullptr;
  QAction* miGridLines = nullptr;
  QAction* miTableProps = nullptr;
};
