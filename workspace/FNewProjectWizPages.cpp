// The wizard's controls: seven pages in a stack without tabs, each with the
// watermark panel, its title and help text beside the working controls,
// and the buttons under them.
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "core/VersionedRecord.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "ui/adapters/ReportView.h"
#include "ui/forms/FColumnEditor.h"
#include "ui/pictures/Watermark.h"
#include "workspace/FNewProjectWiz.h"

namespace wizard_pages {

// Hands back the very widget it was given, with its own type, so a control can be made, named and
// stored in a member in one expression.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

QPushButton* NewButton(QWidget* parent, const char* caption, const char* name) {
  return Named(new QPushButton(QString::fromUtf8(caption), parent), name);
}

QRadioButton* NewRadio(QWidget* parent, const char* caption, const char* name) {
  return Named(new QRadioButton(QString::fromUtf8(caption), parent), name);
}

// With a buddy set, an & in the caption gives the label a shortcut that moves the focus to that
// control: "Search &Words" lets Alt+W jump to the keyword box. The buddy has to exist before its
// label is made.
QLabel* NewLabel(QWidget* parent, const char* caption, QWidget* buddy = nullptr) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  if (buddy) label->setBuddy(buddy);
  label->setWordWrap(true);
  return label;
}

// The watermark beside every page, decoded once for the program's life: the
// wizard comes up at each logon, and decoding it for each of its seven pages
// took most of the wizard's making.
const QImage& PageWatermark() {
  // The local static is filled on the first call and lives until the program ends, so the returned
  // reference stays valid for every caller. It is held as a QImage, which, unlike a QPixmap, does
  // not depend on a running application object.
  static const QImage watermark = WatermarkBitmap();
  return watermark;
}

// In-place editing is switched off, so a double click on an item can serve as a choice, as it does
// on page 7, without opening an editor on the item's text.
QTreeWidget* NewTree(QWidget* parent, const char* name) {
  auto* tree = Named(new QTreeWidget(parent), name);
  tree->setHeaderHidden(true);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return tree;
}

}  // namespace wizard_pages

using namespace wizard_pages;

// Builds the stack first and the button row after it. The page builders only connect signals that
// reach the buttons, such as those leading to ShowPage6Buttons, so nothing in them may run such a
// handler while btnNext and btnFinish are still unset.
void TNewProjectWizForm::BuildControls() {
  auto* outer = new QVBoxLayout(this);
  pages = Named(new QStackedWidget(this), "pages");
  outer->addWidget(pages, 1);
  // The order of these rows is the page number less one, and it has to agree with the switch in
  // BuildPage: the row "Getting Started" has index 5 and goes with BuildPage6.
  static constexpr struct {
    const char* Title;
    const char* Help;
  } kPages[7] = {
      {"Create a project", "Choose the kind of project to create."},
      {"Project Details", "Choose the topic folder of your project and describe it."},
      {"Project Searches", "Search projects and your favourites for items to start your project with."},
      {"Review Items", "These items will be copied into your new project."},
      {"Create the Project", "Choose the categories of your new project, then press Finish."},
      {"Getting Started", "Open a project, create a new one or import a project file."},
      {"Open a Project", "Choose the project to open."},
  };
  // Pages are numbered from 1 but the stack counts from 0, so page n sits at stack index n - 1.
  for (int i = 0; i < 7; ++i) pages->addWidget(BuildPage(i + 1, kPages[i].Title, kPages[i].Help));

  auto* buttons = new QHBoxLayout;
  btnHelp = NewButton(this, "&Help", "btnHelp");
  btnPrevious = NewButton(this, "< &Back", "btnPrevious");
  btnNext = NewButton(this, "&Next >", "btnNext");
  btnFinish = NewButton(this, "&Finish", "btnFinish");
  btnCancel = NewButton(this, "Cancel", "btnCancel");
  buttons->addWidget(btnHelp);
  buttons->addStretch();
  // The stretch added before this loop keeps Help at the left edge and pushes these four to the
  // right.
  for (QPushButton* button : {btnPrevious, btnNext, btnFinish, btnCancel}) buttons->addWidget(button);
  outer->addLayout(buttons);
  BindHelpButton(btnHelp);
  connect(btnPrevious, &QPushButton::clicked, this, &TNewProjectWizForm::GoBack);
  connect(btnNext, &QPushButton::clicked, this, &TNewProjectWizForm::GoNext);
  connect(btnFinish, &QPushButton::clicked, this, &TNewProjectWizForm::FinishClicked);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(680, 520);
}

