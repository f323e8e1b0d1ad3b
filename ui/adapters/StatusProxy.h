// TStatusProxy: a server status log in a list widget, following the log's
// changes on the hub.
//
// The rows hold no text of their own: each row stands for the log's line
// at its index and is drawn from the log (image of the line's kind, its
// local time "hh:nn:ss" unless the line asks for none, then the text in the
// kind's colour). The log keeps the last 1000 lines, so an add appends rows
// until the count matches and a delete drops the oldest row. A row whose
// line is gone (the server's log moved on) draws "Out of range index %d".
//
// GUI thread only. The list widget and the log are not owned.
#pragma once

#include <QListWidget>
#include <string>

#include "core/records/ServerStatus.h"
#include "ui/adapters/HubAdapter.h"

class TStatusProxy : public THubAdapter {
 public:
  static constexpr int kRowHeight = 18;

  // Makes the list draw its rows through the proxy (fixed rows of 18 pixels,
  // white background, black text).
  explicit TStatusProxy(QListWidget* list, THooks* hub = nullptr);
  ~TStatusProxy() override;

  // Leaves the previous log and shows this one (null: none).
  void SetData(TServerStatus* log);
  TServerStatus* Log() const { return fLog; }

  void SelectAll();
  // "ddMMMyyyy hh:nn:ss\ttext\r\n" for every selected row, top to bottom,
  // the time in local time.
  std::string GetSelectedText() const;
  // Empties the attached log (the rows follow its clear).
  void ClearLog();

  // The text a row shows ("Out of range index %d" when its line is gone).
  std::string RowText(int row) const;
  // The colour a line of the kind is written in when not selected
  // (0x00BBGGRR as the log's kinds define them); invalid for other kinds.
  static QColor KindColour(uint32_t kind);

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void Cleared() override;
  void Loaded() override;

 private:
  class TDelegate;
  void AppendRows(int count);

  QListWidget* fList;
  TServerStatus* fLog = nullptr;
  TDelegate* fDelegate;
};
