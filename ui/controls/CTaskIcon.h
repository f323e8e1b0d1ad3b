// The program's icon in the desktop's tray. Enabled turns true only when a
// tray accepts the icon; clicks on it reach OnMessage as the mouse messages
// the windows that use it know (see TaskIconMessage).
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>

// The mouse messages a tray activation is reported as.
constexpr int kTrayLeftUp = 0x0202, kTrayDoubleClick = 0x0203, kTrayRightUp = 0x0205, kTrayMiddleUp = 0x0208;
constexpr int kTipLength = 63;  // characters of the hint the tray shows

// The message for an activation reason; 0 for one that stands for none.
int TaskIconMessage(QSystemTrayIcon::ActivationReason reason);
// The hint cut to kTipLength UTF-16 units without splitting a character.
QString TaskIconTip(const QString& hint);

class TTaskIcon : public QObject {
  Q_OBJECT

 public:
  explicit TTaskIcon(QObject* owner = nullptr);
  ~TTaskIcon() override;

  // Nothing when unchanged; true only when a tray takes the icon.
  void SetEnabled(bool enabled);
  bool Enabled() const { return fEnabled; }
  void SetIcon(const QIcon& icon);
  void SetTaskIconID(int id) { fTaskIconID = id; }
  int TaskIconID() const { return fTaskIconID; }
  void SetHint(const QString& hint);
  QString Hint() const { return fHint; }

  std::function<void(TTaskIcon& sender, int message)> OnMessage;

  QSystemTrayIcon& Tray() { return fTray; }

 private:
  QSystemTrayIcon fTray;
  bool fEnabled = false;
  int fTaskIconID = 0;
  QString fHint;
};
