// The document viewer of a document tab: one read-only text control on an
// A4 page, a small context menu (only Copy and Select All ever work), and
// print, preview, find and page setup. It loads the same files as the
// editor and never saves; a page setup only changes what it shows and
// prints.
//
// GUI thread only.
#pragma once

#include <QMenu>
#include <QString>
#include <QWidget>
#include <memory>

#include "documents/wp/PageValues.h"

class QAction;
class QPrinter;
class TTXTextControl;

class TDocViewerFrame : public QWidget {
  Q_OBJECT

 public:
  explicit TDocViewerFrame(QWidget* parent = nullptr);
  ~TDocViewerFrame() override;

  // Page layout, read-only, formatting the selection, both scroll bars,
  // an A4 page.
  void SetupControl();
  // Loads the file in the control's format (3: the program's own file);
  // the view starts at the top margin. Failure is reported (5104).
  bool LoadDocument(const QString& file, int format);

  void CopySelection();
  bool CanCopy() const;
  void SelectAll();
  // The print dialog, then the pages; a failure is reported (5105).
  void Print();
  // The preview; its Print button prints the whole document.
  void PrintPreview();
  // The page setup dialog over the page shown; nothing is saved.
  void PageSetup();
  void Find();

  const QString& Title() const { return fTitle; }
  // The printer the print dialog sets up (kept from print to print).
  QPrinter& Printer() { return *fPrinter; }
  const TPageValues& PageRecord() const { return fPage; }

  TTXTextControl* TX = nullptr;
  QMenu* menuDocument = nullptr;
  QAction* miCut = nullptr;
  QAction* miCopy = nullptr;
  QAction* miPaste = nullptr;
  QAction* miDelete = nullptr;
  QAction* miSelectAll = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void MenuOpening();

  QString fTitle;
  TPageValues fPage;
  std::unique_ptr<QPrinter> fPrinter;
};
