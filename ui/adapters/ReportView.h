// TReportView: the control that shows a TReportModel: a tree view with
// uniform row heights whose group lines span every column (painted as one
// line) and open and close from their first field, with owner-drawn cells
// painted by the model's source. The view never owns its model.
#pragma once

#include <QTreeView>

#include <string>
#include <vector>

#include "ui/adapters/ReportModel.h"
#include "ui/adapters/TreeViewRows.h"

class TReportView : public QTreeView {
  Q_OBJECT

 public:
  explicit TReportView(const std::string& name, QWidget* parent = nullptr);
  ~TReportView() override;

  std::string Name() const { return objectName().toStdString(); }
  // Shows the model (null: nothing); column widths follow its active view.
  void SetReportModel(TReportModel* model);
  TReportModel* ReportModel() const { return fModel; }

  // The record of the current (focused) line; null on a group line or none.
  const void* CurrentRecord() const;
  // Makes the record the current line, opening its group, and scrolls to it.
  bool ShowRecord(const void* rec);
  // The selected records in the order of the selection list.
  std::vector<const void*> SelectedRecords() const;
  void SelectRecords(const std::vector<const void*>& records);
  void ClearSelection();
  // The line at a point of the viewport: its index (invalid when none).
  QModelIndex LineAt(const QPoint& viewportPoint) const { return indexAt(viewportPoint); }
  // Height of the header above the lines (0 when hidden).
  int HeaderHeight() const;
  // The line with this number counted from the top of the list (group
  // lines included): the index at its left edge, invalid when that line is
  // not on screen or there is none.
  QModelIndex LineIndex(int line) const;

 public:
  // Lays the lines out; after a layout the view's own timer ran, the
  // repaint that follows comes a turn later.
  void doItemsLayout() override;

 protected:
  void timerEvent(QTimerEvent* event) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  void ApplyGroups();
  void ApplyWidths();
  // The lines a layout of the model makes at most (group lines and every
  // data row).
  qsizetype Lines() const;

  TReportModel* fModel = nullptr;
  // A repaint held back after a layout waits for its turn under this key.
  char fHeldPaint = 0;
  bool fInTimer = false;
  TTreeViewRows fRows{this};
};
