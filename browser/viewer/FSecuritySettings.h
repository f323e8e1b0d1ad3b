// The dialog "My Security Settings for this project": a check box that hands
// every decision to the page engine's defaults, and an outline of the
// settings used otherwise (blocked URLs, pop-ups, scripting, ActiveX, Java).
// The outline is usable only while the check box is clear. ActiveX and Java
// mean nothing to the page engine: their nodes are shown disabled but keep
// their values, which go back unchanged by the same rules as the others.
#pragma once

#include <functional>

#include "browser/viewer/SecuritySettings.h"
#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Ids of the outline's nodes: a root's id is a multiple of 100, its items
// follow it.
enum TSecurityNode : int {
  snBlocked = 100, snBlockedSilent = 101,
  snPopups = 200, snPopupsDisable = 201,
  snScripting = 300, snScriptingEnable = 301, snScriptingDisable = 303,
  snActiveX = 400, snActiveXEnable = 401, snActiveXDisable = 403,
  snJava = 500, snJavaCustom = 501, snJavaLow = 502, snJavaMedium = 503, snJavaHigh = 504, snJavaProhibit = 505,
};

class TSecuritySettingsForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TSecuritySettingsForm(QWidget* owner = nullptr);

  // Loads the settings into the dialog; OK writes the dialog back into them.
  // They must outlive the dialog.
  void SetSecurityManager(TSecuritySettings* settings);

  QCheckBox* UseDefaultBox() const { return fUseDefault; }
  QTreeWidget* Outline() const { return fOutline; }
  QTreeWidgetItem* Node(int id) const;
  bool Checked(int id) const;
  // Checks an item as a click would: a radio item clears its siblings.
  void SetChecked(int id, bool checked);

  // OK, however the dialog ends with it, writes the settings back.
  void done(int result) override;

  // The Help button: the page of the dialog's help context (the program's
  // help by default).
  std::function<void(THelpContext helpContext)> OnHelp;
  QPushButton* HelpButton() const { return fHelp; }

 private:
  void AddNodes();
  void SyncOutlineEnabled();
  void WriteBack();

  QCheckBox* fUseDefault = nullptr;
  QTreeWidget* fOutline = nullptr;
  TSecuritySettings* fSettings = nullptr;
  QPushButton* fHelp = nullptr;
};
