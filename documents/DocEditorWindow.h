// The document editor window of a document tab: a tool bar (print, cut,
// paste, copy, preview and find buttons beside the control's button bar),
// the editor frame in the edit area and the control's status bar below.
// It loads, saves and inserts files for the frame (TDocEditorIo) and hands
// saving and "save as" to its host, the document tab, which knows where the
// document belongs.
//
// GUI thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

#include "documents/DocFileIo.h"
#include "documents/EditorWindowPort.h"
#include "ui/forms/HelpContexts.h"

class QColorDialog;
class QMenuBar;
class QToolButton;
class TBrowserClient;
class TEditForm;
class TTXButtonBar;
class TTXStatusBar;
class TTXTextControl;

class TXTCDocEditorForm : public QWidget, public IEditorWindow {
  Q_OBJECT

 public:
  static constexpr THelpContext kHelpContext = kHelpDocumentEditor;

  explicit TXTCDocEditorForm(TBrowserClient* client, QWidget* parent = nullptr);
  ~TXTCDocEditorForm() override;

  // The host's save routine (saved starts false) and its "save as" routine
  // (kinds: TSaveAsKind).
  std::function<void(QObject* sender, bool& saved)> OnSave;
  std::function<void(TEditForm* frame, int kind)> OnSaveAsRequest;
  void SetTitle(const QString& title) { fTitle = title; }

  TEditForm* EditForm() const { return fEdit; }
  // Joins the bars to the control; the host calls it once the window shows.
  void AttachTools();
  bool LoadDocument(const QString& file, int format) { return fIo.LoadDocument(file, format); }
  bool SaveDocument(const QString& file, int format) { return fIo.SaveDocument(file, format); }
  bool SaveDocumentLater(const QString& file, int format, std::function<void(bool written)> written) {
    return fIo.SaveDocumentLater(file, format, std::move(written));
  }
  // The host's save; the frame's Modified follows its answer.
  void Save() { btnSaveClick(); }
  // The frame's question about unsaved changes.
  bool QueryClose(bool allowCancel);
  QMenuBar* GetMainMenu() const;
  TTXTextControl* GetTextControl() const;
  bool InsertFile(const QString& file, bool pasting) { return fIo.InsertFile(file, pasting); }
  bool PasteText(const QByteArray& data) { return fIo.PasteText(data); }
  bool PasteRtf(const QByteArray& data) { return fIo.PasteRtf(data); }
  bool PasteHtml(const QByteArray& data) { return fIo.PasteHtml(data); }
  bool PasteBitmap(const QImage& image) { return fIo.PasteBitmap(image); }
  bool CanInsertFile(const QString& file) const { return ::CanInsertFile(file); }

  // IEditorWindow
  bool btnSaveClick() override;
  void ImportFile() override { fIo.ImportFile(); }
  bool InsertJpegFile(const QString& file, bool asCharacter) override { return fIo.InsertJpegFile(file, asCharacter); }
  int GetInsertKind(const QString& file) const override { return ::GetInsertKind(file); }
  void OnSaveAs(TEditForm* frame, int kind) override;
  QString Title() const override { return fTitle; }
  QWidget* pnlToolbar() const override { return fToolbar; }
  QWidget* pnlEditArea() const override { return fEditArea; }
  TTXButtonBar* TXButtonBar() const override { return fButtonBar; }
  TTXStatusBar* TXStatusBar() const override { return fStatusBar; }
  QColorDialog* ColorDialog1() const override { return fColors; }

  QToolButton* btnPrint = nullptr;
  QToolButton* btnCut = nullptr;
  QToolButton* btnPaste = nullptr;
  QToolButton* btnCopy = nullptr;
  QToolButton* btnPrintPreview = nullptr;
  QToolButton* btnFind = nullptr;

 private:
  QToolButton* AddToolButton(QWidget* panel, const char* name, const QString& hint, const QString& glyph,
                             std::function<void()> run);
  void Paste();

  QWidget* fToolbar = nullptr;
  QWidget* fEditArea = nullptr;
  TTXButtonBar* fButtonBar = nullptr;
  TTXStatusBar* fStatusBar = nullptr;
  QColorDialog* fColors = nullptr;
  TEditForm* fEdit = nullptr;
  TDocEditorIo fIo;
  QString fTitle;
};