// Lays out the frame the pages share, with the watermark at the left and the heading, help text
// and controls at the right, then lets the builder for this number fill the controls area. That
// area is passed on without a layout, because each builder installs its own on it.
QWidget* TNewProjectWizForm::BuildPage(int page, const char* title, const char* help) {
  auto* sheet = new QWidget(pages);
  sheet->setObjectName(QStringLiteral("page%1").arg(page));
  auto* row = new QHBoxLayout(sheet);
  auto* side = new QLabel(sheet);
  side->setObjectName(QStringLiteral("img%1").arg(page));
  // Without an image the label stays empty but keeps its fixed width below, so the text of the
  // page starts at the same place either way.
  if (const QImage& watermark = PageWatermark(); !watermark.isNull()) side->setPixmap(QPixmap::fromImage(watermark));
  side->setFixedWidth(120);
  side->setAlignment(Qt::AlignTop);
  row->addWidget(side);
  auto* body = new QWidget(sheet);
  auto* column = new QVBoxLayout(body);
  auto* heading = new QLabel(QString::fromUtf8(title), body);
  QFont bold = heading->font();
  bold.setBold(true);
  // The heading is scaled from the label's own font, so it follows the application's font size: 10
  // points become 13.
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  heading->setFont(bold);
  column->addWidget(heading);
  column->addWidget(NewLabel(body, help));
  auto* controls = new QWidget(body);
  // The controls get the stretch, so extra height goes to them and not to the heading or the help
  // text.
  column->addWidget(controls, 1);
  row->addWidget(body, 1);
  // BuildControls passes 1 to 7, so the default branch is reached for page 7 alone.
  switch (page) {
    case 1: BuildPage1(controls); break;
    case 2: BuildPage2(controls); break;
    case 3: BuildPage3(controls); break;
    case 4: BuildPage4(controls); break;
    case 5: BuildPage5(controls); break;
    case 6: BuildPage6(controls); break;
    default: BuildPage7(controls); break;
  }
  return sheet;
}

// The three radio buttons exclude one another because they share the parent page; no button group
// is needed. None of them is checked here.
void TNewProjectWizForm::BuildPage6(QWidget* page) {
  auto* grid = new QVBoxLayout(page);
  rdo6OpenRecent =
      NewRadio(page, "Open a previous project (your most recent projects are listed below)", "rdo6OpenRecent");
  lb6RecentProjects = Named(new QListWidget(page), "lb6RecentProjects");
  // Mouse events of an item view arrive at its viewport, not at the list widget, so the filter has
  // to be installed there, and eventFilter sees the viewport as the watched object.
  lb6RecentProjects->viewport()->installEventFilter(this);
  btnMoreProjects = NewButton(page, "Show &All Projects...", "btnMoreProjects");
  rdo6CreateNew = NewRadio(page, "Create a new Work or Personal project", "rdo6CreateNew");
  rdo6Import = NewRadio(page, "Import a project file into the project database or your briefcase", "rdo6Import");
  btnOpenScrapbook = NewButton(page, "Open &My Scrapbook", "btnOpenScrapbook");
  grid->addWidget(rdo6OpenRecent);
  grid->addWidget(lb6RecentProjects, 1);
  auto* more = new QHBoxLayout;
  more->addStretch();
  more->addWidget(btnMoreProjects);
  grid->addLayout(more);
  grid->addWidget(rdo6CreateNew);
  grid->addWidget(rdo6Import);
  auto* scrapbook = new QHBoxLayout;
  scrapbook->addStretch();
  scrapbook->addWidget(btnOpenScrapbook);
  grid->addLayout(scrapbook);
  // clicked comes from the user's action and not from setChecked, so code that checks one of these
  // radios itself must call ShowPage6Buttons afterwards.
  for (QRadioButton* radio : {rdo6OpenRecent, rdo6CreateNew, rdo6Import})
    connect(radio, &QRadioButton::clicked, this, &TNewProjectWizForm::ShowPage6Buttons);
  // The flag is raised before GoNext runs, because the call itself carries no argument to say that
  // all projects were asked for.
  connect(btnMoreProjects, &QPushButton::clicked, this, [this] {
    fShowAllProjects = true;
    GoNext();
  });
  connect(btnOpenScrapbook, &QPushButton::clicked, this, &TNewProjectWizForm::OpenScrapbookClicked);
  // A double click on a recent project stands for choosing the first option and pressing Finish.
  // setChecked does not emit clicked, so the buttons are brought up to date by hand before
  // finishing.
  connect(lb6RecentProjects, &QListWidget::itemDoubleClicked, this, [this] {
    rdo6OpenRecent->setChecked(true);
    ShowPage6Buttons();
    FinishClicked();
  });
}

