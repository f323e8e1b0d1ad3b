// What the document editor frame asks of the editor window that holds it:
// saving, importing and inserting files, the save-as choices, the window's
// title and its bars. The window implements it; the frame never saves or
// chooses files itself.
#pragma once

#include <QString>

class QColorDialog;
class QWidget;
class TEditForm;
class TTXButtonBar;
class TTXStatusBar;

// The insert kind of a ".jpg" file: inserted directly, as a JPEG.
constexpr int kInsertKindJpeg = 6;

// The ways "Save &As" saves the document (the host decides what each means).
enum TSaveAsKind : int {
  sakProjectResource = 1,
  sakProjectTemplate = 2,
  sakExternalFile = 3,
  sakProjectDocument = 4,
  sakDefaultDocument = 5,
};

class IEditorWindow {
 public:
  // Saves the document; true when the host reports it saved.
  virtual bool btnSaveClick() = 0;
  // Asks for a file and inserts it at the caret.
  virtual void ImportFile() = 0;
  virtual bool InsertJpegFile(const QString& file, bool asCharacter) = 0;
  virtual int GetInsertKind(const QString& file) const = 0;
  virtual void OnSaveAs(TEditForm* frame, int kind) = 0;
  // The document's file name as the window shows it.
  virtual QString Title() const = 0;
  virtual QWidget* pnlToolbar() const = 0;
  virtual QWidget* pnlEditArea() const = 0;
  virtual TTXButtonBar* TXButtonBar() const = 0;
  virtual TTXStatusBar* TXStatusBar() const = 0;
  virtual QColorDialog* ColorDialog1() const = 0;

 protected:
  ~IEditorWindow() = default;
};
