// The "Snippet Options" dialog: the user's three snippet settings (warning
// size, annotation prompt, image links), kept with the user's account at
// the server. EditSnippetOptions runs it for the logged-on user and sends
// a changed setting with UserSnippetSettings; the server sends the user
// record back (hub event 209), which carries it to the snippet box.
#pragma once

#include <string>

#include "core/records/UserSettings.h"
#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class QCheckBox;
class QLineEdit;
class TBrowserClient;

inline constexpr THelpContext kSnippetOptionsHelp = kHelpSnippetOptions;

class TSnippetsConfigForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TSnippetsConfigForm(QWidget* owner = nullptr);

  // The settings the dialog shows; after OK, the edited ones.
  void SetConfig(const TSnippetConfig& config);
  const TSnippetConfig& Config() const { return fConfig; }

  QLineEdit* WarningSizeEdit() const { return fWarningSize; }
  QCheckBox* AnnotateCheck() const { return fAnnotate; }
  QCheckBox* ImageLinksCheck() const { return fImageLinks; }

  // OK: keeps the dialog open on a warning size that is empty or not a
  // whole number from 1 to 100.
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TSnippetConfig fConfig;
  QLineEdit* fWarningSize = nullptr;
  QCheckBox* fAnnotate = nullptr;
  QCheckBox* fImageLinks = nullptr;
};

// The logged-on user's settings in the dialog; on OK with a change, the
// settings are sent (record type 39). True when something was sent; `sent`
// (when given) receives the settings sent.
bool EditSnippetOptions(TBrowserClient& client, QWidget* owner, TSnippetConfig* sent = nullptr);