// Shows Finish when a recent project is to be opened, since no further page is needed, and Next
// for the other choices, or when nothing is checked yet. The visible button also becomes the
// default, so Enter never goes to the hidden one.
void TNewProjectWizForm::ShowPage6Buttons() {
  // Next and Finish are shared by all the pages, so a call made while another page is showing must
  // leave them alone.
  if (fPage != 6) return;
  const bool open = rdo6OpenRecent->isChecked();
  btnNext->setVisible(!open);
  btnFinish->setVisible(open);
  (open ? btnFinish : btnNext)->setDefault(true);
}

void TNewProjectWizForm::BuildPage7(QWidget* page) {
  auto* grid = new QVBoxLayout(page);
  tv7Projects = NewTree(page, "tv7Projects");
  grid->addWidget(tv7Projects);
  // The proxy is looked up when the double click happens, so it need not exist while the page is
  // built. An item the proxy reports as not enabled does not finish the wizard.
  connect(tv7Projects, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (fProjectsProxy->IsSelectedEnabled()) FinishClicked();
  });
}

// The project tree matters only for the choice based on an existing project, so its proxy is
// greyed for the other two.
void TNewProjectWizForm::BuildPage1(QWidget* page) {
  auto* grid = new QVBoxLayout(page);
  rdo1New = NewRadio(page, "Create a new Work project from start", "rdo1New");
  rdo1NewTemplate = NewRadio(page, "Create a new Work project based on a project selected below", "rdo1NewTemplate");
  rdo1User = NewRadio(page, "Create a new Personal project", "rdo1User");
  tv1Projects = NewTree(page, "tv1Projects");
  for (QRadioButton* radio : {rdo1New, rdo1NewTemplate, rdo1User}) {
    grid->addWidget(radio);
    // All three radios are connected, since choosing either of the others has to grey the tree
    // again. The clicked radio already has its new state when this runs, so reading
    // rdo1NewTemplate gives the right answer whichever one was pressed.
    connect(radio, &QRadioButton::clicked, this, [this] { fTemplateProxy->SetGrayed(!rdo1NewTemplate->isChecked()); });
  }
  grid->addWidget(tv1Projects, 1);
}

