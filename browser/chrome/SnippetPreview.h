// The snippet preview panel: a selected snippet's text shown in a display
// browser (TWebBrowser2) under a line of labels: "Snippet:", the title (cut
// to 50 characters plus " ..."), and "(category "%s")". Clicking "Snippet:"
// asks the snippet box for the snippet (hub 0x80C0, Data = its id);
// clicking the title, or a web or mail link inside the panel, opens the URL
// in a new tab (hub 174, Data 1).
//
// The snippet's HTML is other users' text: it passes the snippet pages'
// allow-list (no script, frame, plug-in, form or event attribute; links
// only http, https and mailto), and the display browser serves it from
// memory with page scripts, plugins and file access off, and never
// navigates away from it; its links to local files or other schemes go
// nowhere.
//
// GUI thread only. The engine and the hub outlive the panel.
#pragma once

#include <QFrame>
#include <cstdint>
#include <functional>
#include <string>

class IBrowserEngine;
class QLabel;
class THooks;
class TWebBrowser2;
struct TEnumSnippet;

// The panel's page for a snippet: its HTML text in a table, or an empty
// white page when it has none.
std::string SnippetPreviewHtml(const std::string& snippetHtml);
// The title as the panel shows it: at most 50 characters, then " ...".
std::string SnippetPreviewTitle(const std::string& title);

class TSnippetPreview : public QFrame {
 public:
  static constexpr int kLabelGap = 4;

  TSnippetPreview(IBrowserEngine& engine, THooks& hub, QWidget* parent = nullptr);
  ~TSnippetPreview() override;

  // Shows the snippet, or forgets the one shown (null). Either way the
  // window's pane layout follows (OnLayoutChanged).
  void ShowSnippetPreview(const TEnumSnippet* snippet);

  // The name of a category of the open project.
  std::function<std::string(int32_t categoryId)> CategoryName;
  std::function<void()> OnLayoutChanged;

  int32_t SnippetId() const { return fSnippetId; }
  const std::string& SnippetUrl() const { return fSnippetUrl; }
  TWebBrowser2& Browser() const { return *fBrowser; }
  QLabel& CaptionLabel() const { return *fCaption; }
  QLabel& TitleLabel() const { return *fTitle; }
  QLabel& CategoryLabel() const { return *fCategory; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceLabels();

  THooks& fHub;
  QWidget* fLabels = nullptr;
  QLabel* fCaption = nullptr;
  QLabel* fTitle = nullptr;
  QLabel* fCategory = nullptr;
  TWebBrowser2* fBrowser = nullptr;
  int32_t fSnippetId = 0;
  std::string fSnippetUrl;
};
