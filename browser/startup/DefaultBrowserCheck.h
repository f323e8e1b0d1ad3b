// The main window's default-browser check: after logon for users who want
// it (their flag 0x20) or whose administrator enforces it (flag 0x08), and
// on the window's 10-second timer for enforced users while a project is open.
//
// When another program opens web pages, the user is asked (Yes/No, with the
// check box "Always check this at startup", which starts with flag 0x20);
// Yes registers the program (core/DefaultBrowser.h). An enforced user is
// asked too, with the check box fixed on: the program changes only this
// user's own desktop files, and only with the user's consent. A No (or a
// registration that failed) holds until the next logon, so the timer does
// not ask again every 10 seconds.
//
// When the user changes the check box, flag 0x20 changes and the user record
// goes to the server (UserUpdate) with an empty password, so the server
// keeps the account's password as it is.
#pragma once

#include <cstdint>
#include <string>

#include "core/DefaultBrowser.h"

class TEnumUser;
class QWidget;

inline constexpr const char* kDefaultBrowserQuestion =
    "Corvallumen Browser is not currently your default browser.\r\nSet Corvallumen Browser as your default browser?";
inline constexpr const char* kDefaultBrowserCheckBox = "Always check this at startup";

constexpr uint16_t kUserFlagDefaultBrowserEnforced = 0x08;

// What the check needs of the window.
class IDefaultBrowserPort {
 public:
  virtual ~IDefaultBrowserPort() = default;
  // The logged-on user's record, as the client holds it; null without a client.
  virtual TEnumUser* User() = 0;
  // Sends the changed record to the server.
  virtual void SendUserUpdate(const TEnumUser& user) = 0;
};

class TDefaultBrowserCheck {
 public:
  explicit TDefaultBrowserCheck(IDefaultBrowserPort& port, TBrowserRegistration where = {})
      : fPort(port), fWhere(std::move(where)) {}

  // After a logon: a new session may be asked again.
  void AfterLogon();
  // The window's timer: only for enforced users, and not while a No holds.
  void TimerTick();
  // The check itself, with its question.
  void CheckDefaultBrowser();

  bool IsDefaultBrowserEnforced();
  bool Held() const { return fHeld; }

 private:
  IDefaultBrowserPort& fPort;
  TBrowserRegistration fWhere;
  bool fHeld = false;
};

// The question with its check box, through the program's modal loop; true
// for Yes. `checked` goes in as the box's state and comes back as the user
// left it; a fixed box cannot be changed.
bool AskMakeDefaultBrowser(bool& checked, bool fixed);
