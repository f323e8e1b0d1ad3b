// TStatusWindow: the small non-modal window that shows how connecting and
// logging on go: a line of text, a Cancel button and the title bar's close,
// each with a callback. Which of the two are offered is set from outside.
// The text is plain: "&" shows as itself, "<" starts no markup.
//
// It may follow one hub event of a long operation: change 0x80 carries the
// new text, change 0x81 ends the operation and closes the window when it is
// shown modally (a window shown without a loop stays). It never owns dialogs.
//
// TStatusWindowHost makes, wires and frees it for the connection machine's
// status operations: Cancel posts crCancel, the title bar's close posts
// crStatusClosed.
#pragma once

#include <QPointer>
#include <functional>
#include <string>

#include "core/ohooks.h"
#include "ui/forms/FBase.h"

class IConnectionPoster;
class QLabel;
class QPushButton;

class TStatusWindow : public TBaseForm {
  Q_OBJECT

 public:
  // hub: where Follow subscribes (the main hub when null); it must outlive the window.
  explicit TStatusWindow(QWidget* owner = nullptr, THooks* hub = nullptr);
  ~TStatusWindow() override;

  void SetText(const std::string& text);
  std::string Text() const;
  // Shows or hides Cancel; the window's height follows.
  void SetCancelVisible(bool visible);
  bool CancelVisible() const;
  // Offers or withdraws the title bar's close.
  void SetSystemClose(bool offered);
  bool SystemCloseOffered() const { return fSystemClose; }

  // Follows the hub event number instead of the one before; 0 follows none.
  void Follow(int32_t event);
  int32_t Following() const { return fFollowed; }

  QPushButton* CancelButton() const { return fCancel; }
  QLabel* TextLabel() const { return fText; }

  std::function<void()> OnCancel;
  std::function<void()> OnClosed;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void FitHeight();
  QLabel* fText = nullptr;
  QPushButton* fCancel = nullptr;
  bool fCancelVisible = true;
  bool fSystemClose = false;
  THooks* fHub;
  int32_t fFollowed = 0;
  THookEvent fFollowHook;
};

class TStatusWindowHost {
 public:
  TStatusWindowHost(QWidget* owner, IConnectionPoster& poster) : fOwner(owner), fPoster(poster) {}
  ~TStatusWindowHost() { Hide(); }
  TStatusWindowHost(const TStatusWindowHost&) = delete;
  TStatusWindowHost& operator=(const TStatusWindowHost&) = delete;

  void Show();
  void Hide();
  void Set(const std::string& text, bool cancelVisible, bool systemClose);
  TStatusWindow* Window() const { return fWindow.data(); }

 private:
  QWidget* fOwner;
  IConnectionPoster& fPoster;
  QPointer<TStatusWindow> fWindow;
};