// Labels take column 0 and fields columns 1 and 2. Only the folder row splits the field columns,
// to make room for the button beside the combo box.
void TNewProjectWizForm::BuildPage2(QWidget* page) {
  auto* grid = new QGridLayout(page);
  cb2ProjectFolder = Named(new QComboBox(page), "cb2ProjectFolder");
  cb2ProjectFolder->installEventFilter(this);
  btnNewFolder = NewButton(page, "New &Folder...", "btnNewFolder");
  edit2ProjectName = Named(new QLineEdit(page), "edit2ProjectName");
  edit2ProjectName->setMaxLength(25);
  edit2Description = Named(new QLineEdit(page), "edit2Description");
  edit2Description->setMaxLength(64);
  memo2Keywords = Named(new QPlainTextEdit(page), "memo2Keywords");
  // Cutting the text with setPlainText emits textChanged again, so this handler re-enters itself
  // once. With 300 characters pasted, the first call cuts to 255, and the nested call finds 255,
  // which is not above the limit, and stops.
  connect(memo2Keywords, &QPlainTextEdit::textChanged, this, [this] {
    // A memo has no length limit of its own: cut what goes beyond 255.
    const QString text = memo2Keywords->toPlainText();
    if (text.size() > 255) memo2Keywords->setPlainText(text.left(255));
  });
  cb2FolioRef = Named(new QComboBox(page), "cb2FolioRef");
  cb2BillingRef = Named(new QComboBox(page), "cb2BillingRef");
  // The references hold 20 characters; the field takes its longer prompt
  // whole (a cut prompt would no longer read as the prompt and be sent as
  // a reference), and Finish sends no more than 20.
  const int promptLength = static_cast<int>(
      std::max(std::strlen(kWizardFolioPrompt), std::strlen(kWizardBillingPrompt)));
  for (QComboBox* combo : {cb2FolioRef, cb2BillingRef}) {
    // The combo has to be editable before the next line, because lineEdit() is null for one that
    // is not.
    combo->setEditable(true);
    // strlen counts UTF-8 bytes, which are never fewer than the characters QLineEdit counts, so
    // the limit cannot be too short for either prompt.
    combo->lineEdit()->setMaxLength(promptLength);
  }
  // The list is created before its label, which needs it as buddy. This label is kept in a member,
  // unlike the others on the page, so that it can be reached after the page is built.
  lb2Groups = Named(new QListWidget(page), "lb2Groups");
  lbl2Groups = NewLabel(page, "Workgroups", lb2Groups);
  edit2ProjectName->installEventFilter(this);
  edit2Description->installEventFilter(this);
  grid->addWidget(NewLabel(page, "Topic Folder", cb2ProjectFolder), 0, 0);
  grid->addWidget(cb2ProjectFolder, 0, 1);
  grid->addWidget(btnNewFolder, 0, 2);
  grid->addWidget(NewLabel(page, "Project Title", edit2ProjectName), 1, 0);
  grid->addWidget(edit2ProjectName, 1, 1, 1, 2);
  grid->addWidget(NewLabel(page, "Description", edit2Description), 2, 0);
  grid->addWidget(edit2Description, 2, 1, 1, 2);
  grid->addWidget(
      NewLabel(page, "Keyword Library (use comma separated words e.g. internet, web, software, program)", memo2Keywords),
      3, 0, 1, 3);
  grid->addWidget(memo2Keywords, 4, 0, 1, 3);
  grid->addWidget(NewLabel(page, "Folio Reference", cb2FolioRef), 5, 0);
  grid->addWidget(cb2FolioRef, 5, 1, 1, 2);
  grid->addWidget(NewLabel(page, "Billing Reference", cb2BillingRef), 6, 0);
  grid->addWidget(cb2BillingRef, 6, 1, 1, 2);
  grid->addWidget(lbl2Groups, 7, 0);
  grid->addWidget(lb2Groups, 7, 1, 1, 2);
  connect(btnNewFolder, &QPushButton::clicked, this, &TNewProjectWizForm::NewFolderClicked);
}

// Builds the search controls and the list of finds. SearchStartClicked and SearchEnded later
// switch between its two states, idle and searching.
void TNewProjectWizForm::BuildPage3(QWidget* page) {
  auto* grid = new QGridLayout(page);
  cbo3Keywords = Named(new QComboBox(page), "cbo3Keywords");
  cbo3Keywords->setEditable(true);
  cbo3Keywords->installEventFilter(this);
  // The line edit inside an editable combo box is a widget with events of its own, which a filter
  // on the combo alone would not see. It exists only because setEditable came first.
  cbo3Keywords->lineEdit()->installEventFilter(this);
  ol3Options = NewTree(page, "ol3Options");
  ol3Options->setMaximumHeight(120);  // the finds get the room
  cbx3SearchAll = Named(new QCheckBox(QStringLiteral("Searc&h All"), page), "cbx3SearchAll");
  rdoAnyWord = NewRadio(page, "Any word", "rdoAnyWord");
  rdoAllWords = NewRadio(page, "All words", "rdoAllWords");
  rdoExactPhrase = NewRadio(page, "Exact phrase", "rdoExactPhrase");
  btn3SearchStart = NewButton(page, "&Search", "btn3SearchStart");
  btn3SearchStop = NewButton(page, "&Stop", "btn3SearchStop");
  // No search is running when the page is made, so Stop starts hidden.
  btn3SearchStop->setVisible(false);
  txt3SearchProgress = Named(new QLabel(QStringLiteral("Items found during search"), page), "txt3SearchProgress");
  rv3Search = new TReportView("rv3Search", page);
  btn3Add = NewButton(page, "&Add...", "btn3Add");
  grid->addWidget(NewLabel(page, "Search &Words", cbo3Keywords), 0, 0);
  grid->addWidget(cbo3Keywords, 0, 1, 1, 2);
  grid->addWidget(btn3SearchStart, 0, 3);
  // Search and Stop share one grid cell. This works because just one of them is visible at a time,
  // so the two places that swap them must always change both.
  grid->addWidget(btn3SearchStop, 0, 3);
  // The options tree spans rows 1 to 3 and columns 0 and 1, leaving column 2 for the check box in
  // row 1 and the search modes in row 2.
  grid->addWidget(ol3Options, 1, 0, 3, 2);
  grid->addWidget(cbx3SearchAll, 1, 2);
  auto* modes = new QVBoxLayout;
  for (QRadioButton* radio : {rdoAnyWord, rdoAllWords, rdoExactPhrase}) modes->addWidget(radio);
  grid->addLayout(modes, 2, 2);
  grid->addWidget(txt3SearchProgress, 4, 0, 1, 4);
  grid->addWidget(rv3Search, 5, 0, 1, 4);
  grid->addWidget(btn3Add, 6, 3);
  // Row 5 holds the finds, and it alone takes the extra height when the wizard grows.
  grid->setRowStretch(5, 1);
  // rv3Search must already be assigned here, because BuildViewMenu compares the view with that
  // member to decide which proxy the menu works on.
  menuBookmarksFound = BuildViewMenu(rv3Search, "menuBookmarksFound");
  connect(btn3SearchStart, &QPushButton::clicked, this, &TNewProjectWizForm::SearchStartClicked);
  connect(btn3SearchStop, &QPushButton::clicked, this, &TNewProjectWizForm::SearchStopClicked);
  connect(cbx3SearchAll, &QCheckBox::clicked, this, &TNewProjectWizForm::SearchAllClicked);
  connect(btn3Add, &QPushButton::clicked, this, &TNewProjectWizForm::AddClicked);
}

