// The insert link dialog of the document editor: the text of a link and its
// target, which is a web address (with the user's history of addresses on
// this server), a project of the folder tree, or one of the project windows
// (tours, contents, snippets, resources), which needs no target.
//
// The editor sets the caption, then SetLinkKind, SetLinkText, SetLinkUrl or
// SetTargetId, runs it through RunModal and reads the results after OK.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Guid.h"
#include "ui/forms/FBase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBrowserClient;
class TComboHistory;
class TEnumFolder;
class TFolderCBProxy;

// The registry key of a user's link addresses on a server configuration
// (in the user's own registry file: the addresses are the user's).
std::string DocHyperlinksKey(const TGuid& server, int32_t userId);

// Which nodes of the folder tree a project link may point to: projects the
// user may modify and folders the user may view, outside other users' home
// folders and outside the briefcase (states as the folder adapters know them).
int32_t ProjectLinkState(const TBrowserClient& client, const TEnumFolder& node);
void ProjectLinkFilter(const TBrowserClient& client, const TEnumFolder& node, int32_t& state);

class TInsertLinkForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TInsertLinkForm(TBrowserClient* client, QWidget* owner = nullptr);
  ~TInsertLinkForm() override;

  // The link kind: 5 a project, 8 a web address, 9 to 12 a project window.
  void SetLinkKind(int mode);
  // A non-empty text comes from the document's selection and is read-only.
  void SetLinkText(const QString& text);
  void SetLinkUrl(const QString& url);
  // Selects the project in the chooser (kind 5); a project that cannot be
  // found is reported, and Cancel then closes the dialog.
  void SetTargetId(int32_t id);

  QString LinkText() const { return fLinkText; }
  QString Url() const { return fUrl; }
  int32_t TargetId() const { return fTargetId; }
  int Mode() const { return fMode; }

  QLineEdit* editText = nullptr;
  QComboBox* cboLink = nullptr;
  QLabel* lblLink = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // True when the dialog may close with OK; else the message was shown and
  // the focus is on the field to correct.
  bool AcceptInput();
  bool AcceptProject();
  bool AcceptUrl();
  // An information box that leaves the focus on the field to correct.
  void Refuse(const std::string& text, QWidget* field, bool error = false);

  TBrowserClient* fClient;
  QString fLinkText;
  QString fUrl;
  int fMode = 0;
  int32_t fTargetId = 0;
  bool fCloseWhenShown = false;
  std::unique_ptr<TFolderCBProxy> fProjects;
  std::unique_ptr<TComboHistory> fHistory;
};
