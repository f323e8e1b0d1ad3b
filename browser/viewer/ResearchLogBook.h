// The first page's research logbook: the open project's rich text, read-only
// until "&Edit"; "&Apply" sends a changed text to the server with the
// project record, "Ca&ncel" puts the text back. Whether it changed is judged
// on our writer's output of both texts, so a logbook nobody touched sends
// nothing whoever wrote it first.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class QPushButton;
class QLabel;
class TEnumProject;
class THooks;
class TURLRichEdit;

class TResearchLogBook : public QWidget {
 public:
  explicit TResearchLogBook(QWidget* parent = nullptr);

  // The open project's record (nullptr: none) and how a changed record is
  // sent (ProjectUpdate with the record's bytes).
  std::function<TEnumProject*()> Project;
  std::function<void(int32_t projectId, const std::string& record)> SendProjectUpdate;
  // Where a clicked link goes (event 174); none: nowhere.
  THooks* Hub = nullptr;

  // Shows a text: the project's logbook, or the template when it is empty.
  void Load(const std::string& rtf);
  // No project's text: empty, with no one named as its last writer.
  void Clear();
  bool Editing() const { return fEditing; }
  // While editing: "Research Logbook is in edit mode - save changes?" Yes
  // applies, No cancels.
  void EndEdit();
  void Edit();
  void Apply();
  void Cancel();
  void ShowLastModified(const std::string& user, const std::string& when);

  TURLRichEdit& Editor() const { return *fEditor; }
  QPushButton& EditButton() const { return *fEdit; }
  QPushButton& ApplyButton() const { return *fApply; }
  QPushButton& CancelButton() const { return *fCancel; }

 private:
  void SetEditing(bool editing);

  TURLRichEdit* fEditor;
  QPushButton* fEdit;
  QPushButton* fApply;
  QPushButton* fCancel;
  QLabel* fModifiedBy;
  QLabel* fModifiedOn;
  QByteArray fCopy;
  bool fEditing = false;
};
