// The program's open and save dialogs: Qt's own (non-native) file dialog,
// run through RunModal like every other modal form, so the other windows
// wait, the hub hears the modal state and tests answer it by script.
//
// The questions the dialog asks itself (a missing file, a file to replace)
// are the program's message boxes, asked while it stays open. The save
// dialog proposes a safe base name (no separators or control characters)
// and starts in the user's documents folder unless told otherwise.
//
// GUI thread only.
#pragma once

#include <QFileDialog>
#include <QStringList>
#include <string>

class QWidget;

struct TFileDialogOptions {
  std::string Title;
  // "Text|patterns|Text|patterns", the patterns of one entry separated by
  // ";" ("All Files (*.*)|*.*"); empty: all files.
  std::string Filter;
  // The folder the dialog starts in; empty: the documents folder.
  std::string Folder;
  // The name proposed (save dialog).
  std::string FileName;
  // Added to a typed name without one ("txt", without the dot).
  std::string DefaultExtension;
  // Save: ask before a file is replaced.
  bool ConfirmOverwrite = true;
  // The filter entry chosen at the start (from 0).
  int FilterIndex = 0;
};

// Qt's name filters for a filter in the "Text|patterns" form: each text
// without its own pattern list, then its patterns in parentheses ("*.*" is
// every file).
QStringList FileDialogNameFilters(const std::string& filter);

// The user's documents folder; the home folder when it has none.
std::string DocumentsFolder();

// The dialog itself: Qt's widgets, the program's questions.
class TFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  TFileDialog(const TFileDialogOptions& options, bool save, QWidget* owner = nullptr);

  void accept() override;

 private:
  bool fConfirmOverwrite;
};

// An existing file chosen; false on Cancel.
bool ChooseOpenFile(const TFileDialogOptions& options, std::string& path, QWidget* owner = nullptr);
// A file to write chosen (replacing one only after the user agreed); false on Cancel.
bool ChooseSaveFile(const TFileDialogOptions& options, std::string& path, QWidget* owner = nullptr);
// The same, also answering the filter entry chosen last (from 0).
bool ChooseSaveFile(const TFileDialogOptions& options, std::string& path, int& filterIndex, QWidget* owner = nullptr);

// The scripted answer (tests): the next modal form, a file dialog, gets the
// path typed into its file name box and its accept button clicked, as a
// user would. A choice the dialog refuses (a missing file, a replacement
// the next scripted box declines) ends it as Cancel.
// With a filter index, that entry of the filter is chosen first.
void AnswerNextFileDialog(const std::string& path, int filterIndex = -1);
