// TChatMemoProxy: a project's chat as dated lines in a rich edit in
// plain-text mode.
//
// Each line reads "hh:nn login> text" (local time; the login is empty when
// the sender is not in the client's user list); a line "Date: dddd
// ddMMMyyyy" goes before the first line of each later day. From server
// protocol 27 on only the lines the user sent or received are shown. Lines
// are only ever appended; deletions inside an update bracket rebuild the
// whole text once, through a reload queued on the hub when the bracket ends
// (a deletion outside a bracket leaves the text as it is).
//
// OnAppended follows each stored line appended by itself (not the rebuild
// of the whole text), with the update depth at that moment: a line that
// comes while the history loads arrives with a depth above 0.
//
// GUI thread only. The rich edit and the chat list are not owned.
#pragma once

#include <cstdint>
#include <functional>

#include "core/records/UserCommandChats.h"
#include "ui/adapters/HubAdapter.h"

class QString;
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

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void Cleared() override;
  void EndUpdate() override;
  void Loaded() override;

 private:
  // Appends the line (and its date line); the number of lines written.
  int WriteLine(const TUserCommandChat& line);
  bool Shown(const TUserCommandChat& line) const;
  void ScrollDown(int lines);

  TURLRichEdit* fEdit;
  const TBrowserClient* fClient;
  TUserCommandChats* fChats = nullptr;
  int32_t fLastDay = 0;
  bool fRefreshPending = false;
};
