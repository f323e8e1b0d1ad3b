// The first page's research logbook: the open project's rich text, read-only
// until "&Edit"; "&Apply" sends a changed text to the server with the
// project record, "Ca&ncel" puts the text back. Whether it changed is judged
// on our writer's output of both texts, so a logbook nobody touched sends
// nothing whoever wrote it first. A right click in the text opens the
// notes menu (menuNotes): cut, copy, paste, select all and a font for the
// selection while editing.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QMenu;
class QPushButton;
class QLabel;
class TEnumProject;
class THooks;
class TURLRichEdit;

// The longest logbook the editor takes.
constexpr int kLogBookLimit = 32768;

class TResearchLogBook : public QWidget {
 public:
  explicit TResearchLogBook(QWidget* parent = nullptr);

  // The open project's record (nullptr: none) and how a changed record is
  // sent (ProjectUpdate with the record's bytes); false when there is no
  // session left to send it in.
  std::function<TEnumProject*()> Project;
  std::function<bool(int32_t projectId, const std::string& record)> SendProjectUpdate;
  // Told when an asked-for save reached no server: the project's record or
  // its session went while the text was being edited. True when it told the
  // user why (a lost connection); false when it knew of nothing to tell.
  std::function<bool()> TellNotSaved;
  // Where a clicked link goes (event 174); none: nowhere.
  THooks* Hub = nullptr;

  // Shows a text: the project's logbook, or the template when it is empty.
  void Load(const std::string& rtf);
  // No project's text: empty, with no one named as its last writer.
  void Clear();
  bool Editing() const { return fEditing; }
  // While editing: "Research Logbook is in edit mode - save changes?" Yes
  // applies, No cancels. A project closed because its connection was lost
  // asks it too: Yes then tells TellNotSaved (nothing is saved); a record
  // that has not arrived yet cannot take the text, and the user hears so.
  void EndEdit();
  void Edit();
  // Sends a changed text and ends the edit. While the project's record has
  // not arrived the edit stays open and the user is told to apply again.
  // The client's record takes the new text only once it went to the server.
  void Apply();
  void Cancel();
  void ShowLastModified(const std::string& user, const std::string& when);

  TURLRichEdit& Editor() const { return *fEditor; }
  QPushButton& EditButton() const { return *fEdit; }
  QPushButton& ApplyButton() const { return *fApply; }
  QPushButton& CancelButton() const { return *fCancel; }
  QMenu& NotesMenu() const { return *fNotesMenu; }

 private:
  void SetEditing(bool editing);
  // Apply without the telling of a record not arrived: false while it has
  // not (the edit stays open).
  bool Save();
  // Tells TellNotSaved, or `text` when it told nothing.
  void TellUnsaved(const char* text);
  // The notes menu's items as the editor stands now.
  void menuNotesPopup();
  void miNotesFontClick();

  TURLRichEdit* fEditor;
  QPushButton* fEdit;
  QPushButton* fApply;
  QPushButton* fCancel;
  QLabel* fModifiedBy;
  QLabel* fModifiedOn;
  QMenu* fNotesMenu;
  QAction *fNotesCut, *fNotesCopy, *fNotesPaste, *fNotesSelectAll, *fNotesFont;
  QByteArray fCopy;
  bool fEditing = false;
};
