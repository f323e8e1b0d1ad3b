// The editor of a user's web-search engine table on the options dialog's
// WebSearch page: a tab selector whose text renames the tab, the two list
// captions, one grid per list (default mark, name, command, tip) with its
// new, delete and default buttons, and the "prompt for a new tab" flag.
//
// It edits a private copy of the table; the dialog checks it with Validate
// and then stores Settings(). Cells are edited only while the user asked
// for an editor (F2, a double click, a new engine). GUI thread only.
#pragma once

#include <QObject>
#include <string>

#include "core/records/SearchSettings.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;
class QWidget;

struct TEditSearchControls {
  QComboBox* TabSelector = nullptr;  // editable
  QLineEdit* List1CaptionEdit = nullptr;
  QLineEdit* List2CaptionEdit = nullptr;
  QTableWidget* Grid1 = nullptr;
  QTableWidget* Grid2 = nullptr;
  QAbstractButton* NewTabButton = nullptr;
  QAbstractButton* DeleteTabButton = nullptr;
  QAbstractButton* NewEngine1Button = nullptr;
  QAbstractButton* DeleteEngine1Button = nullptr;
  QAbstractButton* DefaultEngine1Button = nullptr;
  QAbstractButton* NewEngine2Button = nullptr;
  QAbstractButton* DeleteEngine2Button = nullptr;
  QAbstractButton* DefaultEngine2Button = nullptr;
  QCheckBox* PromptCheck = nullptr;
};

// "1st", "2nd", "3rd", "4th"...; 11, 12 and 13 themselves take "th".
std::string Ordinal(int n);

class TEditSearchProxy : public QObject {
 public:
  explicit TEditSearchProxy(const TEditSearchControls& controls, QObject* parent = nullptr);

  void SetSettings(const TSearchSettings& table);
  void ResetToDefaults();
  const TSearchSettings& Settings() const { return fSettings; }
  int CurrentTab() const { return fCurrentTab; }

  // True when the table can be saved; otherwise the first problem's message,
  // with the control it names focused.
  bool Validate(std::string& message);

  // For the grids' menus.
  void SelectRow(QTableWidget* grid);
  void SelectAllRows(QTableWidget* grid);
  void CopyCells(QTableWidget* grid);
  void PasteCells(QTableWidget* grid);
  void StartEdit(QTableWidget* grid);
  void DeleteEngine(int side);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TSearchSettingsItem* Tab();
  int SideOf(const QObject* grid) const;
  QTableWidget* Grid(int side) const { return side == 1 ? fControls.Grid2 : fControls.Grid1; }
  bool IsEngineRow(QTableWidget* grid, int row);
  bool Editing(QTableWidget* grid) const;
  void Refill();
  void TabChanged();
  void RenameTab(const QString& text);
  void FillGrid(int side);
  void SizeGrid(QTableWidget* grid);
  void CellEdited(int side, int row, int column);
  void NewTab();
  void DeleteTab();
  void NewEngine(int side);
  void SetDefault(int side);
  void Focus(QTableWidget* grid, int row, int column);

  TEditSearchControls fControls;
  TSearchSettings fSettings;
  int fCurrentTab = -1;
  bool fFilling = false;
};
