// The main window. While it exists it owns the main event hub (events 1 to
// 225), the program's settings and the route by which errors reported on any
// thread reach the user: the global error handler serialises the record and
// fires it as event 157 (hkShowError); the hub runs the handler on the GUI
// thread, which shows the record in a message box.
//
// Boxes are opened non-modally, so an error never stops the event loop, and
// belong to the window that is to own dialogs (DialogOwner); the
// last one shown is recorded for tests and diagnostics. Texts are shown as
// plain text: "&" needs no doubling and "<" starts no markup.
//
// Start-up continues in a message (0x801) posted from the constructor, so it
// runs once the event loop turns.
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "core/ErrorRec.h"

class THooks;
class TMsgTarget;
class TSettings;
class TSplashForm;

class TBrowserForm : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr uint32_t WM_STARTUP = 0x801;

  enum class TBoxKind { None, Information, Question, Error };
  struct TShownBox {
    TBoxKind Kind = TBoxKind::None;
    std::string Caption;
    std::string Text;
  };

  explicit TBrowserForm(QWidget* parent = nullptr);
  ~TBrowserForm() override;

  THooks& Hooks() const { return *fHooks; }
  TSettings& Settings() const { return *fSettings; }

  // Takes over the splash window; it closes when start-up continues.
  void TakeSplash(TSplashForm* splash);
  // Restores, raises and activates the window (another copy asked for it).
  void ComeForward();

  const TShownBox& LastShownBox() const { return fLastBox; }
  // The box last opened, while it is still open.
  QMessageBox* LastBoxWidget() const { return fLastBoxWidget.data(); }
  bool StartupContinued() const { return fStartupContinued; }

 private:
  struct TErrorRoute;
  // The global error handler (any thread).
  static void RouteError(const std::shared_ptr<TErrorRoute>& route, const TDoErrorRec& rec);

  void HookShowError(int32_t code, intptr_t data, const std::string& text);
  void ShowBox(TBoxKind kind, const std::string& text);
  void WMStartup();

  std::unique_ptr<THooks> fHooks;
  std::unique_ptr<TSettings> fSettings;
  std::unique_ptr<TMsgTarget> fMessages;  // the window's own messages (0x801)
  std::shared_ptr<TErrorRoute> fErrorRoute;
  QPointer<TSplashForm> fSplash;
  TShownBox fLastBox;
  QPointer<QMessageBox> fLastBoxWidget;
  bool fStartupContinued = false;
};
