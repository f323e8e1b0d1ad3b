// The main window's seven status panels: collaboration, security, status
// text, secure page, page age with the page-tags button, clip pad and a
// plain end panel. This object lays them out on the window's bar and draws
// them; the window owns it beside the bar and tells it what changed. The
// rectangles it stores while drawing are what clicks and drops on the
// collaboration, security and clip pad panels are tested against (bar
// coordinates, empty until first drawn).
//
// GUI thread only.
#pragma once

#include <QRect>
#include <QString>

class QPainter;
class TWebStatusBar;
class TWebStatusPanel;

// What the panels show of the window's state.
struct IStatusPanelsHost {
  virtual ~IStatusPanelsHost() = default;
  // Whether the view frame's security settings are the browser engine's
  // defaults (else the user's own).
  virtual bool UsesEngineSecurityDefaults() const = 0;
  // The current tab's page age ("< 1 day old", "%d day(s) old"), empty
  // without a tab or a date.
  virtual QString CurrentPageAge() const = 0;
};

class TBrowserStatusPanels {
 public:
  enum Panel { kCollab = 0, kSecurity, kStatusText, kSecure, kPageAge, kClipPad, kEnd, kPanelCount };

  // Menu images of the collaboration and clip pad panels.
  static constexpr int kCollabIcon = 28;
  static constexpr int kCollabOthersIcon = 33;  // sessions of other users are connected
  static constexpr int kClipPadEmptyIcon = 34;
  static constexpr int kClipPadTextIcon = 44;
  // Project images.
  static constexpr int kEngineSecurityImage = 67;
  static constexpr int kCustomSecurityImage = 66;
  static constexpr int kSecurePageImage = 65;
  static constexpr int kPageTagsImage = 10;

  static constexpr int kClipPadWidth = 19;
  static constexpr int kSecureIconWidth = 16;

  // Replaces the bar's panels by the seven and takes over its drawing.
  TBrowserStatusPanels(TWebStatusBar& bar, IStatusPanelsHost& host);

  // The application's hint (panel 2's primary text).
  void SetApplicationHint(const QString& hint);
  // The current tab's status text (shown while there is no application hint).
  void SetTabStatusText(const QString& text);
  void SetOtherUsersConnected(bool connected);
  void SetClipPadHasText(bool hasText);
  void SetClipPadAvailable(bool available);
  // The secure-page icon is shown for an HTTPS page.
  void ShowSecureIcon(bool secure);
  // The user's GUI settings arrived (after logon) or were dropped (logoff).
  void SetUserGuiLoaded(bool loaded);
  // The page-tags panel's hint: a tooltip part (text before "|") turns the
  // panel into a button.
  void SetPageTagsHint(const QString& hint);

  int CollabIcon() const { return fCollabIcon; }
  int ClipPadIcon() const { return fClipPadIcon; }
  bool UserGuiLoaded() const { return fUserGuiLoaded; }
  QRect CollabPanelRect() const { return fCollabPanelRect; }
  QRect SecurityPanelRect() const { return fSecurityPanelRect; }
  QRect ClipPadPanelRect() const { return fClipPadPanelRect; }

  // The default hint of the page-tags panel (no tooltip part).
  static QString DefaultPageTagsHint();

 private:
  void Draw(TWebStatusPanel& panel, QPainter& painter, const QRect& rect);
  void DrawPageAge(TWebStatusPanel& panel, QPainter& painter, const QRect& rect);
  void DrawStatusText(QPainter& painter, const QRect& rect, const QString& text);
  void Repaint(Panel panel);

  TWebStatusBar& fBar;
  IStatusPanelsHost& fHost;
  int fCollabIcon = kCollabIcon;
  int fClipPadIcon = kClipPadEmptyIcon;
  bool fUserGuiLoaded = false;
  QRect fCollabPanelRect;
  QRect fSecurityPanelRect;
  QRect fClipPadPanelRect;
};
