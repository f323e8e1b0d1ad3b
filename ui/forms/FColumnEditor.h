// The "Column Settings" dialog: which columns of a report view are shown, in
// which order and how wide. It edits the caller's column list live, so the
// view follows every change at once, and puts the list back on Cancel.
#pragma once

#include <bitset>
#include <memory>
#include <string>

#include "core/ColumnListProps.h"
#include "ui/forms/FBase.h"
#include "ui/forms/LiveRef.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TColumnEditorForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TColumnEditorForm(QWidget* owner = nullptr);
  ~TColumnEditorForm() override;

  // Starts editing the list (not owned); the caller then runs the form modally.
  void SetColumnListProps(TColumnListProps* list);

  QListWidget* cbColumns;
  QPushButton* btnMoveUp;
  QPushButton* btnMoveDown;
  QPushButton* btnShow;
  QPushButton* btnHide;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QLineEdit* editColumnWidth;

  void cbColumnsClick();
  void cbColumnsClickCheck(QListWidgetItem* item);
  void btnMoveUpClick();
  void btnMoveDownClick();
  void btnShowClick();
  void btnHideClick();
  void btnCancelClick();
  // On leaving the width edit: a positive number becomes the column's width.
  void ValidateColumnWidth();

  // Closing the window or Escape is Cancel: the live edits are put back.
  void reject() override;
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int Selected() const;
  bool SelectedOrSay();
  void Refresh();
  void UpdateShowHide(bool visible);
  void UpdateMoveButtons(int index);
  void SetVisible(int index, bool visible);
  void MoveSelected(int by);
  void ShowSelected(bool visible);

  TColumnListProps* fList = nullptr;
  std::unique_ptr<TColumnListProps> fBackup;
  bool fValidating = false;
};

// A report view's fields as InitColumnListProps sees them.
struct TReportField {
  int32_t Index = 0;  // 0..103
  std::string Caption;
  int32_t DefaultWidth = 0;
};

class IReportFieldView {
 public:
  virtual ~IReportFieldView() = default;
  virtual int FieldCount() const = 0;
  virtual TReportField Field(int position) const = 0;
  // The width of the view column showing the field; negative when the
  // view's current layout does not show it.
  virtual int ShownWidth(int32_t fieldIndex) const = 0;
};

using TReportFieldSet = std::bitset<104>;

// Adds a column for each field of the view in the set: visible with the view
// column's width when shown, else hidden with the field's default width.
void InitColumnListProps(TColumnListProps& list, const IReportFieldView& view, const TReportFieldSet& fields);

// Runs the dialog over a copy of the columns: the view follows each edit
// while the dialog is open and is put back on Cancel; on OK the copy goes
// into the list found again afterwards. The view that owns the list may be
// made anew or freed while the dialog is open: a list that no longer holds
// what the dialog last put into it is not followed. True when the list took
// it; `edited` then holds what it took.
bool ChooseColumns(QWidget* owner, const TLiveRef<TColumnListProps>& columns, TColumnListProps& edited);
