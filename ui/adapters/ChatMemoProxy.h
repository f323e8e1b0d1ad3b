// TChatMemoProxy: a project's chat as dated lines in a rich edit in
// plain-text mode.
//
// Each line reads "hh:nn login> text" (local time; the login is empty when
// the sender is not in the client's user list); a line "Date: dddd
// ddMMMyyyy" goes before the first line of each later day. From server
// protocol 27 on only the lines the user sent or received are shown. Lines
// are only ever appended; deletions inside an update bracket rebuild the
// whole text once, through a reload queued on the hub when the bracket ends
// (a deletion outside a bracket leaves the text as it is). A long history
// shows its first slice at once and the rest slice by slice on the GUI
// thread's turn queue; lines arriving meanwhile follow it. Lines that come
// inside an update bracket (a download from the server, chunk by chunk) go
// in the same way, a turn later, and the view follows them down.
//
// OnAppended follows each stored line appended by itself (not the rebuild
// of the whole text), with the update depth at that moment: a line that
// comes while the history loads arrives with a depth above 0.
//
// GUI thread only. The rich edit and the chat list are not owned.
#pragma once

#include <cstdint>
#include <QStringList>
#include <deque>
#include <functional>
#include <string>

#include "core/records/UserCommandChats.h"
#include "ui/adapters/HubAdapter.h"

class QTextEdit;
class TBrowserClient;
class TURLRichEdit;

// Appends the text as a paragraph of plain text, whatever it looks like
// (QTextEdit::append takes text that looks like HTML as HTML); "\r\n"
// ends a line.
void AppendPlainLine(QTextEdit* edit, const QString& text);

class TChatMemoProxy : public THubAdapter {
 public:
  TChatMemoProxy(TURLRichEdit* edit, const TBrowserClient* client);
  ~TChatMemoProxy() override;

  void SetData(TUserCommandChats* chats);
  std::function<void(TChatMemoProxy& adapter, int updating)> OnAppended;
  // The day number (local) of the newest date line; 0 before the first.
  int32_t LastDay() const { return fLastDay; }
  bool RefreshPending() const { return fRefreshPending; }
  // Lines a long history appends at once; the rest follow slice by slice between events.
  static constexpr int kSliceLines = 120;
  // Lines of a loaded history still waiting for their slice.
  int PendingLines() const { return static_cast<int>(fPending.size()); }

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void Cleared() override;
  void EndUpdate() override;
  void Loaded() override;

 private:
  // Adds the line (and its date line) to `out`; the number of lines added (0: not shown).
  // What a line waiting for its slice keeps of its record (which may go meanwhile).
  struct TWaitingLine {
    double Time = 0;
    int32_t SenderId = 0;
    std::string Payload;
  };
  static TWaitingLine Waiting(const TUserCommandChat& line);
  int FormatLine(const TWaitingLine& line, QStringList& out);
  // Appends the line (and its date line); the number of lines written.
  int WriteLine(const TUserCommandChat& line);
  bool Shown(const TUserCommandChat& line) const;
  void ScrollDown(int lines);
  // Appends the next slice of the pending lines to the view and queues the rest.
  void AppendSlice();
  void StopSlices();

  TURLRichEdit* fEdit;
  const TBrowserClient* fClient;
  TUserCommandChats* fChats = nullptr;
  int32_t fLastDay = 0;
  bool fRefreshPending = false;
  // Shown lines not in the view yet; whether the view follows them down.
  std::deque<TWaitingLine> fPending;
  bool fFollow = false;
};
