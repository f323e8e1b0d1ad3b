// TBanUrlForm: "Block URL or Content", the editor of one blocked-URL entry,
// run modally by the blocked-URL list and by the browser window to block
// the page shown. OK checks the fields (see CheckBlockedUrlFields) and keeps
// the dialog open with an error box on a refusal; the entry keeps the URL
// as typed (trimmed), the normalised form only serves the check.
#pragma once

#include <string>

#include "ui/forms/FBase.h"

class QCheckBox;
class TBannedURL;
class TBrowserClient;
class QLineEdit;
class QPushButton;
class QWidget;

class TBanUrlForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TBanUrlForm(QWidget* owner = nullptr);

  std::string GetUrl() const;
  void SetUrl(const std::string& text);
  // The suffix with a leading "." when the content box is ticked, else empty.
  std::string GetContentSuffix() const;
  // Ticks the box (and enables the field) when the trimmed text is not empty.
  void SetContentSuffix(const std::string& text);

  void done(int result) override;

 private:
  bool FormCloseQuery();

  QLineEdit* edtUrl = nullptr;
  QCheckBox* chkContent = nullptr;
  QLineEdit* edtContent = nullptr;
};

// Runs the dialog for the URL (and suffix); true with the fields' values on OK.
bool ChooseBlockedUrl(QWidget* owner, std::string& url, std::string& content, const char* caption = nullptr);

// Sends the entry with BanUrlUpdate for the open project.
void SendBlockedUrl(TBrowserClient& client, const TBannedURL& entry);
// Blocking a page from the browser window: the dialog filled with the URL,
// then on OK a new entry for the open project. Nothing without a project.
void BlockUrlInProject(QWidget* owner, TBrowserClient& client, const std::string& url);
