// The options dialog's WebSearch page: the user's engine table in the
// editor, its "&Reset..." button, its OK check and its save step.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "analysis/OEditSearchProxy.h"
#include "collab/FConfig.h"
#include "rpc/BrowserClientIntf.h"

// The Reset button sits in the dialog's shared button box but belongs to one page. It starts
// hidden because currentChanged reports only later page changes; from then on the connection shows
// it exactly while tsWebSearch is the current page.
void TConfigForm::BuildWebSearchPage(QDialogButtonBox* buttons) {
  btnResetWebSearchSettings = buttons->addButton("&Reset...", QDialogButtonBox::ResetRole);
  btnResetWebSearchSettings->setObjectName("btnResetWebSearchSettings");
  // Without this, Enter in the dialog could press the button, since QDialog lets an auto-default
  // button act as the default one.
  btnResetWebSearchSettings->setAutoDefault(false);
  btnResetWebSearchSettings->hide();
  connect(pcConfig, &QTabWidget::currentChanged, this,
          [this] { btnResetWebSearchSettings->setVisible(pcConfig->currentWidget() == tsWebSearch); });
  connect(btnResetWebSearchSettings, &QPushButton::clicked, this, [this] {
    if (MessageDlg("Reset personal search settings to installation defaults?", TMsgDlgType::Confirmation,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
      SearchEditor()->ResetToDefaults();
  });
}

// Creates the page's controls, stores them in the form's members, lays them out and then hands
// them to a new TEditSearchProxy. The editor comes last because it is given the finished controls.
void TConfigForm::MakeWebSearchPage() {
  QWidget* page = fWebSearchPage;
  auto make = [](auto* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
  };
  auto* selector = make(new QComboBox(page), "cboWSTabs");
  auto* newTab = make(new QPushButton("New Tab", page), "btnWSNewTab");
  auto* deleteTab = make(new QPushButton("Delete Tab...", page), "btnWSDeleteTab");
  auto* caption1 = make(new QLineEdit(page), "edtWSCat1Name");
  auto* caption2 = make(new QLineEdit(page), "edtWSCat2Name");
  auto* grid1 = make(new QTableWidget(page), "sgEngines1");
  auto* grid2 = make(new QTableWidget(page), "sgEngines2");
  auto* new1 = make(new QPushButton("New", page), "btnWSNewEng1");
  auto* delete1 = make(new QPushButton("Delete...", page), "btnWSDelEng1");
  auto* default1 = make(new QPushButton("*", page), "btnWSDefEng1");
  auto* new2 = make(new QPushButton("New", page), "btnWSNewEng2");
  auto* delete2 = make(new QPushButton("Delete...", page), "btnWSDelEng2");
  auto* default2 = make(new QPushButton("*", page), "btnWSDefEng2");
  auto* prompt = make(new QCheckBox("Prompt for a new tab when starting a WebSearch", page), "chkPromptForNewWindow");
  for (QPushButton* button : {newTab, deleteTab, new1, delete1, default1, new2, delete2, default2})
    button->setAutoDefault(false);
  cboWSTabs = selector;
  btnWSNewTab = newTab;
  btnWSDeleteTab = deleteTab;
  edtWSCat1Name = caption1;
  edtWSCat2Name = caption2;
  sgEngines1 = grid1;
  sgEngines2 = grid2;
  btnWSNewEng1 = new1;
  btnWSDelEng1 = delete1;
  btnWSDefEng1 = default1;
  btnWSNewEng2 = new2;
  btnWSDelEng2 = delete2;
  btnWSDefEng2 = default2;
  chkPromptForNewWindow = prompt;

  auto* column = new QVBoxLayout(page);
  auto* tabs = new QHBoxLayout;
  tabs->addWidget(new QLabel("Tab", page));
  tabs->addWidget(selector, 1);
  tabs->addWidget(newTab);
  tabs->addWidget(deleteTab);
  column->addLayout(tabs);
  // Both engine lists share one layout: a row with caption, New, Delete and "*", and the grid
  // below it. The tuples must name the members of one list together, as GridMenu ties the grid's
  // Delete entry to the button passed with it.
  for (auto [edit, grid, add, remove, mark] :
       {std::tuple{caption1, grid1, new1, delete1, default1}, std::tuple{caption2, grid2, new2, delete2, default2}}) {
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(add);
    row->addWidget(remove);
    row->addWidget(mark);
    column->addLayout(row);
    column->addWidget(grid, 1);
    GridMenu(grid, remove);
  }
  column->addWidget(prompt);

  TEditSearchControls controls;
  controls.TabSelector = selector;
  controls.List1CaptionEdit = caption1;
  controls.List2CaptionEdit = caption2;
  controls.Grid1 = grid1;
  controls.Grid2 = grid2;
  controls.NewTabButton = newTab;
  controls.DeleteTabButton = deleteTab;
  controls.NewEngine1Button = new1;
  controls.DeleteEngine1Button = delete1;
  controls.DefaultEngine1Button = default1;
  controls.NewEngine2Button = new2;
  controls.DeleteEngine2Button = delete2;
  controls.DefaultEngine2Button = default2;
  controls.PromptCheck = prompt;
  fSearchEditor = std::make_unique<TEditSearchProxy>(controls);
  // A table that SetSearchSettings received before the editor existed is delivered now. The
  // exchange empties the member, while the temporary pointer keeps the table alive until
  // SetSettings returns.
  if (fSearchTable) fSearchEditor->SetSettings(*std::exchange(fSearchTable, nullptr));
}

// The menu is a child of the grid and is freed with it. MakeWebSearchPage calls this before it
// creates fSearchEditor, so the actions look the member up when they are triggered and must not
// capture the editor itself.
void TConfigForm::GridMenu(QTableWidget* grid, QPushButton* deleteButton) {
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* menu = new QMenu(grid);
  QAction* editItem = menu->addAction("&Edit", this, [this, grid] { fSearchEditor->StartEdit(grid); });
  menu->setDefaultAction(editItem);
  // Clicking the button gives menu and button one code path; a disabled button ignores the click.
  menu->addAction("Delete...", deleteButton, &QPushButton::click);
  menu->addAction("&Copy", QKeySequence("Ctrl+C"), this, [this, grid] { fSearchEditor->CopyCells(grid); });
  menu->addAction("&Paste", QKeySequence("Ctrl+V"), this, [this, grid] { fSearchEditor->PasteCells(grid); });
  menu->addAction("Select &Item", this, [this, grid] { fSearchEditor->SelectRow(grid); });
  QAction* all = menu->addAction("Select &All", QKeySequence("Ctrl+A"), this,
                                 [this, grid] { fSearchEditor->SelectAllRows(grid); });
  // Ctrl+A works in the grid itself; Ctrl+C and Ctrl+V are the editor's keys.
  all->setShortcutContext(Qt::WidgetShortcut);
  // A widget-only shortcut works for a widget that holds the action, so the grid needs it in
  // addition to the menu.
  grid->addAction(all);
  // A scroll area reports this position in viewport coordinates, so the viewport does the mapping;
  // using the grid would shift the menu by the headers.
  connect(grid, &QTableWidget::customContextMenuRequested, menu,
          [grid, menu](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
}

// The tab's visibility doubles as the flag for whether search settings take part: CheckWebSearch
// and SaveWebSearch do nothing while it is hidden.
bool TConfigForm::WebSearchShown() const { return pcConfig->isTabVisible(pcConfig->indexOf(tsWebSearch)); }

// Before the page is made, the table is copied into fSearchTable, where a later call replaces it;
// afterwards it goes straight to the editor. In new-account mode the tab is not revealed.
void TConfigForm::SetSearchSettings(const TSearchSettings& table) {
  if (fSearchEditor)
    fSearchEditor->SetSettings(table);
  else
    fSearchTable = std::make_unique<TSearchSettings>(table);
  if (!fNewAccountMode) pcConfig->setTabVisible(pcConfig->indexOf(tsWebSearch), true);
}

// Returns the error text, or an empty string when the page is valid or hidden. On an error it also
// brings the page to the front.
std::string TConfigForm::CheckWebSearch() {
  if (!WebSearchShown()) return {};
  std::string message;
  if (SearchEditor()->Validate(message)) return {};
  pcConfig->setCurrentWidget(tsWebSearch);
  SearchEditor()->Validate(message);  // the page shows now: its control takes the focus
  return message;
}

// True means a record was handed to the client. False covers both a hidden page and settings that
// could not be turned into a string.
bool TConfigForm::SaveWebSearch(IBrowserClient& client) const {
  if (!WebSearchShown()) return false;
  std::string record;
  if (!SearchEditor()->Settings().SaveToStr(record)) return false;
  client.UserSearchSettings(record);
  return true;
}