// Builds the list of items that go into the new project, with a progress row beneath it for the
// time when a template's contents are processed.
void TNewProjectWizForm::BuildPage4(QWidget* page) {
  auto* grid = new QVBoxLayout(page);
  rv4Bookmarks = new TReportView("rv4Bookmarks", page);
  btn4Delete = NewButton(page, "&Delete", "btn4Delete");
  pbTemplateItems = Named(new QProgressBar(page), "pbTemplateItems");
  // The bar counts in percent.
  pbTemplateItems->setRange(0, 100);
  lblDownloadingContent = NewLabel(page, "Processing template contents - please wait...");
  // NewLabel sets no object name, so it is given here.
  lblDownloadingContent->setObjectName("lblDownloadingContent");
  grid->addWidget(NewLabel(page, "Contents of your new project", rv4Bookmarks));
  grid->addWidget(rv4Bookmarks, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(lblDownloadingContent);
  row->addWidget(pbTemplateItems, 1);
  row->addWidget(btn4Delete);
  grid->addLayout(row);
  // The bar and its text start hidden, so the page opens without announcing work that has not
  // begun.
  pbTemplateItems->setVisible(false);
  lblDownloadingContent->setVisible(false);
  menuNewProjectBookmark = BuildViewMenu(rv4Bookmarks, "menuNewProjectBookmark");
  connect(btn4Delete, &QPushButton::clicked, this, &TNewProjectWizForm::DeleteClicked);
}

// Two lists side by side, with the Add button in the column between them. Both allow Ctrl and
// Shift selection, so several categories can be picked for one action.
void TNewProjectWizForm::BuildPage5(QWidget* page) {
  auto* grid = new QGridLayout(page);
  lbUserCategories = Named(new QListWidget(page), "lbUserCategories");
  lbProjectCategories = Named(new QListWidget(page), "lbProjectCategories");
  for (QListWidget* list : {lbUserCategories, lbProjectCategories})
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  btnUserCategoryAdd = NewButton(page, "Add ->", "btnUserCategoryAdd");
  btnUserCategoriesEdit = NewButton(page, "&Edit...", "btnUserCategoriesEdit");
  btnUserCategoriesEdit->setEnabled(false);
  btnProjectCategoryDelete = NewButton(page, "&Delete...", "btnProjectCategoryDelete");
  grid->addWidget(NewLabel(page, "Default Categories", lbUserCategories), 0, 0);
  grid->addWidget(NewLabel(page, "Project Categories", lbProjectCategories), 0, 2);
  // Each list spans rows 1 to 3, which leaves the Add button level with their top and the Edit and
  // Delete buttons in row 4 below them.
  grid->addWidget(lbUserCategories, 1, 0, 3, 1);
  grid->addWidget(btnUserCategoryAdd, 1, 1);
  grid->addWidget(lbProjectCategories, 1, 2, 3, 1);
  grid->addWidget(btnUserCategoriesEdit, 4, 0);
  grid->addWidget(btnProjectCategoryDelete, 4, 2);
  connect(btnUserCategoryAdd, &QPushButton::clicked, this, &TNewProjectWizForm::UserCategoryAddClicked);
  connect(btnUserCategoriesEdit, &QPushButton::clicked, this, &TNewProjectWizForm::UserCategoriesEditClicked);
  connect(btnProjectCategoryDelete, &QPushButton::clicked, this, &TNewProjectWizForm::ProjectCategoryDeleteClicked);
}

// "&Display Modes" (columns, user mode) and "Se&lect All" of a report view.
QMenu* TNewProjectWizForm::BuildViewMenu(TReportView* view, const char* name) {
  auto* menu = Named(new QMenu(this), name);
  // The comparison is made once, while the menu is built, and settles for good whether it serves
  // the finds or the new project's items.
  const bool found = view == rv3Search;
  // Looks the proxy up at each use and does not keep its pointer, so the menu can be built before
  // the proxy exists and follows it if it is replaced.
  auto proxy = [this, found]() -> TProjectSearchRVProxy* { return found ? fFoundView.get() : fNewView.get(); };
  QMenu* modes = menu->addMenu(QStringLiteral("&Display Modes"));
  QAction* columns = modes->addAction(QStringLiteral("&Choose Columns..."));
  connect(columns, &QAction::triggered, this, [this, proxy] {
    TColumnListProps copy;
    ::ChooseColumns(this, TLiveRef<TColumnListProps>([proxy]() -> TColumnListProps* {
                      TProjectSearchRVProxy* list = proxy();
                      return list ? &list->Columns : nullptr;
                    }),
                    copy);
  });
  QMenu* user = modes->addMenu(QStringLiteral("&User Mode"));
  // An action group is exclusive by default, so checking one mode unchecks the other.
  auto* group = new QActionGroup(user);
  QAction* pioneer = user->addAction(QStringLiteral("&Pioneer"));
  QAction* last = user->addAction(QStringLiteral("&Last User"));
  for (QAction* action : {pioneer, last}) {
    action->setCheckable(true);
    group->addAction(action);
  }
  // The data is the number handed to SetUserMode, 0 or 1, and has to match the test against
  // UserMode() when the menu opens.
  pioneer->setData(0);
  last->setData(1);
  for (QAction* action : {pioneer, last})
    connect(action, &QAction::triggered, this, [proxy, action] { proxy()->SetUserMode(action->data().toInt()); });
  QAction* all = menu->addAction(QStringLiteral("Se&lect All"));
  all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  // Both report views get a Ctrl+A action in the same window. Limiting each to its view and that
  // view's children keeps the two from competing for the key.
  all->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // Adding the action to the view as well as the menu makes the shortcut work there while the menu
  // is closed.
  view->addAction(all);
  connect(all, &QAction::triggered, this, [proxy] { proxy()->SelectAll(); });
  // The check mark is set each time the menu opens, so it also shows a mode changed elsewhere.
  // setChecked does not emit triggered, so this does not call SetUserMode; any mode other than 1
  // shows as Pioneer.
  connect(menu, &QMenu::aboutToShow, this, [proxy, pioneer, last] {
    (proxy()->UserMode() == 1 ? last : pioneer)->setChecked(true);
  });
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scrolling view the position arrives in viewport coordinates, so the viewport has to map
  // it to the screen; mapping through the view itself would be off by its frame and headers.
  connect(view, &QWidget::customContextMenuRequested, this,
          [menu, view](const QPoint& at) { menu->popup(view->viewport()->mapToGlobal(at)); });
  return menu;
}

// Empties the field only when its whole text is still the prompt, so anything the user has typed
// stays. For a combo box just the edit text is cleared and its list of entries remains. A control
// of another type is left as it is.
void TNewProjectWizForm::ClearPrompt(QWidget* control, const char* prompt) {
  const QString text = QString::fromUtf8(prompt);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    if (edit->text() == text) edit->clear();
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    if (combo->currentText() == text) combo->setEditText({});
  }
}
