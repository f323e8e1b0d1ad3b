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

#include "analysis/OEditSearchProxy.h"
#include "collab/FConfig.h"
#include "rpc/BrowserClientIntf.h"

void TConfigForm::BuildWebSearchPage(QDialogButtonBox* buttons) {
  auto make = [](auto* widget, const char* name, const char* hint) {
    widget->setObjectName(name);
    if (*hint) widget->setToolTip(hint);
    return widget;
  };
  cboWSTabs = make(new QComboBox(tsWebSearch), "cboWSTabs", "");
  btnWSNewTab = make(new QPushButton("New Tab", tsWebSearch), "btnWSNewTab", "");
  btnWSDeleteTab = make(new QPushButton("Delete Tab...", tsWebSearch), "btnWSDeleteTab", "");
  edtWSCat1Name = make(new QLineEdit(tsWebSearch), "edtWSCat1Name", "");
  edtWSCat2Name = make(new QLineEdit(tsWebSearch), "edtWSCat2Name", "");
  sgEngines1 = make(new QTableWidget(tsWebSearch), "sgEngines1", "");
  sgEngines2 = make(new QTableWidget(tsWebSearch), "sgEngines2", "");
  btnWSNewEng1 = make(new QPushButton("New", tsWebSearch), "btnWSNewEng1", "");
  btnWSDelEng1 = make(new QPushButton("Delete...", tsWebSearch), "btnWSDelEng1", "");
  btnWSDefEng1 = make(new QPushButton("*", tsWebSearch), "btnWSDefEng1", "");
  btnWSNewEng2 = make(new QPushButton("New", tsWebSearch), "btnWSNewEng2", "");
  btnWSDelEng2 = make(new QPushButton("Delete...", tsWebSearch), "btnWSDelEng2", "");
  btnWSDefEng2 = make(new QPushButton("*", tsWebSearch), "btnWSDefEng2", "");
  chkPromptForNewWindow = make(new QCheckBox("Prompt for a new tab when starting a WebSearch", tsWebSearch),
                               "chkPromptForNewWindow", "");
  for (QPushButton* button : {btnWSNewTab, btnWSDeleteTab, btnWSNewEng1, btnWSDelEng1, btnWSDefEng1, btnWSNewEng2,
                              btnWSDelEng2, btnWSDefEng2})
    button->setAutoDefault(false);

  auto* page = new QVBoxLayout(tsWebSearch);
  auto* tabs = new QHBoxLayout;
  tabs->addWidget(new QLabel("Tab", tsWebSearch));
  tabs->addWidget(cboWSTabs, 1);
  tabs->addWidget(btnWSNewTab);
  tabs->addWidget(btnWSDeleteTab);
  page->addLayout(tabs);
  for (auto [edit, grid, add, remove, mark] :
       {std::tuple{edtWSCat1Name, sgEngines1, btnWSNewEng1, btnWSDelEng1, btnWSDefEng1},
        std::tuple{edtWSCat2Name, sgEngines2, btnWSNewEng2, btnWSDelEng2, btnWSDefEng2}}) {
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(add);
    row->addWidget(remove);
    row->addWidget(mark);
    page->addLayout(row);
    page->addWidget(grid, 1);
    GridMenu(grid, remove);
  }
  page->addWidget(chkPromptForNewWindow);

  btnResetWebSearchSettings = buttons->addButton("&Reset...", QDialogButtonBox::ResetRole);
  btnResetWebSearchSettings->setObjectName("btnResetWebSearchSettings");
  btnResetWebSearchSettings->setAutoDefault(false);
  btnResetWebSearchSettings->hide();
  connect(pcConfig, &QTabWidget::currentChanged, this,
          [this] { btnResetWebSearchSettings->setVisible(pcConfig->currentWidget() == tsWebSearch); });
  connect(btnResetWebSearchSettings, &QPushButton::clicked, this, [this] {
    if (MessageDlg("Reset personal search settings to installation defaults?", TMsgDlgType::Confirmation,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
      fSearchEditor->ResetToDefaults();
  });

  TEditSearchControls controls;
  controls.TabSelector = cboWSTabs;
  controls.List1CaptionEdit = edtWSCat1Name;
  controls.List2CaptionEdit = edtWSCat2Name;
  controls.Grid1 = sgEngines1;
  controls.Grid2 = sgEngines2;
  controls.NewTabButton = btnWSNewTab;
  controls.DeleteTabButton = btnWSDeleteTab;
  controls.NewEngine1Button = btnWSNewEng1;
  controls.DeleteEngine1Button = btnWSDelEng1;
  controls.DefaultEngine1Button = btnWSDefEng1;
  controls.NewEngine2Button = btnWSNewEng2;
  controls.DeleteEngine2Button = btnWSDelEng2;
  controls.DefaultEngine2Button = btnWSDefEng2;
  controls.PromptCheck = chkPromptForNewWindow;
  fSearchEditor = std::make_unique<TEditSearchProxy>(controls);
}

void TConfigForm::GridMenu(QTableWidget* grid, QPushButton* deleteButton) {
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* menu = new QMenu(grid);
  QAction* editItem = menu->addAction("&Edit", this, [this, grid] { fSearchEditor->StartEdit(grid); });
  menu->setDefaultAction(editItem);
  menu->addAction("Delete...", deleteButton, &QPushButton::click);
  menu->addAction("&Copy", QKeySequence("Ctrl+C"), this, [this, grid] { fSearchEditor->CopyCells(grid); });
  menu->addAction("&Paste", QKeySequence("Ctrl+V"), this, [this, grid] { fSearchEditor->PasteCells(grid); });
  menu->addAction("Select &Item", this, [this, grid] { fSearchEditor->SelectRow(grid); });
  QAction* all = menu->addAction("Select &All", QKeySequence("Ctrl+A"), this,
                                 [this, grid] { fSearchEditor->SelectAllRows(grid); });
  // Ctrl+A works in the grid itself; Ctrl+C and Ctrl+V are the editor's keys.
  all->setShortcutContext(Qt::WidgetShortcut);
  grid->addAction(all);
  connect(grid, &QTableWidget::customContextMenuRequested, menu,
          [grid, menu](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
}

bool TConfigForm::WebSearchShown() const { return pcConfig->isTabVisible(pcConfig->indexOf(tsWebSearch)); }

void TConfigForm::SetSearchSettings(const TSearchSettings& table) {
  fSearchEditor->SetSettings(table);
  if (!fNewAccountMode) pcConfig->setTabVisible(pcConfig->indexOf(tsWebSearch), true);
}

std::string TConfigForm::CheckWebSearch() {
  if (!WebSearchShown()) return {};
  std::string message;
  if (fSearchEditor->Validate(message)) return {};
  pcConfig->setCurrentWidget(tsWebSearch);
  fSearchEditor->Validate(message);  // the page shows now: its control takes the focus
  return message;
}

bool TConfigForm::SaveWebSearch(IBrowserClient& client) const {
  if (!WebSearchShown()) return false;
  std::string record;
  if (!fSearchEditor->Settings().SaveToStr(record)) return false;
  client.UserSearchSettings(record);
  return true;
}
