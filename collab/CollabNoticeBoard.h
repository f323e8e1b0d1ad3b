// TCollabNoticeBoard: the Noticeboard page of the collaboration window. One
// rich-text notice for every user of the server, which any logged-on user
// may edit: "&Edit" takes a snapshot and makes the text writable, "&Apply"
// sends the notice only when it differs from the snapshot, "Ca&ncel" puts
// the snapshot back. The server stamps the notice with its editor and the
// time and sends it to every client, which shows it and who changed it.
//
// The window places the page on its tab, runs NoticeBoardEditEnd before a
// page change, before closing and on its Close button, and Reset at log-off.
//
// GUI thread only. The client and the hub outlive the page.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "core/records/NoticeBoard.h"

class QLabel;
class QMenu;
class QPushButton;
class TBrowserClient;
class THooks;
class TURLRichEdit;

// The longest notice the editor takes.
constexpr int kNoticeBoardLimit = 32768;

class TCollabNoticeBoard : public QWidget {
  Q_OBJECT

 public:
  TCollabNoticeBoard(TBrowserClient& client, THooks* hub, QWidget* parent = nullptr);
  ~TCollabNoticeBoard() override;

  // While editing: asks whether to save a changed notice (an unchanged one
  // is simply left). Nothing otherwise.
  void NoticeBoardEditEnd();
  // Log-off: editing cancelled, the default notice and "<na>" shown.
  void Reset();
  bool Editing() const;
  bool NoticeBoardChanged() const;
  // The window's ShowAndFocus, run after the questions and the font dialog.
  std::function<void()> OnShowAndFocus;

  TURLRichEdit* richNoticeBoard = nullptr;
  QLabel* lblNoticeLastMod = nullptr;
  QLabel* lblLastModUser = nullptr;
  QLabel* lblLastModDate = nullptr;
  QLabel* lblLastMod = nullptr;
  QPushButton* btnEdit = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnCancel = nullptr;
  QMenu* menuNoticeBoard = nullptr;

 private:
  void MakeMenu();
  void LoadDefaultNoticeBoard();
  void ShowNoticeBoardInfo();
  void NoticeBoardHook(const std::string& text);
  void SetEditing(bool editing);
  void btnEditClick();
  void btnApplyClick();
  void btnCancelClick();
  void menuNoticeBoardPopup();
  void miNotesFontClick();
  void ShowAndFocus();

  TBrowserClient& fClient;
  THooks* fHub;
  TServerNoticeBoard fBoard;
  std::string fSnapshot;
  QAction *miNotesCut = nullptr, *miNotesCopy = nullptr, *miNotesPaste = nullptr, *miNotesSelectAll = nullptr,
          *miNotesFont = nullptr;
};
