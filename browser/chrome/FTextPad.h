// The clip pad: the user's private scratch text, kept on the project server
// and edited in a small tool window ("My ClipPad").
//
// Text and URLs dropped on the editor (or handed over by the status bar's
// clip pad panel through AddText) are appended as new lines, as long as the
// editor's length plus the new text's stays within kClipPadLimit letters;
// otherwise "ClipPad storage limit (8K) reached" is shown and the text is
// kept pending until the next drop replaces it. The text is saved (record
// type 80 through the client API's UserTextPadSave) when it was changed and
// the window loses the focus, after an append or a clear, when the main
// window asks before logging off (SaveIfChanged), and when the window goes.
// The server sends it back on channel 55 after each logon. The end of the
// session (connections event 0x81) clears the editor without saving.
//
// Links in the text open in a new browser tab (hub 174, data 1).
//
// GUI thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "core/ohooks.h"
#include "ui/forms/FBase.h"

class IBrowserClient;
class QAction;
class QMenu;
class QMimeData;
class TMsgTarget;
class TURLRichEdit;

constexpr int kClipPadLimit = 8192;
// Posted to the window to append the pending text.
constexpr uint32_t UM_CLIPPAD_APPEND = 0x0818;
// The connections event's code that ends the session.
constexpr int32_t kSessionEndCode = 0x8100;

// The text a drop on the clip pad adds: the plain text (up to a NUL), else
// the HTML's plain text; empty when the data has neither (or they are empty).
QString ClipPadDropText(const QMimeData& data);

class TTextPadForm : public TBaseForm {
  Q_OBJECT

 public:
  // hub: where channel 55 and the connections events arrive and where links
  // are posted; api: the client API that saves (may be set later).
  TTextPadForm(QWidget* owner, THooks& hub, IBrowserClient* api);
  ~TTextPadForm() override;

  void SetClientApi(IBrowserClient* api) { fApi = api; }

  // Keeps the text as the pending text and posts the append.
  void AddText(const QString& text);
  // The editor holds at least one line.
  bool HasText() const;
  // Saves when the text was changed since the last save.
  void SaveIfChanged();
  bool Modified() const { return fModified; }

  // Raised after every change of the editor's text.
  std::function<void()> OnChange;

  TURLRichEdit* Editor() const { return fEditor; }
  QMenu* ContextMenu() const { return fMenu; }
  // Sets the menu items' states as the pop-up does.
  void UpdateMenu();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AppendPending();
  void Load(const std::string& text);
  void SessionEnded();
  void ClearClicked();
  void BuildMenu();

  THooks& fHub;
  IBrowserClient* fApi;
  TURLRichEdit* fEditor = nullptr;
  QMenu* fMenu = nullptr;
  QAction* fCut = nullptr;
  QAction* fCopy = nullptr;
  QAction* fPaste = nullptr;
  QAction* fSelectAll = nullptr;
  QAction* fClear = nullptr;
  std::unique_ptr<TMsgTarget> fWindow;
  THookEvent fPadHook;
  THookEvent fConnectionsHook;
  QString fPending;
  bool fModified = false;
  bool fDragAccepted = false;
};
