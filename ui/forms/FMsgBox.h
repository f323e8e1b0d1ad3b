// The message box of the browser's tabs: a base form laid out from dialog
// units of its font, with the text word-wrapped within half the screen's
// width, an optional icon and a centred row of buttons.
//
// Buttons are chosen by bits (kTabButton...) and appear in bit order, each
// with its object name, caption and result:
//   Yes "&Yes" 6, No "&No" 7, OK "OK" 1, Cancel "Cancel" 2, Abort "&Abort" 3,
//   Retry "&Retry" 4, Ignore "&Ignore" 5, All "&All" 8, NoToAll "N&o to All" 9,
//   YesToAll "Yes to &All" 10, Help "&Help" (shows the form's help, stays open).
// Enter presses OK, else Yes, else Retry; Esc gives Cancel's result, else
// No's, else OK's (2 without any of them).
//
// GUI thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "ui/forms/FBase.h"

class QPushButton;

constexpr uint16_t kTabButtonYes = 1u << 0;
constexpr uint16_t kTabButtonNo = 1u << 1;
constexpr uint16_t kTabButtonOK = 1u << 2;
constexpr uint16_t kTabButtonCancel = 1u << 3;
constexpr uint16_t kTabButtonAbort = 1u << 4;
constexpr uint16_t kTabButtonRetry = 1u << 5;
constexpr uint16_t kTabButtonIgnore = 1u << 6;
constexpr uint16_t kTabButtonAll = 1u << 7;
constexpr uint16_t kTabButtonNoToAll = 1u << 8;
constexpr uint16_t kTabButtonYesToAll = 1u << 9;
constexpr uint16_t kTabButtonHelp = 1u << 10;
constexpr int kTabButtonCount = 11;

// The sizes of the layout, in pixels, from the font's dialog units.
struct TDialogUnits {
  int AverageWidth = 0;   // of the letters A-Z and a-z
  int AverageHeight = 0;  // the font's line height
  int HorzMargin = 0, HorzSpacing = 0, ButtonWidth = 0, ButtonSpacing = 0;
  int VertMargin = 0, VertSpacing = 0, ButtonHeight = 0;
};
TDialogUnits DialogUnitsOf(const QFont& font);

class TTabMessageForm : public TBaseForm {
  Q_OBJECT

 public:
  TTabMessageForm(QWidget* owner, const QString& text, TMsgDlgType kind, uint16_t buttons);

  QPushButton* DefaultButton() const { return fDefault; }
  QPushButton* CancelButton() const { return fCancel; }

  void reject() override;

 private:
  QPushButton* fDefault = nullptr;
  QPushButton* fCancel = nullptr;
};

// The form for the text, kind and buttons, owned by `owner`.
std::unique_ptr<TTabMessageForm> CreateTabMessageDialog(QWidget* owner, const QString& text, TMsgDlgType kind,
                                                        uint16_t buttons);
// Shows the form through RunModal with the help context; the result of the
// button pressed.
int TabMessageDlg(QWidget* frame, const QString& text, TMsgDlgType kind, THelpContext helpContext, uint16_t buttons);
